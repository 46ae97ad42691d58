// The screens of a large workshop (50,000 parts) that list more than the
// parts screen: the buy screen with 1,000 and 10,000 orders and with 2,000
// buy lines (and a pick, Remove and Make Order on those), leaving it as the
// main window does, the order sheet, and the kits and labels screens and
// the part sheet with their part pickers; each beside the engine's reads it
// needs, in the same run. Then the switch from
// the buy screen to the parts screen and back, five times, in the main
// window; and the resident memory of the program on the workshop of
// 100,000 parts, idle, after every screen and a search, and after a search
// that lists every part and one that lists none, each measured in a
// process of its own.
//
//   screens_bench [Google Benchmark options]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "Ratios.h"
#include "Workshop.h"
#include "app/buy/BuyView.h"
#include "app/buy/OrderSheet.h"
#include "app/catalogue/PartSheet.h"
#include "app/catalogue/PartsView.h"
#include "app/labels/LabelsView.h"
#include "app/model/Model.h"
#include "app/model/Screen.h"
#include "app/shell/MainWindow.h"
#include "app/stock/KitsView.h"
#include "kit/base/Memory.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"
#include "kit/labels/Labels.h"
#include "kit/stock/Kits.h"

namespace fs = std::filesystem;
using bc::app::Model;
using bc::app::Screen;

namespace {

// A model per store file, made once the application is.
Model& modelOn(const std::string& path) {
  static std::map<std::string, std::unique_ptr<Model>> models;
  auto& m = models[path];
  if (!m) m = std::make_unique<Model>(bc::Store::open(path, "bench"), path);
  return *m;
}

Model& ordersModel(int orders) { return modelOn(bench::workshopWithOrders(orders)); }
Model& linesModel() { return modelOn(bench::workshopWithOrders(10000, 2000)); }
Model& workshopModel() { return modelOn(bench::workshop().store); }

// Every deferred deletion run and every queued event handled, as the event
// loop does before it waits again.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A screen as the main window shows it: made, read, laid out and painted.
// The layouts its refresh asked for are done before the painting, as the
// event loop does them (a layout request goes before the paint's update
// request): painted at once, the screen would be painted at the sizes it
// had before, and laid out and painted again afterwards, out of the time.
template <typename View>
std::unique_ptr<View> showScreen(Model& model) {
  auto view = std::make_unique<View>(model);
  view->resize(1000, 700);
  view->show();
  view->start();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  benchmark::DoNotOptimize(view->grab());
  return view;
}

// The part names the store keeps for its pickers read afresh by the next
// screen, as after any change: one statement that changes nothing, through
// the store's connection.
void forgetNames(Model& model) { model.store()->db->exec("UPDATE parts SET min = min WHERE id = 1"); }

// Times making and painting a screen, its deletion left out. As in the main
// window, the screen shown before is deleted after the next one is made:
// what they share (fonts, styles) stays loaded. With `fresh`, the part names
// are read again for each screen.
template <typename View>
void timeScreen(benchmark::State& state, Model& model, bool fresh = false) {
  std::unique_ptr<View> before;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      forgetNames(model);
      settle();
      state.ResumeTiming();
    }
    auto view = showScreen<View>(model);
    state.PauseTiming();
    view->hide();
    before = std::move(view);
    settle();
    state.ResumeTiming();
  }
  before.reset();
  settle();
}

// The part names a picker lists, read as plainly as it gets.
size_t plainNames(bc::Store& store) {
  size_t n = 0;
  store.db->each("SELECT id, name FROM parts WHERE gone = 0 ORDER BY name", {},
                 [&](const bc::SQLCursor& r) { n += r.text(1).size(); });
  return n;
}

// ---- The engine's reads under each screen -----------------------------------------------

void buyReads(bc::Store& store) {
  benchmark::DoNotOptimize(bc::Buy::orders(store));
  benchmark::DoNotOptimize(bc::Buy::buyList(store));
  benchmark::DoNotOptimize(store.vendorList());
}

