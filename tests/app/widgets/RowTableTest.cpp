// The row table: differences applied in place (nothing for an unchanged
// refresh, one row redrawn for one change, runs inserted and removed, a
// reset for a new order), the selection and the top row kept by key, the
// columns' roles, and controls kept with their rows. The model tester
// watches every step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "AppTest.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Styles.h"

using namespace bc::app;

namespace {

struct Item {
  int64_t id;
  std::string name;
  double qty = 0;
  bool operator==(const Item&) const = default;
};

std::vector<Item> items(std::initializer_list<int64_t> ids) {
  std::vector<Item> out;
  for (int64_t id : ids) out.push_back({id, "item " + std::to_string(id)});
  return out;
}

std::vector<Column<Item>> columns() {
  return {
      {.header = "Name",
       .text = [](const Item& i) { return QString::fromStdString(i.name); },
       .tone = [](const Item& i) { return i.qty < 0 ? Styles::Tone::red : Styles::Tone::primary; },
       .bold = true,
       .tooltip = [](const Item& i) { return i.qty < 0 ? QStringLiteral("below zero") : QString(); },
       .width = {Width::resizable, 200, 150}},
      {.header = "Qty",
       .text = [](const Item& i) { return QString::number(i.qty); },
       .align = Qt::AlignRight | Qt::AlignVCenter,
       .colour = [](const Item& i) { return i.qty > 100 ? QColor(10, 20, 30) : QColor(); },
       .second = [](const Item& i) { return i.qty > 100 ? QStringLiteral("plenty") : QString(); },
       .width = {Width::fixed, 80}},
  };
}

class RowTableTest : public ::testing::Test {
protected:
  RowTable<Item> rows{[](const Item& i) { return i.id; }, columns()};
  bc::test::ModelChecks checks{&rows};
  QSignalSpy inserted{&rows, &QAbstractItemModel::rowsInserted};
  QSignalSpy removed{&rows, &QAbstractItemModel::rowsRemoved};
  QSignalSpy changed{&rows, &QAbstractItemModel::dataChanged};
  QSignalSpy reset{&rows, &QAbstractItemModel::modelReset};

