// The buy screen: what it shows of an empty and of a seeded store (and that
// showing writes nothing), the vendor boxes with their pack pickers and
// links, making an order, removing a line, restocking with its note, the
// orders newest first, and the BC_ORDER launch hook; in the main window at
// its default and its least size, what each column of a line keeps in
// sight, and the pack picker's label with the vendor's name shortened first;
// the lines as rows of a table of drawn cells, whose pack picker is made
// real for the line being edited, where its drawing was, and whose cells
// are named for screen readers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QGridLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>

#include "app/buy/BuyGroupBox.h"
#include "app/buy/BuyView.h"
#include "app/buy/OrderSheet.h"
#include "app/buy/YearBox.h"
#include "app/model/Screen.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/CellLinks.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/Opener.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "buy/BuyTest.h"
#include "kit/base/Words.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

class BuyViewTest : public test::BuyTest {
protected:
  std::unique_ptr<BuyView> view;

  BuyView& screen(Model* on = nullptr) {
    if (!view) {
      view = std::make_unique<BuyView>(on ? *on : model);
      view->resize(1200, 800);
      view->show();
      view->start();
      test::pump();
    }
    return *view;
  }
  using Column = BuyGroupBox::LineColumn;
  // A line's cell in its vendor's box, or an invalid index.
  QModelIndex lineCell(std::optional<int64_t> vendor, int64_t part, Column column) {
    BuyGroupBox* box = screen().box(vendor);
    return box ? box->cellOf(part, column) : QModelIndex();
  }
  QString lineText(std::optional<int64_t> vendor, int64_t part, Column column) {
    return lineCell(vendor, part, column).data().toString();
  }
  // The line's real picker, made as the keyboard's focus makes it; null
  // for a line without packs.
  IdCombo* pickerOf(std::optional<int64_t> vendor, int64_t part) {
    BuyGroupBox* box = screen().box(vendor);
    if (!box || !box->table()->editEntry(box->cellOf(part, Column::packColumn), Qt::TabFocusReason)) return nullptr;
    return box->table()->pickers()->editor();
  }
  // Where a line's picker, link or button is drawn, in its table's viewport;
  // an empty rectangle for none.
  static QRect drawnAt(BuyGroupBox* box, int64_t part, Column column) {
    const QModelIndex at = box->cellOf(part, column);
    GridTable* table = box->table();
    switch (column) {
    case Column::packColumn:
      return table->pickers()->pickerRect(at);
    case Column::linkColumn:
      return table->links()->linkRect(at);
    case Column::removeColumn:
      return table->buttons()->buttonRect(at);
    default:
      return table->visualRect(at);
    }
  }
  // A click on a line's picker, link or button.
  void clickOn(std::optional<int64_t> vendor, int64_t part, Column column) {
    BuyGroupBox* box = screen().box(vendor);
    ASSERT_TRUE(box);
    const QRect at = drawnAt(box, part, column);
    ASSERT_FALSE(at.isEmpty());
    QTest::mouseClick(box->table()->viewport(), Qt::LeftButton, {}, at.center());
  }
  // The real picker of a box being edited, or null.
  static IdCombo* editedPicker(BuyGroupBox* box) { return box ? box->table()->pickers()->editor() : nullptr; }
  // The row of the grid a widget stands in.
  static int gridRow(KeyedRowsBase* rows, QWidget* cell) {
    int row = -1, column, rowSpan, columnSpan;
    rows->grid()->getItemPosition(rows->grid()->indexOf(cell), &row, &column, &rowSpan, &columnSpan);
    return row;
  }
  static QColor toneOf(Styles::Tone t) { return Styles::color(t, QApplication::palette()); }
  OrderSheet* sheet() { return qobject_cast<OrderSheet*>(screen().sheets()->sheet()); }

  // A click on the screen's intro text: the focus goes to the page, and no
  // line keeps its real picker.
  void clickIntro() {
    // Active again after a picker's list closed, its focus given back.
    QApplication::setActiveWindow(view.get());
    QLabel* intro = nullptr;
    for (QLabel* l : view->findChildren<QLabel*>())
      if (l->text() == Ui::word("buy_intro")) intro = l;
    ASSERT_TRUE(intro);
    QTest::mouseClick(intro, Qt::LeftButton);
    // A click beside the controls leaves the focus where it was; the user
    // takes it away from the lines.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    for (int i = 0; i < 3; ++i) test::pump();
  }
  // Every line of the box is shown at its height and painted, and none has
  // a real picker; returns how many lines it shows.
  static int linesShown(BuyGroupBox* box) {
    GridTable* table = box->table();
    int shown = 0;
    for (int r = 0; r < box->lines()->rowCount(); ++r) {
      SCOPED_TRACE(r);
      const QRect band(0, table->rowViewportPosition(r), table->viewport()->width(), table->rowHeight(r));
      EXPECT_GT(band.height(), 20);
      if (band.height() <= 0) continue;
      const QImage drawn = table->viewport()->grab(band).toImage();
      int inked = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
      EXPECT_GT(inked, 200) << "painted";
      if (inked > 200) ++shown;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editedPicker(box));
    return shown;
  }
  // Makes the box's order; the number of its lines.
  int orderLines(Store& on, BuyGroupBox* box) {
    QTest::mouseClick(box->makeOrderButton(), Qt::LeftButton);
    test::pump();
    const auto orders = Buy::orders(on);
    return orders.empty() ? -1 : orders.back().lines;
  }

  // An order's cell of the orders table, as the table's view shows it.
  QModelIndex cellOf(int64_t order, BuyView::OrderColumn column) {
    return screen().orders()->index(screen().orders()->rowOf(order), column);
  }
  QString textOf(int64_t order, BuyView::OrderColumn column) { return cellOf(order, column).data().toString(); }
  // The colour the cell's text is drawn in: its tone's, or the window text's.
  QColor colourOf(int64_t order, BuyView::OrderColumn column) {
    const QVariant brush = cellOf(order, column).data(Qt::ForegroundRole);
    return brush.canConvert<QBrush>() ? brush.value<QBrush>().color() : toneOf(Styles::Tone::primary);
  }
  // Where the see-order button of an order is drawn, in the view's viewport.
  QPoint seeButton(int64_t order) { return screen().ordersTable()->buttons()->buttonRect(cellOf(order, BuyView::see)).center(); }

  // A vendor with a name of 30 characters and a search link, and its lines,
  // the pack labels up to 20 characters long; the first line's name is the
  // longest.
  static constexpr const char* longVendor = "Harbour Parts Supply Worldwide";
  struct LongLine {
    int64_t part;
    std::string pack; // packOption's label and size, as the pack cell ends
  };
  std::vector<LongLine> longLines(int64_t& v) {
    v = vendor(longVendor, "harbourparts.example", "https://harbourparts.example/catalog?query={q}");
    struct Made {
      const char* name;
      const char* label;
      double size, qty;
      const char* ends;
    };
    const Made made[] = {{"Electrolytic capacitor 470uF", "anti-static cut tape", 5000, 12000, "anti-static cut tape (5000)"},
                         {"USB-C receptacle 16 pin", "cut tape", 100, 1650, "cut tape (100)"},
                         {"Hook-up wire 0.25 mm² black", "roll", 25, 14, "roll (25)"},
                         {"Socket header 1x8 2.54 mm", "", 10, 11, "pack of 10"}};
    std::vector<LongLine> lines;
    for (const Made& m : made) {
      const int64_t p = part(m.name);
      pack(p, v, m.size, m.label);
      want(p, m.qty, "Sensor logger rev B");
      lines.push_back({p, m.ends});
    }
    return lines;
  }
  // The buy screen in a main window of that size, laid out.
  static BuyView* buyIn(MainWindow& window, Model& m, QSize size) {
    window.resize(size);
    window.show();
    m.setScreen(Screen::buy);
    for (int i = 0; i < 4; ++i) test::pump();
    return qobject_cast<BuyView*>(window.screen());
  }
};

// A connection whose commits fail while failCommit is set.
class FailingCommits : public test::CountingDB {
public:
  using CountingDB::CountingDB;
  bool failCommit = false;
  void endOp(bool ok) override {
    if (ok && failCommit) throw SQLError("disk full");
    CountingDB::endOp(ok);
  }
};

