// Drawn pickers and links in a grid table: no picker widget until a line is
// edited; a click makes the one of that line where its drawing was, with
// its list open, and a choice reports once for the line's key; a reset of
// the rows keeps it, its list open; its row going hands the focus to the
// next line's picker inside the table before it goes; the wheel over a
// drawn picker changes nothing; links open their address; several columns
// give way in their order, each to its floor; every control's cell is
// named for screen readers with its row.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/CellLinks.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/Opener.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Ui.h"

using namespace bc::app;

namespace {

struct PickLine {
  int64_t id;
  std::string name;
  std::string note;
  std::optional<int64_t> pack; // the chosen entry; none: the first
  bool packs = true;           // a line without entries shows "none"
  std::string site;            // the link's address; empty: none
  bool operator==(const PickLine&) const = default;
};

enum { nameColumn, noteColumn, packColumn, linkColumn, removeColumn };

// Lines of a name, a note, a picker of three packs, a link and a remove
// button, between two line edits.
class CellPickersTest : public ::testing::Test {
protected:
  std::vector<std::pair<int64_t, int64_t>> picked; // line, pack
  std::vector<int64_t> removed;
  RowTable<PickLine> rows{
      [](const PickLine& l) { return l.id; },
      {{.header = "Part", .text = [](const PickLine& l) { return QString::fromStdString(l.name); }},
       {.header = "Note", .text = [](const PickLine& l) { return QString::fromStdString(l.note); }},
       {.header = "Pack",
        .text = [](const PickLine&) { return QStringLiteral("none"); },
        .width = {Width::fixed, 150},
        .choices =
            [](const PickLine& l) {
              Choices c;
              if (!l.packs) return c;
              c.entries = {{10, "Bag of 10"}, {20, "Reel of 2000"}, {30, "Tube of 50"}};
              c.chosen = l.pack.value_or(10);
              return c;
            },
        .pick = [this](const PickLine& l, int64_t pack) { picked.push_back({l.id, pack}); }},
       {.text = [](const PickLine& l) { return QStringLiteral("Visit ") + QString::fromStdString(l.site); },
        .link =
            [](const PickLine& l) -> std::optional<QUrl> {
              if (l.site.empty()) return std::nullopt;
              return QUrl("https://" + QString::fromStdString(l.site));
            }},
       {.button = [](const PickLine&) { return QStringLiteral("Remove"); },
        .press = [this](const PickLine& l) { removed.push_back(l.id); }}}};
  QWidget window;
  QLineEdit* before = new QLineEdit(&window);
  GridTable* table = new GridTable(&rows, &window);
  QLineEdit* after = new QLineEdit(&window);