  std::vector<int64_t> ids() const {
    std::vector<int64_t> out;
    for (const auto& r : rows.rows()) out.push_back(r.id);
    return out;
  }
  // How many of each signal since the last call: inserted, removed, changed, reset.
  std::vector<int> signals() {
    std::vector<int> out{int(inserted.count()), int(removed.count()), int(changed.count()), int(reset.count())};
    inserted.clear();
    removed.clear();
    changed.clear();
    reset.clear();
    return out;
  }
  void TearDown() override { EXPECT_TRUE(checks.failures().isEmpty()) << checks.failures().join('\n').toStdString(); }
};

TEST_F(RowTableTest, AppliesOnlyTheDifferences) {
  struct Step {
    const char* what;
    std::vector<Item> rows;
    std::vector<int> signals; // inserted, removed, changed, reset
  };
  auto renamed = items({1, 2, 3, 4, 5});
  renamed[2].name = "three";
  auto many = items({});
  for (int64_t i = 0; i < 300; i += 2) many.push_back({i, "x"});
  auto steps = std::vector<Step>{
      {"first rows", items({1, 2, 3, 4, 5}), {1, 0, 0, 0}},
      {"the same again", items({1, 2, 3, 4, 5}), {0, 0, 0, 0}},
      {"one row changed", renamed, {0, 0, 1, 0}},
      {"two runs removed", items({1, 3, 5}), {0, 2, 1, 0}}, // and the changed row shown again
      {"rows inserted between", items({0, 1, 2, 3, 6, 5, 7}), {4, 0, 0, 0}},
      {"inserted and removed at once", items({1, 2, 8, 6, 7}), {1, 3, 0, 0}},
      {"a new order", items({7, 6, 8, 2, 1}), {0, 0, 0, 1}},
      {"too many runs", many, {0, 0, 0, 1}},
      {"all gone", {}, {0, 1, 0, 0}},
  };
  for (const auto& step : steps) {
    rows.setRows(step.rows);
    EXPECT_EQ(rows.rows(), step.rows) << step.what;
    EXPECT_EQ(signals(), step.signals) << step.what;
    for (const auto& r : step.rows) EXPECT_EQ(rows.keyOf(rows.rowOf(r.id)), r.id) << step.what;
  }
  EXPECT_EQ(rows.rowOf(1), -1);
  EXPECT_EQ(rows.keyOf(0), std::nullopt);
}

// A long list narrowed to a few rows (a search) keeps no room for the rows
// that went: a program showing every part, then a few, gives the memory back.
TEST_F(RowTableTest, ANarrowedListGivesItsRoomBack) {
  std::vector<Item> every;
  for (int64_t i = 0; i < 10000; ++i) every.push_back({i, "part"});
  rows.setRows(every);
  rows.setRows(items({10, 20, 30}));
  EXPECT_EQ(ids(), (std::vector<int64_t>{10, 20, 30}));
  EXPECT_LE(rows.rows().capacity(), 6u);
  signals();
}

TEST_F(RowTableTest, ColumnsGiveEveryRole) {
  rows.setRows({{1, "low", -2}, {2, "plain", 5}, {3, "full", 500}});
  auto at = [&](int row, int column, int role) { return rows.data(rows.index(row, column), role); };
  EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), "Qty");
  EXPECT_EQ(at(0, 0, Qt::DisplayRole).toString(), "low");
  EXPECT_EQ(at(0, 0, Qt::ForegroundRole).value<QBrush>().color(),
            Styles::color(Styles::Tone::red, QApplication::palette()));
  EXPECT_FALSE(at(1, 0, Qt::ForegroundRole).isValid()) << "primary: the view's own colour";
  EXPECT_EQ(at(2, 1, Qt::ForegroundRole).value<QBrush>().color(), QColor(10, 20, 30)) << "a fixed colour";
  EXPECT_FALSE(at(1, 1, Qt::ForegroundRole).isValid());
  EXPECT_TRUE(at(1, 0, Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(at(1, 1, Qt::FontRole).isValid());
  EXPECT_EQ(at(0, 0, Qt::ToolTipRole).toString(), "below zero");
  EXPECT_FALSE(at(1, 0, Qt::ToolTipRole).isValid()) << "no tooltip rather than an empty one";
  EXPECT_EQ(at(1, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(at(2, 1, RowTableBase::secondRole).toString(), "plenty");
  EXPECT_EQ(at(2, 0, RowTableBase::keyRole).toLongLong(), 3);
  EXPECT_EQ(rows.rowOfKey(QVariant(qlonglong(2))), 1);

  QTableView view;
  RowTableBase::setUp(&view, &rows);
  view.resize(500, 300);
  view.show();
  QHeaderView* header = view.horizontalHeader();
  EXPECT_EQ(header->sectionSize(0), 200);
  header->resizeSection(0, 90);
  EXPECT_EQ(header->sectionSize(0), 150) << "a resizable column keeps its least width";
  EXPECT_EQ(header->sectionSize(1), 80);
  EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);
  EXPECT_GT(view.verticalHeader()->defaultSectionSize(), 2 * view.fontMetrics().height())
      << "room for two lines when a column has a second line";
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(RowTableTest, TheViewKeepsItsSelectionAndTopRowByKey) {
  std::vector<int64_t> ids;
  for (int64_t i = 1; i <= 200; ++i) ids.push_back(i * 10);
  auto make = [](const std::vector<int64_t>& keys) {
    std::vector<Item> out;
    for (int64_t k : keys) out.push_back({k, "row " + std::to_string(k)});
    return out;
  };
  rows.setRows(make(ids));
  QTableView view;
  RowTableBase::setUp(&view, &rows);
  view.resize(400, 300);
  view.show();
  view.selectRow(rows.rowOf(1000));
  view.scrollTo(rows.index(rows.rowOf(900), 0), QAbstractItemView::PositionAtTop);
  ASSERT_EQ(view.rowAt(0), rows.rowOf(900));

  // Rows added above and below, and some removed: the same row chosen and
  // the same row at the top.
  std::vector<int64_t> changedIds{5, 15, 25};
  for (int64_t k : ids)
    if (k != 20 && k != 30 && k != 1500) changedIds.push_back(k);
  changedIds.push_back(5000);
  std::sort(changedIds.begin(), changedIds.end());
  rows.setRows(make(changedIds));
  EXPECT_EQ(rows.keyOf(RowTableBase::selectedRow(&view)), 1000);
  EXPECT_EQ(rows.keyOf(view.rowAt(0)), 900);

  // A new order (a reset) keeps them too.
  std::reverse(changedIds.begin(), changedIds.end());
  rows.setRows(make(changedIds));
  EXPECT_EQ(rows.keyOf(RowTableBase::selectedRow(&view)), 1000);
  EXPECT_EQ(rows.keyOf(view.rowAt(0)), 900);

  // A new search starts at the first row; the chosen row stays chosen.
  rows.setRows(make(changedIds), RowTableBase::Scroll::top);
  EXPECT_EQ(view.rowAt(0), 0);
  EXPECT_EQ(rows.keyOf(RowTableBase::selectedRow(&view)), 1000);

  // The chosen row gone: nothing is chosen, no neighbour instead.
  changedIds.erase(std::find(changedIds.begin(), changedIds.end(), 1000));
  rows.setRows(make(changedIds));
  EXPECT_EQ(RowTableBase::selectedRow(&view), -1);
}

TEST_F(RowTableTest, ControlsAreMadeOncePerRowAndKeptWithIt) {
  int made = 0;
  std::vector<int64_t> clicked;
  auto cols = columns();
  cols.push_back({.header = "",
                  .control =
                      [&](const Item& item, QWidget* parent) {
                        ++made;
                        auto* button = new QPushButton(parent);
                        const int64_t id = item.id;
                        QObject::connect(button, &QPushButton::clicked, [&clicked, id] { clicked.push_back(id); });
                        return button;
                      },
                  .showControl = [](QWidget* control, const Item& item) {
                    static_cast<QPushButton*>(control)->setText(QString::fromStdString(item.name));
                  }});
  RowTable<Item> withButtons([](const Item& i) { return i.id; }, cols);
  bc::test::ModelChecks checked(&withButtons);
  withButtons.setRows(items({1, 2, 3}));
  QTableView view;
  RowTableBase::setUp(&view, &withButtons);
  view.show();
  EXPECT_EQ(made, 3);
  auto button = [&](int64_t id) {
    return static_cast<QPushButton*>(view.indexWidget(withButtons.index(withButtons.rowOf(id), 2)));
  };
  QPointer<QPushButton> two = button(2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->text(), "item 2");

  auto next = items({0, 2, 3});
  next[1].name = "renamed";
  withButtons.setRows(next);
  EXPECT_EQ(made, 4) << "only the new row's control is made";
  EXPECT_EQ(button(2), two) << "row 2 keeps its control";
  EXPECT_EQ(two->text(), "renamed") << "shown again with the changed row";
  ASSERT_TRUE(button(0));
  button(0)->click();
  two->click();
  EXPECT_EQ(clicked, (std::vector<int64_t>{0, 2}));
  EXPECT_TRUE(checked.failures().isEmpty());
}

// A long list makes the controls of the rows in view only, before the view
// paints them: whatever brings rows into view (a scroll, the wheel, a
// resize, rows removed above, a new order, Tab walking the cells) finds
// every row in view with its control, showing the row as it is now, placed
// in its cell. Rows far below are not made until they come into view, and a
// control once made stays with its row.
TEST(RowTableLazyControls, ControlsAreMadeWhenTheirRowsComeIntoView) {
  int made = 0;
  auto cols = columns();
  // Every fifth row offers no control.
  cols.push_back({.header = "",
                  .control = [&made](const Item& item, QWidget* parent) -> QWidget* {
                    if (item.id % 5 == 0) return nullptr;
                    ++made;
                    return new QPushButton(parent);
                  },
                  .showControl = [](QWidget* control, const Item& item) {
                    static_cast<QPushButton*>(control)->setText(QString::fromStdString(item.name));
                  }});
  RowTable<Item> rows([](const Item& i) { return i.id; }, cols);
  bc::test::ModelChecks checked(&rows);
  auto list = [](int64_t from, int64_t to) {
    std::vector<Item> out;
    for (int64_t id = from; id < to; ++id) out.push_back({id, "row " + std::to_string(id)});
    return out;
  };
  std::vector<Item> shown = list(0, 300);
  rows.setRows(shown);
  QTableView view;
  RowTableBase::setUp(&view, &rows, RowTableBase::Selection::none);
  view.resize(400, 300);
  view.show();
  QApplication::setActiveWindow(&view);

  auto control = [&](int64_t id) {
    return qobject_cast<QPushButton*>(view.indexWidget(rows.index(rows.rowOf(id), 2)));
  };
  // What is wrong with the rows in view, empty when nothing.
  auto inView = [&] {
    std::string wrong;
    const int top = view.rowAt(0), bottom = view.rowAt(view.viewport()->height() - 1);
    if (top < 0) return std::string("no row in view");
    for (int row = top; row <= (bottom < 0 ? rows.rowCount() - 1 : bottom); ++row) {
      const Item& item = *rows.rowAt(row);
      auto* button = control(item.id);
      const std::string id = std::to_string(item.id);
      if (item.id % 5 == 0) {
        if (button) wrong += " " + id + ": a control where none is offered;";
      } else if (!button) {
        wrong += " " + id + ": no control;";
      } else if (button->text().toStdString() != item.name) {
        wrong += " " + id + ": shows " + button->text().toStdString() + ";";
      } else if (button->geometry() != view.visualRect(rows.index(row, 2))) {
        wrong += " " + id + ": not in its cell;";
      }
    }
    return wrong;
  };
  ASSERT_EQ(inView(), "") << "shown";
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 40) << "only the rows in view and a few more";
  EXPECT_FALSE(control(251)) << "far below the view";

  // A row far below changes: nothing is made for it yet.
  shown[251].name = "renamed";
  rows.setRows(shown);
  EXPECT_FALSE(control(251));

  QPointer<QPushButton> kept;
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"scrolled to a row far below", [&] {
         view.scrollTo(rows.index(rows.rowOf(251), 0));
         kept = control(251);
       }},
      {"the wheel turned", [&] { bc::test::turnWheel(view.viewport()); }},
      {"made taller", [&] { view.resize(400, 700); }},
      {"back at the top", [&] { view.scrollToTop(); }},
      {"at the row far below again", [&] {
         view.scrollTo(rows.index(rows.rowOf(251), 0));
         EXPECT_TRUE(kept && control(251) == kept) << "its control kept, not made again";
       }},
      {"a row in view changed", [&] {
         shown[251].name = "renamed again";
         rows.setRows(shown);
       }},
      {"rows above removed, the top row kept", [&] {
         view.scrollTo(rows.index(rows.rowOf(120), 0), QAbstractItemView::PositionAtTop);
         shown.erase(shown.begin(), shown.begin() + 100);
         shown.push_back({1000, "row 1000"});
         rows.setRows(shown);
       }},
      {"a new order", [&] {
         std::reverse(shown.begin(), shown.end());
         rows.setRows(shown);
       }},
      {"a new search at the top", [&] { rows.setRows(list(500, 800), RowTableBase::Scroll::top); }},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(inView(), "") << step.what;
  }
  EXPECT_LT(made, 300) << "rows never in view have no control";

  // Tab walks the cells in row order and brings the rows below into view,
  // each with its control; the focus stays with the table.
  view.setFocus();
  view.setCurrentIndex(rows.index(0, 0));
  for (int press = 1; press <= 3 * 60; ++press) {
    QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_EQ(view.currentIndex(), rows.index(press / 3, press % 3)) << press;
    ASSERT_EQ(inView(), "") << "Tab " << press;
  }
  EXPECT_EQ(QApplication::focusWidget(), &view);
  for (int press = 1; press <= 3 * 60; ++press) QTest::keyClick(&view, Qt::Key_Backtab);
  EXPECT_EQ(view.currentIndex(), rows.index(0, 0));
  EXPECT_EQ(inView(), "") << "Shift+Tab back to the first row";
  EXPECT_TRUE(checked.failures().isEmpty());
}

