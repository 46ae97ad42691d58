// The General tab: every pick changes the style at once and stores it; the
// user name only on Return or Save; showing the tab writes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTest.h"
#include "app/shell/App.h"
#include "app/shell/GeneralSettings.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "app/shell/ScreenList.h"
#include "app/shell/SettingsWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ColorWell.h"
#include "app/widgets/Colors.h"
#include "app/widgets/Styles.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Acts on the General tab as a user would and checks each change in up to three places: the
// model's style, the settings file and the widgets or palette. The fixture opens a main window and
// the settings window on one model, so a pick in the tab can be followed into the sidebar and the
// other window. Model and file are often read straight after the action, while what the windows
// redraw is read after a pump of the event loop.
class GeneralSettingsTest : public test::SettingsTest {
protected:
  // Taken before the app exists, since style changes reach the palette of the whole application.
  // The destructor puts it back, so later tests in the same process start from the same colours.
  QPalette saved = QApplication::palette();
  std::string own = makeStore("Acme.brindlecove", "Acme");
  // Must stay above the model: members are built in the order declared, so the variable is set by
  // the time the model is constructed.
  test::ScopedEnv store{"BC_STORE", own};
  Model model;
  App app{model, false};
  MainWindow* window = app.newWindow();
  GeneralSettings* tab = nullptr;

  // A fatal failure here keeps the test body from running, so the cases can use tab without
  // checking it.
  void SetUp() override {
    SettingsWindow* settings = app.showSettings();
    settings->showTab("general");
    tab = settings->tab<GeneralSettings>("general");
    ASSERT_TRUE(tab);
    test::pump();
  }
  ~GeneralSettingsTest() override { QApplication::setPalette(saved); }

  // Parsed afresh on each call, so it tells what was stored and not what the model holds in
  // memory.
  Json::json file() { return Json::json::parse(test::readFile(UISettings::file())); }
  std::vector<std::string> sidebar() {
    std::vector<std::string> out;
    for (Screen s : window->screenList()->listed()) out.push_back(Screens::raw(s));
    return out;
  }
  // The mode must be one of StyleData::modes(): its place there is the index of its button, and an
  // unknown name would give an index past the end.
  void clickMode(const std::string& mode) {
    const auto& modes = StyleData::modes();
    const size_t i = size_t(std::find(modes.begin(), modes.end(), mode) - modes.begin());
    QTest::mouseClick(tab->modeButtons()[i], Qt::LeftButton);
    test::pump();
  }
  // Sends the whole double click to one widget. Even if the first click moves the row, the
  // remaining events still reach the same button, so a handler that counted both clicks would move
  // it twice.
  static void doubleClick(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      // A release carries no held buttons, as the left one is already up by then.
      QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  }
};

// The tab was already shown by SetUp, so a file written by showing it would exist by now.
TEST_F(GeneralSettingsTest, ShowingTheTabWritesNothingAndLeavesTheNameEmpty) {
  EXPECT_FALSE(fs::exists(UISettings::file()));
  EXPECT_EQ(tab->whoField()->text(), "") << "not the fallback name";
  EXPECT_EQ(tab->hexField()->text().toStdString(), model.style().single);
  EXPECT_TRUE(tab->singleBlock()->isVisible());
  EXPECT_FALSE(tab->sectionsBlock()->isVisible());
}

TEST_F(GeneralSettingsTest, ASwatchTakesTheRingAndIsStored) {
  const auto swatches = tab->swatches();
  ASSERT_EQ(swatches.size(), StyleData::swatches().size());
  ASSERT_TRUE(swatches[0]->ringed()) << "the brass default";
  QTest::mouseClick(swatches[3], Qt::LeftButton);
  test::pump();
  EXPECT_EQ(model.style().single, StyleData::swatches()[3].second);
  EXPECT_TRUE(swatches[3]->ringed());
  EXPECT_FALSE(swatches[0]->ringed());
  EXPECT_EQ(file()["single"], StyleData::swatches()[3].second);
  // QColor::name() gives lower-case digits, while the swatches are compared in upper case.
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).name().toUpper().toStdString(),
            StyleData::swatches()[3].second)
      << "the tint follows at once";
  EXPECT_EQ(tab->hexField()->text().toStdString(), StyleData::brass()) << "the free field keeps its text";
}

