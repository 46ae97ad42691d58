// Drawn one-line fields in a grid table: no line edit until a line is
// edited; a click or the keyboard makes the one of that line, which is
// wired to its row, keeps its text and focus while its row changes, and
// goes once the focus leaves it or its row goes; Tab and Backtab go through
// the fields and buttons line by line and leave the table at its ends; a
// narrow table cuts the shortening column's texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/CellFields.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/Styles.h"

using namespace bc::app;

namespace {

struct FieldLine {
  int64_t id;
  std::string name;
  std::string qty;
  bool operator==(const FieldLine&) const = default;
};

// Lines of a name, a field and a remove button, between two line edits.
class CellFieldsTest : public ::testing::Test {
protected:
  std::vector<std::pair<int64_t, QString>> typed;   // what each field's edits said, by line
  std::vector<int64_t> removed;
  RowTable<FieldLine> rows{[](const FieldLine& l) { return l.id; },
                           {{.header = "Part", .text = [](const FieldLine& l) { return QString::fromStdString(l.name); },
                             .tooltip = [](const FieldLine& l) { return QString::fromStdString(l.name); }},
                            {.header = "Each",
                             .align = Qt::AlignTrailing | Qt::AlignVCenter,
                             .width = {Width::fixed, 60},
                             .field = [](const FieldLine& l) { return QString::fromStdString(l.qty); },
                             .editField =
                                 [this](QLineEdit* edit, const FieldLine& l) {
                                   const int64_t id = l.id;
                                   QObject::connect(edit, &QLineEdit::textEdited, edit,
                                                    [this, id](const QString& t) { typed.push_back({id, t}); });
                                 }},
                            {.button = [](const FieldLine&) { return QStringLiteral("Remove"); },
                             .press = [this](const FieldLine& l) { removed.push_back(l.id); }}}};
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
    rows.setRows({{1, "Resistor", "2"}, {2, "LED", "1"}, {3, "Header", "4"}});
    window.resize(500, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    bc::test::pump();
  }
  QModelIndex cell(int64_t id, int column) { return rows.index(rows.rowOf(id), column); }
  QLineEdit* field(int64_t id) { return table->fields()->editor(cell(id, 1)); }
  int madeFields() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) ++n;
    return n;
  }
  // Where the focus is, as a word: a line's field, a line's button, or the
  // edits around the table.
  std::string focusName() {
    QWidget* now = QApplication::focusWidget();
    if (now == before) return "before";
    if (now == after) return "after";
    for (int64_t id : {1, 2, 3})
      if (now && now == field(id)) return "field " + std::to_string(id);
    if (now == table) {
      const QModelIndex current = table->currentIndex();
      return "button " + std::to_string(rows.keyOf(current.row()).value_or(0)) +
             (current.column() == 2 ? "" : " (not a button)");
    }
    return "elsewhere";
  }
};

TEST_F(CellFieldsTest, DrawnUntilALineIsEditedThenWiredToItsRow) {
  EXPECT_EQ(madeFields(), 0) << "no line edit per line";
  EXPECT_EQ(cell(1, 1).data().toString(), "2");
  const QRect drawn = table->fields()->fieldRect(cell(2, 1));
  EXPECT_EQ(drawn.width(), 60);
  EXPECT_EQ(drawn.height(), table->fields()->fieldHeight());

  // A click makes the field of that line, under the pointer, with the focus.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, drawn.center());
  QLineEdit* led = field(2);
  ASSERT_TRUE(led);
  EXPECT_EQ(madeFields(), 1);
  EXPECT_EQ(led->geometry(), drawn);
  EXPECT_TRUE(led->hasFocus());
  EXPECT_EQ(led->text(), "1");
  QTest::keyClicks(led, "5");
  EXPECT_EQ(typed, (std::vector<std::pair<int64_t, QString>>{{2, "15"}})) << "the cursor went where the click was";

  // Its row changes, and another row is inserted before it: the field stays
  // with its line, keeps its text while it has the focus, and follows a
  // change once it has not.
  rows.setRows({{4, "Capacitor", "9"}, {1, "Resistor", "2"}, {2, "LED", "7"}, {3, "Header", "4"}});
  EXPECT_EQ(field(2), led);
  EXPECT_EQ(led->text(), "15");
  EXPECT_EQ(led->geometry(), table->fields()->fieldRect(cell(2, 1)));

  // The focus leaves: the line is drawn again, showing its row.
  QPointer<QLineEdit> gone = led;
  after->setFocus();
  EXPECT_FALSE(field(2));
  bc::test::pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);
  EXPECT_EQ(madeFields(), 0);

  // A line edited goes with its row, and the focus goes to the field of the
  // row then at its place, else of the row before, not on along the window.
  gone = table->fields()->edit(cell(3, 1), Qt::OtherFocusReason);
  ASSERT_TRUE(gone);
  rows.setRows({{4, "Capacitor", "9"}, {1, "Resistor", "2"}});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);
  ASSERT_TRUE(field(1));
  EXPECT_TRUE(field(1)->hasFocus());
  after->setFocus();
  bc::test::pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A click on a name chooses nothing; the buttons still press their row.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell(1, 0)).center());
  EXPECT_EQ(madeFields(), 0);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->buttons()->buttonRect(cell(1, 2)).center());
  EXPECT_EQ(removed, std::vector<int64_t>{1});
}