void kitsReads(bc::Store& store) {
  const auto kits = bc::Kits::kits(store);
  if (!kits.empty()) {
    benchmark::DoNotOptimize(bc::Kits::lines(store, kits.front().id));
    benchmark::DoNotOptimize(bc::Kits::check(store, kits.front().id, 1, std::nullopt));
  }
  benchmark::DoNotOptimize(bc::Kits::heldBuilds(store));
  benchmark::DoNotOptimize(plainNames(store));
}

void labelsReads(bc::Store& store) {
  benchmark::DoNotOptimize(bc::Labels::stocks(store));
  benchmark::DoNotOptimize(bc::Labels::layout(store, "parts"));
  benchmark::DoNotOptimize(store.fieldList());
  benchmark::DoNotOptimize(plainNames(store));
}

// The part whose sheet is opened: the first line of the build kit, with
// stock in three bins and lots.
constexpr int64_t kSheetPart = 1;

void partSheetReads(bc::Store& store) {
  const int64_t p = kSheetPart;
  benchmark::DoNotOptimize(store.part(p));
  benchmark::DoNotOptimize(store.partFields(p));
  benchmark::DoNotOptimize(store.fieldList());
  benchmark::DoNotOptimize(store.stockFor(p));
  benchmark::DoNotOptimize(bc::Kits::held(store, p));
  benchmark::DoNotOptimize(bc::Kits::whereUsed(store, p));
  benchmark::DoNotOptimize(bc::Receive::lotsFor(store, p));
  benchmark::DoNotOptimize(bc::Receive::partCosts(store, p));
  benchmark::DoNotOptimize(store.nicknames(p));
  benchmark::DoNotOptimize(store.packsFor(p));
  benchmark::DoNotOptimize(store.vendorList());
  benchmark::DoNotOptimize(store.substitutes(p));
  benchmark::DoNotOptimize(store.placesTree());
  benchmark::DoNotOptimize(plainNames(store));
}

// The order whose sheet is opened: one of the last of 10,000, not yet all
// received.
constexpr int64_t kSheetOrder = 9995;

void orderSheetReads(bc::Store& store) {
  benchmark::DoNotOptimize(bc::Buy::order(store, kSheetOrder));
  benchmark::DoNotOptimize(bc::Buy::orderLines(store, kSheetOrder));
}

} // namespace

// ---- The buy screen ------------------------------------------------------------------

static void buyReadsOf(benchmark::State& state, std::function<Model&()> model) {
  bc::Store& store = *model().store();
  for (auto _ : state) buyReads(store);
}

static void buyShown(benchmark::State& state, std::function<Model&()> model) {
  timeScreen<bc::app::BuyView>(state, model());
}

namespace {

// A main window on a store, resized as the program's, showing one screen.
std::unique_ptr<bc::app::MainWindow> windowOn(Model& model, Screen screen) {
  model.setScreen(screen);
  auto window = std::make_unique<bc::app::MainWindow>(model);
  window->resize(bc::app::MainWindow::defaultSize);
  window->show();
  settle();
  benchmark::DoNotOptimize(window->grab());
  return window;
}

// The main window going to another screen: the screen left deleted, the
// new one made, shown and painted.
void go(bc::app::MainWindow& window, Model& model, Screen screen) {
  model.setScreen(screen);
  settle();
  benchmark::DoNotOptimize(window.grab());
}

} // namespace

// Leaving a screen for the parts screen, from the screen left to the parts
// painted.
static void leaveFor(benchmark::State& state, std::function<Model&()> model, Screen from) {
  Model& m = model();
  auto window = windowOn(m, from);
  for (auto _ : state) {
    go(*window, m, Screen::parts);
    state.PauseTiming();
    go(*window, m, from);
    state.ResumeTiming();
  }
}

// The buy screen's reads, as often as five switches to it and back ask.
static void buyReadsTenTimes(benchmark::State& state) {
  bc::Store& store = *ordersModel(10000).store();
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) {
      benchmark::DoNotOptimize(bc::Buy::orders(store));
      benchmark::DoNotOptimize(bc::Buy::buyList(store));
    }
}

