/*
 * Turns moments into zero-padded day and second texts and back, and supplies the current moment.
 * now() asks a replaceable function first and the system clock otherwise, and today() is built on
 * it, so one replacement moves both. The function is shared by all threads under one mutex.
 * Reading is strict: readUTC checks the layout, hands the date to readDay and yields nothing when
 * either part fails.
 */
#include "kit/base/Clock.h"

#include <ctime>
#include <limits>
#include <mutex>

#include "kit/base/Number.h"

namespace bc::Clock {
namespace {

std::mutex lock;
std::function<Time()>& source() {
  static std::function<Time()> fn;
  return fn;
}

std::string two(unsigned v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; }

std::string four(int v) {
  // Widening to 64 bits before negating keeps the smallest int from overflowing; the sign goes on
  // after the padding, so -5 gives "-0005".
  std::string s = Number::integer(v < 0 ? -int64_t(v) : v);
  while (s.size() < 4) s.insert(s.begin(), '0');
  return v < 0 ? "-" + s : s;
}

std::string dayText(std::chrono::year_month_day d) {
  return four(int(d.year())) + "-" + two(unsigned(d.month())) + "-" + two(unsigned(d.day()));
}

std::optional<unsigned> digits(std::string_view s) {
  // Checked before the conversion so that a sign is refused: "-5" never reaches readInteger.
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  auto v = Number::readInteger(s);
  return v ? std::optional<unsigned>(unsigned(*v)) : std::nullopt;
}

} // namespace

Time now() {
  std::lock_guard guard(lock);
  // The function runs with the lock held, so it must not call now() or set() itself.
  if (source()) return source()();
  return std::chrono::system_clock::now();
}

void set(std::function<Time()> fn) {
  std::lock_guard guard(lock);
  source() = std::move(fn);
}

void fix(std::string_view utcText) {
  auto t = readUTC(utcText);
  // Text that readUTC refuses fixes the clock at the epoch.
  Time fixed = t ? *t : Time();
  set([fixed] { return fixed; });
}

std::string utcText(Time t) {
  // Floor, not truncation: half a second before the epoch belongs to 1969-12-31T23:59:59Z.
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  // Writers stamp many rows within one second: the text of the last second
  // asked for is kept, one per thread.
  thread_local std::chrono::sys_seconds lastSecond{std::chrono::seconds(std::numeric_limits<int64_t>::min())};
  thread_local std::string lastText;
  if (secs == lastSecond) return lastText;
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::hh_mm_ss hms(secs - day);
  lastText = dayText(std::chrono::year_month_day(day)) + "T" + two(unsigned(hms.hours().count())) + ":" +
             two(unsigned(hms.minutes().count())) + ":" + two(unsigned(hms.seconds().count())) + "Z";
  // Stored after the text, so an exception while building it cannot pair the new second with the
  // old text.
  lastSecond = secs;
  return lastText;
}

std::string utcDay(Time t) {
  return dayText(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(t)));
}

std::string localDay(Time t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return four(tm.tm_year + 1900) + "-" + two(unsigned(tm.tm_mon + 1)) + "-" + two(unsigned(tm.tm_mday));
}

std::optional<std::chrono::sys_days> readDay(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = digits(text.substr(0, 4)), m = digits(text.substr(5, 2)), d = digits(text.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(int(*y)), std::chrono::month(*m), std::chrono::day(*d)};
  // Without this check 2023-02-29 would quietly become 1 March.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

std::optional<Time> readUTC(std::string_view text) {
  if (text.size() != 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  auto day = readDay(text);
  auto h = digits(text.substr(11, 2)), mi = digits(text.substr(14, 2)), s = digits(text.substr(17, 2));
  if (!day || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  return Time(*day) + std::chrono::hours(*h) + std::chrono::minutes(*mi) + std::chrono::seconds(*s);
}

int64_t daysBetween(std::chrono::sys_days from, std::chrono::sys_days to) { return (to - from).count(); }

std::chrono::sys_days today() { return std::chrono::floor<std::chrono::days>(now()); }

} // namespace bc::Clock