TEST_F(CellFieldsTest, TabGoesThroughTheFieldsAndButtonsLineByLine) {
  before->setFocus();
  std::vector<std::string> forward{focusName()};
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward.push_back(focusName());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"before", "field 1", "button 1", "field 2", "button 2", "field 3",
                                               "button 3", "after"}));
  std::vector<std::string> back{focusName()};
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    back.push_back(focusName());
  }
  EXPECT_EQ(back, (std::vector<std::string>{"after", "button 3", "field 3", "button 2", "field 2", "button 1",
                                            "field 1", "before"}));
  EXPECT_LE(madeFields(), 1) << "only the line being edited has a field";

  // A field reached by the keyboard has its text selected, as Tab selects a
  // field's; Return on a button presses it.
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(field(1));
  EXPECT_EQ(field(1)->selectedText(), "2");
  QTest::keyClick(field(1), Qt::Key_Tab);
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_EQ(removed, std::vector<int64_t>{1});
}

TEST_F(CellFieldsTest, ADrawnButtonReachedByTabFromAClickedFieldShowsTheFocusMark) {
  // The user clicks a line's field, then goes on with Tab to its drawn
  // button: it shows the focus mark a real button shows after Tab.
  after->setFocus();
  bc::test::pump();
  const QRect button = table->buttons()->buttonRect(cell(2, 2));
  const QImage plain = table->viewport()->grab(button).toImage();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->fields()->fieldRect(cell(2, 1)).center());
  ASSERT_TRUE(field(2) && field(2)->hasFocus());
  QTest::keyClick(field(2), Qt::Key_Tab);
  ASSERT_EQ(focusName(), "button 2");
  EXPECT_NE(table->viewport()->grab(button).toImage(), plain) << "the focus mark";
  after->setFocus();
  bc::test::pump();
  EXPECT_EQ(table->viewport()->grab(button).toImage(), plain) << "gone with the focus";
}

TEST_F(CellFieldsTest, ANarrowTableCutsItsShorteningColumn) {
  rows.setRows({{1, "A resistor with a very long name indeed", "2"}, {2, "LED", "1"}});
  table->setShortening(0);
  const int full = table->sizeHint().width();
  const int nameWidth = table->horizontalHeader()->sectionSize(0);
  const int fieldWidth = table->horizontalHeader()->sectionSize(1);
  EXPECT_EQ(table->minimumWidth(), full - nameWidth + 14) << "down to the name's gap";
  window.resize(full / 2 + 40, 400);
  bc::test::pump();
  ASSERT_LT(table->width(), full);
  EXPECT_EQ(table->horizontalHeader()->sectionSize(0), nameWidth - (full - table->width()));
  EXPECT_EQ(table->horizontalHeader()->sectionSize(1), fieldWidth) << "only the name column gives way";
  EXPECT_EQ(table->fields()->fieldRect(cell(1, 1)).width(), 60) << "the field keeps its width";
  EXPECT_TRUE(cell(1, 0).data(Qt::ToolTipRole).toString().contains("very long name indeed"))
      << "the whole name in its tooltip";
  window.resize(800, 400);
  bc::test::pump();
  EXPECT_EQ(table->width(), full);
  EXPECT_EQ(table->horizontalHeader()->sectionSize(0), nameWidth);
}

TEST_F(CellFieldsTest, TitlesStayWithoutRowsWhenAsked) {
  rows.setRows({});
  EXPECT_EQ(table->height(), 0);
  table->setHeadersWhenEmpty(true);
  EXPECT_TRUE(table->horizontalHeader()->isVisibleTo(table));
  EXPECT_EQ(table->height(), QFontMetrics(Styles::fontOf(Styles::Font::headline, table->font())).height());
}

} // namespace
