#pragma once
// The one clock of the engine, replaceable so that tests can fix "now" and
// "today", and the day arithmetic on stored texts.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bc::Clock {

using Time = std::chrono::system_clock::time_point;

// The current time, from the system clock unless a test set another.
Time now();
// For tests: let now() answer from fn; an empty function restores the system clock.
void set(std::function<Time()> fn);
// For tests: a fixed moment from a "yyyy-MM-ddTHH:mm:ssZ" text.
void fix(std::string_view utcText);

// "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC, always 20 characters.
std::string utcText(Time t);
// The UTC day "yyyy-MM-dd".
std::string utcDay(Time t);
// The local calendar day "yyyy-MM-dd" (the machine's time zone).
std::string localDay(Time t);

// A stored moment "yyyy-MM-ddTHH:mm:ssZ" back into a time.
std::optional<Time> readUTC(std::string_view text);
// The UTC day of a stored text, read from its first ten characters
// "yyyy-MM-dd"; absent when they do not form a real day.
std::optional<std::chrono::sys_days> readDay(std::string_view text);
// Whole days from one UTC midnight to the other (negative when to is earlier).
int64_t daysBetween(std::chrono::sys_days from, std::chrono::sys_days to);
// Today as a UTC day.
std::chrono::sys_days today();

} // namespace bc::Clock