TEST_F(BuyViewTest, AnEmptyStoreShowsTitlesEmptyNotesAndTheYearBox) {
  const int64_t version = model.version();
  screen();
  EXPECT_TRUE(screen().emptyLabel()->isVisible());
  EXPECT_EQ(screen().emptyLabel()->text(), Ui::word("buy_empty"));
  EXPECT_EQ(screen().groups()->rowCount(), 0);
  EXPECT_TRUE(screen().reorderNote()->isHidden());
  EXPECT_EQ(screen().orders()->rowCount(), 0);
  EXPECT_TRUE(screen().ordersEmpty()->isVisible());
  EXPECT_EQ(screen().ordersEmpty()->text(), Ui::word("orders_empty"));
  EXPECT_FALSE(screen().ordersTable()->isVisible()) << "no header row without orders";
  EXPECT_TRUE(screen().yearBox()->isVisible());
  EXPECT_EQ(screen().yearBox()->yearField()->text().toStdString(), Buy::today().substr(0, 4));
  EXPECT_EQ(model.version(), version);
  EXPECT_FALSE(model.problem());
}

TEST_F(BuyViewTest, ShowingTheSeededStoreWritesNothing) {
  auto seeded = test::seededStore(":memory:");
  Model m(seeded, ":memory:");
  const size_t history = seeded->history().size();
  screen(&m);
  test::pump();
  EXPECT_GE(screen().groups()->rowCount(), 2) << "the seed wants from two vendors at least";
  EXPECT_GE(screen().orders()->rowCount(), 2);
  for (const BuyGroup& g : Buy::buyList(*seeded))
    for (const BuyLine& l : g.lines) {
      const QModelIndex cell = screen().box(g.vendor)->cellOf(l.part, Column::packColumn);
      ASSERT_TRUE(cell.isValid());
      const auto packs = seeded->packsFor(l.part);
      const Choices choices = screen().box(g.vendor)->lines()->choicesAt(cell.row(), cell.column());
      // The line's pack, else the first.
      EXPECT_EQ(choices.chosen, l.pack ? l.pack : packs.empty() ? std::nullopt : std::optional(packs[0].id))
          << l.partName;
      if (IdCombo* picker = pickerOf(g.vendor, l.part)) {
        EXPECT_EQ(picker->value(), choices.chosen);
      }
    }
  test::pump();
  EXPECT_EQ(seeded->history().size(), history) << "showing and making the pickers chose nothing";
  EXPECT_EQ(m.version(), 0);
}

TEST_F(BuyViewTest, BoxesShowLinesPickersTextsAndLinks) {
  const int64_t v = vendor("Voltmere", "voltmere.example", "https://voltmere.example/s?q={q}");
  const int64_t k = vendor("kestrel", "kestrel.example");
  const int64_t r = part("Resistor");
  const int64_t tape = pack(r, v, 100, "Cut tape"), reel = pack(r, k, 5000, "Reel");
  want(r, 250, "Board");
  want(r, 30, "Amp");
  const int64_t c = part("Cap");
  pack(c, k, 10);
  want(c, 4);
  const int64_t w = part("Wire", std::nullopt, "metre");
  want(w, 2.5);
  const size_t before = history();
  screen();

  ASSERT_EQ(screen().groups()->rowCount(), 3);
  BuyGroupBox* kestrel = screen().box(k);
  BuyGroupBox* voltmere = screen().box(v);
  BuyGroupBox* none = screen().box(std::nullopt);
  ASSERT_TRUE(kestrel && voltmere && none);
  EXPECT_LT(gridRow(screen().groups(), kestrel), gridRow(screen().groups(), voltmere)) << "by name, any case";
  EXPECT_LT(gridRow(screen().groups(), voltmere), gridRow(screen().groups(), none)) << "no vendor last";
  EXPECT_EQ(voltmere->title()->text(), "Voltmere");
  EXPECT_EQ(none->title()->text(), Ui::word("no_vendor"));
  EXPECT_EQ(voltmere->makeOrderButton()->text(), Ui::word("make_order", {{"vendor", "Voltmere"}}));
  EXPECT_FALSE(voltmere->makeOrderButton()->isHidden());
  EXPECT_TRUE(none->makeOrderButton()->isHidden());

  GridTable* table = voltmere->table();
  EXPECT_EQ(lineText(v, r, Column::partColumn), "Resistor");
  EXPECT_EQ(lineText(v, r, Column::projectsColumn), "Amp, Board");
  EXPECT_EQ(lineText(v, r, Column::needColumn), "280");
  EXPECT_EQ(lineText(v, r, Column::packsColumn).toStdString(), Buy::packsText(3, "Cut tape", 100));
  const auto packs = store->packsFor(r);
  EXPECT_FALSE(table->pickers()->editor()) << "no picker until the line is edited";
  EXPECT_EQ(lineText(v, r, Column::packColumn), Texts::packOption(packs[0]));
  EXPECT_EQ(drawnAt(voltmere, r, Column::packColumn).width(), 230);
  IdCombo* picker = pickerOf(v, r);
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(0), Texts::packOption(packs[0]));
  EXPECT_EQ(picker->itemText(1), Texts::packOption(packs[1]));
  EXPECT_EQ(picker->value(), tape);
  EXPECT_EQ(picker->width(), 230);
  EXPECT_EQ(lineText(v, r, Column::linkColumn), Ui::word("search_vendor", {{"vendor", "Voltmere"}}));
  EXPECT_EQ(voltmere->lines()->linkAt(0, Column::linkColumn), QUrl("https://voltmere.example/s?q=Resistor"));

  EXPECT_EQ(lineText(k, c, Column::linkColumn), Ui::word("visit", {{"site", "kestrel.example"}}))
      << "no search link: the site";
  EXPECT_EQ(kestrel->lines()->linkAt(0, Column::linkColumn), QUrl("https://kestrel.example"));

  EXPECT_EQ(lineText(std::nullopt, w, Column::needColumn).toStdString(), Words::qtyText(2.5, false, "metre"));
  EXPECT_EQ(pickerOf(std::nullopt, w), nullptr) << "nothing to pick";
  EXPECT_TRUE(drawnAt(none, w, Column::packColumn).isEmpty());
  EXPECT_EQ(lineText(std::nullopt, w, Column::packColumn), Ui::word("no_packs"));
  EXPECT_EQ(none->cellOf(w, Column::packColumn).data(Qt::ForegroundRole).value<QBrush>().color(),
            toneOf(Styles::Tone::secondary));
  EXPECT_EQ(lineText(std::nullopt, w, Column::packsColumn), QString());
  EXPECT_EQ(lineText(std::nullopt, w, Column::linkColumn), QString()) << "no vendor, no search link";
  EXPECT_TRUE(drawnAt(none, w, Column::linkColumn).isEmpty());

  // The link is drawn as a link: its title underlined, in the link colour.
  const QRect title = drawnAt(voltmere, r, Column::linkColumn);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_TRUE(table->links()->linkFont().underline());
  const QImage drawn = table->viewport()->grab(title).toImage();
  const QColor link = table->palette().color(QPalette::Link);
  int linkColoured = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) linkColoured += drawn.pixelColor(x, y) == link;
  EXPECT_GT(linkColoured, 20);

  Opener::Fake opened;
  clickOn(v, r, Column::linkColumn);
  clickOn(k, c, Column::linkColumn);
  EXPECT_EQ(opened.opened, (std::vector<QUrl>{QUrl("https://voltmere.example/s?q=Resistor"), QUrl("https://kestrel.example")}));
  EXPECT_EQ(history(), before) << "showing and following links write nothing";
  (void)reel;
}

// A title as a button draws it: "&&" is one "&", a lone "&" marks the
// shortcut's letter and is not drawn.
QString drawnTitle(const QString& title) {
  QString out;
  for (qsizetype i = 0; i < title.size(); ++i) {
    if (title[i] == QLatin1Char('&') && i + 1 < title.size()) ++i;
    out += title[i];
  }
  return out;
}

