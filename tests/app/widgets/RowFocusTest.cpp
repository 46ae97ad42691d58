// Where the keyboard focus goes when the row or box holding it goes, in the
// main window, on the seeded store: an order made, a held build built now,
// buy and kit lines removed, a pick that moves a buy line to another box.
// Each is done by the keyboard and followed by Space twice, which must press
// nothing more (no second order, build, removal or pick, no file panel), and
// the focus must lie where the user can see it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <map>
#include <optional>

#include "AppTest.h"
#include "app/buy/BuyGroupBox.h"
#include "app/buy/BuyView.h"
#include "app/buy/ReceiveView.h"
#include "app/buy/YearBox.h"
#include "app/model/Model.h"
#include "app/shell/MainWindow.h"
#include "app/stock/HeldBuildsBox.h"
#include "app/stock/KitEditor.h"
#include "app/stock/KitsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/CellButtons.h"
#include "app/widgets/CellFields.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/GridTable.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"
#include "kit/stock/Check.h"
#include "kit/stock/Kits.h"
#include "seed/Seed.h"

using namespace bc;
using namespace bc::app;

namespace {

// The real picker of a buy line while it is edited, else null.
QWidget* editedPicker(BuyView* buy, int64_t vendor, int64_t part) {
  // Looks the box up afresh on each call, since a line can change boxes or its box can vanish.
  // Null covers both a vendor with no box and a table that is editing another cell or none.
  BuyGroupBox* box = buy->box(vendor);
  if (!box || box->table()->pickers()->editedIndex() != box->cellOf(part, BuyGroupBox::packColumn)) return nullptr;
  return box->table()->pickers()->editor();
}

// The focus on a buy line's picker, as Tab puts it there.
void tabToPicker(BuyView* buy, int64_t vendor, int64_t part) {
  BuyGroupBox* box = buy->box(vendor);
  // A failed ASSERT returns only from this helper, not from the test. The case loops therefore
  // check HasFatalFailure after setUp before they send a key.
  ASSERT_TRUE(box && box->table()->editEntry(box->cellOf(part, BuyGroupBox::packColumn), Qt::TabFocusReason));
}

// The seeded store in the main window at its default size.
struct Shop {
  // The member order matters: the model is built from the store, and on destruction the window
  // goes first, while the model it refers to is still alive.
  std::shared_ptr<Store> store = test::seededStore(":memory:");
  Model model{store, ":memory:"};
  std::unique_ptr<MainWindow> window;

