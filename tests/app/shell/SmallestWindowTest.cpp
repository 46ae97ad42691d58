// The main window at its smallest size on the seeded store: on every screen
// each control can be reached and each text read (see CutOff.h): nothing
// stands past the right edge of what shows it.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <set>

#include "AppTest.h"
#include "app/catalogue/ImportView.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ActionButton.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Kits.h"
#include "seed/Seed.h"
#include "shell/CutOff.h"

using namespace bc;
using namespace bc::app;

using test::cutList;
using test::cutOff;

namespace {

class SmallestWindow : public test::SettingsTest {
protected:
  std::string path = scratch.path("Seeded.brindlecove");
  Model model{test::seededStore(path), path};
  App app{model, false};
  MainWindow* window = app.newWindow();

  void SetUp() override {
    window->resize(MainWindow::minimumContentSize);
    settle();
  }
  // Shown and laid out, after the refresh a change queues.
  static void settle() {
    for (int i = 0; i < 4; ++i) test::pump();
  }
};

TEST_F(SmallestWindow, EveryScreenOfTheSeededStoreShowsEveryControl) {
  ASSERT_EQ(window->size(), MainWindow::minimumContentSize);
  for (Screen screen : model.screens()) {
    model.setScreen(screen);
    settle();
    ASSERT_TRUE(window->screen());
    const auto found = cutOff(window);
    EXPECT_TRUE(found.empty()) << Screens::raw(screen) << cutList(found);
  }
}

TEST_F(SmallestWindow, LongNamesWidenNoScreenAndNoSheet) {
  Store& store = *model.store();
  const std::string tail = ", the long one with every detail in its name";
  const int64_t led = *store.partID("LED green 0805");
  store.updatePart(led, {{"name", "LED green 0805" + tail}});
  // A vendor without orders: the order list, about to become a table, is
  // not what this looks at.
  std::set<std::string> ordered;
  for (const OrderRow& o : Buy::orders(store)) ordered.insert(o.vendorName);
  for (const VendorRow& v : store.vendorList())
    if (!ordered.count(v.name)) store.updateVendor(v.id, {{"name", v.name + tail}});
  for (const PlaceRow& p : store.placesTree()) store.renamePlace(p.id, p.name + " at the back", std::nullopt);
  for (const KitRow& k : Kits::kits(*model.store())) Kits::addLine(store, k.id, led, 1);
  Kits::addKit(store, "Kit" + tail);
  test::ScopedEnv sheet("BC_PART", "LED green 0805" + tail); // the part sheet opens on the parts screen
  model.attempt([] {});
  for (Screen screen : model.screens()) {
    model.setScreen(screen);
    settle();
    const auto found = cutOff(window);
    EXPECT_TRUE(found.empty()) << Screens::raw(screen) << cutList(found);
  }
}

TEST_F(SmallestWindow, TheControlsInACheckedListsPartCellsShowTheirName) {
  // Lines only guessed or not matched: their part cells hold a name beside
  // a Yes and a pick menu.
  const std::string list = scratch.path("bom.txt");
  test::writeFile(list, "2x 10k 0603\n1 LM358 dual op-amp\n3 unknown widget\n1 electrolytic 470uF radial\n");
  test::ScopedEnv hook("BC_CHECK", list);
  model.setScreen(Screen::check);
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << cutList(cutOff(window));
}

TEST_F(SmallestWindow, ACountRunShowsALongNameAndPathWhole) {
  Store& store = *model.store();
  const int64_t cap = *store.partID("Electrolytic capacitor 100uF");
  store.updatePart(cap, {{"name", std::string("Electrolytic capacitor 100uF 35 V low ESR, radial 6.3 x 7 mm")}});
  const PlaceRow* drawer = nullptr;
  const auto places = store.placesTree();
  for (const PlaceRow& p : places)
    if (p.name == "Drawer 2") drawer = &p;
  ASSERT_TRUE(drawer);
  store.renamePlace(drawer->id, "Drawer 2, the deep one at the back on the left", std::nullopt);
  test::ScopedEnv scan("BC_SCAN", "BC1:L" + std::to_string(drawer->id));
  model.setScreen(Screen::count);
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << cutList(cutOff(window));
}

TEST_F(SmallestWindow, AnImportOfABinaryFileKeepsTheImportPageInTheWindow) {
  // Headers and samples of bytes that are no text, long and without blanks.
  std::string garbage = "\x7f" "ELF\x02\x01\x01";
  for (int i = 0; i < 600; ++i) garbage += char(0x80 + i % 100) + std::string(i % 7 == 0 ? "\x01\x02" : "@");
  garbage += "\n" + garbage + "\n" + garbage + "\n";
  const std::string file = scratch.path("garbage.bin");
  test::writeFile(file, garbage);
  test::ScopedEnv hook("BC_IMPORT", file);
  model.setScreen(Screen::import);
  settle();
  auto* view = qobject_cast<ImportView*>(window->screen());
  ASSERT_TRUE(view);
  EXPECT_TRUE(cutOff(window).empty()) << "loaded" << cutList(cutOff(window));
  view->importButton()->click();
  settle();
  EXPECT_TRUE(cutOff(window).empty()) << "imported" << cutList(cutOff(window));
  for (auto* area : view->findChildren<QScrollArea*>())
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << "not shifted sideways";
}

} // namespace