TEST_F(BuyViewTest, AnAmpersandInAVendorsNameIsShownAndMakesNoShortcut) {
  // Alt+D would stand for the one button of R&D Supply alone.
  const int64_t v = vendor("R&D Supply");
  const int64_t w = vendor("W&B", "", "https://wb.example/s?q={q}");
  const int64_t k = vendor("Kestrel", "Q&A.example");
  const int64_t r = part("Resistor"), c = part("Cap"), d = part("Diode");
  pack(r, v, 100);
  pack(c, w, 10);
  pack(d, k, 10);
  for (int64_t p : {r, c, d}) want(p, 10);
  screen();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get())) << "shortcuts act in the active window only";
  ASSERT_TRUE(screen().box(v) && screen().box(w) && screen().box(k));
  EXPECT_EQ(screen().box(v)->title()->text(), "R&D Supply");
  const QAbstractButton* order = screen().box(v)->makeOrderButton();
  EXPECT_EQ(drawnTitle(order->text()).toStdString(), Ui::word("make_order", {{"vendor", "R&D Supply"}}).toStdString());
  EXPECT_TRUE(QKeySequence::mnemonic(order->text()).isEmpty()) << order->text().toStdString();
  // The drawn links show their titles as they are: no shortcut to them.
  EXPECT_EQ(lineText(w, c, Column::linkColumn), Ui::word("search_vendor", {{"vendor", "W&B"}}));
  (void)d;

  const size_t before = history();
  QTest::keyClick(view.get(), Qt::Key_D, Qt::AltModifier);
  QTest::qWait(300); // a shortcut clicks its button once the button has shown itself pressed
  EXPECT_EQ(history(), before);
  EXPECT_TRUE(Buy::orders(*store).empty()) << "Alt+D made no order";
}

TEST_F(BuyViewTest, PickingAPackWritesOnceAndMovesTheLine) {
  const int64_t v = vendor("Voltmere"), k = vendor("Kestrel");
  const int64_t r = part("Resistor");
  pack(r, v, 100);
  const int64_t reel = pack(r, k, 5000);
  want(r, 250);
  want(r, 30);
  screen();
  const size_t before = history();
  const int64_t version = model.version();
  IdCombo* picker = pickerOf(v, r);
  ASSERT_TRUE(picker) << "the focus makes the line's picker";
  QTest::keyClick(picker, Qt::Key_Down);
  EXPECT_EQ(model.version(), version + 1) << "one change";
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change wants", "change wants"}));
  test::pump();
  ASSERT_TRUE(lineCell(k, r, Column::packColumn).isValid()) << "the line is in the box of the pack's vendor now";
  EXPECT_EQ(screen().box(k)->lines()->rowAt(0)->pack, reel);
  EXPECT_FALSE(screen().box(v));
}

TEST_F(BuyViewTest, OnlyTheLineBeingEditedHasARealPicker) {
  const int64_t v = vendor("Voltmere");
  const int64_t a = part("Capacitor"), b = part("Resistor");
  const int64_t bag = pack(a, v, 10, "Bag");
  pack(b, v, 100);
  want(a, 5);
  want(b, 50);
  screen();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get())) << "keys reach the active window only";
  BuyGroupBox* box = screen().box(v);
  ASSERT_TRUE(box);
  GridTable* table = box->table();
  EXPECT_EQ(box->lines()->rowCount(), 2);
  EXPECT_FALSE(editedPicker(box)) << "drawn until a line is edited";
  EXPECT_TRUE(table->viewport()->findChildren<QComboBox*>().isEmpty()) << "no picker widget per line";
  const size_t before = history();

  // Tab from the make-order button reaches the first line's picker, and
  // goes on from the line in order (pack, remove) to the next line's
  // picker; the first line's picker goes once the focus left it.
  box->makeOrderButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box->makeOrderButton(), Qt::Key_Tab);
  ASSERT_TRUE(editedPicker(box)) << "the focus makes the line's picker";
  EXPECT_EQ(table->pickers()->editedIndex(), box->cellOf(a, Column::packColumn));
  EXPECT_EQ(QApplication::focusWidget(), editedPicker(box));
  EXPECT_EQ(editedPicker(box)->value(), bag);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), table);
  EXPECT_EQ(table->currentIndex(), box->cellOf(a, Column::removeColumn));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(editedPicker(box));
  EXPECT_EQ(table->pickers()->editedIndex(), box->cellOf(b, Column::packColumn));
  EXPECT_EQ(QApplication::focusWidget(), editedPicker(box));
  // Shift+Tab leaves it backwards rather than landing on its own cell.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), table);
  EXPECT_EQ(table->currentIndex(), box->cellOf(a, Column::removeColumn));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(editedPicker(box)) << "the line left is drawn again";
  EXPECT_EQ(table->viewport()->findChildren<QComboBox*>().size(), 0);
  // Shift+Tab from the first line goes back to the make-order button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), box->makeOrderButton());
  EXPECT_FALSE(editedPicker(box));

  // A click makes the picker and opens its menu, as a click on a picker does.
  clickOn(v, a, Column::packColumn);
  IdCombo* picker = editedPicker(box);
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->view()->isVisible());
  EXPECT_EQ(picker->value(), bag);
  picker->hidePopup();
  EXPECT_EQ(history(), before) << "going through the lines chose nothing";
}

// A line whose picker stayed through the refresh its own pack choice made,
// then let it go: every line of its box stays shown at its height and
// painted, and the box's order has as many lines as the box shows.
TEST_F(BuyViewTest, ALineKeptThroughARefreshStaysShownOnceItLetsGo) {
  auto seeded = test::seededStore(":memory:");
  Model m(seeded, ":memory:");
  screen(&m);
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  BuyGroupBox* harbour = nullptr;
  int64_t capacitor = 0;
  for (const BuyGroup& g : Buy::buyList(*seeded))
    if (g.vendorName == std::optional<std::string>("Harbour Parts Supply")) {
      harbour = screen().box(g.vendor);
      for (const BuyLine& l : g.lines)
        if (l.partName == "Electrolytic capacitor 470uF") capacitor = l.part;
    }
  ASSERT_TRUE(harbour && capacitor);
  ASSERT_EQ(harbour->lines()->rowCount(), 3);
  clickOn(harbour->group().vendor, capacitor, Column::packColumn);
  IdCombo* picker = editedPicker(harbour);
  ASSERT_TRUE(picker && picker->view()->isVisible());
  const int64_t version = m.version();
  QTest::keyClick(picker->view(), Qt::Key_Return); // the entry shown
  EXPECT_EQ(m.version(), version + 1) << "stored at once";
  test::pump();
  EXPECT_EQ(editedPicker(harbour), picker) << "its line stayed: it kept its picker";
  EXPECT_EQ(view->focusWidget(), picker);
  clickIntro();
  EXPECT_EQ(linesShown(harbour), 3);
  EXPECT_EQ(orderLines(*seeded, harbour), 3);
}

// The same after a line's new pack moved it to another vendor's box, and
// another line's picker was opened and closed with Escape.
TEST_F(BuyViewTest, EveryLineStaysShownAfterALineMovedAndAPickerWasClosedWithEscape) {
  const int64_t v = vendor("Aardvark Parts"), k = vendor("Kestrel");
  const int64_t r = part("Resistor"), s = part("Socket"), c = part("Cap");
  pack(r, v, 10);
  const int64_t reel = pack(r, k, 100);
  pack(s, v, 10);
  pack(c, k, 10);
  for (int64_t p : {r, s, c}) want(p, 5);
  screen();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  ASSERT_EQ(screen().box(v)->lines()->rowOf(r), 0);
  clickOn(v, r, Column::packColumn);
  IdCombo* picker = editedPicker(screen().box(v));
  ASSERT_TRUE(picker && picker->view()->isVisible());
  QTest::keyClick(picker->view(), Qt::Key_Down);
  QTest::keyClick(picker->view(), Qt::Key_Return);
  test::pump();
  const int moved = screen().box(k)->lines()->rowOf(r);
  ASSERT_GE(moved, 0) << "moved to Kestrel's box";
  EXPECT_EQ(screen().box(k)->lines()->rowAt(moved)->pack, reel);

  // Another line's picker, opened and closed with Escape.
  clickOn(v, s, Column::packColumn);
  picker = editedPicker(screen().box(v));
  ASSERT_TRUE(picker && picker->view()->isVisible());
  QTest::keyClick(picker->view(), Qt::Key_Escape);
  test::pump();
  clickIntro();
  EXPECT_EQ(linesShown(screen().box(v)), 1);
  EXPECT_EQ(linesShown(screen().box(k)), 2);
  EXPECT_EQ(orderLines(*store, screen().box(k)), 2);
  EXPECT_EQ(orderLines(*store, screen().box(v)), 1);
}