  void SetUp() override {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(table, 0, Qt::AlignLeading);
    column->addWidget(after);
    column->addStretch(1);
    table->setSpacing(14, 6);
    rows.setRows({{1, "Resistor", "amp", std::nullopt, true, "shop.example"},
                  {2, "LED", "panel", 20, true, ""},
                  {3, "Header", "", std::nullopt, true, "shop.example"}});
    window.resize(700, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    bc::test::pump();
  }
  QModelIndex cell(int64_t id, int column) { return rows.index(rows.rowOf(id), column); }
  IdCombo* editor() { return table->pickers()->editor(); }
  int pickerWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(table->viewport()->findChildren<QComboBox*>().size());
  }
};

TEST_F(CellPickersTest, DrawnUntilALineIsEditedThenOnItsCellWithItsListOpen) {
  EXPECT_EQ(pickerWidgets(), 0) << "drawn, no widget per line";
  EXPECT_EQ(table->pickers()->drawnText(cell(2, packColumn)), "Reel of 2000");
  EXPECT_TRUE(table->isEntry(packColumn));
  EXPECT_FALSE(table->isEntry(removeColumn));
  EXPECT_FALSE(table->isEntry(linkColumn));

  // The wheel over a drawn picker goes on to the page: nothing made, nothing picked.
  const QPoint over = table->pickers()->pickerRect(cell(1, packColumn)).center();
  QWheelEvent wheel(over, table->viewport()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(table->viewport(), &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_EQ(pickerWidgets(), 0);

  const auto sections = [&] {
    std::vector<int> at;
    for (int c = 0; c < rows.columnCount(); ++c) at.push_back(table->columnViewportPosition(c));
    return at;
  }();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, over);
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->geometry(), table->pickers()->pickerRect(cell(1, packColumn)));
  EXPECT_EQ(editor()->width(), 150);
  EXPECT_TRUE(editor()->view()->isVisible()) << "a click opens its list, as on a picker";
  EXPECT_EQ(window.focusWidget(), editor());
  std::vector<int> now;
  for (int c = 0; c < rows.columnCount(); ++c) now.push_back(table->columnViewportPosition(c));
  EXPECT_EQ(now, sections) << "no column moved";
  QTest::keyClick(editor()->view(), Qt::Key_Down);
  QTest::keyClick(editor()->view(), Qt::Key_Return);
  EXPECT_EQ(picked, (std::vector<std::pair<int64_t, int64_t>>{{1, 20}})) << "one choice, by the line's key";

  // The focus leaving takes the picker; a line without entries shows the
  // column's text and makes none.
  after->setFocus();
  EXPECT_FALSE(editor());
  EXPECT_EQ(pickerWidgets(), 0);
  rows.setRows({{1, "Resistor", "amp", std::nullopt, false, ""}});
  EXPECT_TRUE(table->pickers()->pickerRect(cell(1, packColumn)).isEmpty());
  EXPECT_EQ(cell(1, packColumn).data().toString(), "none");
  EXPECT_FALSE(table->editEntry(cell(1, packColumn), Qt::OtherFocusReason));
  EXPECT_EQ(pickerWidgets(), 0);
}

TEST_F(CellPickersTest, AResetOfTheRowsKeepsThePickerWithItsListOpen) {
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->pickers()->pickerRect(cell(3, packColumn)).center());
  QPointer<IdCombo> picker = editor();
  ASSERT_TRUE(picker && picker->view()->isVisible());
  // Every row in another order, as a refresh from another window brings it:
  // one reset of the rows.
  rows.setRows({{3, "Header", "", 30, true, "shop.example"},
                {2, "LED", "panel", 20, true, ""},
                {1, "Resistor", "amp", std::nullopt, true, "shop.example"}});
  bc::test::pump();
  ASSERT_TRUE(picker) << "kept";
  EXPECT_EQ(editor(), picker);
  EXPECT_TRUE(picker->view()->isVisible()) << "its list still open";
  EXPECT_EQ(table->pickers()->editedIndex(), cell(3, packColumn));
  EXPECT_EQ(picker->geometry(), table->pickers()->pickerRect(cell(3, packColumn))) << "at its row's new place";
  EXPECT_EQ(picker->value(), 30) << "showing the row's new value";
  EXPECT_TRUE(picked.empty()) << "a refresh reports no choice";
  picker->hidePopup();
}

TEST_F(CellPickersTest, TheFocusMovesOnInsideTheTableBeforeItsRowGoes) {
  const PickLine resistor{1, "Resistor", "amp", std::nullopt, true, "shop.example"};
  const PickLine led{2, "LED", "panel", 20, true, ""};
  const PickLine header{3, "Header", "", std::nullopt, true, "shop.example"};
  PickLine bare = led;
  bare.packs = false;
  struct Case {
    const char* what;
    std::vector<PickLine> before;
    int64_t edited;
    std::vector<PickLine> after;
    int64_t expected; // the line whose picker then has the focus; 0: the table, no current cell
  };
  const Case cases[] = {
      {"a middle line goes: the line then at its place", {resistor, led, header}, 2, {resistor, header}, 3},
      {"the last line goes: the line before", {resistor, led, header}, 3, {resistor, led}, 2},
      {"two lines go: the line then at their place", {resistor, led, header}, 1, {header}, 3},
      {"no line left with a picker: the table, no current cell", {resistor, bare}, 1, {bare}, 0},
      {"no line left", {resistor}, 1, {}, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    rows.setRows(t.before);
    ASSERT_TRUE(table->editEntry(cell(t.edited, packColumn), Qt::TabFocusReason));
    ASSERT_EQ(QApplication::focusWidget(), editor());
    rows.setRows(t.after);
    bc::test::pump();
    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now);
    EXPECT_TRUE(now == table || table->isAncestorOf(now)) << "kept inside the table: " << now->metaObject()->className();
    if (t.expected) {
      EXPECT_EQ(now, editor());
      EXPECT_EQ(table->pickers()->editedIndex(), cell(t.expected, packColumn));
    } else {
      EXPECT_EQ(now, table);
      EXPECT_FALSE(table->currentIndex().isValid()) << "no current cell: Space presses nothing";
      QTest::keyClick(table, Qt::Key_Space);
      EXPECT_TRUE(removed.empty());
    }
    after->setFocus();
  }
}

