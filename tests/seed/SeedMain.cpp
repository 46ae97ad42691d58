// bc_seed OUT.brindlecove: writes a seeded copy of the example store (see
// Seed.h) for screenshots and screen tests; bc_seed --long-names
// OUT.brindlecove writes the store of 60-character names (LongNames.h)
// instead. Refuses to write over a file.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "seed/LongNames.h"
#include "seed/Seed.h"

int main(int argc, char** argv) {
  const bool longNames = argc == 3 && std::string_view(argv[1]) == "--long-names";
  if (argc != 2 && !longNames) {
    std::fprintf(stderr, "usage: bc_seed [--long-names] OUT.brindlecove\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  const std::filesystem::path out = name;
  std::error_code ec;
  if (std::filesystem::exists(out, ec)) {
    std::fprintf(stderr, "bc_seed: %s exists already\n", name);
    return 1;
  }
  try {
    if (longNames)
      bc::test::LongNames::store(out.string());
    else
      bc::test::seededStore(out.string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bc_seed: %s\n", e.what());
    std::filesystem::remove(out, ec);
    return 1;
  }
  std::printf("%s\n", name);
  return 0;
}
