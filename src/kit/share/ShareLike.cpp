#include "kit/share/ShareLike.h"

#include <vector>

namespace bc::ShareLike {

namespace {

// The value bits a lead byte from 0xC0 up brings: five for 110xxxxx, four
// for 1110xxxx, three for 11110xxx, and what is left of the longer forms.
uint32_t leadBits(unsigned char lead) {
  if (lead < 0xE0) return lead & 0x1F;
  if (lead < 0xF0) return lead & 0x0F;
  if (lead < 0xF8) return lead & 0x07;
  if (lead < 0xFC) return lead & 0x03;
  if (lead < 0xFE) return lead & 0x01;
  return 0;
}

uint32_t lowerASCII(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool sameChar(uint32_t a, uint32_t b) {
  if (a == b) return true;
  if (a >= 0x80 || b >= 0x80) return false;
  return lowerASCII(a) == lowerASCII(b);
}

struct Token {
  enum class Kind : uint8_t { literal, one, any, never } kind;
  uint32_t c = 0;
};

std::string_view toZero(std::string_view s) { return s.substr(0, s.find('\0')); }

const unsigned char* begin(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

} // namespace

// readChar with the common case (ASCII) inline.
inline uint32_t nextChar(const unsigned char*& p, const unsigned char* end) {
  return *p < 0x80 ? *p++ : readChar(p, end);
}

uint32_t readChar(const unsigned char*& p, const unsigned char* end) {
  uint32_t c = *p++;
  if (c < 0xC0) return c;
  c = leadBits(static_cast<unsigned char>(c));
  while (p < end && (*p & 0xC0) == 0x80) c = (c << 6) + (*p++ & 0x3F);
  if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
  return c;
}

size_t characters(std::string_view text) {
  text = toZero(text);
  size_t n = 0;
  for (const unsigned char *p = begin(text), *end = p + text.size(); p < end; ++n) readChar(p, end);
  return n;
}

Outcome match(std::string_view patternText, std::string_view textIn, uint32_t escape,
              const std::function<bool()>& keepGoing) {
  patternText = toZero(patternText);
  const std::string_view text = toZero(textIn);

  // The pattern as tokens. The escape character comes first, so an escape
  // of "%" or "_" leaves that wildcard without its meaning; an escape at the
  // very end of the pattern matches nothing at all.
  std::vector<Token> pattern;
  for (const unsigned char *p = begin(patternText), *end = p + patternText.size(); p < end;) {
    uint32_t c = readChar(p, end);
    if (escape != 0 && c == escape) {
      if (p == end) return Outcome::noMatch;
      pattern.push_back({Token::Kind::literal, readChar(p, end)});
    } else if (c == '%') {
      pattern.push_back({Token::Kind::any});
    } else if (c == '_') {
      pattern.push_back({Token::Kind::one});
    } else {
      pattern.push_back({Token::Kind::literal, c});
    }
  }

  // Left to right, going back to the last "%" on a mismatch and letting it
  // take one character more: at most pattern × text steps, and no recursion.
  // (Earlier "%"s need no going back to: whatever they would take, the last
  // one can take as well.)
  const unsigned char* s = begin(text);
  const unsigned char* const end = s + text.size();
  size_t t = 0;
  size_t afterAny = SIZE_MAX;              // the token after the last "%" passed
  const unsigned char* anyFrom = nullptr;  // where the text stood when it was passed
  for (uint32_t steps = 1;; ++steps) {
    if ((steps & 0xFFFF) == 0 && keepGoing && !keepGoing()) return Outcome::stopped;
    if (t < pattern.size()) {
      const Token& token = pattern[t];
      if (token.kind == Token::Kind::any) {
        afterAny = ++t;
        anyFrom = s;
        continue;
      }
      if (s < end) {
        const unsigned char* next = s;
        const uint32_t c = nextChar(next, end);
        if (token.kind == Token::Kind::one || sameChar(token.c, c)) {
          ++t;
          s = next;
          continue;
        }
      }
    } else if (s == end) {
      return Outcome::match;
    }
    if (afterAny == SIZE_MAX || anyFrom == end) return Outcome::noMatch;
    nextChar(anyFrom, end);
    // When an ASCII character follows the "%", the match can only go on
    // where the text has it; an ASCII byte always starts a character.
    if (afterAny < pattern.size() && pattern[afterAny].kind == Token::Kind::literal && pattern[afterAny].c < 0x80) {
      const unsigned char lower = static_cast<unsigned char>(lowerASCII(pattern[afterAny].c));
      while (anyFrom < end && lowerASCII(*anyFrom) != lower) ++anyFrom;
      if (anyFrom == end) return Outcome::noMatch;
    }
    s = anyFrom;
    t = afterAny;
  }
}

} // namespace bc::ShareLike
