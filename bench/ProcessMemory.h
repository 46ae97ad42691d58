#pragma once
// The process's own memory as Linux reports it in /proc/self/status.

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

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

} // namespace bench
