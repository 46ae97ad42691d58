#pragma once
// Colour texts ("#" and six hexadecimal digits, red, green, blue) and the
// colours they stand for, as the appearance settings store them.

#include <QColor>
#include <string>
#include <string_view>

namespace bc::app::Colors {

// The colour of an unreadable colour text.
inline constexpr unsigned fallback = 0xD9992B;

// Drops the first character, whatever it is (normally "#"; a whole
// character, never a part of one), and reads the rest as a 32-bit number in
// base 16: digits of either case, optionally after one "+", nothing else.
// Red, green and blue are its bits 16-23, 8-15 and 0-7; higher bits are
// ignored. Never fails: an unreadable text gives the fallback colour.
QColor fromHex(std::string_view text);

// "#RRGGBB" of a colour in sRGB, each component rounded half away from
// zero; opacity dropped; black for an invalid colour.
std::string hex(const QColor& color);

} // namespace bc::app::Colors
