// The measurements labels keep for one another: found again by look and
// text, made only when missing, and bounded in looks and in texts.
#include <gtest/gtest.h>

#include "app/widgets/KeptByLook.h"

using bc::app::KeptByLook;

namespace {

TEST(KeptByLook, KeepsByLookAndTextWithinItsBounds) {
  KeptByLook<int, int> kept(2, 3); // two looks, three texts each
  int made = 0;
  auto get = [&](int look, const char* text) {
    return kept.get(look, QString::fromLatin1(text), [&] { return ++made; });
  };

  EXPECT_EQ(get(1, "a"), 1);
  EXPECT_EQ(get(1, "a"), 1) << "found, not made again";
  EXPECT_EQ(get(2, "a"), 2) << "another look keeps its own";
  EXPECT_EQ(get(1, "b"), 3);
  EXPECT_EQ(get(1, "c"), 4);
  EXPECT_EQ(get(1, "a"), 1);
  EXPECT_EQ(get(1, "d"), 5) << "a fourth text: the look's table starts again";
  EXPECT_EQ(get(1, "a"), 6);
  EXPECT_EQ(get(1, "d"), 5);

  EXPECT_EQ(get(3, "a"), 7) << "a third look: the oldest goes";
  EXPECT_EQ(get(2, "a"), 2);
  EXPECT_EQ(get(1, "a"), 8);

  kept.clear();
  EXPECT_EQ(get(2, "a"), 9) << "nothing kept after clear()";
}

} // namespace
