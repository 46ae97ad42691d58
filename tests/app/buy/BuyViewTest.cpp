// The buy screen: what it shows of an empty and of a seeded store (and that
// showing writes nothing), the vendor boxes with their pack pickers and
// links, making an order, removing a line, restocking with its note, the
// orders newest first, and the BC_ORDER launch hook; in the main window at
// its default and its least size, what each column of a line keeps in
// sight, and the pack cell's label with the vendor's name shortened first.
#include <gtest/gtest.h>

#include <QAbstractButton>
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
#include "app/buy/PackCell.h"
#include "app/buy/YearBox.h"
#include "app/model/Screen.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/GridTable.h"
#include "app/widgets/LinkButton.h"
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
  // A line's widgets, given to it as the pointer or the focus would: the
  // lines not being edited have none.
  BuyGroupBox::LineCells* line(std::optional<int64_t> vendor, int64_t part) {
    BuyGroupBox* box = screen().box(vendor);
    return box ? box->lines()->edit(part) : nullptr;
  }
  // The row of the grid a widget stands in.
  static int gridRow(KeyedRowsBase* rows, QWidget* cell) {
    int row = -1, column, rowSpan, columnSpan;
    rows->grid()->getItemPosition(rows->grid()->indexOf(cell), &row, &column, &rowSpan, &columnSpan);
    return row;
  }
  static QColor toneOf(Styles::Tone t) { return Styles::color(t, QApplication::palette()); }
  OrderSheet* sheet() { return qobject_cast<OrderSheet*>(screen().sheets()->sheet()); }

  // The row of a part's line in a box, or -1.
  static int rowOf(BuyGroupBox::Lines* lines, int64_t part) {
    const auto& values = lines->values();
    for (size_t r = 0; r < values.size(); ++r)
      if (values[r].part == part) return int(r);
    return -1;
  }
  // The pointer resting over a line of a box.
  static void hover(BuyGroupBox::Lines* lines, int row) {
    const QPoint over = lines->rowRect(row).center();
    QMouseEvent move(QEvent::MouseMove, over, lines->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(lines, &move);
  }
  // A click on the screen's intro text, the pointer leaving the lines: the
  // focus goes to the page, and no line keeps its widgets.
  void clickIntro() {
    QLabel* intro = nullptr;
    for (QLabel* l : view->findChildren<QLabel*>())
      if (l->text() == Ui::word("buy_intro")) intro = l;
    ASSERT_TRUE(intro);
    for (BuyGroupBox* b : view->findChildren<BuyGroupBox*>()) {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(b->lines(), &leave);
    }
    QTest::mouseClick(intro, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) test::pump();
  }
  // Every line of the box is shown at its height and painted, and none has
  // widgets; returns how many lines it shows.
  static int linesShown(BuyGroupBox* box) {
    BuyGroupBox::Lines* lines = box->lines();
    int shown = 0;
    for (int r = 0; r < lines->rowCount(); ++r) {
      SCOPED_TRACE(r);
      const QRect band = lines->rowRect(r);
      EXPECT_GT(band.height(), 20);
      if (band.height() <= 0) continue;
      const QImage drawn = lines->grab(band).toImage();
      int inked = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
      EXPECT_GT(inked, 200) << "painted";
      if (inked > 200) ++shown;
    }
    EXPECT_EQ(lines->editedCount(), 0);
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
      auto* c = line(g.vendor, l.part);
      ASSERT_TRUE(c);
      EXPECT_EQ(c->pack->value(), l.pack) << l.partName;
    }
  EXPECT_EQ(seeded->history().size(), history) << "showing the pickers chose nothing";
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

  auto* resistor = line(v, r);
  ASSERT_TRUE(resistor);
  EXPECT_EQ(resistor->part->text(), "Resistor");
  EXPECT_EQ(resistor->projects->text(), "Amp, Board");
  EXPECT_EQ(resistor->need->text(), "280");
  EXPECT_EQ(resistor->packs->text().toStdString(), Buy::packsText(3, "Cut tape", 100));
  const auto packs = store->packsFor(r);
  EXPECT_EQ(resistor->pack->picker(), nullptr) << "no picker until the line is edited";
  EXPECT_EQ(resistor->pack->shownText(), Texts::packOption(packs[0]));
  EXPECT_EQ(resistor->pack->width(), 230);
  EXPECT_FALSE(resistor->pack->noPacks());
  IdCombo* picker = resistor->pack->edit();
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(0), Texts::packOption(packs[0]));
  EXPECT_EQ(picker->itemText(1), Texts::packOption(packs[1]));
  EXPECT_EQ(picker->value(), tape);
  EXPECT_EQ(picker->width(), 230);
  EXPECT_FALSE(resistor->link->isHidden());
  EXPECT_EQ(resistor->link->text(), Ui::word("search_vendor", {{"vendor", "Voltmere"}}));
  EXPECT_EQ(resistor->link->address(), QUrl("https://voltmere.example/s?q=Resistor"));

  auto* cap = line(k, c);
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->link->text(), Ui::word("visit", {{"site", "kestrel.example"}})) << "no search link: the site";
  EXPECT_EQ(cap->link->address(), QUrl("https://kestrel.example"));

  auto* wire = line(std::nullopt, w);
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->need->text().toStdString(), Words::qtyText(2.5, false, "metre"));
  EXPECT_FALSE(wire->pack->hasPacks());
  EXPECT_EQ(wire->pack->edit(), nullptr) << "nothing to pick";
  ASSERT_TRUE(wire->pack->noPacks());
  EXPECT_EQ(wire->pack->noPacks()->text(), Ui::word("no_packs"));
  EXPECT_EQ(wire->packs->text(), QString());
  EXPECT_TRUE(wire->link->isHidden()) << "no vendor, no search link";

  Opener::Fake opened;
  QTest::mouseClick(resistor->link, Qt::LeftButton);
  QTest::mouseClick(cap->link, Qt::LeftButton);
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
  ASSERT_TRUE(screen().box(v) && line(w, c) && line(k, d));
  EXPECT_EQ(screen().box(v)->title()->text(), "R&D Supply");
  struct Case {
    QAbstractButton* button;
    QString shown;
  } cases[] = {
      {screen().box(v)->makeOrderButton(), Ui::word("make_order", {{"vendor", "R&D Supply"}})},
      {line(w, c)->link, Ui::word("search_vendor", {{"vendor", "W&B"}})},
      {line(k, d)->link, Ui::word("visit", {{"site", "Q&A.example"}})},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(drawnTitle(t.button->text()).toStdString(), t.shown.toStdString());
    EXPECT_TRUE(QKeySequence::mnemonic(t.button->text()).isEmpty()) << t.button->text().toStdString();
  }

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
  auto* resistor = line(v, r);
  ASSERT_TRUE(resistor);
  const size_t before = history();
  const int64_t version = model.version();
  resistor->pack->setFocus();
  ASSERT_TRUE(resistor->pack->picker()) << "the focus makes the line's picker";
  QTest::keyClick(resistor->pack->picker(), Qt::Key_Down);
  EXPECT_EQ(model.version(), version + 1) << "one change";
  EXPECT_EQ(historySince(before), (std::vector<std::string>{"change wants", "change wants"}));
  test::pump();
  ASSERT_TRUE(line(k, r)) << "the line is in the box of the pack's vendor now";
  EXPECT_EQ(line(k, r)->pack->value(), reel);
  EXPECT_FALSE(screen().box(v));
}

