// Colour texts: reading any text (never failing) and writing sRGB colours.
#include <gtest/gtest.h>

#include "app/widgets/Colors.h"

using namespace bc::app;

namespace {

// Packs the channels as 0xRRGGBB, so red 0x3D, green 0x6F, blue 0xB6 give 0x3D6FB6. Alpha is left
// out, so a comparison through this says nothing about opacity: the "#FF123456" case checks only
// the lower six digits.
unsigned rgb(const QColor& c) { return unsigned(c.red()) << 16 | unsigned(c.green()) << 8 | unsigned(c.blue()); }

TEST(Colors, FromHex) {
  struct Case {
    const char* text;
    // In the form rgb() packs; Colors::fallback is compared the same way, so it must have no bits
    // above the low 24.
    unsigned rgb;
  } cases[] = {
      {"#3D6FB6", 0x3D6FB6},  {"#3d6fb6", 0x3D6FB6}, {"", Colors::fallback},     {"#", Colors::fallback},
      {"#12", 0x000012},      {"#FF123456", 0x123456}, {"#123456789", Colors::fallback},
      {"#000000012", 0x000012}, // leading zeros are not significant
      {"x00FF00", 0x00FF00},  {"#+00FF00", 0x00FF00}, {"#++00FF00", Colors::fallback},
      {"# 00FF00", Colors::fallback}, {"#00FF00 ", Colors::fallback}, {"#0x00FF00", Colors::fallback},
      {"#GG0000", Colors::fallback},  {"#-1", Colors::fallback},
      // The first character is dropped whole, even when it takes several bytes.
      {"\u00E9" "00FF00", 0x00FF00}, {"\u20AC" "336699", 0x336699}, {"\U0001F3A8" "336699", 0x336699},
  };
  for (const auto& c : cases) EXPECT_EQ(rgb(Colors::fromHex(c.text)), c.rgb) << c.text;
}

TEST(Colors, Hex) {
  EXPECT_EQ(Colors::hex(QColor(255, 255, 255)), "#FFFFFF");
  EXPECT_EQ(Colors::hex(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "#808080") << "127.5 rounds up";
  EXPECT_EQ(Colors::hex(QColor(0x3D, 0x6F, 0xB6, 40)), "#3D6FB6") << "opacity dropped";
  EXPECT_EQ(Colors::hex(QColor::fromHsv(0, 255, 255)), "#FF0000") << "any colour spec";
  // A default-constructed QColor is invalid, yet its channels read as zero.
  EXPECT_EQ(Colors::hex(QColor()), "#000000");
  // The round trip holds only for texts already in the written form, "#" and six uppercase digits;
  // "#3d6fb6" would come back as "#3D6FB6".
  for (const char* text : {"#000000", "#B08D57", "#FFFFFF", "#0A0B0C"}) EXPECT_EQ(Colors::hex(Colors::fromHex(text)), text);
}

} // namespace
