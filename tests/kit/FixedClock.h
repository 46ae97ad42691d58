#pragma once
// Fixes the engine's clock for the length of a scope, so "now" and "today"
// never depend on when a test runs; the system clock comes back after.

#include "kit/base/Clock.h"

namespace bc::test {

struct FixedClock {
  explicit FixedClock(const char* utcText) { Clock::fix(utcText); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  ~FixedClock() { Clock::set({}); }
};

} // namespace bc::test