// Tab goes down the screen as it reads: the restock button, each box (its
// make-order button, then each line's pack, link and remove), the orders,
// the year box, and round by the page; so again after a refresh made a box.
TEST_F(BuyViewTest, TabFollowsTheScreenFromTopToBottom) {
  const int64_t a = vendor("Aardvark Parts", "", "https://aardvark.example/s?q={q}"), k = vendor("Kestrel");
  order(k, "Diode");
  const int64_t r = part("Resistor"), c = part("Cap"), w = part("Wire");
  pack(r, a, 10);
  pack(c, k, 10);
  for (int64_t p : {r, c, w}) want(p, 5);
  screen();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  auto name = [&](QWidget* w) -> std::string {
    if (!w) return "none";
    if (w == screen().reorderButton()) return "restock";
    if (w == screen().ordersTable()) return "orders";
    if (w == screen().yearBox()->yearField()) return "year";
    if (w == screen().yearBox()->goButton()) return "export";
    if (qobject_cast<QScrollArea*>(w)) return "page";
    for (BuyGroupBox* b : view->findChildren<BuyGroupBox*>()) {
      const std::string vendor = b->group().vendorName.value_or("none");
      if (w == b->makeOrderButton()) return "order " + vendor;
      QModelIndex at;
      if (w == b->table()) at = b->table()->currentIndex();
      if (w == editedPicker(b)) at = b->table()->pickers()->editedIndex();
      if (at.isValid()) {
        const std::string part = b->lines()->rowAt(at.row())->partName;
        switch (at.column()) {
        case Column::packColumn:
          return "pack " + part;
        case Column::linkColumn:
          return "link " + part;
        case Column::removeColumn:
          return "remove " + part;
        default:
          return "cell " + part;
        }
      }
    }
    return w->metaObject()->className();
  };
  // From the restock button round to it again, with Tab, or with Shift+Tab
  // (then read backwards).
  auto walk = [&](Qt::Key key = Qt::Key_Tab) {
    screen().reorderButton()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> out{name(QApplication::focusWidget())};
    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      test::pump(); // the lines left let their widgets go, as between two key presses
      const std::string now = name(QApplication::focusWidget());
      if (now == out.front()) break;
      if (now != out.back()) out.push_back(now);
    }
    if (key == Qt::Key_Backtab) std::reverse(out.begin() + 1, out.end());
    return out;
  };
  EXPECT_EQ(walk(Qt::Key_Backtab), walk());
  EXPECT_EQ(walk(), (std::vector<std::string>{"restock", "order Aardvark Parts", "pack Resistor", "link Resistor",
                                              "remove Resistor", "order Kestrel", "pack Cap", "remove Cap",
                                              "remove Wire", "orders", "year", "export", "page"}));
  // A new box between the two, made by a refresh.
  const int64_t b = vendor("Bison"), d = part("Diac");
  pack(d, b, 1);
  model.attempt([&] { want(d, 1); });
  test::pump();
  ASSERT_TRUE(screen().box(b));
  EXPECT_EQ(walk(), (std::vector<std::string>{"restock", "order Aardvark Parts", "pack Resistor", "link Resistor",
                                              "remove Resistor", "order Bison", "pack Diac", "remove Diac",
                                              "order Kestrel", "pack Cap", "remove Cap", "remove Wire", "orders",
                                              "year", "export", "page"}));
}

// The real picker lies exactly where its drawing was, at the program's
// default and least window sizes: made and dropped, no column of the box
// moves, and once dropped the line is drawn as before.
TEST_F(BuyViewTest, TheRealPickerLiesExactlyOnItsDrawnCell) {
  int64_t v = 0;
  const auto lines = longLines(v);
  MainWindow window(model);
  for (QSize size : {MainWindow::defaultSize, MainWindow::minimumContentSize}) {
    SCOPED_TRACE(size.width());
    BuyView* shown = buyIn(window, model, size);
    ASSERT_TRUE(shown && shown->box(v));
    BuyGroupBox* box = shown->box(v);
    GridTable* table = box->table();
    auto sections = [&] {
      std::vector<std::pair<int, int>> at;
      for (int c = 0; c < box->lines()->columnCount(); ++c)
        at.emplace_back(table->columnViewportPosition(c), table->columnWidth(c));
      return at;
    };
    for (const LongLine& l : lines) {
      SCOPED_TRACE(l.part);
      const auto drawnSections = sections();
      const QRect drawn = drawnAt(box, l.part, Column::packColumn);
      ASSERT_FALSE(drawn.isEmpty());
      const QRect band(0, drawn.top(), table->viewport()->width(), drawn.height());
      const QImage before = table->viewport()->grab(band).toImage();
      ASSERT_TRUE(table->editEntry(box->cellOf(l.part, Column::packColumn), Qt::TabFocusReason));
      test::pump();
      IdCombo* picker = editedPicker(box);
      ASSERT_TRUE(picker);
      EXPECT_EQ(picker->geometry(), drawn) << "on its drawn cell";
      EXPECT_EQ(picker->parentWidget(), table->viewport());
      EXPECT_EQ(sections(), drawnSections) << "no column moved when it was made";
      EXPECT_EQ(picker->shownText(), table->pickers()->drawnText(box->cellOf(l.part, Column::packColumn)))
          << "the same entry, shortened alike";
      table->pickers()->drop();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      test::pump();
      EXPECT_EQ(sections(), drawnSections) << "nor when it was dropped";
      EXPECT_EQ(table->viewport()->grab(band).toImage(), before) << "drawn again as before";
    }
  }
}

TEST_F(BuyViewTest, AtTheDefaultWindowSizeWhatIsBoughtShowsWhole) {
  int64_t v = 0;
  const auto lines = longLines(v);
  MainWindow window(model);
  BuyView* view = buyIn(window, model, MainWindow::defaultSize);
  ASSERT_TRUE(view && view->box(v));
  ASSERT_EQ(window.size(), MainWindow::defaultSize);
  BuyGroupBox* box = view->box(v);
  GridTable* table = box->table();
  for (Column c : {Column::packsColumn, Column::partColumn})
    EXPECT_EQ(table->columnWidth(c), table->fullWidth(c)) << "column " << c << " whole";
  for (const LongLine& l : lines) {
    const QModelIndex cell = box->cellOf(l.part, Column::packColumn);
    SCOPED_TRACE(lineText(v, l.part, Column::partColumn).toStdString());
    EXPECT_FALSE(lineText(v, l.part, Column::packsColumn).isEmpty());
    // The pack's label and size in sight, drawn and in the picker.
    const QString drawn = table->pickers()->drawnText(cell);
    EXPECT_TRUE(drawn.endsWith(QString::fromStdString(": " + l.pack))) << drawn.toStdString();
    ASSERT_TRUE(table->editEntry(cell, Qt::TabFocusReason));
    IdCombo* picker = editedPicker(box);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->shownText().endsWith(QString::fromStdString(": " + l.pack))) << picker->shownText().toStdString();
    EXPECT_EQ(picker->itemText(0), Texts::packOption(store->packsFor(l.part).at(0))) << "the menu shows it whole";
  }
}

// What a text column shows in the room it is given, as the table draws it:
// whole, or cut with "…" to the column less its gap.
QString shownIn(GridTable* table, const QModelIndex& cell) {
  const QString text = cell.data().toString();
  if (table->columnWidth(cell.column()) >= table->fullWidth(cell.column())) return text;
  return QFontMetrics(table->font()).elidedText(text, Qt::ElideRight, table->columnWidth(cell.column()) - 14);
}

// The Buy texts as the window allows: whole at the default size, also
// beside a part's name of 62 characters; at the least size (the seeded
// store), a Buy text is cut only once the link, the projects and the part's
// name are as narrow as they get.
TEST_F(BuyViewTest, TheBuyTextsAreCutOnlyOnceTheColumnsBeforeThemGaveWay) {
  struct Case {
    const char* what;
    QSize size;
    bool seeded;
  } cases[] = {{"a name of 62 characters, default size", MainWindow::defaultSize, false},
               {"the seeded store, least size", MainWindow::minimumContentSize, true}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    std::shared_ptr<Store> on = t.seeded ? test::seededStore(":memory:") : store;
    Model m(on, ":memory:");
    if (!t.seeded) {
      int64_t v = 0;
      longLines(v);
      const std::string name = "Aluminium electrolytic capacitor 470uF 35V low ESR radial 8x20";
      ASSERT_EQ(QString::fromStdString(name).size(), 62);
      const int64_t p = part(name);
      pack(p, v, 200, "bulk bag");
      want(p, 900, "Sensor logger rev B");
    }
    MainWindow window(m);
    BuyView* shown = buyIn(window, m, t.size);
    ASSERT_TRUE(shown);
    int boxes = 0;
    for (const BuyGroup& g : Buy::buyList(*on)) {
      BuyGroupBox* box = shown->box(g.vendor);
      ASSERT_TRUE(box);
      ++boxes;
      GridTable* table = box->table();
      SCOPED_TRACE(g.vendorName.value_or("no vendor"));
      EXPECT_LE(box->mapTo(shown, QPoint(box->width(), 0)).x(), shown->width()) << "the box within the screen";
      const bool buyCut = table->columnWidth(Column::packsColumn) < table->fullWidth(Column::packsColumn);
      if (!t.seeded) {
        EXPECT_FALSE(buyCut) << "every Buy text whole";
      }
      if (buyCut) {
        for (Column c : {Column::linkColumn, Column::projectsColumn, Column::partColumn})
          EXPECT_EQ(table->columnWidth(c), table->floorWidth(c)) << "column " << c << " gave way first";
      }
      // The picker, the quantity and Remove keep their widths.
      for (Column c : {Column::needColumn, Column::packColumn, Column::removeColumn})
        EXPECT_EQ(table->columnWidth(c), table->fullWidth(c)) << "column " << c;
      for (int r = 0; r < box->lines()->rowCount(); ++r) {
        const QString name = box->lines()->index(r, Column::partColumn).data().toString();
        EXPECT_TRUE(shownIn(table, box->lines()->index(r, Column::partColumn)).startsWith(name.left(8)))
            << "the name keeps its first 8 characters: " << name.toStdString();
      }
    }
    EXPECT_GE(boxes, t.seeded ? 2 : 1);
  }
}

