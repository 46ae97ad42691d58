// The screens: raw values, lookups that respect letter case, and a shown
// name for every one of them.
#include <gtest/gtest.h>

#include "app/model/Screen.h"
#include "kit/base/Words.h"
#include "kit/store/Settings.h"

using namespace bc;
using namespace bc::app;

namespace {

// The raw names are also what "order" in ui.json and BC_TAB contain, so renaming one makes stored
// settings lose that screen. The sequence counts as well, since it is the order shown when nothing
// is set.
TEST(Screens, RawValuesInTheDefaultOrder) {
  std::vector<std::string> raws;
  for (Screen s : Screens::all()) raws.push_back(Screens::raw(s));
  EXPECT_EQ(raws, (std::vector<std::string>{"parts", "check", "kits", "buy", "receive", "labels", "count", "places",
                                            "fields", "vendors", "import"}));
  EXPECT_EQ(raws, StyleData::screens()) << "the appearance data lists the same screens";
  for (Screen s : Screens::all()) {
    EXPECT_EQ(Screens::fromRaw(Screens::raw(s)), s);
    // A title equal to its own key, such as "screens.parts", means that the table has no word for
    // it.
    EXPECT_NE(Screens::title(s), "screens." + Screens::raw(s)) << "no word for " << Screens::raw(s);
    EXPECT_FALSE(Screens::symbol(s).empty());
  }
  EXPECT_EQ(Screens::symbol(Screen::parts), "shippingbox");
  EXPECT_EQ(Screens::title(Screen::parts), "Parts");
  // Lookups neither fold case nor trim, so a near miss gives no screen.
  EXPECT_FALSE(Screens::fromRaw("Parts"));
  EXPECT_FALSE(Screens::fromRaw("parts "));
  EXPECT_FALSE(Screens::fromRaw(""));
}

TEST(Screens, EveryWordOfTheModelIsInTheTable) {
  // A missing word comes back as its key, which would otherwise reach the user unnoticed.
  for (const char* key : {"backup_done", "backup_example", "backup_failed", "backup_joined", "error_exists",
                          "error_open", "error_unknown", "join_joined", "share_busy", "share_cannot_reach",
                          "share_key_wrong", "share_sharing", "startup_missing", "startup_open_failed",
                          "who_unnamed"})
    EXPECT_NE(Words::t(key), key);
}

} // namespace