TEST_F(GeneralSettingsTest, TheFreeColourField) {
  // Accepted text is trimmed, may lack the #, and is stored in upper case: " 2e7d4f\t" becomes
  // "#2E7D4F". Five or seven digits, or a G among six, change nothing.
  struct Case {
    const char* typed;
    const char* stored; // nullptr: nothing changes
  } cases[] = {{"#3d6fb6", "#3D6FB6"}, {" 2e7d4f\t", "#2E7D4F"}, {"c8453b", "#C8453B"},
               {"#12345", nullptr},    {"#1234567", nullptr},     {"#12345G", nullptr}};
  for (const auto& c : cases) {
    // Taken anew for each case, so a refused text is compared with the last accepted one. After
    // "c8453b" the three refused texts leave #C8453B, which the file must still hold at the end.
    const std::string before = model.style().single;
    tab->hexField()->setText(c.typed);
    QTest::keyClick(tab->hexField(), Qt::Key_Return);
    EXPECT_EQ(model.style().single, c.stored ? c.stored : before) << c.typed;
    EXPECT_EQ(tab->hexField()->text(), c.typed) << "the field keeps what was typed";
  }
  EXPECT_EQ(file()["single"], "#C8453B");
}

TEST_F(GeneralSettingsTest, ColourWellsStoreTheirOpaqueSRGBText) {
  // The alpha of 80 is dropped, and 0x12, 0x34, 0x56 are stored as #123456.
  tab->singleWell()->choose(QColor(0x12, 0x34, 0x56, 80));
  EXPECT_EQ(model.style().single, "#123456");

  clickMode("sections");
  EXPECT_EQ(model.style().mode, "sections");
  EXPECT_FALSE(tab->singleBlock()->isVisible());
  ASSERT_TRUE(tab->sectionsBlock()->isVisible());
  const auto wells = tab->sectionWells();
  ASSERT_EQ(wells.size(), model.screens().size());
  // No colour has been picked for this screen yet, so the well must show the one the style works
  // out for it.
  EXPECT_EQ(Colors::hex(wells[1]->color()), model.style().color("check"));
  wells[1]->choose(QColor(0xAB, 0xCD, 0xEF));
  test::pump();
  // Exactly one entry: picking one screen's colour must not write the colours of the others.
  EXPECT_EQ(model.style().sections, (std::map<std::string, std::string>{{"check", "#ABCDEF"}}));
  EXPECT_EQ(file()["sections"], Json::json({{"check", "#ABCDEF"}}));

  // Default colours: back to one brass colour, every screen colour dropped.
  QTest::mouseClick(tab->defaultsButton(), Qt::LeftButton);
  test::pump();
  EXPECT_EQ(model.style().mode, "single");
  EXPECT_EQ(model.style().single, StyleData::brass());
  EXPECT_TRUE(model.style().sections.empty());

  clickMode("rainbow");
  EXPECT_FALSE(tab->singleBlock()->isVisible());
  EXPECT_FALSE(tab->sectionsBlock()->isVisible());
  EXPECT_EQ(tab->previewIcons().size(), model.screens().size());
}

TEST_F(GeneralSettingsTest, MovingScreensReordersTheSidebar) {
  auto rows = tab->orderRows();
  ASSERT_EQ(rows.size(), StyleData::screens().size());
  EXPECT_FALSE(rows.front().up->isEnabled());
  EXPECT_FALSE(rows.back().down->isEnabled());
  EXPECT_TRUE(rows.front().down->isEnabled());

  QTest::mouseClick(rows[1].up, Qt::LeftButton);
  test::pump();
  EXPECT_EQ(sidebar()[0], "check");
  EXPECT_EQ(sidebar()[1], "parts");
  EXPECT_EQ(file()["order"][0], "check");
  // The rows are fetched again, because the copy taken above still describes the old order.
  EXPECT_EQ(tab->orderRows()[0].name.toStdString(), Words::t({"screens", "check"}));

  // A double click on "move down" moves the row by one place, not two.
  doubleClick(tab->orderRows()[0].down);
  test::pump();
  EXPECT_EQ(sidebar()[0], "parts");
  EXPECT_EQ(sidebar()[1], "check");
  // Kits in third place proves the single step: from check, parts, kits, two steps would give
  // parts, kits, check.
  EXPECT_EQ(sidebar()[2], "kits");

  // The double click restored the order the test began with, so another move is needed to give the
  // reset button something to undo.
  QTest::mouseClick(tab->orderRows()[10].up, Qt::LeftButton);
  test::pump();
  EXPECT_NE(model.style().order, StyleData::screens());
  QTest::mouseClick(tab->standardOrderButton(), Qt::LeftButton);
  test::pump();
  EXPECT_EQ(model.style().order, StyleData::screens());
  EXPECT_EQ(sidebar(), StyleData::screens());
}

