// Where the keyboard focus goes when the row holding it goes, in the main
// window, whose toolbar's "Open…" would otherwise take it: a buy line moved
// to another vendor's box by the arrow keys, buy lines removed, held builds
// built now. Each is followed by Space, which must open no file panel.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "AppTest.h"
#include "app/buy/BuyGroupBox.h"
#include "app/buy/BuyView.h"
#include "app/buy/YearBox.h"
#include "app/model/Model.h"
#include "app/shell/MainWindow.h"
#include "app/stock/HeldBuildsBox.h"
#include "app/stock/KitsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/CellPickers.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/GridTable.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Check.h"
#include "kit/stock/Kits.h"

using namespace bc;
using namespace bc::app;

namespace {

// A store of its own per case, the main window on it showing one screen.
struct Shop {
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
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
    ASSERT_TRUE(window->openButton()->isVisible()) << "the toolbar's Open… is there to take the focus";
  }
  BuyView* buy() const { return qobject_cast<BuyView*>(window->screen()); }
  // The real picker of a buy line while it is edited, else null.
  QWidget* picker(int64_t vendor, int64_t part) const {
    BuyGroupBox* box = buy()->box(vendor);
    if (!box || box->table()->pickers()->editedIndex() != box->cellOf(part, BuyGroupBox::packColumn)) return nullptr;
    return box->table()->pickers()->editor();
  }
  // The focus on a buy line's picker or Remove, as Tab puts it there.
  void focusPicker(int64_t vendor, int64_t part) const {
    BuyGroupBox* box = buy()->box(vendor);
    ASSERT_TRUE(box && box->table()->editEntry(box->cellOf(part, BuyGroupBox::packColumn), Qt::TabFocusReason));
  }
  void focusRemove(int64_t vendor, int64_t part) const {
    BuyGroupBox* box = buy()->box(vendor);
    ASSERT_TRUE(box);
    box->table()->setFocus(Qt::OtherFocusReason);
    box->table()->setCurrentIndex(box->cellOf(part, BuyGroupBox::removeColumn));
    ASSERT_TRUE(box->table()->hasFocus());
  }
  HeldBuildsBox* held() const { return qobject_cast<KitsView*>(window->screen())->heldBox(); }
};

struct Case {
  const char* name;
  // Fills the shop, shows its screen and puts the focus where the user has it.
  std::function<void(Shop&)> setUp;
  // What the user does there.
  Qt::Key key;
  // Where the focus must be afterwards, or null when it only has to stay on
  // the screen.
  std::function<QWidget*(Shop&)> expected;
};

// The buy list of most cases: Aardvark Parts with three lines (the first
// also sold by Kestrel), Bison with one, Kestrel with one.
struct BuyIds {
  int64_t aardvark, bison, kestrel, resistor, socket, trimmer, udder, cap, reel;
};
BuyIds fill(Shop& s) {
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
  i.reel = s.pack(i.resistor, i.kestrel, 100);
  s.pack(i.socket, i.aardvark, 10);
  s.pack(i.trimmer, i.aardvark, 10);
  s.pack(i.udder, i.bison, 10);
  s.pack(i.cap, i.kestrel, 10);
  for (int64_t p : {i.resistor, i.socket, i.trimmer, i.udder, i.cap}) s.want(p);
  return i;
}

// Gives a widget the focus as Tab does.
void focus(QWidget* w) {
  ASSERT_TRUE(w);
  w->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
}

