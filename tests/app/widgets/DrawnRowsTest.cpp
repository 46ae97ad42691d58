// Drawn rows: no widgets until a row is edited, a row being edited keeps its
// widgets (and what was typed) across a refresh and loses them when its key
// goes, the rows found by height, and Tab from row to row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "AppTest.h"
#include "app/widgets/DrawnRows.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/RepeatLabel.h"

using namespace bc::app;

namespace {

struct DrawnLine {
  int64_t id;
  std::string name;
};

struct DrawnLineCells {
  QLabel* name;
  QLineEdit* note;
  QPushButton* remove;
};

class DrawnRowsTest : public ::testing::Test {
protected:
  QWidget window;
  int made = 0;
  DrawnRows<DrawnLine, DrawnLineCells>* rows = new DrawnRows<DrawnLine, DrawnLineCells>(
      [](const DrawnLine& l) { return l.id; },
      [this](const DrawnLine&, KeyedCells& row) {
        ++made;
        return DrawnLineCells{row.add(new QLabel), row.add(new QLineEdit), row.add(new QPushButton("Remove"))};
      },
      [](const DrawnLine& l, DrawnLineCells& cells) { cells.name->setText(QString::fromStdString(l.name)); }, &window);

  void SetUp() override {
    // Titles at the top, where a pointer resting in the corner would
    // otherwise stand over the first row and give it its widgets.
    rows->setHeaders({"Name", "Note", QString()});
    auto* grid = new QGridLayout(&window);
    grid->addWidget(rows);
    // The window's focus starts here, not in the list's first row.
    outside = new QLineEdit(&window);
    grid->addWidget(outside);
    outside->setFocus();
    window.resize(500, 400);
    window.show();
  }
  QLineEdit* outside = nullptr;
};

TEST_F(DrawnRowsTest, OnlyAnEditedRowHasWidgetsAndKeepsThemWhileItsKeyStays) {
  rows->setValues({{1, "one"}, {2, "two"}, {3, "three"}});
  bc::test::pump();
  const int stencil = made; // the widgets that draw every row
  EXPECT_EQ(stencil, 1);
  EXPECT_EQ(rows->rowCount(), 3);
  EXPECT_EQ(rows->editedCount(), 0);
  EXPECT_FALSE(rows->cells(2));

  DrawnLineCells* two = rows->edit(2);
  ASSERT_TRUE(two);
  EXPECT_EQ(rows->edit(2), two) << "made once";
  EXPECT_EQ(made, stencil + 1);
  EXPECT_EQ(two->name->text(), "two");
  EXPECT_TRUE(two->remove->isVisible());
  bc::test::pump();
  EXPECT_TRUE(two->remove->geometry().intersects(rows->rowRect(1))) << "in its row";
  two->note->setText("typed");

  // A refresh that moves the row and changes its value keeps its widgets.
  rows->setValues({{3, "three"}, {2, "deux"}, {4, "four"}});
  bc::test::pump();
  EXPECT_EQ(rows->cells(2), two);
  EXPECT_EQ(two->name->text(), "deux");
  EXPECT_EQ(two->note->text(), "typed");
  EXPECT_TRUE(two->remove->geometry().intersects(rows->rowRect(1)));
  EXPECT_EQ(rows->edit(99), nullptr) << "no such key";

  // A refresh without the key deletes them.
  QPointer<QPushButton> gone = two->remove;
  rows->setValues({{3, "three"}});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(rows->cells(2));
  EXPECT_FALSE(gone);
  EXPECT_EQ(rows->editedCount(), 0);
}

TEST_F(DrawnRowsTest, EachRowIsFoundAtItsHeight) {
  std::vector<DrawnLine> lines;
  for (int64_t i = 0; i < 40; ++i) lines.push_back({i, "line " + std::to_string(i)});
  rows->setValues(lines);
  bc::test::pump();
  for (int r = 0; r < rows->rowCount(); ++r) {
    const QRect band = rows->rowRect(r);
    ASSERT_FALSE(band.isEmpty()) << r;
    EXPECT_EQ(rows->rowAt(band.top()), r);
    EXPECT_EQ(rows->rowAt(band.bottom()), r) << "the gap below belongs to the row";
    if (r > 0) {
      EXPECT_EQ(rows->rowRect(r - 1).bottom() + 1, band.top());
    }
  }
  EXPECT_EQ(rows->rowAt(rows->rowRect(0).top() - 1), -1) << "the titles";
  EXPECT_EQ(rows->rowAt(rows->rowRect(39).bottom() + 1), -1) << "below the last row";
}

TEST_F(DrawnRowsTest, TabGoesThroughTheRowsInOrderAndOnPastThem) {
  QWidget* after = outside;
  rows->setValues({{1, "one"}, {2, "two"}});
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  rows->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> visited{QApplication::focusWidget()};
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
    bc::test::pump();
  }
  // note and remove of each row (the label takes no focus), then past the list.
  ASSERT_EQ(visited.size(), 5u);
  EXPECT_EQ(visited[4], after);
  EXPECT_EQ(rows->editedCount(), 0) << "the rows left are drawn again";
  // The pointer resting on the first row gives it its widgets; Shift+Tab
  // from below still goes to the last row.
  const QPoint over = rows->rowRect(0).center();
  QMouseEvent move(QEvent::MouseMove, over, rows->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &move);
  ASSERT_TRUE(rows->cells(1));
  std::vector<QWidget*> order; // the keyboard order of the window's widgets that take Tab
  for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) order.push_back(w);
  // The row's widgets follow the list, before what comes after it.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], rows);
  EXPECT_EQ(order[1], rows->cells(1)->note);
  EXPECT_EQ(order[2], rows->cells(1)->remove);
  EXPECT_EQ(order.back(), after);
  QTest::keyClick(after, Qt::Key_Backtab);
  ASSERT_TRUE(rows->cells(2)) << "back into the last row";
  EXPECT_EQ(QApplication::focusWidget(), rows->cells(2)->remove);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), rows->cells(2)->note);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_TRUE(rows->cells(1));
  EXPECT_EQ(QApplication::focusWidget(), rows->cells(1)->remove);
}

