/*
 * Turns colour texts into colours and back. fromHex cuts off one whole UTF-8 character and hands
 * the rest to readHex32, whose failure becomes the fallback colour; hex writes each component as
 * two digits.
 */
#include "app/widgets/Colors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace bc::app::Colors {

namespace {

// The length of the UTF-8 sequence that starts with this byte; a stray
// continuation byte or an invalid lead counts as one.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // Bytes from 0xF5 up also get here, since the line above turned them down, and count as one.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

std::optional<uint32_t> readHex32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + uint64_t(digit);
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is;
    // leading zeros do no harm.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return uint32_t(value);
}

int component(float value) { return int(std::lround(double(value) * 255.0)); }

} // namespace

QColor fromHex(std::string_view text) {
  if (!text.empty()) {
    size_t first = std::min(sequenceLength(static_cast<unsigned char>(text.front())), text.size());
    // Continuation bytes that belong to the first character go with it.
    for (size_t i = 1; i < first; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        // A broken sequence ends at the first byte that does not continue it: 0xE2 followed by
        // "12" announces three bytes, but only the first is dropped and "12" is still read.
        first = i;
        break;
      }
    text.remove_prefix(first);
  }
  const uint32_t rgb = readHex32(text).value_or(fallback);
  // "#FF102030" gives 16, 32, 48: the top byte falls away.
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

std::string hex(const QColor& color) {
  if (!color.isValid()) return "#000000";
  const QColor rgb = color.toRgb();
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (float c : {rgb.redF(), rgb.greenF(), rgb.blueF()}) {
    // The clamp keeps both digit indexes within 0 to 15; 217 splits into 13 and 9, written "D9".
    const int v = std::clamp(component(c), 0, 255);
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

} // namespace bc::app::Colors