  int64_t vendorID(const std::string& name) const {
    for (const VendorRow& v : store->vendorList())
      if (v.name == name) return v.id;
    // An unknown name gives 0 without failing here, so the callers depend on the seed holding the
    // vendors they name.
    return 0;
  }
  // Wants for so many new parts, each with a pack of this vendor: a box
  // taller than the page shows.
  void tallBox(int64_t vendor, int lines) {
    CheckOutcome outcome;
    for (int i = 0; i < lines; ++i) {
      // Counting from 100 keeps the numbers at three digits, so 40 lines run from "Spare part 100"
      // to "Spare part 139" and sort by text as they do by number.
      const int64_t part =
          store->addPart("Spare part " + std::to_string(100 + i), "", "", "", "", "piece", std::nullopt, "");
      // The part is new, so this is its only pack and no other vendor competes for the line. One
      // pack of 10 covers the shortage of 5 set below.
      store->addPack(part, vendor, 10, "", "");
      CheckResult r;
      r.part = part;
      r.label = "line";
      r.status = "buy";
      r.short_ = 5;
      outcome.results.push_back(r);
    }
    // The wants go in with one call after the loop. The cases call this before show(), so the tall
    // box is there when the page is first laid out.
    Buy::addWants(*store, outcome, "Board");
  }
  void show(Screen screen) {
    window = std::make_unique<MainWindow>(model);
    window->resize(1180, 720);
    window->show();
    // The window is already shown when the model switches the screen, so window->screen() must be
    // asked for after this, not kept from before.
    model.setScreen(screen);
    window->activateWindow();
    // Qt reports a focus widget only for an active window. Without this wait, focusWidget() could
    // be null and the keys of the cases would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (int i = 0; i < 3; ++i) test::pump();
  }
  // The casts here and below give null when another screen is up, so these accessors are usable
  // only after show() with the matching screen.
  BuyView* buy() const { return qobject_cast<BuyView*>(window->screen()); }
  KitsView* kits() const { return qobject_cast<KitsView*>(window->screen()); }
  QWidget* picker(int64_t vendor, int64_t part) const { return editedPicker(buy(), vendor, part); }
  // The focus on a buy line's picker, as Tab puts it there; on its drawn
  // Remove, as Tab from the picker over the link does.
  void focusPicker(int64_t vendor, int64_t part) const { tabToPicker(buy(), vendor, part); }
  void focusRemove(int64_t vendor, int64_t part) const {
    // Remove is drawn in a cell and is no widget that could take the focus itself, so the way to
    // it starts at the line's real picker.
    focusPicker(vendor, part);
    GridTable* table = buy()->box(vendor)->table();
    // The key goes to whatever holds the focus at that moment, first the picker and later perhaps
    // the table. Three tabs at most, so a Remove that is never reached ends in a failed assertion
    // and not in an endless loop.
    for (int tabs = 0; tabs < 3 && table->currentIndex().column() != BuyGroupBox::removeColumn; ++tabs)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    // The loop stops at the Remove column of any row. Comparing the whole index also proves that
    // the focus has not run on to another line's Remove.
    ASSERT_EQ(table->currentIndex(), buy()->box(vendor)->cellOf(part, BuyGroupBox::removeColumn));
  }
  // The point of a buy line's drawn Remove in the table's viewport.
  QPoint removeAt(int64_t vendor, int64_t part) const {
    GridTable* table = buy()->box(vendor)->table();
    // The point comes from the current layout, so it has to be asked for again after lines have
    // come or gone.
    return table->buttons()->buttonRect(buy()->box(vendor)->cellOf(part, BuyGroupBox::removeColumn)).center();
  }
  std::vector<int64_t> partsOf(int64_t vendor) const {
    std::vector<int64_t> parts;
    // The parts come in the order of the buy list, which the cases use as the order of the lines
    // in the box. A group without a vendor has an empty optional, which equals no id, so its lines
    // are left out.
    for (const BuyGroup& g : Buy::buyList(*store))
      if (g.vendor == vendor)
        for (const BuyLine& l : g.lines) parts.push_back(l.part);
    return parts;
  }
  // What the cases change: each by one, once.
  struct Counts {
    // A snapshot of the store, taken before the change, after it and after the extra key presses.
    // A second order, build or removal shows as a number that differs between two snapshots.
    size_t orders, held, buyLines, kitLines;
    double received;
    // A line that moves to another box leaves the numbers above unchanged, so only this map shows
    // the move.
    std::map<int64_t, std::optional<int64_t>> packs; // each wanted part's pack
    // The received sums are compared exactly. That works because both snapshots add the same
    // stored amounts when nothing has happened in between.
    bool operator==(const Counts&) const = default;
  };
  Counts counts() const {
    // Orders and held builds are counted directly. The other numbers start at 0 and are summed
    // below over the groups, kits and orders, so a change in a kit or order the case did not aim
    // at is noticed too.
    Counts c{Buy::orders(*store).size(), Kits::heldBuilds(*store).size(), 0, 0, 0, {}};
    for (const BuyGroup& g : Buy::buyList(*store)) {
      c.buyLines += g.lines.size();
      for (const BuyLine& l : g.lines) c.packs[l.part] = l.pack;
    }
    for (const KitRow& k : Kits::kits(*store)) c.kitLines += Kits::lines(*store, k.id).size();
    for (const OrderRow& o : Buy::orders(*store))
      for (const ReceiveLine& l : Receive::lineRows(*store, o.id)) c.received += l.got;
    return c;
  }
};

// Gives a widget the focus as Tab does.
void tabTo(QWidget* w) {
  ASSERT_TRUE(w);
  w->setFocus(Qt::TabFocusReason);
  // The focus may end up on a child of the widget, which counts as well. A hidden or disabled
  // widget does not take the focus, and the case then stops here instead of sending Space
  // elsewhere.
  ASSERT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
}

// The kits screen on a kit, the focus on a line's drawn Remove as the user
// gets there: a click in the line's Each field, then Tab.
void toKitLineRemove(Shop& s, const std::string& kitName, size_t line) {
  // The screen is shown here, so a case that needs its own kit must add it to the store before
  // calling this.
  s.show(Screen::kits);
  int64_t kit = 0;
  for (const KitRow& k : Kits::kits(*s.store))
    if (k.name == kitName) kit = k.id;
  s.kits()->select(kit);
  test::pump();
  // at() throws for a line the kit does not have. From here on the line is followed by its id,
  // because its row in the table is the editor's business.
  const KitLine l = Kits::lines(*s.store, kit).at(line);
  KitEditor* editor = s.kits()->editor();
  // Starting from the field being edited matters: the Tab must leave a real editor and land on the
  // drawn cell beside it.
  QLineEdit* each = editor->editLineQty(l.id);
  ASSERT_TRUE(each);
  QTest::keyClick(each, Qt::Key_Tab);
  GridTable* table = editor->lineTable();
  ASSERT_TRUE(table->hasFocus());
  ASSERT_EQ(table->currentIndex().column(), KitEditor::removeColumn);
  // The row is checked as well as the column, since the Remove of a neighbouring line would delete
  // the wrong line and still look like one removal.
  ASSERT_EQ(table->currentIndex().row(), editor->lines()->rowOf(l.id));
}

// Where the focus must be afterwards: a widget, or a list's current row.
struct Spot {
  // A case that expects a picker or field fills in only the widget. The row is compared only when
  // the focus lies on an item view.
  QWidget* widget = nullptr;
  int row = -1; // a list's current row; -1: no current cell
};

// The loop runs setUp, takes the counts, makes the change, then asks once and expected. As
// expected runs after the change, it can look up widgets that did not exist before, such as a
// picker in a new box.
struct Case {
  const char* name;
  // Fills the store, shows the screen and puts the focus where the user has it.
  std::function<void(Shop&)> setUp;
  // Where the focus must be afterwards.
  std::function<Spot(Shop&)> expected;
  // The one change the key makes, from the counts before to those after.
  std::function<bool(const Shop::Counts&, const Shop::Counts&)> once;
  // The change made otherwise (a click, a pick from a list, another window
  // on the store); none: Space.
  std::function<void(Shop&)> elsewhere = nullptr;
  // A click: the page stays where it is.
  bool pageStays = false;
};

// The focus's part that must be in sight: a list's current row, else the
// widget, in the coordinates of the page's viewport.
bool inSight(QWidget* focus) {
  // Without a valid current cell the whole widget has to be in sight, as for the empty table of a
  // kit that lost its only line.
  QRect part = focus->rect();
  auto* view = qobject_cast<QAbstractItemView*>(focus);
  // visualRect is in the coordinates of the list's viewport while mapTo below starts from the list
  // itself, so the viewport's offset, such as the height of a header, has to be added.
  if (view && view->currentIndex().isValid())
    part = view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
  for (QWidget* up = focus->parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) {
      // The nearest QScrollArea decides. An item view is not a QScrollArea, so for an editor
      // inside a table the walk passes the table and goes on to the page.
      const QRect seen = area->viewport()->rect();
      const QRect at(focus->mapTo(area->viewport(), part.topLeft()), part.size());
      // The whole rectangle must fit. In a viewport 700 high, a row 24 high at y 690 would end at
      // 713 and count as out of sight.
      return seen.contains(at);
    }
  // A list of its own (the kits): the row in its viewport.
  return view ? view->viewport()->rect().contains(view->visualRect(view->currentIndex())) : true;
}

TEST(RowFocusTest, WhenItsRowGoesTheFocusLandsOnNothingThatActsAndInSight) {
  // The lambdas share these by reference: setUp writes the ids and expected reads them later. Ids
  // belong to the store of one case, so a case must set those it reads and not rely on values left
  // by the case before.
  int64_t kestrel = 0, voltmere = 0, built = 0, kit = 0, next = 0, nextPart = 0, first = 0, second = 0;
  std::vector<int64_t> parts;
  const auto orderRow = [](Shop& s) -> Spot {
    // Relies on Buy::orders giving the newest order last. The row in the shown list is asked for
    // separately, so the list is free to sort otherwise.
    const int64_t newest = Buy::orders(*s.store).back().id;
    return {s.buy()->ordersTable(), s.buy()->orders()->rowOf(newest)};
  };
  // Gives a null widget when the line is not in that box or its picker is not being edited, and
  // the loop takes that as a failure.
  const auto picker = [](Shop& s, int64_t vendor, int64_t part) -> Spot { return {s.picker(vendor, part)}; };
  const auto kitField = [&](Shop& s, size_t line) -> Spot {
    KitEditor* editor = s.kits()->editor();
    return {editor->lineQty(Kits::lines(*s.store, *editor->kit()).at(line).id)};
  };
  const Case cases[] = {
      {"Make Order: the orders list, the new order's row current, no button",
       [&](Shop& s) {
         s.show(Screen::buy);
         kestrel = s.vendorID("Kestrel Electronics");
         tabTo(s.buy()->box(kestrel)->makeOrderButton());
       },
       orderRow, [](const Shop::Counts& b, const Shop::Counts& a) { return a.orders == b.orders + 1 && a.buyLines < b.buyLines; }},
      {"Make Order of a box taller than the page: the new order's row, in sight",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         s.tallBox(kestrel, 40);
         s.show(Screen::buy);
         tabTo(s.buy()->box(kestrel)->makeOrderButton());
       },
       orderRow, [](const Shop::Counts& b, const Shop::Counts& a) { return a.orders == b.orders + 1 && a.buyLines < b.buyLines; }},
      {"Build Now of the first of two held builds: the built kit's row in the kits list",
       [&](Shop& s) {
         const auto held = Kits::heldBuilds(*s.store);
         kit = held.front().kit;
         // A second held build keeps another Build Now on the screen, which the following Space
         // presses would trigger if the focus slid to it. The list was read before this, so
         // held.front() is still the earlier build.
         Kits::hold(*s.store, Kits::kits(*s.store).front().id, 1);
         built = held.front().id;
         s.show(Screen::kits);
         tabTo(qobject_cast<KitsView*>(s.window->screen())->heldBox()->buildNowButton(built));
       },
       [&](Shop& s) -> Spot { return {s.kits()->kitList(), s.kits()->kits()->rowOf(kit)}; },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.held + 1 == b.held && a.orders == b.orders && a.kitLines == b.kitLines; }},
      {"Release of a held build: no picker or field in the held builds, so the kits list",
       [&](Shop& s) {
         built = Kits::heldBuilds(*s.store).front().id;
         s.show(Screen::kits);
         // The row expected after a release is that of the kit selected on the screen, whereas
         // after a build it is that of the kit built.
         kit = *s.kits()->kit();
         tabTo(s.kits()->heldBox()->releaseButton(built));
       },
       [&](Shop& s) -> Spot { return {s.kits()->kitList(), s.kits()->kits()->rowOf(kit)}; },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.held + 1 == b.held && a.received == b.received; }},
      {"Put Away of a line's whole rest: the arrived field of the next open line",
       [&](Shop& s) {
         // An open order with two lines to come, the first with a place.
         const int64_t part = s.store->addPart("Fuse 1 A", "", "", "", "", "piece", std::nullopt, "");
         // A count of 0 gives the part a place without giving it stock.
         s.store->setCount(part, s.store->addPlace("Fuse drawer", std::nullopt, ""), 0, false);
         CheckOutcome outcome;
         for (int64_t p : {part, s.store->addPart("Fuse 2 A", "", "", "", "", "piece", std::nullopt, "")}) {
           CheckResult r;
           r.part = p;
           r.label = "line";
           r.status = "buy";
           r.short_ = 5;
           outcome.results.push_back(r);
         }
         // The parts have no packs yet, so their wants land in the group without a vendor. The
         // loop below finds them there and gives them a pack of the new vendor, which is what
         // makeOrder then orders.
         Buy::addWants(*s.store, outcome, "Board");
         const int64_t fuses = s.store->addVendor("Fuse House", "", "", false);
         for (const BuyGroup& g : Buy::buyList(*s.store))
           if (!g.vendor)
             for (const BuyLine& l : g.lines) s.store->addPack(l.part, fuses, 1, "", "");
         const int64_t order = Buy::makeOrder(*s.store, fuses);
         s.show(Screen::receive);
         auto* receive = qobject_cast<ReceiveView*>(s.window->screen());
         receive->orderPicker()->setValue(order);
         // Qt emits activated only for a choice made by the user, not for a value set from code,
         // so the signal is sent by hand to make the screen open the order.
         Q_EMIT receive->orderPicker()->activated(receive->orderPicker()->currentIndex());
         test::pump();
         ASSERT_EQ(receive->order(), order);
         // Also guards the setup: another seeded want without a vendor would have been given a
         // pack above and joined this order as a further line.
         ASSERT_EQ(receive->lines().size(), 2u);
         first = receive->lines()[0].id;
         second = receive->lines()[1].id;
         tabTo(receive->cells(first)->putAway);
       },
       [&](Shop& s) -> Spot { return {qobject_cast<ReceiveView*>(s.window->screen())->cells(second)->arrived}; },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.received > b.received && a.held == b.held; }},
      {"Remove of a middle buy line: the picker of the line now at its place",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         s.tallBox(kestrel, 3);
         s.show(Screen::buy);
         // Read before the removal, so the numbers are the old ones: with at(1) gone, at(2) is the
         // line that moves up into its place.
         parts = s.partsOf(kestrel);
         s.focusRemove(kestrel, parts.at(1));
       },
       [&](Shop& s) { return picker(s, kestrel, parts.at(2)); }, [](const Shop::Counts& b, const Shop::Counts& a) { return a.buyLines + 1 == b.buyLines && a.orders == b.orders; }},
      {"Remove of the last buy line of a box: the picker of the line before",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         s.tallBox(kestrel, 3);
         s.show(Screen::buy);
         // With five lines, number 4 is removed and number 3, which is size() - 2 of this old
         // list, must get the focus.
         parts = s.partsOf(kestrel);
         s.focusRemove(kestrel, parts.back());
       },
       [&](Shop& s) { return picker(s, kestrel, parts.at(parts.size() - 2)); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.buyLines + 1 == b.buyLines && a.orders == b.orders; }},
      {"Remove of the last line of a box taller than the page: the line before, in sight",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         s.tallBox(kestrel, 40);
         s.show(Screen::buy);
         parts = s.partsOf(kestrel);
         s.focusRemove(kestrel, parts.back());
       },
       [&](Shop& s) { return picker(s, kestrel, parts.at(parts.size() - 2)); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.buyLines + 1 == b.buyLines && a.orders == b.orders; }},
      {"Remove of the only line of a box: the next box's first picker",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         voltmere = s.vendorID("Voltmere Components");
         s.show(Screen::buy);
         // Kestrel's box with one line left.
         parts = s.partsOf(kestrel);
         // Starts at 1 to leave the first line. The window is already up and shows the longer box,
         // so events are pumped below before the focus is put on the line that is left.
         for (size_t i = 1; i < parts.size(); ++i) Buy::removeWant(*s.store, parts[i]);
         test::pump();
         test::pump();
         s.focusRemove(kestrel, parts.front());
         // The box after it.
         const auto groups = Buy::buyList(*s.store);
         // The neighbour is looked up while Kestrel's group is still in the list, as it is gone
         // after the removal. Stopping one short of the end keeps i + 1 in range.
         for (size_t i = 0; i + 1 < groups.size(); ++i)
           if (groups[i].vendor == kestrel) {
             // A following group that has no vendor is asked for as -1.
             next = groups[i + 1].vendor.value_or(-1);
             nextPart = groups[i + 1].lines.front().part;
           }
       },
       [&](Shop& s) { return picker(s, next, nextPart); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.buyLines + 1 == b.buyLines && a.orders == b.orders; }},
      {"Remove of a line in a box taller than the page by a click: the next line's picker, the page stays",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         s.tallBox(kestrel, 40);
         s.show(Screen::buy);
         parts = s.partsOf(kestrel);
         auto* page = s.window->screen()->findChild<QScrollArea*>();
         ASSERT_TRUE(page);
         GridTable* table = s.buy()->box(kestrel)->table();
         // ensureVisible expects a point of the page's content, so the point is mapped from the
         // table's viewport to the page's inner widget and not to its visible part.
         const QPoint remove = table->viewport()->mapTo(page->widget(), s.removeAt(kestrel, parts.at(20)));
         page->ensureVisible(remove.x(), remove.y());
         test::pump();
         // The page must really be scrolled. At 0, a page that jumped back to the top could not be
         // told from one that stayed.
         ASSERT_GT(page->verticalScrollBar()->value(), 0);
       },
       [&](Shop& s) { return picker(s, kestrel, parts.at(21)); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.buyLines + 1 == b.buyLines; },
       [&](Shop& s) {
         // The click goes straight to the table's viewport and needs no focus there first. The
         // point is worked out again, now that the page has scrolled.
         QTest::mouseClick(s.buy()->box(kestrel)->table()->viewport(), Qt::LeftButton, {}, s.removeAt(kestrel, parts.at(20)));
       },
       true},
      {"A pick that moves a line to another box (Space, Down or Up, Return): its picker in the new box",
       [&](Shop& s) {
         kestrel = s.vendorID("Kestrel Electronics");
         voltmere = s.vendorID("Voltmere Components");
         nextPart = s.store->addPart("Spare part to move", "", "", "", "", "piece", std::nullopt, "");
         const int64_t ours = s.store->addPack(nextPart, kestrel, 10, "", "");
         s.store->addPack(nextPart, voltmere, 25, "", "");
         CheckOutcome outcome;
         CheckResult r;
         r.part = nextPart;
         r.label = "line";
         r.status = "buy";
         r.short_ = 5;
         outcome.results.push_back(r);
         Buy::addWants(*s.store, outcome, "Board");
         // The part is sold by both vendors, so the pack is fixed here. The line then surely
         // starts in Kestrel's box, whichever pack a new want would get by itself.
         Buy::setWantPack(*s.store, nextPart, ours);
         s.show(Screen::buy);
         s.focusPicker(kestrel, nextPart);
       },
       [&](Shop& s) { return picker(s, voltmere, nextPart); },
       [](const Shop::Counts& b, const Shop::Counts& a) {
         // The same number of lines with a different pack is what tells a move from a removal or
         // an added line.
         return a.packs != b.packs && a.buyLines == b.buyLines && a.orders == b.orders;
       },
       [&](Shop& s) {
         auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
         ASSERT_TRUE(combo);
         QTest::keyClick(combo, Qt::Key_Space);
         QAbstractItemView* list = combo->view();
         ASSERT_TRUE(list->isVisible()) << "Space opens the list";
         // Stays -1 when no entry names the other vendor, and the assertion below then ends the
         // case before the key loop could run towards a row that does not exist.
         int to = -1;
         for (int row = 0; row < list->model()->rowCount(); ++row)
           if (list->model()->index(row, 0).data().toString().contains("Voltmere")) to = row;
         ASSERT_GE(to, 0);
         // Walks one row per key in the direction needed: from row 1 to row 3 with two Downs, from
         // 3 to 1 with two Ups, and with no key when the row is already current.
         for (int at = combo->currentIndex(); at != to; at += to > at ? 1 : -1)
           QTest::keyClick(list, to > at ? Qt::Key_Down : Qt::Key_Up);
         QTest::keyClick(list, Qt::Key_Return);
         // The list was a popup window of its own. The main window is made active again so that
         // focusWidget() gives its widget when the checks start.
         s.window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(s.window.get()));
       }},
      {"Remove of a middle kit line (click Each, Tab to Remove): the Each field of the line now at its place",
       [&](Shop& s) { toKitLineRemove(s, "Bench power supply", 0); }, [&](Shop& s) { return kitField(s, 0); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.kitLines + 1 == b.kitLines && a.buyLines == b.buyLines; }},
      {"Remove of the last kit line: the Each field of the line before",
       [&](Shop& s) {
         // The number is taken from the first kit of the store, so Bench power supply has to be
         // that kit for this to be its last line.
         toKitLineRemove(s, "Bench power supply", Kits::lines(*s.store, Kits::kits(*s.store).front().id).size() - 1);
       },
       [&](Shop& s) {
         // Counted after the removal: a kit of four lines lost number 3, now has three, and size()
         // - 1 is number 2, the line before.
         return kitField(s, Kits::lines(*s.store, *s.kits()->editor()->kit()).size() - 1);
       },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.kitLines + 1 == b.kitLines && a.buyLines == b.buyLines; }},
      {"A kit line removed in another window while its field is edited: the field of the line now at its place",
       [&](Shop& s) {
         s.show(Screen::kits);
         KitEditor* editor = s.kits()->editor();
         // The id is kept for the removal below, since the line's number alone would mean another
         // line once the list has changed.
         first = Kits::lines(*s.store, *editor->kit()).at(1).id;
         QLineEdit* each = editor->editLineQty(first);
         ASSERT_TRUE(each && each->hasFocus());
       },
       [&](Shop& s) { return kitField(s, 1); },
       [](const Shop::Counts& b, const Shop::Counts& a) { return a.kitLines + 1 == b.kitLines; },
       [&](Shop& s) { s.model.attempt([&] { s.store->markGone("kit_lines", first); }); }},
      {"Remove of the only kit line: the table keeps the focus with no current cell",
       [&](Shop& s) {
         const int64_t lone = Kits::addKit(*s.store, "Lone kit");
         // Borrows a part of the first kit, so the new kit has exactly one line and its removal
         // leaves the table empty.
         Kits::addLine(*s.store, lone, Kits::lines(*s.store, Kits::kits(*s.store).front().id).front().part, 1);
         toKitLineRemove(s, "Lone kit", 0);
       },
       [&](Shop& s) -> Spot { return {s.kits()->editor()->lineTable(), -1}; }, [](const Shop::Counts& b, const Shop::Counts& a) { return a.kitLines + 1 == b.kitLines && a.buyLines == b.buyLines; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shop shop;
    // Stands in for the file panels during the whole case and records what was asked, so a Space
    // that reached a file button shows up below and opens no real dialog.
    FilePanels::Fake panels;
    c.setUp(shop);
    // A failed ASSERT inside setUp leaves only the lambda. Going on would send Space to whatever
    // has the focus, so the whole test ends here.
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after setUp, so the orders, wants and removals that prepare the case do not count as
    // its change.
    const Shop::Counts before = shop.counts();
    auto* page = shop.window->screen()->findChild<QScrollArea*>();
    // The kits or another screen may have no scroll area, so 0 is used then and the scroll check
    // below is skipped.
    const int scrolled = page ? page->verticalScrollBar()->value() : 0;
    if (c.elsewhere)
      c.elsewhere(shop);
    else
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    for (int i = 0; i < 3; ++i) test::pump();
    const Shop::Counts changed = shop.counts();
    EXPECT_TRUE(c.once(before, changed)) << "the change";

    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now);
    EXPECT_TRUE(shop.window->screen()->isAncestorOf(now)) << now->metaObject()->className();
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(now)) << "no button, no link: " << now->metaObject()->className();
    const Spot spot = c.expected(shop);
    // A null spot means the expected line has no open picker or field, which must fail on its own
    // account.
    EXPECT_TRUE(spot.widget && now == spot.widget)
        << now->metaObject()->className() << " in " << now->parentWidget()->metaObject()->className();
    if (auto* view = qobject_cast<QAbstractItemView*>(now)) {
      // An index that is not valid has row -1, which is how the table without a current cell
      // matches its spot.
      EXPECT_EQ(view->currentIndex().row(), spot.row);
      if (auto* grid = qobject_cast<GridTable*>(view); grid && grid->buttons()) {
        // A table holds the focus as one widget, so the check for buttons above cannot see a link
        // drawn in its current cell. Space would press that link.
        EXPECT_FALSE(grid->buttons()->buttonRect(view->currentIndex()).isValid()) << "no button current";
      }
    }
    EXPECT_TRUE(inSight(now)) << "in the page's visible part";
    if (c.pageStays && page) {
      EXPECT_EQ(page->verticalScrollBar()->value(), scrolled) << "the page stays where it is";
    }

    // Space twice on whatever has the focus now: nothing more happens.
    for (int press = 0; press < 2; ++press) {
      // The focus is asked for again at each press, because the first Space may have moved it.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      for (int i = 0; i < 3; ++i) test::pump();
      // Space on a picker opens its list. It is closed so that the second Space meets the screen
      // again and not the open list.
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Compared with the counts after the change, not before it, so only what the extra presses did
    // would show.
    EXPECT_EQ(shop.counts(), changed) << "one order, build or removal only";
    EXPECT_TRUE(panels.asked.empty()) << "no file panel";
    EXPECT_FALSE(shop.model.problem());
  }
}