TEST(RowFocusTest, WhenItsRowGoesTheFocusStaysOnTheScreenWhereTheUserWas) {
  BuyIds ids{};
  int64_t first = 0, second = 0;
  const Case cases[] = {
      {"a line moved by the arrow keys to a later box: the focus follows it",
       [&](Shop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusPicker(ids.aardvark, ids.resistor);
       },
       Qt::Key_Down, [&](Shop& s) -> QWidget* { return s.picker(ids.kestrel, ids.resistor); }},
      {"a line moved by the arrow keys to an earlier box: the focus follows it",
       [&](Shop& s) {
         ids = fill(s);
         Buy::setWantPack(*s.store, ids.resistor, ids.reel);
         s.show(Screen::buy);
         s.focusPicker(ids.kestrel, ids.resistor);
       },
       Qt::Key_Up, [&](Shop& s) -> QWidget* { return s.picker(ids.aardvark, ids.resistor); }},
      {"a line removed: the picker of the line then at its place",
       [&](Shop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusRemove(ids.aardvark, ids.socket);
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.picker(ids.aardvark, ids.trimmer); }},
      {"the last line of a box removed: the line before's picker",
       [&](Shop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusRemove(ids.aardvark, ids.trimmer);
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.picker(ids.aardvark, ids.socket); }},
      {"the only line of a box removed: the next box's first line's picker",
       [&](Shop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusRemove(ids.bison, ids.udder);
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.picker(ids.kestrel, ids.cap); }},
      {"the only line of the last box removed: the box before's last line's picker",
       [&](Shop& s) {
         ids = fill(s);
         s.show(Screen::buy);
         s.focusRemove(ids.kestrel, ids.cap);
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.picker(ids.bison, ids.udder); }},
      {"the only line of the list removed: the next control of the screen",
       [&](Shop& s) {
         const int64_t v = s.vendor("Aardvark Parts"), p = s.part("Resistor");
         s.pack(p, v, 10);
         s.want(p);
         s.show(Screen::buy);
         s.focusRemove(v, p);
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.buy()->yearBox()->yearField(); }},
      {"a held build built now: the next held build's button",
       [&](Shop& s) {
         const int64_t p = s.part("LED");
         s.store->setCount(p, s.store->addPlace("Shelf", std::nullopt, ""), 10, false);
         const int64_t kit = Kits::addKit(*s.store, "Lamp");
         Kits::addLine(*s.store, kit, p, 1);
         first = Kits::hold(*s.store, kit, 1);
         second = Kits::hold(*s.store, kit, 2);
         s.show(Screen::kits);
         focus(s.held()->buildNowButton(first));
       },
       Qt::Key_Space, [&](Shop& s) -> QWidget* { return s.held()->buildNowButton(second); }},
      {"the only held build built now: the next control of the screen",
       [&](Shop& s) {
         const int64_t p = s.part("LED");
         s.store->setCount(p, s.store->addPlace("Shelf", std::nullopt, ""), 10, false);
         const int64_t kit = Kits::addKit(*s.store, "Lamp");
         Kits::addLine(*s.store, kit, p, 1);
         first = Kits::hold(*s.store, kit, 1);
         s.show(Screen::kits);
         focus(s.held()->buildNowButton(first));
       },
       Qt::Key_Space, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shop shop;
    FilePanels::Fake panels;
    c.setUp(shop);
    if (::testing::Test::HasFatalFailure()) return;
    const int64_t version = shop.model.version();
    QTest::keyClick(QApplication::focusWidget(), c.key);
    for (int i = 0; i < 3; ++i) test::pump();
    EXPECT_EQ(shop.model.version(), version + 1) << "one change";
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now);
    if (!now) continue;
    EXPECT_TRUE(shop.window->screen()->isAncestorOf(now)) << now->metaObject()->className();
    EXPECT_FALSE(shop.window->toolBar()->isAncestorOf(now));
    if (c.expected) {
      QWidget* expected = c.expected(shop);
      EXPECT_TRUE(expected && now == expected) << now->metaObject()->className() << " " << now->parentWidget()->metaObject()->className();
    }
    // Space on whatever has the focus now.
    QTest::keyClick(now, Qt::Key_Space);
    for (int i = 0; i < 3; ++i) test::pump();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_TRUE(panels.asked.empty()) << "no file panel";
    EXPECT_FALSE(shop.model.problem());
  }
}

} // namespace
