// Every word the window and its settings show is in the word table, for
// every value a group is looked up with: no key ever shows instead of text.
#include <gtest/gtest.h>

#include "app/shell/SettingsWindow.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/store/Settings.h"

using namespace bc;
using namespace bc::app;

namespace {

// Looks up the words of the window and its settings and fails where the lookup hands back the key
// itself, which is how a missing word shows. Fixed keys are listed by hand, while most groups take
// their entries from the lists the code itself offers. A second test checks that the named values
// land in the texts that have places for them.
TEST(WindowWords, EveryKeyHasAText) {
  for (const char* key :
       {"app", "appearance_title", "backup_choose", "backup_choose_go", "backup_folder", "backup_intro", "backup_last",
        "backup_no_folder", "backup_none", "backup_now", "backup_on", "backup_restore", "cancel", "colours_any",
        "colours_default", "colours_fixed", "colours_preview", "colours_title", "error_title", "example_banner", "forget",
        "join_address", "join_go", "join_key", "join_leave", "join_title", "labels_default_stock", "labels_nudges",
        "labels_nudges_none", "labels_printer", "menu_close_window", "menu_new_window", "menu_quit", "menu_settings",
        "move_down", "move_up", "open", "order_standard", "remembered_intro", "remembered_none", "remove", "save",
        "screens_order_title", "settings_title", "share_intro", "share_join_with", "share_key", "share_new_key",
        "share_no_address", "share_on", "share_title", "start_company", "start_own", "start_save", "start_title",
        "start_who", "stock_company", "stock_file", "stock_per_week", "who_note", "who_placeholder", "who_title"}) {
    const std::string text = Words::t(key);
    EXPECT_NE(text, key);
    EXPECT_FALSE(Text::trimWhitespace(text).empty()) << key;
  }
  // A grouped word that is missing comes back as its path, such as "appearances.x" for an entry x,
  // so that is what the result must differ from.
  auto group = [](const std::string& name, const std::vector<std::string>& entries) {
    for (const auto& entry : entries) EXPECT_NE(Words::t({name, entry}), name + "." + entry);
  };
  // Taken from the live list, so a mode added there without a word fails here.
  group("colours_modes", StyleData::modes());
  group("appearances", StyleData::appearances());
  group("settings_tabs", SettingsWindow::tabNames());
  group("remembered_kinds", {"import", "check", "doc"});
}

TEST(WindowWords, FillsArePlaced) {
  // A brace left in the result would mean a place that none of the three values filled.
  EXPECT_EQ(Words::t("backup_last", {{"day", "2025-03-01"}, {"count", "5"}, {"keep", "30"}}).find('{'),
            std::string::npos);
  EXPECT_NE(Words::t("share_join_with", {{"address", "10.0.0.5:7341"}}).find("10.0.0.5:7341"), std::string::npos);
}

} // namespace