// From the buy screen to the parts screen and back, five times.
static void switchFiveTimes(benchmark::State& state) {
  Model& m = ordersModel(10000);
  auto window = windowOn(m, Screen::buy);
  for (auto _ : state)
    for (int i = 0; i < 5; ++i) {
      go(*window, m, Screen::parts);
      go(*window, m, Screen::buy);
    }
}

namespace {

// A change on the buy screen of the 2,000-line store, as its buttons make
// it: the store's change and the screen read, laid out and painted anew.
// Each run starts from a fresh copy of the store, with the screen shown.
using BuyChange = std::function<void(bc::Store&, const std::vector<bc::BuyGroup>&)>;

void timeBuyChange(benchmark::State& state, const BuyChange& change) {
  const std::string source = bench::workshopWithOrders(10000, 2000);
  const std::string path = fs::path(source).replace_filename("buy-change-bench.brindlecove").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    auto model = std::make_unique<Model>(bc::Store::open(path, "bench"), path);
    auto view = showScreen<bc::app::BuyView>(*model);
    settle();
    const auto groups = bc::Buy::buyList(*model->store());
    state.ResumeTiming();
    model->attempt([&] { change(*model->store(), groups); });
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    benchmark::DoNotOptimize(view->grab());
    state.PauseTiming();
    view.reset();
    model.reset();
    settle();
    state.ResumeTiming();
  }
  fs::remove(path);
}

// The vendor box with the most lines.
const bc::BuyGroup* largestBox(const std::vector<bc::BuyGroup>& groups) {
  const bc::BuyGroup* largest = nullptr;
  for (const auto& g : groups)
    if (g.vendor && (!largest || g.lines.size() > largest->lines.size())) largest = &g;
  return largest;
}

} // namespace

// A pick of another pack for a line, which moves it to that pack's vendor's box.
static void buyPick(benchmark::State& state) {
  timeBuyChange(state, [](bc::Store& store, const std::vector<bc::BuyGroup>& groups) {
    for (const auto& g : groups)
      for (const auto& l : g.lines)
        for (const auto& p : store.packsFor(l.part))
          if (p.vendor != g.vendor) {
            bc::Buy::setWantPack(store, l.part, p.id);
            return;
          }
  });
}

// Remove on a line in the middle of the largest box.
static void buyRemove(benchmark::State& state) {
  timeBuyChange(state, [](bc::Store& store, const std::vector<bc::BuyGroup>& groups) {
    if (const auto* box = largestBox(groups); box && !box->lines.empty())
      bc::Buy::removeWant(store, box->lines[box->lines.size() / 2].part);
  });
}

// Make Order on the largest box.
static void buyMakeOrder(benchmark::State& state) {
  timeBuyChange(state, [](bc::Store& store, const std::vector<bc::BuyGroup>& groups) {
    if (const auto* box = largestBox(groups)) bc::Buy::makeOrder(store, *box->vendor);
  });
}

// ---- The order sheet -----------------------------------------------------------------

static void orderReads(benchmark::State& state) {
  bc::Store& store = *ordersModel(10000).store();
  for (auto _ : state) orderSheetReads(store);
}

// The sheet of one of the last orders, not yet all received, of a store
// with so many orders.
static void orderSheetShown(benchmark::State& state, int orders) {
  Model& m = ordersModel(orders);
  QWidget owner;
  owner.resize(1000, 700);
  owner.show();
  settle();
  for (auto _ : state) {
    auto* sheet = new bc::app::OrderSheet(m, orders - 5, &owner);
    sheet->show();
    benchmark::DoNotOptimize(sheet->grab());
    state.PauseTiming();
    if (!sheet->loaded()) state.SkipWithError("the sheet read nothing");
    delete sheet;
    settle();
    state.ResumeTiming();
  }
}

