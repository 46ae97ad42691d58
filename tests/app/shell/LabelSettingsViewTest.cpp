// The Labels tab: the printer name and the nudges, written to "labels.json"
// at each edit and never on mere showing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "SettingsFixture.h"
#include "app/shell/LabelSettingsView.h"
#include "app/widgets/ActionButton.h"
#include "kit/base/Data.h"
#include "kit/labels/Labels.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Opens the tab through show, works its controls as a user would, and reads the outcome back
// through LabelSettings::load or as raw JSON from the file. The tab shares that file with other
// callers, so tests also call LabelSettings::setNudge directly: before show to give the tab rows,
// or while it is open to play a second writer. Checks that the file does not exist, or still holds
// the same text, show that displaying the tab saves nothing.
class LabelSettingsViewTest : public test::SettingsWindowTest {};

TEST_F(LabelSettingsViewTest, DefaultsWithoutAFileAndNothingWritten) {
  auto* tab = show<LabelSettingsView>("labels");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->printerField()->text(), "My printer");
  EXPECT_TRUE(tab->noNudgesLabel()->isVisible());
  EXPECT_TRUE(tab->nudgeRows().empty());
  EXPECT_FALSE(fs::exists(LabelSettings::file()));
}

TEST_F(LabelSettingsViewTest, TheDefaultStock) {
  auto* tab = show<LabelSettingsView>("labels");
  const auto stocks = Labels::stocks(*model.store());
  ASSERT_EQ(tab->stockPicker()->count(), int(stocks.size()));
  EXPECT_EQ(tab->stockPicker()->value(), "avery-6467") << "shown while none is saved";
  EXPECT_EQ(tab->stockPicker()->currentText().toStdString(), Labels::stock(*model.store(), "avery-6467")->name);
  EXPECT_FALSE(fs::exists(LabelSettings::file()));

  // QComboBox emits activated only when a user picks a row, not on setCurrentIndex, so the signal
  // is emitted by hand to play the user's part.
  tab->stockPicker()->setCurrentIndex(2);
  Q_EMIT tab->stockPicker()->activated(2);
  EXPECT_EQ(LabelSettings::load().stock, stocks[2].id);
  EXPECT_EQ(Json::json::parse(test::readFile(LabelSettings::file()))["stock"], stocks[2].id);
}

TEST_F(LabelSettingsViewTest, NoStockShownWhenTheDefaultIsNotListed) {
  // Stocks without "avery-6467": nothing is shown as chosen.
  struct Restore {
    // The data is restored first so that the reload reads the full stock list again. Without both
    // steps later tests in the same process would see the shortened list.
    ~Restore() {
      Data::restore();
      Labels::reloadFile();
    }
  } restore;
  auto file = Labels::file();
  Json::json stocks = Json::json::array();
  for (const auto& stock : file["stocks"])
    if (stock["id"] != "avery-6467") stocks.push_back(stock);
  file["stocks"] = stocks;
  Data::replace("label-stocks.json", file.dump());
  Labels::reloadFile();
  auto* tab = show<LabelSettingsView>("labels");
  // Qt uses -1 for no current row. The count check below shows that the picker has rows and merely
  // has none chosen.
  EXPECT_EQ(tab->stockPicker()->currentIndex(), -1);
  EXPECT_GT(tab->stockPicker()->count(), 0);
}

TEST_F(LabelSettingsViewTest, EveryKeystrokeOfThePrinterIsWritten) {
  auto* tab = show<LabelSettingsView>("labels");
  // With the old text selected the first key replaces it; otherwise the keys would be added to "My
  // printer".
  tab->printerField()->selectAll();
  QTest::keyClicks(tab->printerField(), "Zebra ");
  EXPECT_EQ(LabelSettings::load().printer, "Zebra ") << "as typed, not trimmed";
  EXPECT_EQ(model.version(), 0) << "the store is not touched";
}

TEST_F(LabelSettingsViewTest, NudgesAreListedInKeyOrderAndRemoved) {
  // Saved with Zebra first, so that the order of the rows cannot come from the order of saving.
  LabelSettings::setNudge("Zebra", "avery-6467", 1.5, -0.25);
  LabelSettings::setNudge("My printer", "own-2", 2, 0);
  LabelSettings::setNudge("a|b", "own-1", 0, 1);
  const std::string before = test::readFile(LabelSettings::file());
  auto* tab = show<LabelSettingsView>("labels");
  ASSERT_EQ(tab->nudgeRows().size(), 3u);
  EXPECT_EQ(tab->nudgeRows()[0].first, QString::fromUtf8("My printer \u00B7 own-2  2, 0"));
  EXPECT_EQ(tab->nudgeRows()[1].first, QString::fromUtf8("Zebra \u00B7 avery-6467  1.5, -0.25"));
  // The saved key is "a|b|own-1", a printer name that itself holds the separator. By character
  // code M is 77, Z is 90 and a is 97, which gives this order.
  EXPECT_EQ(tab->nudgeRows()[2].first, QString::fromUtf8("a \u00B7 b \u00B7 own-1  0, 1"))
      << "upper case sorts before lower case; every | is shown as a dot";
  EXPECT_FALSE(tab->noNudgesLabel()->isVisible());
  EXPECT_EQ(test::readFile(LabelSettings::file()), before) << "showing writes nothing";

  // Rows are fetched anew for each click, because a removal changes the list and its buttons.
  QTest::mouseClick(tab->nudgeRows()[1].second, Qt::LeftButton);
  EXPECT_EQ(LabelSettings::load().nudge.count("Zebra|avery-6467"), 0u);
  EXPECT_EQ(tab->nudgeRows().size(), 2u);
  while (!tab->nudgeRows().empty()) QTest::mouseClick(tab->nudgeRows()[0].second, Qt::LeftButton);
  EXPECT_TRUE(tab->noNudgesLabel()->isVisible());
  // Removing the last nudge leaves an empty object in the file. A dropped key would read as null
  // and fail here.
  EXPECT_EQ(Json::json::parse(test::readFile(LabelSettings::file()))["nudge"], Json::json::object());
}

TEST_F(LabelSettingsViewTest, WhatTheLabelsScreenSavedMeanwhileIsKept) {
  auto* tab = show<LabelSettingsView>("labels");
  // The labels screen saves a nudge while the tab stays open...
  LabelSettings::setNudge("My printer", "avery-6467", 1, 1);
  // ...and an edit on the tab does not write over it.
  QTest::keyClicks(tab->printerField(), "!");
  const LabelSettings now = LabelSettings::load();
  EXPECT_EQ(now.printer, "My printer!");
  EXPECT_EQ(now.nudge.count("My printer|avery-6467"), 1u);

  // Shown again, the tab lists it.
  window.showTab("general");
  // The same tab pointer is used after the switch, so the tab must outlive it and refresh its rows
  // when shown again.
  window.showTab("labels");
  EXPECT_EQ(tab->nudgeRows().size(), 1u);
}

TEST_F(LabelSettingsViewTest, Texts) {
  EXPECT_EQ(LabelSettingsView::keyText("P|Q|R"), QString::fromUtf8("P \u00B7 Q \u00B7 R"));
  EXPECT_EQ(LabelSettingsView::numbersText({1.5, -0.25}), "1.5, -0.25");
  // Whole numbers are written without a decimal part, and an empty list gives an empty text.
  EXPECT_EQ(LabelSettingsView::numbersText({2, 0}), "2, 0");
  EXPECT_EQ(LabelSettingsView::numbersText({}), "");
}

} // namespace