TEST_F(BuyViewTest, ANarrowingWindowShortensTheLinkThenTheProjectsThenTheNameThenWhatIsBought) {
  int64_t v = 0;
  const auto lines = longLines(v);
  const int64_t first = lines.front().part;
  MainWindow window(model);
  BuyView* view = buyIn(window, model, MainWindow::defaultSize);
  ASSERT_TRUE(view && view->box(v));
  const QString title = Ui::word("search_vendor", {{"vendor", longVendor}});
  // In the order they give way.
  const std::array<Column, 4> giving{Column::linkColumn, Column::projectsColumn, Column::partColumn,
                                     Column::packsColumn};
  struct Step {
    int window;
    std::array<int, 4> width;
    std::array<bool, 4> cut;
  };
  std::vector<Step> steps;
  const int least = MainWindow::minimumContentSize.width();
  for (int w = MainWindow::defaultSize.width(); w >= least; w -= 10) {
    buyIn(window, model, {w, MainWindow::defaultSize.height()});
    GridTable* table = view->box(v)->table();
    ASSERT_EQ(lineText(v, first, Column::linkColumn), title);
    Step s{w, {}, {}};
    for (size_t k = 0; k < giving.size(); ++k) {
      s.width[k] = table->columnWidth(giving[k]);
      s.cut[k] = s.width[k] < table->fullWidth(giving[k]);
    }
    steps.push_back(s);
  }
  ASSERT_EQ(steps.back().window, least);
  // A column is shortened only once every column before it is as narrow
  // as it gets.
  GridTable* table = view->box(v)->table();
  for (const Step& s : steps)
    for (size_t k = 0; k < giving.size(); ++k)
      if (s.cut[k]) {
        for (size_t j = 0; j < k; ++j)
          EXPECT_EQ(s.width[j], table->floorWidth(giving[j]))
              << "window " << s.window << ": column " << giving[k] << " shortened before column " << giving[j]
              << " gave way";
      }
  // The link, the projects and the name each gave way in turn, in that order.
  for (size_t k = 0; k < 3; ++k) {
    auto firstCut = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.cut[k]; });
    ASSERT_NE(firstCut, steps.end()) << "column " << giving[k] << " never shortened";
    for (size_t later = k + 1; later < giving.size(); ++later) EXPECT_FALSE(firstCut->cut[later]) << k << " " << later;
  }

  // At the least size: the floors, the whole name in its tooltip, and the
  // lines within their box.
  BuyGroupBox* box = view->box(v);
  const QFontMetrics metrics(table->font());
  EXPECT_EQ(table->floorWidth(Column::linkColumn), metrics.horizontalAdvance(QChar(0x2026)) + 1 + 14) << "to …";
  EXPECT_EQ(table->floorWidth(Column::projectsColumn),
            QFontMetrics(Styles::fontOf(Styles::Font::headline, table->font()))
                    .horizontalAdvance(Ui::word({"buy_columns", "projects"})) + 14)
      << "to its title";
  const QModelIndex name = box->cellOf(first, Column::partColumn);
  EXPECT_TRUE(shownIn(table, name).startsWith(name.data().toString().left(8))) << shownIn(table, name).toStdString();
  EXPECT_LE(table->geometry().right(), box->contentsRect().right());
  EXPECT_LE(drawnAt(box, first, Column::removeColumn).right(), table->width());
  EXPECT_FALSE(table->pickers()->drawnText(box->cellOf(first, Column::packColumn)).isEmpty());
}