// A button column is drawn by the view, in a plain table and in a grid
// table alike: a click on a row's button, or Space or Return on its cell,
// presses that row's; a double click presses once; a row without a button
// text, and a click beside a button, press nothing.
TEST(RowTableButtons, DrawnButtonsPressTheirRow) {
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid table" : "plain table");
    std::vector<int64_t> pressed;
    auto cols = columns();
    cols.push_back({.button = [](const Item& i) { return i.id == 2 ? QString() : QStringLiteral("Open & see"); },
                    .press = [&pressed](const Item& i) { pressed.push_back(i.id); }});
    RowTable<Item> rows([](const Item& i) { return i.id; }, cols);
    bc::test::ModelChecks checked(&rows);
    rows.setRows(items({1, 2, 3}));
    QWidget window;
    window.resize(600, 300);
    QTableView* view = nullptr;
    CellButtons* buttons = nullptr;
    if (grid) {
      auto* table = new GridTable(&rows, &window);
      buttons = table->buttons();
      view = table;
    } else {
      view = new QTableView(&window);
      view->resize(600, 300);
      RowTableBase::setUp(view, &rows);
      buttons = view->findChild<CellButtons*>();
    }
    window.show();
    ASSERT_TRUE(buttons);
    auto at = [&](int64_t id, int column) { return rows.index(rows.rowOf(id), column); };
    auto button = [&](int64_t id) { return buttons->buttonRect(at(id, 2)); };
    EXPECT_FALSE(view->indexWidget(at(1, 2))) << "no widget per row";
    EXPECT_EQ(at(1, 2).data().toString(), "Open & see");
    EXPECT_EQ(button(1).size(), buttons->buttonSize("Open & see"));
    EXPECT_TRUE(button(2).isEmpty());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button(3).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at(2, 2)).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at(1, 0)).center());
    EXPECT_EQ(pressed, (std::vector<int64_t>{3}));
    bc::test::doubleClick(view->viewport(), button(1).center());
    EXPECT_EQ(pressed, (std::vector<int64_t>{3, 1})) << "once per double click";

    view->setCurrentIndex(at(1, 0));
    EXPECT_EQ(view->currentIndex(), at(1, 2)) << "the current cell is a button";
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space); // row 2 has no button
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, (std::vector<int64_t>{3, 1, 1, 3}));
    EXPECT_TRUE(checked.failures().isEmpty());
  }
}

