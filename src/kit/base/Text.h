#pragma once
// Unicode text helpers on ICU with the root locale, written once for the
// whole engine. Text is UTF-8 throughout.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/base/ByteOrder.h"

namespace bc::Text {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUTF8(std::string_view s);
bool isValidUTF8(std::string_view s);

// Full Unicode lower-casing (root locale): "ẞ" becomes "ß", "İ" becomes "i̇".
// Plain ASCII text skips ICU (lowering A-Z is all it would do).
std::string lower(std::string_view s);
// Full Unicode upper-casing (root locale).
std::string upper(std::string_view s);
// Lower-cases the ASCII letters A-Z only, as SQLite's NOCASE does.
std::string asciiLower(std::string_view s);
// Equal when the texts differ only in the case of ASCII letters.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);

// Unicode normalisation form C.
std::string nfc(std::string_view s);

// Letters by the Unicode Alphabetic property; numbers by any numeric type
// (decimal digits, letter numbers such as Ⅻ, other numbers such as ½ or ²).
bool isLetter(char32_t c);
bool isNumeric(char32_t c);
bool isLetterOrNumeric(char32_t c);
// White space by the Unicode White_Space property (line breaks included).
bool isWhitespace(char32_t c);
// A blank: the tab or a Unicode space separator (not a line break).
bool isBlank(char32_t c);
// Every byte below 0x80.
bool isASCII(std::string_view s);

// The code points of a text (invalid sequences become U+FFFD).
std::u32string codePoints(std::string_view s);
std::string fromCodePoints(std::u32string_view s);
std::string fromCodePoint(char32_t c);

// UTF-16 and back.
std::u16string toUTF16(std::string_view s);
std::string fromUTF16(std::u16string_view s);

// The user-perceived characters (extended grapheme clusters) of a text.
std::vector<std::string> graphemes(std::string_view s);
size_t graphemeCount(std::string_view s);

// Without leading and trailing spaces and tabs (line breaks stay).
std::string trimBlanks(std::string_view s);
// The same without a copy: the part of s between its blanks.
std::string_view blankTrimmed(std::string_view s);
// Without leading and trailing white space and line breaks (Unicode White_Space).
std::string trimWhitespace(std::string_view s);
// Without leading and trailing tabs and Unicode space separators (line breaks stay).
std::string trimSpaces(std::string_view s);

// Non-empty and nothing but the ASCII digits 0 to 9.
bool isASCIIDigits(std::string_view s);

// Splits on one separator character; empty pieces are kept.
std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Replaces every occurrence of from by to.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// The positions 0..n-1 ordered stably by lower-cased name (lower() of
// name(i)), compared by code point (the byte order of UTF-8) with no locale
// rules; equal lower-cased names keep their order. An ASCII name is sorted
// as it is, its letters folded, any other lowered once.
template <typename Name>
std::vector<size_t> orderByLoweredName(size_t n, Name name) {
  std::vector<std::string_view> sortedAs;
  sortedAs.reserve(n);
  std::deque<std::string> lowered;  // never moves what it holds
  // A name handed over as a text of its own is kept for the sort.
  constexpr bool owned = !std::is_reference_v<decltype(name(0))> &&
                         !std::is_same_v<std::decay_t<decltype(name(0))>, std::string_view>;
  for (size_t i = 0; i < n; ++i) {
    decltype(auto) text = name(i);
    if (!owned && isASCII(text)) {
      sortedAs.push_back(text);
    } else {
      lowered.push_back(lower(text));
      sortedAs.push_back(lowered.back());
    }
  }
  std::vector<uint32_t> positions(n);
  for (size_t i = 0; i < n; ++i) positions[i] = uint32_t(i);
  ByteOrder(sortedAs, true).sort(positions);
  return std::vector<size_t>(positions.begin(), positions.end());
}

// Sorts items stably by the lower-cased text name(item) gives, as above.
template <typename T, typename Name>
void sortByLoweredName(std::vector<T>& items, Name name) {
  auto order = orderByLoweredName(items.size(), [&](size_t i) -> std::string_view { return name(items[i]); });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

} // namespace bc::Text