// A row that kept its widgets through a refresh (the pointer over it, or
// the focus), or through a change of font, is drawn at its height once it
// lets them go: as high as the others, and painted.
TEST_F(DrawnRowsTest, ARowThatKeptItsWidgetsIsDrawnAtItsHeightOnceItLetsThemGo) {
  rows->setValues({{1, "one"}, {2, "two"}, {3, "three"}});
  bc::test::pump();
  for (const char* change : {"a refresh", "a larger font"}) {
    SCOPED_TRACE(change);
    ASSERT_TRUE(rows->edit(2)) << "as the pointer over it gives it";
    if (std::string(change) == "a refresh") {
      rows->setValues({{1, "one"}, {2, "deux"}, {3, "three"}});
    } else {
      QFont larger = window.font();
      larger.setPointSizeF(larger.pointSizeF() * 1.5);
      window.setFont(larger);
    }
    bc::test::pump();
    ASSERT_TRUE(rows->cells(2)) << "kept through the change";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows, &leave);
    bc::test::pump();
    ASSERT_FALSE(rows->cells(2)) << "drawn again";
    // Laid out again, as any later change of the window asks.
    rows->grid()->invalidate();
    bc::test::pump();
    for (int r = 0; r < rows->rowCount(); ++r) {
      SCOPED_TRACE(r);
      const QRect band = rows->rowRect(r);
      ASSERT_GT(band.height(), 0);
      EXPECT_EQ(rows->grid()->cellRect(r + 1, 1).height(), rows->grid()->cellRect(1, 1).height()) << "as high as the others";
      const QImage drawn = rows->grab(band).toImage();
      int inked = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
      EXPECT_GT(inked, 50) << "painted";
    }
  }
}

// Rows of texts that a narrow window shortens, many of them repeated, as a
// long list shows them: every row drawn looks as its own widgets do, the
// first one drawn after the rows were measured too, and again in another
// font.
struct DrawnTextLine {
  int64_t id;
  QString name, qty, link;
};

struct DrawnTextCells {
  ElidedLabel* name;
  QLabel* qty;
  LinkButton* link;
};

TEST(DrawnRowsOfTexts, EveryRowDrawnLooksAsItsOwnWidgetsInANarrowWindow) {
  QWidget window;
  auto* rows = new DrawnRows<DrawnTextLine, DrawnTextCells>(
      [](const DrawnTextLine& l) { return l.id; },
      [](const DrawnTextLine&, KeyedCells& row) {
        DrawnTextCells c{row.add(ElidedLabel::inCell()), row.add(new RepeatLabel), row.add(new LinkButton)};
        c.name->setLeast(40);
        return c;
      },
      [](const DrawnTextLine& l, DrawnTextCells& c) {
        c.name->setText(l.name);
        c.qty->setText(l.qty);
        c.link->setLink(l.link, l.link.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl("https://shop.example/s")));
      },
      &window);
  rows->setHeaders({"Name", "Qty", QString()});
  auto* grid = new QGridLayout(&window);
  grid->addWidget(rows);
  // The focus starts here, not in the first row.
  auto* outside = new QLineEdit(&window);
  grid->addWidget(outside);
  grid->setRowStretch(2, 1);
  outside->setFocus();
  const std::vector<DrawnTextLine> lines{
      {1, "A name far too long for this narrow window, shortened", "1 200", "Search the shop"},
      {2, "Short", "7", "Search the shop"},
      {3, "A name far too long for this narrow window, shortened", "1 200", QString()},
      {4, "Another rather long name that will not fit either", "14 m", "Visit shop.example"},
      {5, "Short", "7", "Search the shop"},
      {6, "AV Wa To", "", "Search the shop"}, // kerned pairs
  };
  rows->setValues(lines);
  window.resize(330, 400);
  window.show();
  bc::test::pump();
  auto drawnAsOwn = [&](const char* step) {
    for (int r = 0; r < rows->rowCount(); ++r) {
      SCOPED_TRACE(std::string(step) + ", row " + std::to_string(r));
      const QRect band = rows->rowRect(r);
      ASSERT_FALSE(band.isEmpty());
      ASSERT_FALSE(rows->cells(lines[size_t(r)].id));
      const QImage drawn = rows->grab(band).toImage();
      DrawnTextCells* own = rows->edit(lines[size_t(r)].id);
      ASSERT_TRUE(own);
      bc::test::pump();
      EXPECT_EQ(drawn, rows->grab(band).toImage()) << "the same pixels drawn and as widgets";
      if (r == 0) {
        EXPECT_NE(own->name->text(), own->name->fullText()) << "shortened";
      }
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(rows, &leave);
      bc::test::pump();
    }
  };
  drawnAsOwn("as made");
  // Measured again after a refresh: the first row drawn comes first again.
  rows->setValues(lines);
  bc::test::pump();
  drawnAsOwn("refreshed");
  QFont larger = window.font();
  larger.setPointSizeF(larger.pointSizeF() * 1.5);
  window.setFont(larger);
  bc::test::pump();
  drawnAsOwn("a larger font");
}

} // namespace
