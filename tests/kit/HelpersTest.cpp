// The shared text, number, clock and JSON helpers.
#include <gtest/gtest.h>

#include "kit/Clock.h"
#include "kit/Json.h"
#include "kit/Number.h"
#include "kit/Text.h"

using namespace bc;

TEST(Text, CaseAndNormalisation) {
  // The sigma stands alone after a blank, so it becomes the ordinary small form and not the one
  // used at the end of a word.
  EXPECT_EQ(Text::lower("ÄÖÜ ẞ Σ"), "äöü ß σ");
  // One letter becomes two code points, i and a combining dot above, so lower-casing can change a
  // text's length.
  EXPECT_EQ(Text::lower("İ"), "i\xCC\x87");  // full mapping, not the Turkish one
  EXPECT_EQ(Text::asciiLower("ÄbC"), "Äbc");
  EXPECT_TRUE(Text::equalsIgnoringASCIICase("Shelf A", "sHELF a"));
  EXPECT_FALSE(Text::equalsIgnoringASCIICase("Ä", "ä"));
  EXPECT_EQ(Text::nfc("e\xCC\x81"), "é");
}

TEST(Text, Properties) {
  struct Case {
    char32_t c;
    bool letter, numeric;
  };
  // Numeric is wider than the ten ASCII digits: fractions, superscripts and other scripts' digits
  // count, so it must not be used to decide what a number reader accepts.
  const Case cases[] = {{U'a', true, false}, {U'Ω', true, false}, {U'7', false, true}, {U'½', false, true},
                        {U'²', false, true}, {U'٣', false, true}, {U'-', false, false}, {U'µ', true, false}};
  for (const auto& c : cases) {
    // The cast prints the code point as a number; a char32_t cannot be streamed as such in newer
    // C++.
    EXPECT_EQ(Text::isLetter(c.c), c.letter) << uint32_t(c.c);
    EXPECT_EQ(Text::isNumeric(c.c), c.numeric) << uint32_t(c.c);
  }
}

TEST(Text, GraphemesAndTrimming) {
  // Counts what a reader sees as one character: e with its combining accent is one and x the
  // second, and a thumb with its skin tone is one.
  EXPECT_EQ(Text::graphemeCount("e\xCC\x81x"), 2u);
  EXPECT_EQ(Text::graphemeCount("👍🏽"), 1u);
  EXPECT_EQ(Text::graphemeCount(""), 0u);
  // The line break shields the tab before it: only the last blank is taken from the end.
  EXPECT_EQ(Text::trimBlanks(" \ta b\t\n "), "a b\t\n");
  EXPECT_EQ(Text::trimWhitespace("\u00A0 a b\r\n"), "a b");
  EXPECT_EQ(Text::trimSpaces("\u00A0\t a b\u3000\n\u2009"), "a b\u3000\n");
  // C3 opens a two-byte sequence that never ends, so it is replaced by U+FFFD.
  EXPECT_EQ(Text::validUTF8("a\xC3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Text::fromUTF16(Text::toUTF16("Ωx")), "Ωx");
  EXPECT_EQ(Text::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Number, WritingAndReading) {
  EXPECT_EQ(Number::shortest(0.1), "0.1");
  EXPECT_EQ(Number::shortest(2.5), "2.5");
  EXPECT_EQ(Number::integer(-42), "-42");
  EXPECT_EQ(Number::readDouble("1.5e3"), 1500.0);
  // Only the point is a decimal sign here, and inf is refused although the C library's reader
  // takes it.
  EXPECT_EQ(Number::readDouble("1,5"), std::nullopt);
  EXPECT_EQ(Number::readDouble("inf"), std::nullopt);
  EXPECT_EQ(Number::readInteger("+5"), 5);
  EXPECT_EQ(Number::readInteger("+-5"), std::nullopt);
  EXPECT_EQ(Number::readInteger(" 5"), std::nullopt);
  // Twenty nines exceed 64 bits, and the result is absent rather than clipped to the largest
  // integer.
  EXPECT_EQ(Number::readInteger("99999999999999999999"), std::nullopt);
}

TEST(Clock, Days) {
  auto a = Clock::readDay("2024-02-28T23:59:59Z");
  auto b = Clock::readDay("2024-03-01");
  ASSERT_TRUE(a && b);
  // Whole calendar days are counted and the time of day is ignored: 28 to 29 February, a leap day
  // in 2024, then to 1 March.
  EXPECT_EQ(Clock::daysBetween(*a, *b), 2);
  EXPECT_EQ(Clock::readDay("2023-02-29"), std::nullopt);
  EXPECT_EQ(Clock::readDay("soon"), std::nullopt);
  auto t = Clock::readUTC("2024-03-05T14:07:09Z");
  ASSERT_TRUE(t);
  EXPECT_EQ(Clock::utcText(*t), "2024-03-05T14:07:09Z");
  EXPECT_EQ(Clock::utcDay(*t), "2024-03-05");
  Clock::fix("2030-01-02T03:04:05Z");
  EXPECT_EQ(Clock::utcText(Clock::now()), "2030-01-02T03:04:05Z");
  EXPECT_EQ(Clock::today(), *Clock::readDay("2030-01-02"));
  // The clock is shared by the whole program, so it must be released or later tests would stay in
  // 2030.
  Clock::set({});
}

TEST(Json, CompactForms) {
  Json::json j = {{"b", "x/y"}, {"a", 1}, {"c", 0.25}};
  // Keys come out sorted, not in the order written, so equal objects give equal text.
  EXPECT_EQ(Json::compact(j), R"({"a":1,"b":"x/y","c":0.25})");
  EXPECT_EQ(Json::compactEscapingSlashes(j), R"({"a":1,"b":"x\/y","c":0.25})");
  // An invalid byte is replaced when writing, where the JSON library would throw by default.
  EXPECT_EQ(Json::compact(Json::json("a\xff")), "\"a\xEF\xBF\xBD\"");
  EXPECT_EQ(Json::parse("{"), std::nullopt);
}
