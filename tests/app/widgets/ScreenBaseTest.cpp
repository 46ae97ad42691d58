// A screen re-reads once per burst of changes while it is visible, once
// when shown again after changes made while hidden, leaves the field being
// typed in alone, and runs its launch hooks only when chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/widgets/IdleMemory.h"
#include "app/widgets/ScreenBase.h"

using namespace bc;
using namespace bc::app;

namespace {

class CountingScreen : public ScreenBase {
public:
  explicit CountingScreen(Model& model) : ScreenBase(model) {
    auto* layout = new QVBoxLayout(this);
    field = new QLineEdit(this);
    layout->addWidget(field);
    rows = new QVBoxLayout;
    layout->addLayout(rows);
  }
  int refreshes = 0;
  int hooks = 0;
  QLineEdit* field;
  QVBoxLayout* rows;

protected:
  void refresh() override {
    ++refreshes;
    setTextUnlessEditing(field, QString::number(model().version()));
    clearLayout(rows);
    rows->addWidget(new QLineEdit(QStringLiteral("row"), this));
  }
  void shown() override { ++hooks; }
};

class ScreenBaseTest : public test::SettingsTest {
protected:
  Model model{Store::create(":memory:", "ann", "Acme"), ":memory:"};
  void change() { model.attempt([&] { model.store()->addPart("R", "", "", "", "", "piece", {}, ""); }); }
};

// Memory goes back to the system once a burst of refreshes is over and the
// program has been idle for the delay; refreshes in a row put it off.
TEST_F(ScreenBaseTest, MemoryGoesBackOnceTheRefreshesStop) {
  IdleMemory::setDelay(0);
  CountingScreen screen(model);
  screen.show();
  screen.start();
  test::pump();
  test::pump();
  const int given = IdleMemory::givenBack();
  change();
  change();
  test::pump(); // the one refresh of the burst
  EXPECT_EQ(screen.refreshes, 2);
  test::pump();
  EXPECT_EQ(IdleMemory::givenBack(), given + 1);

  // A refresh 0.3 s after another: nothing at 1 s after the first, once
  // 1 s after the second.
  IdleMemory::setDelay(1000);
  change();
  test::pump();
  QTest::qWait(300);
  change();
  test::pump();
  EXPECT_EQ(screen.refreshes, 4);
  QTest::qWait(850);
  EXPECT_EQ(IdleMemory::givenBack(), given + 1) << "put off by the second refresh";
  QTest::qWait(600);
  EXPECT_EQ(IdleMemory::givenBack(), given + 2);
}

TEST_F(ScreenBaseTest, OneRefreshPerBurstOfChanges) {
  CountingScreen screen(model);
  screen.show();
  screen.start();
  EXPECT_EQ(screen.refreshes, 1);
  EXPECT_EQ(screen.hooks, 1);

  change();
  change();
  change();
  EXPECT_EQ(screen.refreshes, 1) << "nothing before the event loop turns";
  EXPECT_TRUE(screen.refreshPending());
  test::pump();
  EXPECT_EQ(screen.refreshes, 2);
  EXPECT_EQ(screen.field->text(), "3");
  test::pump();
  EXPECT_EQ(screen.refreshes, 2) << "and nothing more after";

  change();
  test::pump();
  EXPECT_EQ(screen.refreshes, 3);
  EXPECT_EQ(screen.hooks, 1) << "hooks run when the screen is chosen, not on every refresh";
}

TEST_F(ScreenBaseTest, AHiddenScreenReadsNothingAndOnceWhenShownAgain) {
  CountingScreen screen(model);
  screen.show();
  screen.start();
  screen.hide();
  change();
  change();
  test::pump();
  EXPECT_EQ(screen.refreshes, 1) << "nothing while hidden";
  EXPECT_TRUE(screen.refreshPending());
  screen.show();
  EXPECT_EQ(screen.refreshes, 2) << "once, as it shows";
  test::pump();
  EXPECT_EQ(screen.refreshes, 2);
  screen.hide();
  screen.show();
  EXPECT_EQ(screen.refreshes, 2) << "shown again with nothing changed: nothing read";

  // A style change is no change of the store, unless a screen follows it.
  screen.refresher().follow(&model, &Model::styleChanged);
  model.setStyle(model.style());
  test::pump();
  EXPECT_EQ(screen.refreshes, 3);
}

TEST_F(ScreenBaseTest, HooksRunOnceAndNotOnShowEvents) {
  CountingScreen screen(model);
  screen.start();
  screen.show();
  screen.hide();
  screen.show();
  test::pump();
  EXPECT_EQ(screen.hooks, 1);
}

TEST_F(ScreenBaseTest, TheFieldBeingTypedInKeepsItsText) {
  CountingScreen screen(model);
  screen.show();
  screen.start();
  QApplication::setActiveWindow(&screen);
  screen.field->setFocus();
  ASSERT_TRUE(ScreenBase::isEditing(screen.field));
  screen.field->setText("typed");
  change();
  test::pump();
  EXPECT_EQ(screen.refreshes, 2);
  EXPECT_EQ(screen.field->text(), "typed");

  screen.field->clearFocus();
  change();
  test::pump();
  EXPECT_EQ(screen.field->text(), "2");
}

TEST_F(ScreenBaseTest, ReplacedWidgetsAreDeletedLater) {
  CountingScreen screen(model);
  screen.show();
  screen.start();
  QPointer<QWidget> first = screen.rows->itemAt(0)->widget();
  change();
  test::pump();
  ASSERT_TRUE(first) << "still there in the turn that replaced it";
  EXPECT_TRUE(first->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_EQ(screen.rows->count(), 1);
}

TEST_F(ScreenBaseTest, HooksReadTheEnvironment) {
  test::ScopedEnv part("BC_PART", "12");
  test::ScopedEnv empty("BC_SCAN", "");
  EXPECT_EQ(ScreenBase::hook("BC_PART"), "12");
  EXPECT_FALSE(ScreenBase::hook("BC_SCAN"));
  EXPECT_FALSE(ScreenBase::hook("BC_ORDER"));
}

} // namespace