// A grid table is as tall as its rows and each column as wide as its
// widest cell or title and the gap after it, whatever the script; without
// rows it shows no titles.
TEST(GridTable, FitsItsCells) {
  const std::vector<std::string> names = {"iiii", "WWWW", "Wä", "\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2",
                                          "\u65e5\u672c\u8a9e\u306e\u540d\u524d", "e\u0301e\u0301e\u0301",
                                          "\u05e9\u05dc\u05d5\u05dd", "AVAVAVAV", "fiffiffi"};
  RowTable<Item> rows([](const Item& i) { return i.id; }, columns());
  GridTable table(&rows);
  table.setSpacing(16, 6);
  EXPECT_FALSE(table.horizontalHeader()->isVisibleTo(&table)) << "no titles without rows";
  EXPECT_EQ(table.height(), 0);
  // Rows added one at a time (inserted), then the rows in another order with
  // a longer text (one reset of the rows), then none.
  std::vector<std::vector<Item>> lists;
  for (size_t n = 1; n <= names.size(); ++n) {
    std::vector<Item> list;
    for (size_t i = 0; i < n; ++i) list.push_back({int64_t(i), names[i], double(i) * 1000.5});
    lists.push_back(list);
  }
  std::vector<Item> reordered(lists.back().rbegin(), lists.back().rend());
  reordered.front().name += " and a good deal longer";
  lists.push_back(reordered);
  for (const auto& list : lists) {
    const size_t n = list.size();
    rows.setRows(list);
    for (int column : {0, 1}) {
      const QFont font = column == 0 ? rows.index(0, 0).data(Qt::FontRole).value<QFont>() : table.font();
      const QFontMetrics metrics(font);
      int widest = QFontMetrics(Styles::fontOf(Styles::Font::headline, table.font()))
                       .horizontalAdvance(rows.headerData(column, Qt::Horizontal).toString());
      for (size_t i = 0; i < n; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(rows.index(int(i), column).data().toString()));
      const int gap = column == 0 ? 16 : 0;
      const int width = table.horizontalHeader()->sectionSize(column);
      EXPECT_GE(width, widest + gap) << n << " rows, column " << column;
      EXPECT_LE(width, widest + gap + 2) << n << " rows, column " << column;
    }
    EXPECT_EQ(table.width(), table.horizontalHeader()->sectionSize(0) + table.horizontalHeader()->sectionSize(1));
    EXPECT_EQ(table.height(), table.horizontalHeader()->sizeHint().height() + int(n) * table.rowPitch() - 3);
    EXPECT_TRUE(table.horizontalHeader()->isVisibleTo(&table));
  }
  // Its rows never move inside it: the last row's lower gap is left out of
  // its height, and a wheel over it goes on to the page around it.
  table.show();
  bc::test::pump();
  EXPECT_EQ(table.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(bc::test::turnWheel(table.viewport()), 0);
  EXPECT_EQ(table.verticalScrollBar()->value(), 0);
  rows.setRows({});
  EXPECT_EQ(table.height(), 0);
  EXPECT_FALSE(table.horizontalHeader()->isVisibleTo(&table));
}

TEST(RowTableKeys, TextKeys) {
  struct Field {
    std::string key;
    std::string label;
    bool operator==(const Field&) const = default;
  };
  RowTable<Field, std::string> rows([](const Field& f) { return f.key; },
                                    {{.header = "Label", .text = [](const Field& f) {
                                        return QString::fromStdString(f.label);
                                      }}});
  bc::test::ModelChecks checks(&rows);
  rows.setRows({{"colour", "Colour"}, {"size", "Size"}});
  rows.setRows({{"colour", "Colour"}, {"grade", "Grade"}, {"size", "Size"}});
  EXPECT_EQ(rows.rowOf("grade"), 1);
  EXPECT_EQ(rows.rowOfKey(QStringLiteral("size")), 2);
  EXPECT_EQ(rows.data(rows.index(0, 0), RowTableBase::keyRole).toString(), "colour");
  EXPECT_TRUE(checks.failures().isEmpty());
}

} // namespace