// A store of its own per case, the main window on it showing one screen.
struct SmallShop {
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  // Uses the store above it, and the window below is destroyed before both, so this order has to
  // stay.
  Model model{store, ":memory:"};
  std::unique_ptr<MainWindow> window;

  int64_t vendor(const std::string& name) { return store->addVendor(name, "", "", false); }
  int64_t part(const std::string& name) { return store->addPart(name, "", "", "", "", "piece", std::nullopt, ""); }
  int64_t pack(int64_t part, int64_t vendor, double size) { return store->addPack(part, vendor, size, "", ""); }
  void want(int64_t part) {
    CheckResult r;
    r.part = part;
    r.label = "line";
    r.status = "buy";
    r.short_ = 5;
    CheckOutcome outcome;
    outcome.results.push_back(r);
    Buy::addWants(*store, outcome, "Board");
  }
  void show(Screen screen) {
    window = std::make_unique<MainWindow>(model);
    window->show();
    model.setScreen(screen);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (int i = 0; i < 3; ++i) test::pump();
    // The toolbar's button has to be a real candidate. If it were hidden, the later check that the
    // focus is not in the toolbar would prove nothing.
    ASSERT_TRUE(window->openButton()->isVisible()) << "the toolbar's Open… is there to take the focus";
  }
  BuyView* buy() const { return qobject_cast<BuyView*>(window->screen()); }
  QWidget* picker(int64_t vendor, int64_t part) const { return editedPicker(buy(), vendor, part); }
  // The focus on a buy line's picker or Remove, as Tab puts it there.
  void focusPicker(int64_t vendor, int64_t part) const { tabToPicker(buy(), vendor, part); }
  void focusRemove(int64_t vendor, int64_t part) const {
    BuyGroupBox* box = buy()->box(vendor);
    ASSERT_TRUE(box);
    // The focus comes first and the cell second, because an item view may choose a current cell of
    // its own when it gains the focus.
    box->table()->setFocus(Qt::OtherFocusReason);
    box->table()->setCurrentIndex(box->cellOf(part, BuyGroupBox::removeColumn));
    ASSERT_TRUE(box->table()->hasFocus());
  }
  HeldBuildsBox* held() const { return qobject_cast<KitsView*>(window->screen())->heldBox(); }
};