// ---- The screens and the sheet with part pickers ---------------------------------

static void readsOf(benchmark::State& state, void (*reads)(bc::Store&)) {
  bc::Store& store = *workshopModel().store();
  for (auto _ : state) reads(store);
}

static void kitsShown(benchmark::State& state, bool fresh) {
  timeScreen<bc::app::KitsView>(state, workshopModel(), fresh);
}
static void labelsShown(benchmark::State& state, bool fresh) {
  timeScreen<bc::app::LabelsView>(state, workshopModel(), fresh);
}

static void partSheetShown(benchmark::State& state, bool fresh) {
  Model& m = workshopModel();
  QWidget owner;
  owner.resize(1000, 700);
  owner.show();
  settle();
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      forgetNames(m);
      settle();
      state.ResumeTiming();
    }
    auto* sheet = new bc::app::PartSheet(m, kSheetPart, &owner);
    sheet->show();
    benchmark::DoNotOptimize(sheet->grab());
    state.PauseTiming();
    delete sheet;
    settle();
    state.ResumeTiming();
  }
}

namespace {

// ---- Resident memory ----------------------------------------------------------------

// The process's resident size now, in KiB (VmRSS), or -1.
long residentKiB() { return bench::statusKiB("VmRSS"); }

// The event loop run for a while, as a program waiting for its user does.
void idle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1500) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

void searchFor(bc::app::MainWindow& window, const QString& text) {
  auto* parts = qobject_cast<bc::app::PartsView*>(window.screen());
  if (!parts) return;
  parts->searchField()->setText(text);
  benchmark::DoNotOptimize(window.grab());
  idle();
}

// One measuring process: the program's main window on the workshop of
// 100,000 parts (the parts screen first), idle; then every screen shown in
// turn and the parts screen with a search; then a search that lists every
// part and one that lists none. Prints the three resident sizes in KiB.
int memoryChild() {
  Model model(bc::Store::open(bench::workshop(2).store, "bench"), bench::workshop(2).store);
  model.setScreen(Screen::parts);
  bc::app::MainWindow window(model);
  window.resize(bc::app::MainWindow::defaultSize);
  window.show();
  benchmark::DoNotOptimize(window.grab());
  idle();
  const long atIdle = residentKiB();
  for (Screen screen : bc::app::Screens::all()) {
    model.setScreen(screen);
    benchmark::DoNotOptimize(window.grab());
    idle();
  }
  model.setScreen(Screen::parts);
  idle();
  searchFor(window, QStringLiteral("10k 0603"));
  const long afterScreens = residentKiB();
  searchFor(window, QString());
  const long beforeNone = residentKiB();
  searchFor(window, QStringLiteral("no part is named so"));
  const long afterNone = residentKiB();
  std::printf("%ld %ld %ld %ld\n", atIdle, afterScreens, beforeNone, afterNone);
  return 0;
}

// The figures of one measuring process, or none when it failed.
std::vector<long> memoryFigures() {
  const auto output = bench::outputOfSelf({"--memory"});
  if (!output) return {};
  const std::string& out = *output;
  std::vector<long> figures;
  const char* at = out.data();
  const char* end = out.data() + out.size();
  while (at < end) {
    long v = 0;
    auto [next, ec] = std::from_chars(at, end, v);
    if (ec != std::errc()) break;
    figures.push_back(v);
    at = next;
    while (at < end && (*at == ' ' || *at == '\n')) ++at;
  }
  return figures;
}

} // namespace

// Resident memory in MB (10^6 bytes, as the goals count them).
static void residentMemory(benchmark::State& state) {
  std::vector<long> figures;
  for (auto _ : state) figures = memoryFigures();
  if (figures.size() != 4) {
    state.SkipWithError("the measuring process failed");
    return;
  }
  auto mb = [](long kib) { return double(kib) * 1024 / 1e6; };
  state.counters["idle_MB"] = mb(figures[0]);
  state.counters["screens_MB"] = mb(figures[1]);
  // After a search that lists every part and one that lists none, beside
  // the program idle on its first screen.
  state.counters["allThenNone_MB"] = mb(figures[3]) - mb(figures[0]);
}

