// Every screen and every sheet on a store whose names are 60 characters
// long, in the main window at its default and at its least size: no page
// or sheet wider than the room it is shown in (long texts shortened with
// "…" or wrapped), every button wide enough for its title (see CutOff.h).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QScrollArea>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

#include "AppTest.h"
#include "app/buy/BuyView.h"
#include "app/buy/ReceiveView.h"
#include "app/buy/VendorsView.h"
#include "app/catalogue/FieldsView.h"
#include "app/catalogue/PartsView.h"
#include "app/catalogue/PlacesView.h"
#include "app/labels/LabelsView.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/stock/CountView.h"
#include "app/stock/WeighSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/SheetHost.h"
#include "kit/buy/Buy.h"
#include "seed/LongNames.h"
#include "shell/CutOff.h"

using namespace bc;
using namespace bc::app;
namespace Long = bc::test::LongNames;

namespace {

// Runs one test body for each pairing of a Case and a WindowSize. The fixture builds a store of
// long names, a model, an app and a window; the test sizes and shows the window, runs the case's
// before step, chooses the screen, runs its on step, and measures either the sheet that step
// returned or the whole window. The before step has to precede the choice of screen, because it
// sets the files and variables the screen starts from. The fixture is declared ahead of its
// definition because the functions in Case take it by reference.
class LongNamesFit;

// One screen, what is done on it, and the sheet it opens (none: the screen).
struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as gtest demands.
  const char* name;
  Screen screen;
  // Before the screen is chosen: launch variables, settings files.
  std::function<void(LongNamesFit&)> before = {};
  // On the screen: a choice made, a sheet opened (returned, or null).
  std::function<Sheet*(LongNamesFit&, ScreenBase*)> on = {};
};

// gtest finds PrintTo through the namespace of its argument, so it must stay beside Case. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The main window's size.
struct WindowSize {
  QSize size;
};
// Found in the same way, through WindowSize. A size of 800 by 600 prints as 800x600.
void PrintTo(const WindowSize& w, std::ostream* out) { *out << w.size.width() << "x" << w.size.height(); }

// The label stock of 60 characters, chosen by default on the labels screen.
void chooseLongStock(LongNamesFit& t);

// The members depend on their order: path needs scratch from the base class, model needs path, app
// needs model and window needs app. Destruction runs backwards, so the hooks end before the app
// and the model do.
class LongNamesFit : public test::SettingsTest, public ::testing::WithParamInterface<std::tuple<Case, WindowSize>> {
public:
  using test::SettingsTest::folder;
  using test::SettingsTest::scratch;
  std::string path = scratch.path("Long names.brindlecove");
  Model model{Long::store(path), path};
  App app{model, false};
  MainWindow* window = app.newWindow();
  // Kept until the fixture ends, since a ScopedEnv local to a before step would be gone by the
  // time the screen is chosen. The pointers let the vector grow without moving the ScopedEnv
  // objects themselves.
  std::vector<std::unique_ptr<test::ScopedEnv>> hooks;

  Store& store() { return *model.store(); }
  void hook(const char* name, const std::string& value) { hooks.push_back(std::make_unique<test::ScopedEnv>(name, value)); }
  // Returns the first order with that vendor name. A miss is recorded as a failure and gives 0;
  // gtest's fatal checks cannot be used in a function that returns a value.
  int64_t orderOf(const char* vendor) {
    for (const OrderRow& o : Buy::orders(store()))
      if (o.vendorName == vendor) return o.id;
    ADD_FAILURE() << "no order of " << vendor;
    return 0;
  }
  // Takes the last place of the tree, so the cases depend on the order in which the store lists
  // places. The tree must not be empty.
  int64_t drawer() { return store().placesTree().back().id; }
  // Shown and laid out, after the refreshes a change queues.
  static void settle() {
    // Work done in one turn may queue more for the next, so several turns are run. The number is
    // fixed and does not wait for an empty queue.
    for (int i = 0; i < 6; ++i) test::turn();
  }
};