TEST_F(BuyViewTest, APackLabelLosesTheVendorsNameBeforeItsOwnEnd) {
  const QFontMetrics metrics(QApplication::font());
  auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
  const QString ellipsis(QChar(0x2026));
  PackRow bag{1, 1, longVendor, "bag", 5, ""};
  PackRow plain{2, 1, longVendor, "", 10, ""};
  PackRow nameless{3, 1, "", "bag", 5, ""};
  const QString bagTail = ": bag (5)";
  // The label with the first `kept` characters of the vendor's name and "…".
  auto keeping = [&](const PackRow& p, int kept) {
    PackRow shortened = p;
    shortened.vendorName = (QString(longVendor).left(kept) + ellipsis).toStdString();
    return Texts::packOption(shortened);
  };
  struct Case {
    const char* what;
    PackRow pack;
    int room;
    std::function<void(const QString&)> check;
  };
  const Case cases[] = {
      {"room for the whole label", bag, width(Texts::packOption(bag)),
       [&](const QString& shown) { EXPECT_EQ(shown, Texts::packOption(bag)); }},
      {"a pixel less: the vendor's name loses its end", bag, width(Texts::packOption(bag)) - 1,
       [&](const QString& shown) {
         EXPECT_TRUE(shown.endsWith(ellipsis + bagTail));
         EXPECT_TRUE(shown.startsWith("Harbour Parts Supply"));
       }},
      {"room for a few letters of the name", bag, width(keeping(bag, 4)),
       [&](const QString& shown) { EXPECT_EQ(shown, keeping(bag, 4)); }},
      {"a blank before the cut goes too", bag, width(keeping(bag, 8)),
       [&](const QString& shown) { EXPECT_EQ(shown, keeping(bag, 7)) << "\"Harbour…\", not \"Harbour …\""; }},
      {"room for the label without the name", bag, width(ellipsis + bagTail),
       [&](const QString& shown) { EXPECT_EQ(shown, ellipsis + bagTail); }},
      {"less: then the text loses its end", bag, width(ellipsis + bagTail) - 1,
       [&](const QString& shown) {
         EXPECT_TRUE(shown.startsWith(ellipsis + ": bag")) << shown.toStdString();
         EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
       }},
      {"a pack without a label", plain, width(keeping(plain, 3)),
       [&](const QString& shown) { EXPECT_EQ(shown, keeping(plain, 3)); }},
      {"a vendor without a name: nothing of it to shorten", nameless, width(": bag (5)") - 1,
       [&](const QString& shown) { EXPECT_EQ(shown, metrics.elidedText(": bag (5)", Qt::ElideRight, width(": bag (5)") - 1)); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const QString shown = fittedPack(t.pack, metrics, t.room);
    EXPECT_LE(width(shown), t.room) << shown.toStdString();
    t.check(shown);
  }
  EXPECT_EQ(Texts::packOption(bag).toStdString(), std::string(longVendor) + ": bag (5)") << "the label itself unchanged";
}

TEST_F(BuyViewTest, TheWheelOverAPackPickerStoresNothing) {
  const int64_t v = vendor("Voltmere"), k = vendor("Kestrel");
  const int64_t r = part("Resistor");
  const int64_t tape = pack(r, v, 100, "Cut tape");
  pack(r, k, 5000, "Reel");
  want(r, 5900);
  screen();
  BuyGroupBox* box = screen().box(v);
  ASSERT_TRUE(box);
  const size_t before = history();
  const int64_t version = model.version();
  // Over the drawn picker: the notches go to the table, which hands them on
  // to the page.
  const QPoint over = drawnAt(box, r, Column::packColumn).center();
  int taken = 0;
  for (int notch : {-120, -120, 120}) {
    QWheelEvent wheel(over, box->table()->viewport()->mapToGlobal(over), QPoint(), QPoint(0, notch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->table()->viewport(), &wheel);
    taken += wheel.isAccepted();
  }
  EXPECT_EQ(taken, 0) << "each notch goes on to the page, which scrolls";
  EXPECT_FALSE(editedPicker(box)) << "the wheel makes no picker";
  // Over the real one, focused.
  IdCombo* picker = pickerOf(v, r);
  ASSERT_TRUE(picker);
  EXPECT_EQ(test::turnWheel(picker), 0);
  test::pump();
  EXPECT_EQ(history(), before) << "no other pack stored";
  EXPECT_EQ(model.version(), version);
  ASSERT_EQ(screen().box(v), box) << "the line stays in its vendor's box";
  EXPECT_EQ(picker->value(), tape);
  EXPECT_EQ(picker->currentIndex(), 0);
  EXPECT_NE(picker->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives it no focus";
}

TEST_F(BuyViewTest, MakeOrderTurnsTheBoxIntoTheNewestOrderAndRemoveDropsALine) {
  const int64_t v = vendor("Voltmere"), k = vendor("Kestrel");
  const int64_t a = part("A"), b = part("B"), c = part("C");
  pack(a, v, 10);
  pack(b, v, 10);
  pack(c, k, 10);
  want(a, 5);
  want(b, 15);
  want(c, 1);
  const int64_t w = part("Wire");
  want(w, 3);
  screen();

  QTest::mouseClick(screen().box(v)->makeOrderButton(), Qt::LeftButton);
  test::pump();
  EXPECT_FALSE(screen().box(v)) << "the box left the buy list";
  ASSERT_EQ(screen().orders()->rowCount(), 1);
  const auto orders = Buy::orders(*store);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].lines, 2);
  EXPECT_EQ(textOf(orders[0].id, BuyView::vendor), "Voltmere");
  EXPECT_EQ(textOf(orders[0].id, BuyView::made).toStdString(), orders[0].made.substr(0, 10));
  EXPECT_EQ(textOf(orders[0].id, BuyView::lines), "2");
  EXPECT_TRUE(screen().ordersTable()->isVisible());
  EXPECT_FALSE(screen().ordersEmpty()->isVisible());

  QTest::mouseClick(screen().box(k)->makeOrderButton(), Qt::LeftButton);
  test::pump();
  const auto both = Buy::orders(*store);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(screen().orders()->rowOf(both[1].id), 0) << "newest first";
  EXPECT_EQ(screen().orders()->rowOf(both[0].id), 1);

  const size_t before = history();
  clickOn(std::nullopt, w, Column::removeColumn);
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone wants"}));
  test::pump();
  EXPECT_EQ(screen().groups()->rowCount(), 0);
  EXPECT_TRUE(screen().emptyLabel()->isVisible());
}

TEST_F(BuyViewTest, OrdersShowTheirStatusAndOpenTheirSheet) {
  const int64_t v = vendor("Voltmere & Sons");
  const int64_t open = order(v, "A");
  const int64_t placed = order(v, "B");
  Buy::updateOrder(*store, placed, {{"placed", std::string("2025-02-03")}, {"number", std::string("VM-17")}});
  screen();
  GridTable* table = screen().ordersTable();
  QStringList headers;
  for (int c = 0; c < screen().orders()->columnCount(); ++c)
    headers << screen().orders()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{Ui::word({"orders_columns", "vendor"}), Ui::word({"orders_columns", "made"}),
                                  Ui::word({"orders_columns", "number"}), Ui::word({"orders_columns", "status"}),
                                  Ui::word({"orders_columns", "lines"}), QString()}));
  EXPECT_TRUE(table->horizontalHeader()->isVisible());
  EXPECT_EQ(textOf(open, BuyView::vendor), "Voltmere & Sons");
  EXPECT_EQ(textOf(open, BuyView::status), Ui::word({"order_status", "open"}));
  EXPECT_EQ(colourOf(open, BuyView::status), toneOf(Styles::Tone::secondary));
  EXPECT_EQ(textOf(placed, BuyView::status), Ui::word({"order_status", "placed"}));
  EXPECT_EQ(colourOf(placed, BuyView::status), toneOf(Styles::Tone::primary));
  EXPECT_EQ(textOf(placed, BuyView::number), "VM-17");
  EXPECT_EQ(cellOf(placed, BuyView::lines).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  EXPECT_EQ(textOf(placed, BuyView::see), Ui::word("see_order"));
  EXPECT_EQ(textOf(open, BuyView::see), Ui::word("see_order"));
  // Each button is drawn as a small push button in its row, no widget.
  EXPECT_EQ(table->buttons()->buttonSize(Ui::word("see_order")).height(),
            table->buttons()->buttonRect(cellOf(placed, BuyView::see)).height());
  EXPECT_FALSE(table->indexWidget(cellOf(placed, BuyView::see)));

  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, seeButton(placed));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->order(), placed);
  EXPECT_EQ(sheet()->field("number")->text(), "VM-17");
  sheet()->reject();
  EXPECT_FALSE(screen().sheets()->isOpen());
}

// A vendor's long name gives way in the orders list at the least window
// size, whole in its cell's tooltip, so the page keeps to the window and the
// see-order button stays whole; at the default size the name shows whole.
TEST_F(BuyViewTest, ALongVendorNameGivesWayInTheOrdersList) {
  const QString name = "Northbridge Precision Components & Distribution GmbH";
  const int64_t id = order(vendor(name.toStdString()), "Resistor");
  for (const QSize size : {MainWindow::minimumContentSize, MainWindow::defaultSize}) {
    SCOPED_TRACE(size.width());
    MainWindow window(model);
    BuyView* view = buyIn(window, model, size);
    ASSERT_TRUE(view);
    GridTable* table = view->ordersTable();
    auto* page = view->findChild<QScrollArea*>();
    ASSERT_TRUE(page && page->widget());
    EXPECT_LE(page->widget()->width(), page->viewport()->width());
    EXPECT_LE(table->mapTo(page->widget(), QPoint(table->width(), 0)).x(), page->widget()->width());
    const QModelIndex vendorCell = view->orders()->index(view->orders()->rowOf(id), BuyView::vendor);
    EXPECT_EQ(vendorCell.data().toString(), name);
    EXPECT_EQ(vendorCell.data(Qt::ToolTipRole).toString(), Texts::plainTip(name));
    const int whole = QFontMetrics(table->font()).horizontalAdvance(name);
    // The column's room for its text: its width less the gap of 16 after it.
    const int room = table->horizontalHeader()->sectionSize(BuyView::vendor) - 16;
    if (size == MainWindow::minimumContentSize)
      EXPECT_LT(room, whole) << "shortened";
    else
      EXPECT_GE(room, whole) << "whole";
    const QRect see = table->buttons()->buttonRect(view->orders()->index(view->orders()->rowOf(id), BuyView::see));
    EXPECT_TRUE(table->viewport()->rect().contains(see));
    EXPECT_GE(see.width(), table->buttons()->buttonSize(Ui::word("see_order")).width());
  }
}