namespace {

void registerAll() {
  // In-process figures count this thread's processor time, which other
  // work on a busy machine does not inflate; the switches count the time a
  // user waits as well.
  auto ms = [](benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });
  };
  for (int orders : {1000, 10000}) {
    const std::string n = std::to_string(orders) + "orders";
    auto model = [orders]() -> Model& { return ordersModel(orders); };
    ms(benchmark::RegisterBenchmark(("Baseline/buyReads/" + n).c_str(), buyReadsOf, model));
    ms(benchmark::RegisterBenchmark(("BuyView/show/" + n).c_str(), buyShown, model));
    ms(benchmark::RegisterBenchmark(("BuyView/leave/" + n).c_str(), leaveFor, model, Screen::buy));
    ms(benchmark::RegisterBenchmark(("MainWindow/parts/" + n).c_str(), leaveFor, model, Screen::fields));
  }
  auto lines = []() -> Model& { return linesModel(); };
  ms(benchmark::RegisterBenchmark("Baseline/buyReads/2000lines", buyReadsOf, lines));
  ms(benchmark::RegisterBenchmark("BuyView/show/2000lines", buyShown, lines));
  ms(benchmark::RegisterBenchmark("BuyView/leave/2000lines", leaveFor, lines, Screen::buy));
  ms(benchmark::RegisterBenchmark("MainWindow/parts/2000lines", leaveFor, lines, Screen::fields));
  ms(benchmark::RegisterBenchmark("BuyView/pick/2000lines", buyPick))->Iterations(3);
  ms(benchmark::RegisterBenchmark("BuyView/remove/2000lines", buyRemove))->Iterations(3);
  ms(benchmark::RegisterBenchmark("BuyView/makeOrder/2000lines", buyMakeOrder))->Iterations(3);
  ms(benchmark::RegisterBenchmark("Baseline/buyReads/10times", buyReadsTenTimes));
  ms(benchmark::RegisterBenchmark("MainWindow/buyPartsBuy/5times", switchFiveTimes))->Iterations(1);
  ms(benchmark::RegisterBenchmark("MainWindow/buyPartsBuy/5times/wall", switchFiveTimes))->Iterations(1)->UseRealTime();

  ms(benchmark::RegisterBenchmark("Baseline/orderSheetReads", orderReads));
  ms(benchmark::RegisterBenchmark("OrderSheet/show", orderSheetShown, 10000));
  ms(benchmark::RegisterBenchmark("OrderSheet/show/1000orders", orderSheetShown, 1000));

  ms(benchmark::RegisterBenchmark("Baseline/kitsReads", readsOf, kitsReads));
  ms(benchmark::RegisterBenchmark("KitsView/show", kitsShown, false));
  ms(benchmark::RegisterBenchmark("KitsView/show/namesRead", kitsShown, true));
  ms(benchmark::RegisterBenchmark("Baseline/labelsReads", readsOf, labelsReads));
  ms(benchmark::RegisterBenchmark("LabelsView/show", labelsShown, false));
  ms(benchmark::RegisterBenchmark("LabelsView/show/namesRead", labelsShown, true));
  ms(benchmark::RegisterBenchmark("Baseline/partSheetReads", readsOf, partSheetReads));
  ms(benchmark::RegisterBenchmark("PartSheet/show", partSheetShown, false));
  ms(benchmark::RegisterBenchmark("PartSheet/show/namesRead", partSheetShown, true));

  benchmark::RegisterBenchmark("Memory/resident/100000parts", residentMemory)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// Each screen figure beside the engine's reads under it, or beside the
