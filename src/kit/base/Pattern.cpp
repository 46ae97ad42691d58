#include "kit/base/Pattern.h"

#include <unicode/regex.h>
#include <unicode/utf16.h>

#include "kit/base/SQLite.h"

namespace bc {

namespace {

icu::UnicodeString utf16(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

// The texts of the matcher's current match.
std::optional<std::vector<std::string>> texts(icu::RegexMatcher& m) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<std::string> out;
  int32_t count = m.groupCount();
  out.reserve(size_t(count) + 1);
  for (int32_t i = 0; i <= count; ++i) {
    std::string s;
    if (m.start(i, status) >= 0) m.group(i, status).toUTF8String(s);
    out.push_back(std::move(s));
  }
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// Bytes the UTF-8 form of one UTF-16 code unit takes (a lead surrogate
// counts for the whole pair, its trail for nothing).
size_t utf8Bytes(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (U16_IS_LEAD(unit)) return 4;
  if (U16_IS_TRAIL(unit)) return 0;
  return 3;
}

} // namespace

Pattern::Pattern(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  pattern_.reset(icu::RegexPattern::compile(utf16(text), 0, where, status));
  if (U_FAILURE(status) || !pattern_) throw SQLError("Bad pattern " + std::string(text));
}

Pattern::~Pattern() = default;

std::optional<std::vector<std::string>> Pattern::groups(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = utf16(text);
  // A matcher of its own per call: the compiled pattern is shared and only read.
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
  return texts(*m);
}

std::vector<Pattern::Match> Pattern::all(std::string_view text) const {
  std::vector<Match> out;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = utf16(text);
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  if (U_FAILURE(status)) return out;
  // ICU counts UTF-16 units; the offsets are carried over to UTF-8 bytes
  // as the matches go by, so the whole walk stays linear.
  int32_t unit = 0;
  size_t byte = 0;
  while (m->find(status) && U_SUCCESS(status)) {
    int32_t start = m->start(status);
    if (U_FAILURE(status)) break;
    for (; unit < start; ++unit) byte += utf8Bytes(u.charAt(unit));
    auto g = texts(*m);
    if (!g) break;
    out.push_back({byte, std::move(*g)});
  }
  return out;
}

} // namespace bc
