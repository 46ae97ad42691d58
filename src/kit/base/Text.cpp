/*
 * Text conversion, classification and trimming on UTF-8 bytes, where ICU supplies the Unicode
 * rules and plain byte loops handle what ASCII alone can settle. Work on single characters decodes
 * to code points and encodes back, while case mapping, normalisation and grapheme splitting go
 * through ICU's UTF-16 string and return as UTF-8. Damaged input raises no error: either route
 * turns it into U+FFFD. The functions share no state of their own and can be called in any order.
 */
#include "kit/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

namespace bc::Text {

std::u32string codePoints(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound and the string never
  // regrows.
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t n = int32_t(s.size());
  auto p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves i past what it read even when the sequence is ill-formed, so the loop always
    // ends; c is then negative. The bytes 61 FF 62 give "a", U+FFFD, "b".
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
  }
  return out;
}

std::string fromCodePoint(char32_t c) {
  std::string out;
  // Surrogates and values above U+10FFFF have no UTF-8 form. Replacing them first keeps the append
  // below within its four bytes: 0xD800 comes out as EF BF BD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  uint8_t buf[4];
  int32_t i = 0;
  UBool error = false;
  U8_APPEND(buf, i, 4, UChar32(c), error);
  (void)error;  // c is a valid scalar value, so it always fits
  out.append(reinterpret_cast<const char*>(buf), size_t(i));
  return out;
}

std::string fromCodePoints(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) out += fromCodePoint(c);
  return out;
}

bool isValidUTF8(std::string_view s) {
  int32_t i = 0;
  const int32_t n = int32_t(s.size());
  auto p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    // ASCII eight bytes at a time.
    if (n - i >= 8) {
      // i stands on a sequence boundary here, so eight bytes with clear high bits are eight whole
      // characters. memcpy allows any alignment, and the mask is the same in each byte, so byte
      // order does not matter.
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string validUTF8(std::string_view s) {
  // Valid text is returned byte for byte; only damaged text pays for decoding and encoding again.
  if (isASCII(s) || isValidUTF8(s)) return std::string(s);
  return fromCodePoints(codePoints(s));
}

namespace {

icu::UnicodeString unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

std::string utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

} // namespace

std::string lower(std::string_view s) {
  if (isASCII(s)) return asciiLower(s);
  icu::UnicodeString u = unicode(s);
  u.toLower(icu::Locale::getRoot());
  return utf8(u);
}

std::string upper(std::string_view s) {
  // The result may be longer than the input, as "ß" becomes "SS".
  icu::UnicodeString u = unicode(s);
  u.toUpper(icu::Locale::getRoot());
  return utf8(u);
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  // Bytes of multi-byte characters lie outside A-Z, so they pass through unchanged and the length
  // stays the same.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  // Folding ASCII letters never changes a length, so unequal sizes settle it. "É" and "é" count as
  // different.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string nfc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  // The instance is shared and owned by ICU, so it must not be deleted. If it cannot be had, or
  // normalising fails, the input is returned as it came.
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(s);
  icu::UnicodeString out = n->normalize(unicode(s), status);
  if (U_FAILURE(status)) return std::string(s);
  return utf8(out);
}

bool isLetter(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

bool isNumeric(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

bool isLetterOrNumeric(char32_t c) { return isLetter(c) || isNumeric(c); }

bool isWhitespace(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE); }

bool isBlank(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }

bool isASCII(std::string_view s) {
  size_t i = 0;
  // Whole words first, then the rest byte by byte: 13 bytes take one word and five single steps.
  // Empty text counts as ASCII.
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

std::u16string toUTF16(std::string_view s) {
  icu::UnicodeString u = unicode(s);
  // ICU's buffer need not end in a zero, so the length is passed along; the copy is made while u
  // still owns the buffer.
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), size_t(u.length()));
}

std::string fromUTF16(std::u16string_view s) {
  icu::UnicodeString u(s.data(), int32_t(s.size()));
  return utf8(u);
}

std::vector<std::string> graphemes(std::string_view s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  icu::UnicodeString u = unicode(s);
  // Without a break iterator each code point stands as its own piece, so no text is lost but
  // combined characters come apart.
  if (U_FAILURE(status)) {
    for (char32_t c : codePoints(s)) out.push_back(fromCodePoint(c));
    return out;
  }
  // The iterator refers to u rather than copying it, so u must stay alive and unchanged until the
  // loop ends. Each piece runs from one boundary to the next.
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
    out.push_back(utf8(u.tempSubStringBetween(start, end)));
  return out;
}

size_t graphemeCount(std::string_view s) { return graphemes(s).size(); }

std::string_view blankTrimmed(std::string_view s) {
  // Working on bytes is enough, since space and tab never occur inside a multi-byte character.
  // Text of only blanks ends with a equal to b and gives an empty view. The result points into s
  // and lives no longer than its storage.
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string trimBlanks(std::string_view s) { return std::string(blankTrimmed(s)); }

namespace {

// s without the code points at either end for which trimmed is true.
template <class Trimmed>
std::string trimCodePoints(std::string_view s, Trimmed trimmed) {
  std::u32string cps = codePoints(s);
  size_t a = 0, b = cps.size();
  while (a < b && trimmed(cps[a])) ++a;
  while (b > a && trimmed(cps[b - 1])) --b;
  // Untouched valid text is copied directly. Damaged text goes on to be encoded again even when
  // nothing was trimmed, so the result is always valid UTF-8.
  if (a == 0 && b == cps.size() && isValidUTF8(s)) return std::string(s);
  return fromCodePoints(std::u32string_view(cps).substr(a, b - a));
}

} // namespace

std::string trimWhitespace(std::string_view s) {
  return trimCodePoints(s, [](char32_t c) { return isWhitespace(c); });
}

std::string trimSpaces(std::string_view s) {
  return trimCodePoints(s, [](char32_t c) { return isBlank(c); });
}

bool isASCIIDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// There is always one piece more than there are separators: "a,,b," gives "a", "", "b", "", and
// empty text gives one empty piece.
std::vector<std::string> split(std::string_view s, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty from would match at every position without moving start forward, so the loop would
  // never end.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t start = 0;
  // The search resumes after the match in s, so inserted text is never searched: replacing "aa" by
  // "a" in "aaa" gives "aa".
  for (size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(s.substr(start, at - start));
    out.append(to);
  }
  out.append(s.substr(start));
  return out;
}

} // namespace bc::Text
