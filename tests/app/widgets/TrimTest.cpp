// The three trims.
#include <gtest/gtest.h>

#include "app/widgets/Trim.h"

using namespace bc::app;

namespace {

// The text opens with a no-break space and ends with a line break, so the ASCII trim finds nothing
// to take at either end. The middle trim stops at the closing line break and keeps the tab and
// thin space before it.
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

} // namespace
