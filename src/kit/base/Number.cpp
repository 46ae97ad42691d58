/*
 * Wraps std::to_chars and std::from_chars: the writers use buffers large enough for the longest
 * result, and the readers return nullopt unless the whole text is one number in range.
 */
#include "kit/base/Number.h"

#include <charconv>
#include <cmath>

namespace bc::Number {

std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string positional(double v) {
  if (!std::isfinite(v)) return shortest(v);
  // The longest form is the smallest subnormal: "0.", 323 zeros and a 5.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string integer(int64_t v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::optional<double> readDouble(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Parsing stops at the first character that does not fit, so "1.5x" leaves r.ptr short of the
  // end; "inf" and "nan" do parse, and isfinite turns them away.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> readInteger(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars itself takes a '-', so with the '+' gone "+-5" would otherwise read as -5.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

} // namespace bc::Number