// The orders are one view as tall as its rows inside the screen's one
// scroll area, without a scroll bar, selection or stripes of its own; its
// buttons answer the mouse and, with the keyboard focus, Space and Return;
// a double click on a row opens nothing.
TEST_F(BuyViewTest, TheOrdersAreOneViewOfDrawnCells) {
  const int64_t v = vendor("Voltmere");
  const int64_t p = part("R");
  pack(p, v, 5);
  std::vector<int64_t> ids; // oldest first
  for (int i = 0; i < 60; ++i) {
    want(p, 1);
    ids.push_back(Buy::makeOrder(*store, v));
  }
  screen();
  GridTable* table = screen().ordersTable();
  ASSERT_EQ(screen().orders()->rowCount(), 60);
  const qsizetype widgets = table->findChildren<QWidget*>().size();
  EXPECT_EQ(table->height(), table->horizontalHeader()->height() + 60 * table->rowPitch() - 3);
  EXPECT_GE(table->viewport()->height(), 60 * table->rowPitch() - 3) << "every row inside the view";
  EXPECT_FALSE(table->verticalScrollBar()->isVisible());
  EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
  EXPECT_FALSE(table->alternatingRowColors());
  EXPECT_FALSE(table->tabKeyNavigation());
  model.attempt([&] {
    want(p, 1);
    ids.push_back(Buy::makeOrder(*store, v));
  });
  test::pump();
  ASSERT_EQ(screen().orders()->rowCount(), 61);
  EXPECT_EQ(table->findChildren<QWidget*>().size(), widgets) << "no widget per order: the view's own parts only";
  EXPECT_EQ(table->height(), table->horizontalHeader()->height() + 61 * table->rowPitch() - 3);
  ids.erase(ids.begin()); // the 60 newest, so ids[59] is the top row

  // A double click on a row's text, and one on a button: the first opens
  // nothing, the second one sheet.
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cellOf(ids[59], BuyView::vendor)).center());
  test::pump();
  EXPECT_FALSE(screen().sheets()->isOpen());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cellOf(ids[59], BuyView::number)).center());
  EXPECT_FALSE(screen().sheets()->isOpen()) << "a click beside the button opens nothing";
  QSignalSpy replaced(screen().sheets(), &SheetHost::closed);
  test::doubleClick(table->viewport(), seeButton(ids[58]));
  test::pump();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->order(), ids[58]);
  EXPECT_EQ(replaced.count(), 0) << "one sheet opened, not a second in its place";
  sheet()->reject();

  // The keyboard: focus on the current row's button, Return opens it, down
  // moves to the next order's, Space opens that one.
  table->setFocus();
  table->setCurrentIndex(cellOf(ids[59], BuyView::vendor));
  EXPECT_EQ(table->currentIndex(), cellOf(ids[59], BuyView::see)) << "the current cell is a button";
  QTest::keyClick(table, Qt::Key_Return);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->order(), ids[59]);
  sheet()->reject();
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Down);
  QTest::keyClick(table, Qt::Key_Space);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->order(), ids[58]);
  sheet()->reject();
  EXPECT_FALSE(model.problem());
}

TEST_F(BuyViewTest, RestockNoteSaysWhatACommittedRestockAdded) {
  screen();
  QTest::mouseClick(screen().reorderButton(), Qt::LeftButton);
  EXPECT_FALSE(screen().reorderNote()->isHidden());
  EXPECT_EQ(screen().reorderNote()->text(), Ui::word("reorder_none"));

  count(part("C7", 1.25), 0);
  count(part("R1", 10), 0);
  QTest::mouseClick(screen().reorderButton(), Qt::LeftButton);
  EXPECT_EQ(screen().reorderNote()->text(), Ui::word("kit_reorders", {{"parts", "C7 (2.5), R1 (20)"}}));
  test::pump();
  EXPECT_EQ(screen().groups()->rowCount(), 1) << "the new wants are on the buy list";
}

TEST_F(BuyViewTest, TheRestockNoteOnlyForACommittedChange) {
  auto made = Store::create(":memory:", "ann", "Acme");
  auto db = std::make_shared<FailingCommits>(made->db);
  auto failing = std::make_shared<Store>(db, "ann");
  Model m(failing, ":memory:");
  const int64_t p = failing->addPart("R1", "", "", "", "", "piece", 10.0, "");
  failing->setCount(p, failing->addPlace("Shelf", std::nullopt, ""), 0, false);
  screen(&m);
  db->failCommit = true;
  QTest::mouseClick(screen().reorderButton(), Qt::LeftButton);
  EXPECT_TRUE(m.problem());
  EXPECT_TRUE(screen().reorderNote()->isHidden()) << "nothing was added";
  m.setProblem(std::nullopt);
  db->failCommit = false;
  QTest::mouseClick(screen().reorderButton(), Qt::LeftButton);
  EXPECT_EQ(screen().reorderNote()->text(), Ui::word("kit_reorders", {{"parts", "R1 (20)"}}));
}

TEST_F(BuyViewTest, SiteAddresses) {
  struct Case {
    const char* site;
    const char* address; // nullptr: no link
  } cases[] = {
      {"", nullptr},
      {"shop.example", "https://shop.example"},
      {"shop.example/parts?x=1", "https://shop.example/parts?x=1"},
      {"http://shop.example", "http://shop.example"},
      {"https://shop.example/a", "https://shop.example/a"},
      // Only a lower-case "http" is taken for a scheme: anything else gets
      // "https://" before it, and what that makes is a web address or none.
      {"HTTPS://shop.example", "https://HTTPS://shop.example"},
      {"file:///etc/passwd", "https://file:///etc/passwd"},
      {"httpx://shop.example", nullptr},
      {"http:shop.example", nullptr},
      {"javascript:alert(1)", nullptr},
      {"shop example", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    const auto url = siteURL(c.site);
    if (!c.address) {
      EXPECT_FALSE(url) << url->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, QUrl(c.address, QUrl::TolerantMode));
    EXPECT_TRUE(url->scheme() == "https" || url->scheme() == "http");
    EXPECT_FALSE(url->isLocalFile());
  }
}

TEST_F(BuyViewTest, SiteLinkCellsOpenOnlyWebAddresses) {
  struct Case {
    const char* site;
    std::optional<QUrl> opens;
  } cases[] = {
      {"", std::nullopt},
      {"shop.example", QUrl("https://shop.example")},
      {"HTTPS://Shop.example", QUrl("https://HTTPS://Shop.example", QUrl::TolerantMode)},
      {"file:///etc/passwd", QUrl("https://file:///etc/passwd", QUrl::TolerantMode)},
  };
  std::vector<std::pair<int64_t, int64_t>> lines; // vendor, part
  for (const auto& c : cases) {
    const int64_t v = vendor(std::string("Vendor ") + c.site, c.site);
    const int64_t p = part(std::string("Part ") + c.site);
    pack(p, v, 1);
    want(p, 1);
    lines.emplace_back(v, p);
  }
  screen();
  Opener::Fake opened;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].site);
    BuyGroupBox* box = screen().box(lines[i].first);
    ASSERT_TRUE(box);
    EXPECT_EQ(drawnAt(box, lines[i].second, Column::linkColumn).isEmpty(), !cases[i].opens);
    if (!cases[i].opens) continue;
    EXPECT_EQ(lineText(lines[i].first, lines[i].second, Column::linkColumn),
              Ui::word("visit", {{"site", cases[i].site}}))
        << "the site as stored";
    opened.opened.clear();
    clickOn(lines[i].first, lines[i].second, Column::linkColumn);
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(opened.opened[0], *cases[i].opens);
    EXPECT_FALSE(opened.opened[0].isLocalFile());
  }
}

TEST_F(BuyViewTest, OrderHookIsAStrictWholeNumber) {
  struct Case {
    const char* text;
    std::optional<int64_t> id;
  } cases[] = {{"12", 12},    {"+12", 12},        {"-3", -3},           {" 12", std::nullopt}, {"12 ", std::nullopt},
               {"12a", std::nullopt}, {"", std::nullopt}, {"1.0", std::nullopt}, {"+-1", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(BuyView::orderID(c.text), c.id) << c.text;
}

TEST_F(BuyViewTest, OrderHookOpensTheSheetOnEveryShowingWhileNoneIsOpen) {
  const int64_t id = order(vendor("Voltmere"), "A");
  const std::string text = std::to_string(id);
  {
    test::ScopedEnv hook("BC_ORDER", text);
    screen();
    test::pump();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->order(), id);
    EXPECT_TRUE(sheet()->loaded());
    QPointer<OrderSheet> first = sheet();
    screen().start();
    test::pump();
    EXPECT_EQ(sheet(), first) << "not again while a sheet is open";
    sheet()->reject();
    screen().start();
    test::pump();
    ASSERT_TRUE(sheet()) << "again on the next showing";
    sheet()->reject();
  }
  for (const std::string& bad : {" " + text, text + "a", std::string("abc")}) {
    test::ScopedEnv hook("BC_ORDER", bad);
    screen().start();
    test::pump();
    EXPECT_FALSE(screen().sheets()->isOpen()) << bad;
  }
  {
    test::ScopedEnv hook("BC_ORDER", "999");
    screen().start();
    test::pump();
    ASSERT_TRUE(sheet()) << "an id no order has opens an empty sheet";
    EXPECT_FALSE(sheet()->loaded());
    sheet()->reject();
  }
  EXPECT_FALSE(model.problem());
}

// A pick from the open list (a mouse release on an entry, or Down and
// Return) that moves the line to another vendor's box: the focus goes with
// the line, to its picker in the new box, and Space then opens that
// picker's list rather than pressing anything.
TEST_F(BuyViewTest, APickFromTheOpenListKeepsTheFocusOnTheMovedLinesPicker) {
  for (bool byMouse : {true, false}) {
    SCOPED_TRACE(byMouse ? "a mouse release on the entry" : "Down and Return");
    view.reset();
    const std::string n = byMouse ? "m" : "k";
    const int64_t v = vendor("Aardvark " + n), k = vendor("Kestrel " + n);
    const int64_t r = part("Resistor " + n), s = part("Socket " + n);
    pack(r, v, 10);
    const int64_t reel = pack(r, k, 100);
    pack(s, v, 10);
    for (int64_t p : {r, s}) want(p, 5);
    screen();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    clickOn(v, r, Column::packColumn);
    IdCombo* picker = editedPicker(screen().box(v));
    ASSERT_TRUE(picker && picker->view()->isVisible());
    QAbstractItemView* list = picker->view();
    if (byMouse) {
      const QPoint entry = list->visualRect(list->model()->index(1, 0)).center();
      QTest::qWait(QApplication::doubleClickInterval() + 50); // as a user's release, not the opening click's
      QTest::mouseMove(list->viewport(), entry);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, entry);
    } else {
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
    }
    for (int i = 0; i < 3; ++i) test::turn();
    BuyGroupBox* kestrel = screen().box(k);
    ASSERT_TRUE(kestrel && kestrel->lines()->rowOf(r) >= 0) << "moved to Kestrel's box";
    EXPECT_EQ(kestrel->lines()->rowAt(kestrel->lines()->rowOf(r))->pack, reel);
    ASSERT_TRUE(editedPicker(kestrel));
    EXPECT_EQ(kestrel->table()->pickers()->editedIndex(), kestrel->cellOf(r, Column::packColumn));
    // The window's focus, also while the list just closed leaves it inactive.
    EXPECT_EQ(view->focusWidget(), editedPicker(kestrel)) << "the moved line's picker has the focus";
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(QApplication::focusWidget(), editedPicker(kestrel));
    const size_t before = history();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(editedPicker(kestrel)->view()->isVisible()) << "Space opens its list";
    editedPicker(kestrel)->hidePopup();
    EXPECT_EQ(history(), before);
    view.reset();
  }
}

