// Every picker of every screen, shown as the main window makes it on the
// seeded store, ignores the mouse wheel and takes no focus from it: no
// screen has to remember to.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>

#include "AppTest.h"
#include "app/buy/BuyGroupBox.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/GridTable.h"
#include "app/model/Model.h"
#include "app/shell/ScreenFactory.h"
#include "app/widgets/ScreenBase.h"
#include "app/widgets/WheelGuard.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

class ScreenPickers : public test::SettingsTest {};

TEST_F(ScreenPickers, NoPickerOfAnyScreenTurnsWithTheWheel) {
  // The import and check screens show their pickers once they hold a table.
  test::writeFile(scratch.path("parts.csv"), "Part,Qty,Where\nResistor 10k,5,Shelf A\n");
  test::writeFile(scratch.path("board.csv"), "Qty,Part\n2,Resistor 10k\n1,Nothing like it\n");
  test::ScopedEnv import("BC_IMPORT", scratch.path("parts.csv"));
  test::ScopedEnv check("BC_CHECK", scratch.path("board.csv"));
  auto seeded = test::seededStore(":memory:");
  Model model(seeded, ":memory:");
  const size_t history = seeded->history().size();

  QWidget window;
  window.resize(1180, 720);
  window.show();
  int turned = 0;
  for (Screen screen : Screens::all()) {
    std::unique_ptr<ScreenBase> view(ScreenFactory::make(screen, model, &window));
    view->resize(1000, 700);
    view->show();
    view->start();
    test::pump();
    test::pump();
    // The buy list makes a line's pack picker only while the line is
    // edited: each line edited in turn here, so its picker is turned too.
    for (BuyGroupBox* box : view->findChildren<BuyGroupBox*>())
      for (const BuyLine& line : box->group().lines) {
        if (!box->table()->editEntry(box->cellOf(line.part, BuyGroupBox::packColumn), Qt::OtherFocusReason)) continue;
        QComboBox* picker = box->table()->pickers()->editor();
        SCOPED_TRACE("buy: " + line.partName);
        const int before = picker->currentIndex();
        EXPECT_NE(picker->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        EXPECT_EQ(test::turnWheel(picker), 0);
        EXPECT_EQ(picker->currentIndex(), before);
        ++turned;
      }
    std::vector<int> chosen;
    std::vector<QWidget*> controls;
    for (QWidget* w : view->findChildren<QWidget*>())
      if (WheelGuard::guards(w) && w->isVisible()) controls.push_back(w);
    for (QWidget* w : controls) {
      auto* picker = qobject_cast<QComboBox*>(w);
      chosen.push_back(picker ? picker->currentIndex() : 0);
    }
    for (QWidget* w : controls) {
      SCOPED_TRACE(Screens::raw(screen) + ": " + w->metaObject()->className());
      EXPECT_NE(w->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
      EXPECT_EQ(test::turnWheel(w), 0);
      ++turned;
    }
    test::pump();
    for (size_t i = 0; i < controls.size(); ++i) {
      if (auto* picker = qobject_cast<QComboBox*>(controls[i])) {
        EXPECT_EQ(picker->currentIndex(), chosen[i]);
      }
    }
  }
  EXPECT_GE(turned, 20) << "the pickers of the buy, kits, labels, count, import and check screens";
  EXPECT_EQ(seeded->history().size(), history) << "no pick stored";
  EXPECT_EQ(model.version(), 0);
  EXPECT_FALSE(model.problem());
}

} // namespace