TEST_F(CellPickersTest, TabGoesThroughPickersLinksAndButtonsLineByLine) {
  before->setFocus();
  auto name = [&]() -> std::string {
    QWidget* w = QApplication::focusWidget();
    if (w == before) return "before";
    if (w == after) return "after";
    QModelIndex at;
    if (w == editor()) at = table->pickers()->editedIndex();
    if (w == table) at = table->currentIndex();
    if (!at.isValid()) return w ? w->metaObject()->className() : "none";
    const std::string row = rows.rowAt(at.row())->name;
    const char* kinds[] = {"name", "note", "pack", "link", "remove"};
    return std::string(kinds[at.column()]) + " " + row;
  };
  std::vector<std::string> forward{name()};
  for (int i = 0; i < 9; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward.push_back(name());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"before", "pack Resistor", "link Resistor", "remove Resistor", "pack LED",
                                               "remove LED", "pack Header", "link Header", "remove Header", "after"}));
  std::vector<std::string> backward{name()};
  for (int i = 0; i < 9; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    backward.push_back(name());
  }
  EXPECT_EQ(backward, std::vector<std::string>(forward.rbegin(), forward.rend()));

  // Space or Return on a link opens it; on a button presses it.
  Opener::Fake opened;
  table->setFocus();
  table->setCurrentIndex(cell(3, linkColumn));
  QTest::keyClick(table, Qt::Key_Space);
  EXPECT_EQ(opened.opened, std::vector<QUrl>{QUrl("https://shop.example")});
  table->setCurrentIndex(cell(3, removeColumn));
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_EQ(removed, std::vector<int64_t>{3});
}

TEST_F(CellPickersTest, ALinkIsDrawnAsALinkAndOpensOnAClick) {
  const QModelIndex link = cell(1, linkColumn);
  const QRect title = table->links()->linkRect(link);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_TRUE(table->links()->linkRect(cell(2, linkColumn)).isEmpty()) << "no address, no link";
  EXPECT_TRUE(table->links()->linkFont().underline());
  Opener::Fake opened;
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, title.center());
  bc::test::doubleClick(table->viewport(), title.center());
  EXPECT_EQ(opened.opened, (std::vector<QUrl>{QUrl("https://shop.example"), QUrl("https://shop.example")}))
      << "once per click and per double click";
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->links()->linkRect(cell(3, linkColumn)).bottomRight() + QPoint(20, 0));
  EXPECT_EQ(opened.opened.size(), 2u) << "beside the title nothing opens";
}

