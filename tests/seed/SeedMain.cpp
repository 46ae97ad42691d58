// bc_seed OUT.brindlecove: writes a seeded copy of the example store (see
// Seed.h) for screenshots and screen tests. Refuses to write over a file.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "seed/Seed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bc_seed OUT.brindlecove\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  if (std::filesystem::exists(out, ec)) {
    std::fprintf(stderr, "bc_seed: %s exists already\n", argv[1]);
    return 1;
  }
  try {
    bc::test::seededStore(out.string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bc_seed: %s\n", e.what());
    std::filesystem::remove(out, ec);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
