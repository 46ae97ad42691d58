#include "kit/base/Pattern.h"

#include <unicode/regex.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "kit/base/SQLite.h"

namespace bc {

namespace {

icu::UnicodeString utf16(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

// Sets u to text as fromUTF8 reads it (ill-formed bytes become U+FFFD),
// reusing u's buffer.
void setUTF8(icu::UnicodeString& u, std::string_view text) {
  // A UTF-8 text never takes more UTF-16 units than it has bytes.
  UChar* buffer = u.getBuffer(int32_t(text.size()) + 1);
  if (buffer) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(buffer, u.getCapacity(), &length, text.data(), int32_t(text.size()), 0xFFFD, nullptr,
                         &status);
    u.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_SUCCESS(status)) return;
  }
  u = utf16(text);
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

// A thread's matcher and the text it reads (a matcher keeps a reference to it).
struct Pattern::Slot {
  icu::UnicodeString text;
  std::unique_ptr<icu::RegexMatcher> matcher;
};

Pattern::Slot& Pattern::slot() const {
  std::lock_guard guard(lock_);
  auto& s = slots_[std::this_thread::get_id()];
  if (!s) {
    s = std::make_unique<Slot>();
    UErrorCode status = U_ZERO_ERROR;
    s->matcher.reset(pattern_->matcher(status));
    if (U_FAILURE(status)) s->matcher.reset();
  }
  return *s;
}

Pattern::Pattern(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  pattern_.reset(icu::RegexPattern::compile(utf16(text), 0, where, status));
  if (U_FAILURE(status) || !pattern_) throw SQLError("Bad pattern " + std::string(text));
}

Pattern::~Pattern() = default;

std::optional<std::vector<std::string>> Pattern::groups(std::string_view text) const {
  Slot& s = slot();
  if (!s.matcher) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  setUTF8(s.text, text);
  s.matcher->reset(s.text);
  if (!s.matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  return texts(*s.matcher);
}

std::vector<Pattern::Match> Pattern::all(std::string_view text) const {
  std::vector<Match> out;
  Slot& s = slot();
  if (!s.matcher) return out;
  UErrorCode status = U_ZERO_ERROR;
  setUTF8(s.text, text);
  const icu::UnicodeString& u = s.text;
  icu::RegexMatcher* m = s.matcher.get();
  m->reset(u);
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
