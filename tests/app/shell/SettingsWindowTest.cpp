// The settings window: six tabs in order, a fixed size, and nothing written
// by merely looking at them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>

#include "SettingsFixture.h"
#include "app/shell/App.h"
#include "app/model/LabelSettings.h"
#include "app/shell/MainWindow.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

class SettingsWindowTabs : public test::SettingsWindowTest {};

TEST_F(SettingsWindowTabs, SixTabsInOrder) {
  QTabWidget* tabs = window.tabs();
  ASSERT_EQ(tabs->count(), 6);
  const std::vector<std::string> names{"general", "stock", "labels", "sharing", "backups", "remembered"};
  EXPECT_EQ(SettingsWindow::tabNames(), names);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tabs->tabText(i).toStdString(), Words::t({"settings_tabs", names[size_t(i)]}));
    EXPECT_FALSE(tabs->tabIcon(i).isNull());
  }
  EXPECT_EQ(window.size(), SettingsWindow::fixedSize);
  EXPECT_EQ(window.windowModality(), Qt::NonModal);
  EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_FALSE(window.showTab("nope"));
}

TEST_F(SettingsWindowTabs, LookingAtEveryTabWritesNothing) {
  // Files present, so a rewrite would show.
  UISettings ui;
  ui.who = "Ann";
  ui.share = ShareSettings{false, "ABCD-EFGH-JKLM-NPQR", 7341};
  ui.save();
  LabelSettings::setNudge("My printer", "avery-6467", 1, 2);
  const std::string uiBefore = test::readFile(UISettings::file());
  const std::string labelsBefore = test::readFile(LabelSettings::file());
  const auto uiTime = fs::last_write_time(UISettings::file());
  window.show();
  for (const auto& name : SettingsWindow::tabNames()) {
    window.showTab(name);
    test::pump();
  }
  window.showTab("general");
  test::pump();
  EXPECT_EQ(test::readFile(UISettings::file()), uiBefore);
  EXPECT_EQ(fs::last_write_time(UISettings::file()), uiTime);
  EXPECT_EQ(test::readFile(LabelSettings::file()), labelsBefore);
  EXPECT_EQ(history(), 0);
  EXPECT_EQ(model.version(), 0);
  EXPECT_FALSE(model.problem());
}

TEST_F(SettingsWindowTabs, TheWheelChangesNoPickerOfAnyTab) {
  LabelSettings::setNudge("My printer", "avery-6467", 1, 2);
  // Each tab looked at once: the sharing tab makes its key on first sight.
  window.show();
  for (const auto& name : SettingsWindow::tabNames()) {
    window.showTab(name);
    test::pump();
  }
  const std::string uiBefore = test::readFile(UISettings::file());
  const std::string labelsBefore = test::readFile(LabelSettings::file());
  int pickers = 0;
  for (const auto& name : SettingsWindow::tabNames()) {
    window.showTab(name);
    test::pump();
    for (QComboBox* picker : window.tab<QWidget>(name)->findChildren<QComboBox*>()) {
      if (!picker->isVisible()) continue;
      SCOPED_TRACE(name + ": " + picker->currentText().toStdString());
      ++pickers;
      const int chosen = picker->currentIndex();
      EXPECT_NE(picker->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
      EXPECT_EQ(test::turnWheel(picker), 0);
      picker->setFocus();
      EXPECT_EQ(test::turnWheel(picker), 0);
      EXPECT_EQ(picker->currentIndex(), chosen);
    }
  }
  test::pump();
  EXPECT_GE(pickers, 2) << "the appearance and the default label stock at least";
  EXPECT_EQ(test::readFile(UISettings::file()), uiBefore);
  EXPECT_EQ(test::readFile(LabelSettings::file()), labelsBefore);
  EXPECT_EQ(history(), 0);
  EXPECT_EQ(model.version(), 0);
}

TEST(SettingsWindowOfTheApp, OneWindowThatOutlivesNoMainWindow) {
  test::Scratch scratch;
  test::ScopedEnv support("BC_SUPPORT", scratch.path("support"));
  Model model;
  App app(model, false);
  app.newWindow();
  SettingsWindow* first = app.showSettings();
  EXPECT_EQ(app.showSettings(), first) << "one settings window";
  EXPECT_TRUE(first->isVisible());
}

} // namespace

namespace {

// The settings window on a store whose reads are counted.
class SettingsWindowReads : public test::SettingsTest {
protected:
  test::CountedStore counted = test::countedStore();
  Model model{counted.store, ":memory:"};
  int made = counted.db->queries; // what the model read for itself
  SettingsWindow window{model};
  int queries() const { return counted.db->queries - made; }
  void change() { model.attempt([&] { model.store()->saveMapping("a.csv", {{"Name", "name"}}); }); }
};

TEST_F(SettingsWindowReads, OneReadPerBurstAndNoneWhileClosed) {
  EXPECT_EQ(queries(), 0) << "made, not shown: nothing read";
  window.show();
  window.showTab("remembered");
  test::pump();

  change();
  int before = queries();
  test::pump();
  const int one = queries() - before;
  ASSERT_GT(one, 0) << "the shown tab reads again after a change";

  change();
  change();
  change();
  before = queries();
  test::pump();
  EXPECT_EQ(queries() - before, one) << "one read for a burst of changes";

  window.close();
  change();
  change();
  before = queries();
  test::pump();
  EXPECT_EQ(queries(), before) << "a closed window reads nothing";

  window.show();
  EXPECT_EQ(queries() - before, one) << "read once when shown again";
  test::pump();
  EXPECT_EQ(queries() - before, one);
}

} // namespace