TEST_F(BuyViewTest, OnlyTheLineBeingEditedHasWidgets) {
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
  BuyGroupBox::Lines* lines = box->lines();
  EXPECT_EQ(lines->rowCount(), 2);
  EXPECT_EQ(lines->editedCount(), 0) << "drawn until a line is edited";
  EXPECT_FALSE(lines->cells(a) || lines->cells(b));
  const size_t before = history();

  // Tab from the make-order button reaches the first line's picker, and
  // goes on from the line in order (pack, link, remove) to the next line's
  // picker; the first line's widgets go once the focus left them.
  box->makeOrderButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box->makeOrderButton(), Qt::Key_Tab);
  ASSERT_TRUE(lines->cells(a));
  QWidget* at = lines->cells(a)->pack->picker();
  ASSERT_TRUE(at) << "the focus makes the line's picker";
  EXPECT_EQ(QApplication::focusWidget(), at);
  EXPECT_EQ(lines->cells(a)->pack->picker()->value(), bag);
  EXPECT_FALSE(lines->cells(b));
  for (int i = 0; i < 8 && !(lines->cells(b) && at == lines->cells(b)->pack->picker()); ++i) {
    QTest::keyClick(at, Qt::Key_Tab);
    at = QApplication::focusWidget();
    ASSERT_TRUE(at);
  }
  ASSERT_TRUE(lines->cells(b) && lines->cells(b)->pack->picker());
  EXPECT_EQ(at, lines->cells(b)->pack->picker());
  test::pump();
  EXPECT_FALSE(lines->cells(a)) << "the line left is drawn again";
  EXPECT_EQ(lines->editedCount(), 1);
  // Shift+Tab leaves it backwards rather than landing on its own cell.
  QTest::keyClick(at, Qt::Key_Backtab);
  ASSERT_TRUE(lines->cells(a));
  EXPECT_EQ(QApplication::focusWidget(), lines->cells(a)->remove);
  test::pump();
  EXPECT_FALSE(lines->cells(b));
  // Shift+Tab from the first line goes back to the make-order button, and
  // Tab from the last line on past the box.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), box->makeOrderButton());
  test::pump();
  EXPECT_EQ(lines->editedCount(), 0);

  // The pointer over a line gives it its widgets, and takes them when it
  // leaves the list.
  const QPoint over = lines->rowRect(1).center();
  QMouseEvent move(QEvent::MouseMove, over, lines->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(lines, &move);
  ASSERT_TRUE(lines->cells(b));
  EXPECT_FALSE(lines->cells(a));
  EXPECT_TRUE(lines->cells(b)->remove->isVisible());
  EXPECT_TRUE(lines->cells(b)->remove->geometry().intersects(lines->rowRect(1)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(lines, &leave);
  test::pump();
  EXPECT_EQ(lines->editedCount(), 0);

  // A click makes the picker and opens its menu, as a click on a picker does.
  BuyGroupBox::LineCells* first = line(v, a);
  ASSERT_TRUE(first);
  QTest::mouseClick(first->pack, Qt::LeftButton);
  IdCombo* picker = first->pack->picker();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->view()->isVisible());
  EXPECT_EQ(picker->value(), bag);
  picker->hidePopup();
  EXPECT_EQ(history(), before) << "going through the lines chose nothing";
}

// A line that kept its widgets through the refresh its own pack choice
// made (the pointer over it), then let them go: every line of its box stays
// shown at its height and painted, and the box's order has as many lines
// as the box shows.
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
  BuyGroupBox::Lines* lines = harbour->lines();
  ASSERT_EQ(lines->rowCount(), 3);
  hover(lines, rowOf(lines, capacitor));
  ASSERT_TRUE(lines->cells(capacitor));
  QTest::mouseClick(lines->cells(capacitor)->pack, Qt::LeftButton);
  IdCombo* picker = lines->cells(capacitor)->pack->picker();
  ASSERT_TRUE(picker && picker->view()->isVisible());
  const int64_t version = m.version();
  QTest::keyClick(picker->view(), Qt::Key_Return); // the entry shown
  EXPECT_EQ(m.version(), version + 1) << "stored at once";
  test::pump();
  ASSERT_TRUE(lines->cells(capacitor)) << "the pointer still over it: it kept its widgets";
  clickIntro();
  EXPECT_EQ(linesShown(harbour), 3);
  EXPECT_EQ(orderLines(*seeded, harbour), 3);
}

