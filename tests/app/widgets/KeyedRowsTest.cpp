// Keyed rows: each key keeps its widgets across a refresh (typed text and
// focus included), new keys get rows, keys gone lose theirs, a new order
// moves the widgets; headers, the empty text, dividers and the footer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "AppTest.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Refresher.h"

using namespace bc::app;

namespace {

// Drives KeyedRows through a fixture whose rows hold a name label, a quantity field and a Remove
// button. Each setValues() hands over the whole list; the first callback gives a line's key, the
// second makes cells for a key that has none, and the third fills cells from a line. The fixture
// counts the makings in made and logs clicked keys in removed, so a test can tell a kept row from
// a remade one. Positions are compared only after settle() has let the layout run.
struct Line {
  int64_t id;
  std::string name;
  double qty;
};

// Plain pointers that own nothing: once a key leaves the list, cells() gives nullptr for it and
// its widgets are on their way to deletion.
struct LineCells {
  QLabel* name;
  QLineEdit* qty;
  QPushButton* remove;
};

class KeyedRowsTest : public ::testing::Test {
protected:
  QWidget window;
  int made = 0;
  std::vector<int64_t> removed;
  KeyedRows<Line, LineCells>* rows = new KeyedRows<Line, LineCells>(
      [](const Line& l) { return l.id; },
      [this](const Line& l, KeyedCells& row) {
        ++made;
        LineCells cells{row.add(new QLabel), row.add(new QLineEdit), row.add(new QPushButton("Remove"))};
        // The id is copied because l refers to a line of the list passed in, which is gone by the
        // time the button is clicked.
        const int64_t id = l.id;
        QObject::connect(cells.remove, &QPushButton::clicked, [this, id] { removed.push_back(id); });
        return cells;
      },
      [](const Line& l, LineCells& cells) {
        cells.name->setText(QString::fromStdString(l.name));
        Refresher::setTextUnlessEditing(cells.qty, QString::number(l.qty));
      },
      &window);

  void SetUp() override {
    (new QGridLayout(&window))->addWidget(rows);
    window.show();
  }
  // The names in the order shown, top to bottom.
  std::vector<std::string> order() {
    std::vector<std::pair<int, std::string>> at;
    // The children also include hidden labels, the empty text and the headers. Bold type is what
    // tells a header from a name here, so a bold name would be dropped as well.
    for (QLabel* label : rows->findChildren<QLabel*>())
      if (label->isVisible() && rows->grid()->indexOf(label) >= 0 && label != rows->emptyLabel() && !label->font().bold())
        at.emplace_back(label->geometry().y(), label->text().toStdString());
    std::sort(at.begin(), at.end());
    std::vector<std::string> out;
    for (const auto& [y, name] : at) out.push_back(name);
    return out;
  }
  void settle() {
    bc::test::pump();
    bc::test::pump();
  }
};

TEST_F(KeyedRowsTest, TypedTextSurvivesARefreshThatChangesOtherRows) {
  rows->setValues({{1, "R1", 10}, {2, "C1", 20}, {3, "L1", 30}});
  EXPECT_EQ(made, 3);
  QLineEdit* typing = rows->cells(2)->qty;
  // A field has the keyboard focus only in the active window, and the focus is what marks it as
  // being edited.
  QApplication::setActiveWindow(&window);
  typing->setFocus();
  // Differs from the 20 that key 2 carries in each list, so a refresh that filled the field would
  // show.
  typing->setText("25.5");

  // Another row changed, one added, one gone: the row being typed in keeps
  // its field, its text and the focus.
  rows->setValues({{0, "A0", 1}, {2, "C1", 20}, {3, "L1 0402", 31}});
  EXPECT_EQ(made, 4) << "only the new key is made";
  EXPECT_EQ(rows->cells(2)->qty, typing);
  EXPECT_EQ(typing->text(), "25.5");
  EXPECT_EQ(window.focusWidget(), typing);
  EXPECT_EQ(rows->cells(3)->name->text(), "L1 0402") << "the others show their new values";
  EXPECT_EQ(rows->cells(3)->qty->text(), "31");
  EXPECT_EQ(rows->cells(1), nullptr);
  settle();
  EXPECT_EQ(order(), (std::vector<std::string>{"A0", "C1", "L1 0402"}));

  // A new order moves the same widgets.
  rows->setValues({{3, "L1 0402", 31}, {2, "C1", 20}, {0, "A0", 1}});
  settle();
  EXPECT_EQ(order(), (std::vector<std::string>{"L1 0402", "C1", "A0"}));
  EXPECT_EQ(made, 4);
  EXPECT_EQ(typing->text(), "25.5");

  // A button acts on its own key wherever its row went.
  rows->cells(0)->remove->click();
  EXPECT_EQ(removed, (std::vector<int64_t>{0}));
}

TEST_F(KeyedRowsTest, RowsGoneAreDeletedOnceTheirEventIsOver) {
  rows->setValues({{1, "R1", 1}, {2, "C1", 2}});
  QPointer<QPushButton> gone = rows->cells(1)->remove;
  QObject::connect(gone, &QPushButton::clicked, [this] { rows->setValues({{2, "C1", 2}}); });
  gone->click();
  ASSERT_TRUE(gone) << "still there in the click that removed it";
  EXPECT_TRUE(gone->isHidden());
  // Deferred deletions wait for control to return to the event loop; asking for that event type
  // runs them now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);
  EXPECT_EQ(rows->rowCount(), 1);
}

TEST_F(KeyedRowsTest, HeadersEmptyTextDividersAndFooter) {
  rows->setHeaders({"Part", "Qty", ""}, false);
  rows->setEmptyText("No lines yet");
  rows->setDividers(true);
  auto* add = new QLineEdit;
  rows->setFooter({new QLabel("New"), add});
  rows->setValues({});
  EXPECT_TRUE(rows->emptyLabel()->isVisible());
  for (QLabel* label : rows->findChildren<QLabel*>())
    if (label->text() == "Part") {
      EXPECT_FALSE(label->isVisible()) << "headers only over rows";
    }
  EXPECT_TRUE(add->isVisible());

  rows->setValues({{1, "R1", 1}, {2, "C1", 2}, {3, "L1", 3}});
  settle();
  EXPECT_FALSE(rows->emptyLabel()->isVisible());
  int dividers = 0;
  // QLabel is a QFrame too, so the shape has to pick out the lines: three rows give two.
  for (QFrame* frame : rows->findChildren<QFrame*>())
    if (frame->frameShape() == QFrame::HLine && frame->isVisible()) ++dividers;
  EXPECT_EQ(dividers, 2) << "between rows, not above the first";
  for (QLabel* label : rows->findChildren<QLabel*>())
    if (label->text() == "Part") {
      EXPECT_TRUE(label->isVisible());
    }
  EXPECT_GT(add->y(), rows->cells(3)->qty->y()) << "the footer is last";
  EXPECT_EQ(add->x(), rows->cells(3)->qty->x()) << "in the rows' columns";
}

} // namespace
