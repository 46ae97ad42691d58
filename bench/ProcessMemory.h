#pragma once
// This program's own memory as Linux reports it in /proc/self/status, and
// the output of the program started again to measure in a process of its own.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

// A size line of /proc/self/status in KiB ("VmRSS" now, "VmHWM" at the
// peak), or -1 where there is none.
inline long statusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  const std::string head = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(head, 0) == 0) {
      const auto digits = line.find_first_of("0123456789");
      long kib = -1;
      if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kib);
      return kib;
    }
  return -1;
}

// What this program writes on its standard output when started again with
// these arguments, in a process of its own (so its memory is measured from
// nothing); none when it could not start or did not end well.
inline std::optional<std::string> outputOfSelf(std::vector<std::string> args) {
  int pipes[2];
  if (pipe(pipes) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipes[0]);
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<char*> argv{self.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  std::string out;
  char buf[128];
  for (ssize_t n; spawned == 0 && (n = read(pipes[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(pipes[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

} // namespace bench
