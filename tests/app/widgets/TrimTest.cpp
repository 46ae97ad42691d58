// The three trims and the strict whole number.
#include <gtest/gtest.h>

#include "app/widgets/Trim.h"

using namespace bc::app;

namespace {

TEST(Trim, ThreeTrims) {
  const QString text = QString::fromUtf8("\u00A0\t a b \t\u2009\n");
  EXPECT_EQ(Trim::blanks(QStringLiteral(" \ta b\t ")), QStringLiteral("a b"));
  EXPECT_EQ(Trim::blanks(text), text) << "only ASCII spaces and tabs";
  EXPECT_EQ(Trim::spaces(QString::fromUtf8("\u00A0\t a b \t\u2009")), QStringLiteral("a b"));
  EXPECT_EQ(Trim::spaces(text), QString::fromUtf8("a b \t\u2009\n")) << "line breaks stay";
  EXPECT_EQ(Trim::whitespace(text), QStringLiteral("a b"));
  EXPECT_TRUE(Trim::isBlank(QString::fromUtf8(" \t\u3000")));
  EXPECT_FALSE(Trim::isBlank(QStringLiteral("\n")));
}

TEST(Trim, WholeNumber) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"7", 7}, {"+7", 7}, {"-3", -3}, {"0", 0}, {"007", 7},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {" 7", std::nullopt}, {"7 ", std::nullopt}, {"7.0", std::nullopt}, {"1,000", std::nullopt},
      {"+-7", std::nullopt}, {"--7", std::nullopt}, {"seven", std::nullopt}, {"\u0667", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim::wholeNumber(std::string_view(c.text)), c.value) << c.text;
}

} // namespace
