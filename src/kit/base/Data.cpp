/*
 * Looks up a data file by name, first among replacements held in a mutex-guarded map, then by a
 * linear scan of the compiled-in list.
 */
#include "kit/base/Data.h"

#include <map>
#include <mutex>

namespace bc::Data {
namespace {

struct Replacements {
  std::mutex lock;
  std::map<std::string, std::optional<std::string>, std::less<>> files;
};

Replacements& replacements() {
  static Replacements r;
  return r;
}

} // namespace

std::optional<std::string> file(std::string_view name) {
  {
    auto& r = replacements();
    std::lock_guard guard(r.lock);
    // An entry holding no contents also ends the search here, so a file marked missing stays
    // hidden even when it is compiled in.
    if (auto it = r.files.find(name); it != r.files.end()) return it->second;
  }
  for (const auto& [n, contents] : embedded())
    if (n == name) return std::string(contents);
  return std::nullopt;
}

void replace(std::string_view name, std::optional<std::string> contents) {
  auto& r = replacements();
  std::lock_guard guard(r.lock);
  r.files[std::string(name)] = std::move(contents);
}

void restore() {
  auto& r = replacements();
  std::lock_guard guard(r.lock);
  r.files.clear();
}

} // namespace bc::Data
