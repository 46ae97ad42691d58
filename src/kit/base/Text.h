#pragma once
// Unicode text helpers on ICU with the root locale, written once for the
// whole engine. Text is UTF-8 throughout.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bc::Text {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUTF8(std::string_view s);
bool isValidUTF8(std::string_view s);

// Full Unicode lower-casing (root locale): "ẞ" becomes "ß", "İ" becomes "i̇".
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
// Without leading and trailing white space and line breaks (Unicode White_Space).
std::string trimWhitespace(std::string_view s);
// Without leading and trailing tabs and Unicode space separators (line breaks stay).
std::string trimSpaces(std::string_view s);

// Splits on one separator character; empty pieces are kept.
std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Replaces every occurrence of from by to.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

} // namespace bc::Text