// The columns named give way one after the other, each down to its floor:
// first the link to "…", then the note to its title, then the name to its
// first 4 characters; the picker and the button keep their widths.
TEST_F(CellPickersTest, ColumnsGiveWayInTheirOrderEachToItsFloor) {
  rows.setRows({{1, "Resistor with a long name", "for the amplifier board", std::nullopt, true, "a-long-shop-name.example"}});
  table->setGivingWay({{linkColumn, GridTable::GiveWay::ellipsis},
                       {noteColumn, GridTable::GiveWay::title},
                       {nameColumn, GridTable::GiveWay::leading, 4}});
  const QFontMetrics metrics(table->font());
  const QFontMetrics bold(Styles::fontOf(Styles::Font::headline, table->font()));
  EXPECT_EQ(table->floorWidth(linkColumn), metrics.horizontalAdvance(QChar(0x2026)) + 1 + 14);
  EXPECT_EQ(table->floorWidth(noteColumn), bold.horizontalAdvance("Note") + 14);
  EXPECT_EQ(table->floorWidth(nameColumn), metrics.horizontalAdvance(QStringLiteral("Resi\u2026")) + 1 + 14);
  EXPECT_EQ(table->floorWidth(packColumn), table->fullWidth(packColumn));
  int least = 0;
  for (int c = 0; c < rows.columnCount(); ++c) least += table->floorWidth(c);
  EXPECT_EQ(table->minimumWidth(), least);
  const int full = table->sizeHint().width();
  const int order[] = {linkColumn, noteColumn, nameColumn};
  for (int width = full; width >= least; width -= 7) {
    SCOPED_TRACE(width);
    table->resize(width, table->height());
    int over = full - width;
    for (int c : order) {
      const int give = std::min(over, table->fullWidth(c) - table->floorWidth(c));
      EXPECT_EQ(table->columnWidth(c), table->fullWidth(c) - give) << "column " << c;
      over -= give;
    }
    for (int c : {packColumn, removeColumn}) EXPECT_EQ(table->columnWidth(c), table->fullWidth(c));
    // The picker lies on its cell whatever gave way before it.
    EXPECT_EQ(table->pickers()->pickerRect(cell(1, packColumn)).left(), table->columnViewportPosition(packColumn));
  }
  // The one-column form: down to nothing.
  table->setShortening(nameColumn);
  EXPECT_EQ(table->floorWidth(nameColumn), 14);
  EXPECT_EQ(table->floorWidth(linkColumn), table->fullWidth(linkColumn));
}

TEST_F(CellPickersTest, EveryControlsCellIsNamedWithItsRow) {
  auto named = [&](int64_t id, int column) { return cell(id, column).data(Qt::AccessibleTextRole).toString(); };
  auto word = [](const char* control, const char* row) {
    return Ui::word("row_control", {{"control", control}, {"row", row}});
  };
  EXPECT_EQ(named(1, nameColumn), "Resistor") << "a text names itself";
  EXPECT_EQ(named(1, packColumn), word("Pack", "Resistor")) << "a picker by its column's title";
  EXPECT_EQ(named(1, linkColumn), word("Visit shop.example", "Resistor")) << "a link by its title";
  EXPECT_EQ(named(1, removeColumn), word("Remove", "Resistor")) << "a button by its text";
  EXPECT_EQ(cell(1, removeColumn).data().toString(), "Remove") << "the visible text unchanged";
  // Read through the accessibility interface, nothing hovered or focused.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
  ASSERT_TRUE(view && view->tableInterface());
  QAccessibleInterface* remove = view->tableInterface()->cellAt(rows.rowOf(2), removeColumn);
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->text(QAccessible::Name), word("Remove", "LED"));
  // The real picker carries its cell's name.
  ASSERT_TRUE(table->editEntry(cell(2, packColumn), Qt::OtherFocusReason));
  EXPECT_EQ(editor()->accessibleName(), word("Pack", "LED"));
}

// A column may name its cells itself.
TEST(RowTableNames, AColumnNamesItsCellsItself) {
  struct Line {
    int64_t id;
    bool operator==(const Line&) const = default;
  };
  RowTable<Line> rows([](const Line& l) { return l.id; },
                      {{.header = "Part", .text = [](const Line&) { return QStringLiteral("Cap"); }},
                       {.button = [](const Line&) { return QStringLiteral("Remove"); },
                        .accessible = [](const Line& l) { return QStringLiteral("Remove line %1").arg(l.id); }}});
  rows.setRows({{7}});
  EXPECT_EQ(rows.index(0, 1).data(Qt::AccessibleTextRole).toString(), "Remove line 7");
  EXPECT_EQ(RowTableBase::rowControlName("Remove", QString()), "Remove") << "a row without a name";
}

} // namespace