struct SmallCase {
  const char* name;
  // Fills the shop, shows its screen and puts the focus where the user has it.
  std::function<void(SmallShop&)> setUp;
  // What the user does there.
  Qt::Key key;
  // Where the focus must be afterwards, or null when it only has to stay on
  // the screen.
  std::function<QWidget*(SmallShop&)> expected;
};

// The buy list of most cases: Aardvark Parts with three lines (the first
// also sold by Kestrel), Bison with one, Kestrel with one.
struct BuyIds {
  // These are vendor and part ids, except reel, which is the id of Kestrel's pack of the resistor.
  int64_t aardvark, bison, kestrel, resistor, socket, trimmer, udder, cap, reel;
};
// Packs are added before the wants, so no line starts without a vendor to buy from. Bison and
// Kestrel get one line each, so a single removal empties their box, while Aardvark's three give a
// first, a middle and a last line.
BuyIds fill(SmallShop& s) {
  BuyIds i{};
  i.aardvark = s.vendor("Aardvark Parts");
  i.bison = s.vendor("Bison");
  i.kestrel = s.vendor("Kestrel");
  i.resistor = s.part("Resistor");
  i.socket = s.part("Socket");
  i.trimmer = s.part("Trimmer");
  i.udder = s.part("Udder clip");
  i.cap = s.part("Cap");
  s.pack(i.resistor, i.aardvark, 10);
  // The second pack gives the resistor's picker another entry in another box. One arrow key on it
  // is then enough to move the line.
  i.reel = s.pack(i.resistor, i.kestrel, 100);
  s.pack(i.socket, i.aardvark, 10);
  s.pack(i.trimmer, i.aardvark, 10);
  s.pack(i.udder, i.bison, 10);
  s.pack(i.cap, i.kestrel, 10);
  for (int64_t p : {i.resistor, i.socket, i.trimmer, i.udder, i.cap}) s.want(p);
  return i;
}