// The settings folder may not exist yet, and creating it again does no harm. The id "own-1" has to
// belong to the long-named stock, which onLongStock confirms by the text shown.
void chooseLongStock(LongNamesFit& t) {
  std::filesystem::create_directories(t.folder);
  test::writeFile(t.folder + "/labels.json", R"({"nudge": {}, "printer": "My printer", "stock": "own-1"})");
}

// A screen of another class is recorded as a failure and comes back as null.
template <class View>
View* as(ScreenBase* screen) {
  auto* view = qobject_cast<View*>(screen);
  EXPECT_TRUE(view);
  return view;
}

// The labels screen on that stock.
LabelsView* onLongStock(ScreenBase* screen) {
  auto* view = as<LabelsView>(screen);
  EXPECT_EQ(view->stockPicker()->currentText().toStdString(), Long::labelStock);
  return view;
}

// The fields are name, screen, before and on; an empty {} holds the place of before when only on
// is given. The functions receive the fixture as an argument because none exists yet when this
// table is built.
const Case cases[] = {
    {"parts", Screen::parts},
    {"part_sheet", Screen::parts, {},
     [](LongNamesFit& t, ScreenBase* s) {
       auto* view = as<PartsView>(s);
       view->sheets()->present(*t.store().partID(Long::part));
       return view->sheets()->sheet();
     }},
    {"check", Screen::check,
     [](LongNamesFit& t) {
       // Each line of the list is a quantity and a name, so a part, a substitute and a kit are
       // asked for at once.
       const std::string list = t.scratch.path("list.txt");
       test::writeFile(list, std::string("2 ") + Long::part + "\n4 " + Long::substitute + "\n1 " + Long::kit + "\n");
       t.hook("BC_CHECK", list);
       t.hook("BC_BOARDS", "10");
     }},
    {"kits", Screen::kits},
    {"buy", Screen::buy},
    {"order_sheet_northbridge", Screen::buy, {},
     [](LongNamesFit& t, ScreenBase* s) {
       auto* view = as<BuyView>(s);
       view->sheets()->present(t.orderOf(Long::northbridge));
       return view->sheets()->sheet();
     }},
    {"order_sheet_received", Screen::buy, {},
     [](LongNamesFit& t, ScreenBase* s) {
       auto* view = as<BuyView>(s);
       view->sheets()->present(t.orderOf(Long::vendor));
       return view->sheets()->sheet();
     }},
    {"receive_northbridge", Screen::receive},
    {"receive_received", Screen::receive, {},
     [](LongNamesFit& t, ScreenBase* s) -> Sheet* {
       IdCombo* picker = as<ReceiveView>(s)->orderPicker();
       const int64_t order = t.orderOf(Long::vendor);
       const auto& entries = picker->entries();
       // The picker may have one row ahead of its entries, and the row number is then one higher.
       // With 3 entries and 4 rows, entry 1 sits at row 2; with 3 rows it sits at row 1.
       for (size_t i = 0; i < entries.size(); ++i)
         if (entries[i].id == order) Q_EMIT picker->activated(int(i) + (picker->count() > int(entries.size()) ? 1 : 0));
       EXPECT_EQ(picker->value(), order);
       return nullptr;
     }},
    {"labels", Screen::labels, chooseLongStock,
     [](LongNamesFit&, ScreenBase* s) -> Sheet* {
       onLongStock(s);
       return nullptr;
     }},
    {"labels_places", Screen::labels,
     chooseLongStock,
     [](LongNamesFit&, ScreenBase* s) -> Sheet* {
       // Relies on the wanted kind being the last button of the group; a kind added after it would
       // change what this case shows.
       onLongStock(s)->kindPicker()->buttons().back()->click();
       return nullptr;
     }},
    {"measure_sheet", Screen::labels,
     chooseLongStock,
     [](LongNamesFit&, ScreenBase* s) {
       auto* view = onLongStock(s);
       view->measureButton()->click();
       return view->sheets()->sheet();
     }},
    {"count", Screen::count},
    {"count_run", Screen::count, [](LongNamesFit& t) { t.hook("BC_SCAN", "BC1:L" + std::to_string(t.drawer())); }},
    {"weigh_sheet", Screen::count, [](LongNamesFit& t) { t.hook("BC_SCAN", "BC1:L" + std::to_string(t.drawer())); },
     [](LongNamesFit&, ScreenBase* s) -> Sheet* {
       auto* view = as<CountView>(s);
       view->weighButton()->click();
       // This sheet comes from the view itself and not from a sheet host.
       return view->weighSheet();
     }},
    {"places", Screen::places},
    {"place_sheet", Screen::places, {},
     [](LongNamesFit& t, ScreenBase* s) {
       auto* view = as<PlacesView>(s);
       view->sheets()->present(t.drawer());
       return view->sheets()->sheet();
     }},
    {"fields", Screen::fields},
    {"field_sheet", Screen::fields, {},
     [](LongNamesFit&, ScreenBase* s) {
       auto* view = as<FieldsView>(s);
       view->sheets()->present();
       return view->sheets()->sheet();
     }},
    {"vendors", Screen::vendors},
    {"vendor_sheet", Screen::vendors, {},
     [](LongNamesFit& t, ScreenBase* s) {
       auto* view = as<VendorsView>(s);
       view->sheets()->present(*t.store().vendorID(Long::vendor));
       return view->sheets()->sheet();
     }},
    {"import", Screen::import,
     [](LongNamesFit& t) {
       const std::string table = t.scratch.path("parts.csv");
       // Four columns split by semicolons, with long names in both the header and the row. Room
       // and cabinet are joined by " › " into a single place cell.
       test::writeFile(table, std::string("Name;Place;Qty;") + Long::textField + "\n" + Long::part + ";" + Long::room +
                                  " › " + Long::cabinet + ";12;" + Long::choice + "\n");
       t.hook("BC_IMPORT", table);
     }},
    {"start_sheet", Screen::parts, {},
     [](LongNamesFit& t, ScreenBase*) {
       // The start sheet belongs to the window, so the screen passed in is not used.
       t.window->startSheets()->present();
       return t.window->startSheets()->sheet();
     }},
};