// The same after a line's new pack moved it to another vendor's box (the
// line after it in its box taking the focus for a moment), and another
// line's picker was opened and closed with Escape.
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
  BuyGroupBox::Lines* lines = screen().box(v)->lines();
  ASSERT_EQ(rowOf(lines, r), 0);
  hover(lines, 0);
  QTest::mouseClick(lines->cells(r)->pack, Qt::LeftButton);
  IdCombo* picker = lines->cells(r)->pack->picker();
  ASSERT_TRUE(picker && picker->view()->isVisible());
  QTest::keyClick(picker->view(), Qt::Key_Down);
  QTest::keyClick(picker->view(), Qt::Key_Return);
  test::pump();
  const int moved = rowOf(screen().box(k)->lines(), r);
  ASSERT_GE(moved, 0) << "moved to Kestrel's box";
  EXPECT_EQ(screen().box(k)->lines()->values()[size_t(moved)].pack, reel);

  // Another line's picker, opened and closed with Escape.
  hover(lines, rowOf(lines, s));
  QTest::mouseClick(lines->cells(s)->pack, Qt::LeftButton);
  picker = lines->cells(s)->pack->picker();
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
      for (const BuyLine& l : b->lines()->values())
        if (auto* cells = b->lines()->cells(l.part)) {
          if (w == cells->pack || w == cells->pack->picker()) return "pack " + l.partName;
          if (w == cells->link) return "link " + l.partName;
          if (w == cells->remove) return "remove " + l.partName;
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

TEST_F(BuyViewTest, ADrawnLineLooksAsItsOwnWidgets) {
  const int64_t v = vendor("Voltmere", "voltmere.example");
  const int64_t a = part("Capacitor"), b = part("Resistor with a name long enough to be shortened in the window");
  const int64_t w = part("Wire");
  pack(a, v, 10, "Bag");
  const int64_t reel = pack(a, v, 20, "Reel");
  pack(b, v, 100);
  want(a, 5, "Board");
  want(b, 50, "Amp");
  want(w, 2);
  screen();
  view->resize(900, 700); // narrow: the long name is shortened
  test::pump();
  const std::pair<std::optional<int64_t>, int64_t> lines[] = {{v, a}, {v, b}, {std::nullopt, w}};
  auto drawnAsOwn = [&] {
    for (auto [vendorID, part] : lines) {
      SCOPED_TRACE(part);
      BuyGroupBox::Lines* rows = screen().box(vendorID)->lines();
      const int row = part == b ? 1 : 0;
      const QRect band(rows->mapTo(view.get(), rows->rowRect(row).topLeft()), rows->rowRect(row).size());
      ASSERT_FALSE(band.isEmpty());
      EXPECT_FALSE(rows->cells(part));
      const QImage drawn = view->grab(band).toImage();
      ASSERT_TRUE(rows->edit(part));
      test::pump();
      EXPECT_EQ(drawn, view->grab(band).toImage()) << "the same pixels drawn and as widgets";
      int inked = 0; // pixels unlike the box's background at the row's left edge
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
      EXPECT_GT(inked, 200) << "the row is drawn, not left blank";
      // The pointer leaving the list takes the line's widgets again.
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(rows, &leave);
      test::pump();
    }
  };
  drawnAsOwn();
  // Drawn again after a change has refreshed the lists, in a box of the
  // same size.
  ASSERT_TRUE(model.attempt([&] { Buy::setWantPack(*store, a, reel); }));
  test::pump();
  drawnAsOwn();
}

TEST_F(BuyViewTest, AtTheDefaultWindowSizeWhatIsBoughtShowsWhole) {
  int64_t v = 0;
  const auto lines = longLines(v);
  MainWindow window(model);
  BuyView* view = buyIn(window, model, MainWindow::defaultSize);
  ASSERT_TRUE(view && view->box(v));
  ASSERT_EQ(window.size(), MainWindow::defaultSize);
  for (const LongLine& l : lines) {
    BuyGroupBox::LineCells* c = view->box(v)->lines()->edit(l.part);
    ASSERT_TRUE(c);
    SCOPED_TRACE(c->part->fullText().toStdString());
    EXPECT_FALSE(c->packs->fullText().isEmpty());
    EXPECT_EQ(c->packs->text(), c->packs->fullText()) << "the Buy column whole";
    EXPECT_EQ(c->part->text(), c->part->fullText());
    // The pack's label and size in sight, drawn and in the picker.
    EXPECT_TRUE(c->pack->drawnText().endsWith(QString::fromStdString(": " + l.pack))) << c->pack->drawnText().toStdString();
    IdCombo* picker = c->pack->edit();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->shownText().endsWith(QString::fromStdString(": " + l.pack))) << picker->shownText().toStdString();
    EXPECT_EQ(picker->itemText(0), Texts::packOption(store->packsFor(l.part).at(0))) << "the menu shows it whole";
  }
}

