// Patterns on ICU: groups of the first match, and every match with its byte
// offset in UTF-8 text (characters of one, two, three and four bytes).
#include <gtest/gtest.h>

#include "kit/base/Pattern.h"
#include "kit/base/SQLite.h"

using namespace bc;

TEST(Pattern, GroupsAndEveryMatchWithByteOffsets) {
  Pattern p(R"((\d+)(x)?)");
  EXPECT_EQ(p.groups("none"), std::nullopt);
  EXPECT_EQ(p.groups("a12x 3"), (std::vector<std::string>{"12x", "12", "x"}));

  const std::string text = "a1 \u00E92 \u20AC3 \U0001F4E64x";
  auto all = p.all(text);
  ASSERT_EQ(all.size(), 4u);
  for (const auto& m : all) EXPECT_EQ(text.substr(m.start, m.groups[0].size()), m.groups[0]);
  EXPECT_EQ(all[0], (Pattern::Match{1, {"1", "1", ""}}));
  EXPECT_EQ(all[3], (Pattern::Match{text.size() - 2, {"4x", "4", "x"}}));
  EXPECT_EQ(p.all(""), std::vector<Pattern::Match>{});
  EXPECT_THROW(Pattern("(unclosed"), SQLError);
}