TEST(RowFocusTest, InASmallStoreTheFocusStaysOnTheScreenOnAPickerOrAList) {
  BuyIds ids{};
  int64_t first = 0, second = 0;
  const SmallCase cases[] = {
      {"a line moved by the arrow keys to a later box: the focus follows it",
       [&](SmallShop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusPicker(ids.aardvark, ids.resistor);
       },
       Qt::Key_Down, [&](SmallShop& s) -> QWidget* { return s.picker(ids.kestrel, ids.resistor); }},
      {"a line moved by the arrow keys to an earlier box: the focus follows it",
       [&](SmallShop& s) {
         ids = fill(s);
         // Set before the window exists, so the line is in Kestrel's box from the start and Up
         // leads back to Aardvark's.
         Buy::setWantPack(*s.store, ids.resistor, ids.reel);
         s.show(Screen::buy);
         s.focusPicker(ids.kestrel, ids.resistor);
       },
       Qt::Key_Up, [&](SmallShop& s) -> QWidget* { return s.picker(ids.aardvark, ids.resistor); }},
      {"a line removed: the picker of the line then at its place",
       [&](SmallShop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         // Socket lies between Resistor and Trimmer, so Trimmer moves up into its place.
         s.focusRemove(ids.aardvark, ids.socket);
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return s.picker(ids.aardvark, ids.trimmer); }},
      {"the last line of a box removed: the line before's picker",
       [&](SmallShop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusRemove(ids.aardvark, ids.trimmer);
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return s.picker(ids.aardvark, ids.socket); }},
      {"the only line of a box removed: the next box's first line's picker",
       [&](SmallShop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         // Udder clip is all that Bison sells here, so its box goes and the focus has to cross
         // into Kestrel's.
         s.focusRemove(ids.bison, ids.udder);
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return s.picker(ids.kestrel, ids.cap); }},
      {"the only line of the last box removed: the picker of the box before's first line",
       [&](SmallShop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         // No box follows Kestrel's, so the focus has to go back to the one before.
         s.focusRemove(ids.kestrel, ids.cap);
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return s.picker(ids.bison, ids.udder); }},
      {"the only line of the list removed: the next control of the screen",
       [&](SmallShop& s) {
         const int64_t v = s.vendor("Aardvark Parts"), p = s.part("Resistor");
         s.pack(p, v, 10);
         s.want(p);
         s.show(Screen::buy);
         // After this removal no buy line is left and no picker can take the focus.
         s.focusRemove(v, p);
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return s.buy()->yearBox()->yearField(); }},
      {"a held build built now: the built kit's row in the kits list",
       [&](SmallShop& s) {
         const int64_t p = s.part("LED");
         // Ten pieces cover both holds below, which take one and two at one piece per kit.
         s.store->setCount(p, s.store->addPlace("Shelf", std::nullopt, ""), 10, false);
         const int64_t kit = Kits::addKit(*s.store, "Lamp");
         Kits::addLine(*s.store, kit, p, 1);
         first = Kits::hold(*s.store, kit, 1);
         second = Kits::hold(*s.store, kit, 2);
         s.show(Screen::kits);
         tabTo(s.held()->buildNowButton(first));
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return qobject_cast<KitsView*>(s.window->screen())->kitList(); }},
      {"the only held build built now: the built kit's row in the kits list",
       [&](SmallShop& s) {
         const int64_t p = s.part("LED");
         s.store->setCount(p, s.store->addPlace("Shelf", std::nullopt, ""), 10, false);
         const int64_t kit = Kits::addKit(*s.store, "Lamp");
         Kits::addLine(*s.store, kit, p, 1);
         first = Kits::hold(*s.store, kit, 1);
         s.show(Screen::kits);
         tabTo(s.held()->buildNowButton(first));
       },
       Qt::Key_Space, [&](SmallShop& s) -> QWidget* { return qobject_cast<KitsView*>(s.window->screen())->kitList(); }},
  };
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(c.name);
    SmallShop shop;
    FilePanels::Fake panels;
    c.setUp(shop);
    if (::testing::Test::HasFatalFailure()) return;
    // Read after setUp, whose own changes to the store must not count.
    const int64_t version = shop.model.version();
    QTest::keyClick(QApplication::focusWidget(), c.key);
    for (int i = 0; i < 3; ++i) test::pump();
    // Exactly one step: a key that acted twice, or a focus move that wrote something too, would
    // raise the version further.
    EXPECT_EQ(shop.model.version(), version + 1) << "one change";
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now);
    // Ends only this case when nothing has the focus. The checks below use the pointer, and the
    // remaining cases can still run.
    if (!now) continue;
    EXPECT_TRUE(shop.window->screen()->isAncestorOf(now)) << now->metaObject()->className();
    EXPECT_FALSE(shop.window->toolBar()->isAncestorOf(now));
    if (c.expected) {
      // Looked up after the key, when the line may have a new picker in another box.
      QWidget* expected = c.expected(shop);
      EXPECT_TRUE(expected && now == expected) << now->metaObject()->className() << " " << now->parentWidget()->metaObject()->className();
    }
    // Space on whatever has the focus now.
    QTest::keyClick(now, Qt::Key_Space);
    for (int i = 0; i < 3; ++i) test::pump();
    // Space may have opened a picker's list, which must not stay open when the shop is torn down.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_TRUE(panels.asked.empty()) << "no file panel";
    EXPECT_FALSE(shop.model.problem());
  }
}

} // namespace