TEST_F(GeneralSettingsTest, MovingKeepsTheRowsAndTheTabStill) {
  // Scrolled down to the order, as a user moving screens is.
  auto* scroll = tab->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  const auto rows = tab->orderRows();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  const int scrolled = scroll->verticalScrollBar()->value();
  // With nothing to scroll the value would stay 0 and the check for a jump would prove nothing.
  ASSERT_GT(scrolled, 0) << "the tab is taller than its window";
  const QString moved = rows[5].name;
  ActionButton* up = rows[5].up;
  up->setFocus();

  QTest::mouseClick(up, Qt::LeftButton);
  test::pump(); // the refresh
  test::pump(); // the layout it asked for
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << "the content does not jump";
  const auto after = tab->orderRows();
  EXPECT_EQ(after[4].name, moved);
  EXPECT_EQ(after[4].up, up) << "the row keeps its buttons, moved with it";
  // hasFocus() also needs an active window, which a test run may not have; the window's
  // focusWidget() remembers the button either way.
  EXPECT_TRUE(up->hasFocus() || tab->window()->focusWidget() == up);
  // The row that was passed now stands lower on screen, so the layout has followed the new order
  // and not just the list.
  EXPECT_GT(after[5].up->y(), up->y());
}

TEST_F(GeneralSettingsTest, TheChosenModeTakesTheNewAccentAtOnce) {
  QAbstractButton* single = tab->modeButtons()[0];
  ASSERT_TRUE(single->isChecked());
  QTest::mouseClick(tab->swatches()[3], Qt::LeftButton);
  test::pump();
  const QColor accent = Colors::fromHex(StyleData::swatches()[3].second);
  // The Active group is named because the window may be inactive, and the plain lookup would then
  // read other colours.
  EXPECT_EQ(single->palette().color(QPalette::Active, QPalette::Button), accent);
  tab->singleWell()->choose(QColor(0x12, 0x34, 0x56));
  test::pump();
  EXPECT_EQ(single->palette().color(QPalette::Active, QPalette::Button), QColor(0x12, 0x34, 0x56));
}

TEST_F(GeneralSettingsTest, TheAppearanceTurnsEveryWindowDarkAtOnce) {
  QComboBox* picker = tab->appearancePicker();
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->currentText().toStdString(), Words::t({"appearances", "system"}));
  const int dark = picker->findData("dark");
  picker->setCurrentIndex(dark);
  // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so the
  // test emits it itself.
  Q_EMIT picker->activated(dark);
  EXPECT_EQ(model.style().appearance, "dark");
  EXPECT_EQ(file()["appearance"], "dark");
  test::pump(); // the palette reaches the windows on the next turn
  EXPECT_TRUE(Styles::isDark(window->palette()));
  EXPECT_TRUE(Styles::isDark(app.settings()->palette()));
}

TEST_F(GeneralSettingsTest, TheUserNameIsSavedOnReturnOrSave) {
  tab->whoField()->setText("  Ann Smith ");
  EXPECT_FALSE(fs::exists(UISettings::file())) << "typing saves nothing";
  QTest::keyClick(tab->whoField(), Qt::Key_Return);
  EXPECT_EQ(UISettings::load().who, "Ann Smith");
  EXPECT_EQ(model.store()->who, "Ann Smith") << "the store records the new name";

  tab->whoField()->setText("Bo");
  QTest::mouseClick(tab->saveWhoButton(), Qt::LeftButton);
  EXPECT_EQ(UISettings::load().who, "Bo");

  // Shown again, the field holds the stored name, trimmed.
  UISettings settings = UISettings::load();
  settings.who = " Cy\t";
  settings.save();
  app.settings()->showTab("stock");
  app.settings()->showTab("general");
  EXPECT_EQ(tab->whoField()->text(), "Cy");
}

} // namespace
