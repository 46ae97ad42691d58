// The Stock tab: the file, the company name and the weekly count quota.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "SettingsFixture.h"
#include "app/shell/StockSettings.h"
#include "app/widgets/ActionButton.h"
#include "kit/stock/Counting.h"

using namespace bc;
using namespace bc::app;

namespace {

// Types into the stock tab's fields, presses its save buttons and checks the store, the model's
// version and the reported problem. The tab is opened by a member initialiser, after the base
// fixture is built and before a test body runs, so it has already read the store when a test
// begins. What a test later changes in the store directly is therefore not what the tab first
// read.
class StockSettingsTest : public test::SettingsWindowTest {
protected:
  StockSettings* tab = show<StockSettings>("stock");
};

TEST_F(StockSettingsTest, ShowsTheStoredValuesAndWritesNothing) {
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->fileField()->text().toStdString(), own);
  EXPECT_EQ(tab->companyField()->text(), "Acme");
  EXPECT_EQ(tab->perWeekField()->text(), "5") << "no quota stored: 5";
  // Version, history and the settings file together show that the quota of 5 is only displayed,
  // not written, when none is stored.
  EXPECT_EQ(model.version(), 0);
  EXPECT_EQ(history(), 0);
  EXPECT_FALSE(std::filesystem::exists(UISettings::file()));
}

TEST_F(StockSettingsTest, SavesTheCompanyNameTrimmed) {
  tab->companyField()->setText(" \t ");
  EXPECT_FALSE(tab->saveCompanyButton()->isEnabled());
  tab->companyField()->setText("  Acme Robotics ");
  ASSERT_TRUE(tab->saveCompanyButton()->isEnabled());
  QTest::mouseClick(tab->saveCompanyButton(), Qt::LeftButton);
  EXPECT_EQ(model.store()->company(), "Acme Robotics");
  EXPECT_EQ(model.version(), 1);

  // Typed but not saved: shown again, the stored name comes back.
  tab->companyField()->setText("Something else");
  window.showTab("general");
  window.showTab("stock");
  EXPECT_EQ(tab->companyField()->text(), "Acme Robotics");
}

// A sign is accepted, and whole numbers below 1 are stored as 1. Blanks are refused here, unlike
// in the company name, and so is a number too large for 64 bits.
TEST_F(StockSettingsTest, SavesOnlyAWholeNumberOfPlacesPerWeek) {
  struct Case {
    const char* typed;
    int64_t stored; // 0: nothing saved
  } cases[] = {{"7", 7}, {"+9", 9}, {"0", 1}, {"-3", 1}, {"12", 12}, {" 7", 0}, {"7 ", 0},
               {"7.5", 0}, {"seven", 0}, {"", 0},  {"99999999999999999999", 0}};
  for (const auto& c : cases) {
    const int64_t version = model.version();
    // Puts back a quota that none of the cases saves, so a refused text is recognised by the 4
    // still being there. This goes straight to the store and leaves the model's version alone.
    Counting::setPerWeek(*model.store(), 4);
    tab->perWeekField()->setText(c.typed);
    QTest::mouseClick(tab->savePerWeekButton(), Qt::LeftButton);
    EXPECT_TRUE(tab->savePerWeekButton()->isEnabled());
    EXPECT_EQ(Counting::perWeek(*model.store()), c.stored ? c.stored : 4) << c.typed;
    EXPECT_EQ(model.version(), version + (c.stored ? 1 : 0)) << c.typed;
    EXPECT_FALSE(model.problem()) << "nothing is shown for a text that does not read";
  }
}

TEST_F(StockSettingsTest, TheTwoSaveButtonsLineUpAndTheNumberIsRightAligned) {
  test::pump();
  ActionButton* company = tab->saveCompanyButton();
  ActionButton* perWeek = tab->savePerWeekButton();
  // Both positions are mapped into the tab, since x and y are otherwise relative to each button's
  // own parent.
  EXPECT_EQ(company->mapTo(tab, QPoint(0, 0)).x(), perWeek->mapTo(tab, QPoint(0, 0)).x());
  EXPECT_EQ(company->width(), perWeek->width());
  EXPECT_GT(perWeek->mapTo(tab, QPoint(0, 0)).y(), company->mapTo(tab, QPoint(0, 0)).y());
  EXPECT_EQ(tab->perWeekField()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(tab->companyField()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(StockSettingsTest, AFailedSaveIsReportedAndKeepsTheText) {
  // Both triggers are needed for the save to fail whether it updates a row of meta or inserts one.
  model.store()->db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON meta BEGIN SELECT RAISE(ABORT, 'read-only'); END;"
                          "CREATE TRIGGER refuseAdd BEFORE INSERT ON meta BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
  tab->companyField()->setText("Other");
  QTest::mouseClick(tab->saveCompanyButton(), Qt::LeftButton);
  ASSERT_TRUE(model.problem());
  EXPECT_THAT(*model.problem(), ::testing::HasSubstr("read-only"));
  EXPECT_EQ(tab->companyField()->text(), "Other");
  EXPECT_EQ(model.store()->company(), "Acme");
}

} // namespace
