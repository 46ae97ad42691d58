#pragma once
// Temporary files as a killed writer leaves them: named for a process that
// has ended (or one that runs) and last written some minutes ago.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kit/base/Files.h"

namespace bc::test {

// The id of a process that has just ended.
inline long endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return long(child);
}

// A file next to target as its writer number 1 of process pid left it,
// written minutes ago; side is what follows the name (a "-journal").
inline std::filesystem::path leftover(const std::filesystem::path& target, const std::string& kind, long pid,
                                      int minutes, const std::string& side = "") {
  auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  auto path = folder / (Files::temporaryName(target, kind, pid, 1) + side);
  std::ofstream(path) << "half written";
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(minutes));
  return path;
}

// The names in a folder.
inline std::set<std::string> entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

} // namespace bc::test