// Lines that slid under a pointer at rest (a line above them went): a
// click lands on the line under the pointer now, on its picker or its
// Remove alike.
TEST_F(BuyViewTest, AClickAfterTheLinesSlidLandsOnTheLineUnderThePointer) {
  const int64_t v = vendor("Voltmere");
  std::vector<int64_t> parts;
  for (const char* name : {"A first", "B second", "C third", "D fourth"}) {
    parts.push_back(part(name));
    pack(parts.back(), v, 10);
    want(parts.back(), 5);
  }
  screen();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  BuyGroupBox* box = screen().box(v);
  GridTable* table = box->table();
  for (Column column : {Column::packColumn, Column::removeColumn}) {
    SCOPED_TRACE(column);
    ASSERT_GE(box->lines()->rowCount(), 3);
    const int64_t under = box->lines()->rowAt(1)->part, next = box->lines()->rowAt(2)->part;
    const QPoint at = drawnAt(box, under, column).center();
    QTest::mouseMove(table->viewport(), at); // hovered
    test::pump();
    // The first line goes, as from another window; the pointer stays.
    const int64_t gone = box->lines()->rowAt(0)->part;
    ASSERT_TRUE(model.attempt([&] { Buy::removeWant(*store, gone); }));
    test::pump();
    ASSERT_EQ(box->lines()->rowAt(1)->part, next) << "the lines slid up by one";
    const size_t before = history();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    if (column == Column::packColumn) {
      ASSERT_TRUE(editedPicker(box));
      EXPECT_EQ(table->pickers()->editedIndex(), box->cellOf(next, Column::packColumn));
      EXPECT_TRUE(editedPicker(box)->view()->isVisible());
      editedPicker(box)->hidePopup();
      EXPECT_EQ(history(), before);
      clickIntro();
    } else {
      EXPECT_EQ(historySince(before), (std::vector<std::string>{"gone wants"}));
      test::pump();
      EXPECT_LT(box->lines()->rowOf(next), 0) << "the line under the pointer went";
      EXPECT_GE(box->lines()->rowOf(under), 0) << "not the one that was there before";
    }
  }
}

// Every line's cells read through the accessibility interface, with no
// pointer over the lines and no focus in them: the part's name, the pack
// picker named with the part, the link's title and Remove named with the
// part.
TEST_F(BuyViewTest, EveryLineIsNamedForScreenReaders) {
  const int64_t v = vendor("Voltmere", "voltmere.example");
  const int64_t c = part("Capacitor 100nF"), r = part("Resistor 10k");
  pack(c, v, 10);
  pack(r, v, 100);
  want(c, 5);
  want(r, 50);
  screen();
  BuyGroupBox* box = screen().box(v);
  ASSERT_TRUE(box);
  EXPECT_FALSE(editedPicker(box));
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(box->table());
  ASSERT_TRUE(table);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->rowCount(), 2);
  const QString pack = Ui::word({"buy_columns", "buy_from"}), remove = Ui::word("remove");
  for (int row = 0; row < 2; ++row) {
    const QString name = box->lines()->index(row, Column::partColumn).data().toString();
    SCOPED_TRACE(name.toStdString());
    auto nameOf = [&](Column column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      return cell ? cell->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(nameOf(Column::partColumn), name);
    EXPECT_EQ(nameOf(Column::packColumn), Ui::word("row_control", {{"control", pack.toStdString()}, {"row", name.toStdString()}}));
    EXPECT_EQ(nameOf(Column::linkColumn),
              Ui::word("row_control", {{"control", Ui::word("visit", {{"site", "voltmere.example"}}).toStdString()},
                                       {"row", name.toStdString()}}));
    EXPECT_EQ(nameOf(Column::removeColumn),
              Ui::word("row_control", {{"control", remove.toStdString()}, {"row", name.toStdString()}}));
    // The pack a picker shows is said apart from its name, as a real picker's value is.
    QAccessibleInterface* packCell = cells->cellAt(row, Column::packColumn);
    ASSERT_TRUE(packCell);
    EXPECT_EQ(packCell->text(QAccessible::Description), box->lines()->index(row, Column::packColumn).data().toString());
    EXPECT_FALSE(packCell->text(QAccessible::Description).isEmpty());
    // The visible texts stay the words they were.
    EXPECT_EQ(box->lines()->index(row, Column::removeColumn).data().toString(), remove);
  }
  EXPECT_EQ(Ui::word("row_control", {{"control", "Remove"}, {"row", "Capacitor 100nF"}}), "Remove Capacitor 100nF");
  // The real picker carries the same name.
  IdCombo* picker = pickerOf(v, c);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->accessibleName(), box->cellOf(c, Column::packColumn).data(Qt::AccessibleTextRole).toString());
}

TEST_F(BuyViewTest, EveryWordOfThePurchasingScreensHasAText) {
  for (const char* key :
       {"add", "add_vendor", "vendors_note", "buy_intro", "to_buy_title", "reorder_go", "reorder_none", "kit_reorders",
        "buy_empty", "no_vendor", "make_order", "no_packs", "search_vendor", "visit", "remove", "orders_title",
        "orders_empty", "see_order", "year_title", "year_intro", "year_label", "year_go", "year_done", "order_title",
        "mark_placed", "track", "cost_note", "receipts_title", "receipt_add", "receipts_empty", "receipt_open",
        "order_not_loaded", "gone", "cancel", "save"})
    EXPECT_NE(Words::t(key), key);
  auto group = [](const std::string& name, std::initializer_list<const char*> entries) {
    for (const char* entry : entries) EXPECT_NE(Words::t({name, entry}), name + "." + entry);
  };
  group("vendor_labels", {"name", "site", "search", "by_words"});
  group("buy_columns", {"part", "projects", "need", "buy_from", "packs"});
  group("orders_columns", {"vendor", "made", "number", "status", "lines"});
  group("order_status", {"open", "placed", "partial", "received"});
  group("order_labels", {"number", "tracking", "paid", "shipping", "tax", "placed", "note"});
  group("order_lines_columns", {"part", "packs", "qty", "price", "projects"});
  group("receipt_kinds", {"pdf", "photo", "email", "file"});
  for (const auto& [key, fill] : std::vector<std::pair<const char*, const char*>>{
           {"make_order", "vendor"}, {"search_vendor", "vendor"}, {"visit", "site"}, {"kit_reorders", "parts"},
           {"year_done", "folder"}, {"order_title", "vendor"}})
    EXPECT_NE(Words::t(key, {{fill, "FILLED"}}).find("FILLED"), std::string::npos) << key;
}

} // namespace