TEST_P(LongNamesFit, NoPageOrSheetIsWiderThanItsRoomAndEveryButtonIsWhole) {
  const auto& [c, windowSize] = GetParam();
  const QSize size = windowSize.size;
  window->resize(size);
  window->show();
  settle();
  if (c.before) c.before(*this);
  model.setScreen(c.screen);
  settle();
  ScreenBase* screen = window->screen();
  // Stops here on null, since the on step would be handed the missing screen.
  ASSERT_TRUE(screen);
  Sheet* sheet = c.on ? c.on(*this, screen) : nullptr;
  settle();
  EXPECT_EQ(window->size(), size) << "the window keeps its size";
  // The hint tells how much width the contents ask for, even if the window did not grow to give it
  // to them.
  EXPECT_LE(window->minimumSizeHint().width(), size.width());
  if (sheet) {
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_LE(sheet->width(), size.width());
  }
  // The cast gives both branches of the conditional one type, as Sheet and MainWindow pointers do
  // not convert to each other.
  const auto found = test::cutOff(sheet ? static_cast<QWidget*>(sheet) : window);
  EXPECT_TRUE(found.empty()) << test::cutList(found);
}

// The 23 cases at two sizes make 46 tests.
INSTANTIATE_TEST_SUITE_P(EveryScreenAndSheet, LongNamesFit,
                         ::testing::Combine(::testing::ValuesIn(cases),
                                            ::testing::Values(WindowSize{MainWindow::minimumContentSize},
                                                              WindowSize{MainWindow::defaultSize})),
                         [](const ::testing::TestParamInfo<LongNamesFit::ParamType>& info) {
                           // The name joins the case and the width, as in parts_800 for a window
                           // 800 wide. The two sizes must differ in width, or gtest would reject
                           // the names as duplicates.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param).size.width());
                         });

} // namespace