// screen that is shown next.
const bench::Pair kPairs[] = {
    {"BuyView/show/1000orders", "Baseline/buyReads/1000orders", 1.5},
    {"BuyView/show/10000orders", "Baseline/buyReads/10000orders", 1.5},
    {"BuyView/show/2000lines", "Baseline/buyReads/2000lines", 1.5},
    {"BuyView/leave/1000orders", "MainWindow/parts/1000orders", 1},
    {"BuyView/leave/10000orders", "MainWindow/parts/10000orders", 1},
    {"BuyView/leave/2000lines", "MainWindow/parts/2000lines", 1},
    {"MainWindow/buyPartsBuy/5times", "Baseline/buyReads/10times", 0},
    {"MainWindow/buyPartsBuy/5times/wall", "Baseline/buyReads/10times", 0},
    {"OrderSheet/show", "Baseline/orderSheetReads", 1.5},
    {"OrderSheet/show", "OrderSheet/show/1000orders", 0},
    {"KitsView/show", "Baseline/kitsReads", 1.5},
    {"KitsView/show/namesRead", "Baseline/kitsReads", 1.5},
    {"LabelsView/show", "Baseline/labelsReads", 1.5},
    {"LabelsView/show/namesRead", "Baseline/labelsReads", 1.5},
    {"PartSheet/show", "Baseline/partSheetReads", 1.5},
    {"PartSheet/show/namesRead", "Baseline/partSheetReads", 1.5},
};

// The goals in time and memory of the same run.
void printGoals(const bench::RatioReporter& reporter, const std::map<std::string, double>& memory) {
  std::printf("%-38s %12s %10s\n", "goal", "figure", "");
  for (const char* name : {"MainWindow/buyPartsBuy/5times", "MainWindow/buyPartsBuy/5times/wall"}) {
    auto time = reporter.seconds.find(name);
    if (time == reporter.seconds.end())
      std::printf("%-38s %12s %10s\n", name, "missing", "< 2 s");
    else
      std::printf("%-38s %12s %10s  %s\n", name, bench::readable(time->second).c_str(), "< 2 s",
                  time->second < 2 ? "met" : "MISSED");
  }
  const struct {
    const char* name;
    const char* counter;
    double mb;
  } goals[] = {{"resident memory idle", "idle_MB", 150},
               {"after every screen and a search", "screens_MB", 180},
               {"every part, then none, over idle", "allThenNone_MB", 10}};
  for (const auto& g : goals) {
    auto it = memory.find(g.counter);
    const std::string goal = "< " + bench::fixed(g.mb, 0) + " MB";
    if (it == memory.end()) {
      std::printf("%-38s %12s %10s\n", g.name, "missing", goal.c_str());
      continue;
    }
    std::printf("%-38s %12s %10s  %s\n", g.name, (bench::fixed(it->second, 1) + " MB").c_str(), goal.c_str(),
                it->second < g.mb ? "met" : "MISSED");
  }
  std::printf("\n");
}

// Keeps the memory counters beside the times.
class Reporter : public bench::RatioReporter {
public:
  Reporter() : bench::RatioReporter(true) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      for (const auto& [name, counter] : run.counters) memory[name] = counter.value;
    bench::RatioReporter::ReportRuns(runs);
  }
  std::map<std::string, double> memory;
};

} // namespace

int main(int argc, char** argv) {
  bc::Memory::tuneAllocator(); // as the program does at start
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string support = bench::workshop().folder + "/screens-bench-support";
  fs::create_directories(support);
  setenv("BC_SUPPORT", support.c_str(), 1);
  for (const char* hook : {"BC_PART", "BC_ORDER", "BC_CHECK", "BC_SCAN", "BC_IMPORT", "BC_DOC", "BC_TAB"})
    unsetenv(hook);
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (argc == 2 && std::string(argv[1]) == "--memory") return memoryChild();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The stores made before anything is timed.
  bench::workshop(2);
  for (int orders : {1000, 10000}) bench::workshopWithOrders(orders);
  bench::workshopWithOrders(10000, 2000);
  registerAll();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printRatios(reporter, kPairs);
  printGoals(reporter, reporter.memory);
  benchmark::Shutdown();
  return 0;
}