TEST_F(BuyViewTest, ANarrowingWindowShortensTheLinkThenTheProjectsThenWhatIsBoughtThenTheName) {
  int64_t v = 0;
  const auto lines = longLines(v);
  const int64_t first = lines.front().part;
  MainWindow window(model);
  BuyView* view = buyIn(window, model, MainWindow::defaultSize);
  ASSERT_TRUE(view && view->box(v));
  const QString title = Ui::word("search_vendor", {{"vendor", longVendor}});
  enum { link, projects, packs, name, columns };
  struct Step {
    int window;
    std::array<int, columns> width;
    std::array<bool, columns> cut;
  };
  std::vector<Step> steps;
  const int least = MainWindow::minimumContentSize.width();
  for (int w = MainWindow::defaultSize.width(); w >= least; w -= 10) {
    buyIn(window, model, {w, MainWindow::defaultSize.height()});
    BuyGroupBox::LineCells* c = view->box(v)->lines()->edit(first);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->link->text(), title);
    steps.push_back({w,
                     {c->link->width(), c->projects->width(), c->packs->width(), c->part->width()},
                     {c->link->shownTitle() != title, c->projects->text() != c->projects->fullText(),
                      c->packs->text() != c->packs->fullText(), c->part->text() != c->part->fullText()}});
  }
  ASSERT_EQ(steps.back().window, least);
  // A column is shortened only once every column before it is as narrow
  // as it gets.
  const Step& narrowest = steps.back();
  for (const Step& s : steps)
    for (int k = 0; k < columns; ++k)
      if (s.cut[size_t(k)])
        for (int j = 0; j < k; ++j)
          EXPECT_EQ(s.width[size_t(j)], narrowest.width[size_t(j)])
              << "window " << s.window << ": column " << k << " shortened before column " << j << " gave way";
  // Each column gave way in turn, in that order.
  for (int k = 0; k < columns; ++k) {
    auto firstCut = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.cut[size_t(k)]; });
    ASSERT_NE(firstCut, steps.end()) << "column " << k << " never shortened";
    for (int later = k + 1; later < columns; ++later) EXPECT_FALSE(firstCut->cut[size_t(later)]) << k << " " << later;
  }

  // At the least size: whole in the tooltips, the name down to its first
  // 12 characters, and the lines within their box.
  BuyGroupBox* box = view->box(v);
  BuyGroupBox::LineCells* c = box->lines()->edit(first);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->packs->toolTip(), c->packs->fullText());
  EXPECT_EQ(c->part->toolTip(), c->part->fullText());
  EXPECT_TRUE(c->part->text().startsWith(c->part->fullText().left(12))) << c->part->text().toStdString();
  EXPECT_LE(box->lines()->geometry().right(), box->contentsRect().right());
  EXPECT_LE(c->remove->geometry().right(), box->lines()->width());
  EXPECT_FALSE(c->pack->drawnText().isEmpty());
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
    const QString shown = PackCell::fitted(t.pack, metrics, t.room);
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
  auto* resistor = line(v, r);
  ASSERT_TRUE(resistor);
  const size_t before = history();
  const int64_t version = model.version();
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    if (focused) resistor->pack->edit()->setFocus();
    QWidget* over = focused ? static_cast<QWidget*>(resistor->pack->picker()) : resistor->pack;
    EXPECT_EQ(test::turnWheel(over), 0) << "each notch goes on to the page, which scrolls";
    test::pump();
    EXPECT_EQ(history(), before) << "no other pack stored";
    EXPECT_EQ(model.version(), version);
    ASSERT_EQ(line(v, r), resistor) << "the line stays in its vendor's box";
    EXPECT_EQ(resistor->pack->value(), tape);
    if (focused) {
      EXPECT_EQ(resistor->pack->picker()->currentIndex(), 0);
    }
  }
  EXPECT_NE(resistor->pack->picker()->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives it no focus";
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
  QTest::mouseClick(line(std::nullopt, w)->remove, Qt::LeftButton);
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
TEST_F(BuyViewTest, TheOrdersAreOneViewOfDrawnRows) {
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
    auto* cells = line(lines[i].first, lines[i].second);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->link->isHidden(), !cases[i].opens);
    if (!cases[i].opens) continue;
    EXPECT_EQ(cells->link->text(), Ui::word("visit", {{"site", cases[i].site}})) << "the site as stored";
    opened.opened.clear();
    QTest::mouseClick(cells->link, Qt::LeftButton);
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
