// The count screen on the large workshop store (50,000 parts, 2,000 places
// four deep, 150,000 stock rows, a million history records): a place's
// label scanned until its first item shows, painted, for a bin, a box, a
// shelf and a whole room; one count typed and stored until the next item
// shows; and the screen shown with the places due. Each beside the engine's
// call it waits on (Counting::queue, Store::setCount in one store operation,
// Counting::due), so the screen's own share stands out. A scan should be
// answered within 100 ms; the closing table says how each one did.
//
//   count_bench [Google Benchmark options]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Ratios.h"
#include "Workshop.h"
#include "app/model/Model.h"
#include "app/stock/CountView.h"
#include "app/widgets/ActionButton.h"
#include "kit/base/Memory.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Counting.h"

namespace fs = std::filesystem;
using bc::app::CountView;
using bc::app::Model;

namespace {

Model* theModel = nullptr;
Model& model() { return *theModel; }

// The first place of each depth in tree order: a room, a shelf in it, a box
// in that, a bin in that.
const std::map<int, int64_t>& placeAtDepth() {
  static const std::map<int, int64_t> places = [] {
    std::map<int, int64_t> out;
    for (const auto& p : model().store()->placesTree())
      if (!out.count(p.depth)) out.emplace(p.depth, p.id);
    return out;
  }();
  return places;
}

const char* const kDepthNames[] = {"room", "shelf", "box", "bin"};

std::unique_ptr<CountView> showScreen(Model& m) {
  auto view = std::make_unique<CountView>(m);
  view->resize(1000, 760);
  view->show();
  view->start();
  benchmark::DoNotOptimize(view->grab());
  return view;
}

} // namespace

// The engine's queue of a place and its sub-places.
static void queueOfPlace(benchmark::State& state, int depth) {
  const int64_t place = placeAtDepth().at(depth);
  size_t items = 0;
  for (auto _ : state) items = bc::Counting::queue(*model().store(), place).size();
  state.counters["items"] = double(items);
}

// The place's label scanned: the code and Return in the scan field until the
// first item and the queue table are painted.
static void scanPlace(benchmark::State& state, int depth) {
  const int64_t place = placeAtDepth().at(depth);
  auto view = showScreen(model());
  const QString code = QStringLiteral("BC1:L%1").arg(place);
  for (auto _ : state) {
    state.PauseTiming();
    if (view->counting()) QTest::mouseClick(view->stopButton(), Qt::LeftButton);
    QCoreApplication::processEvents(); // the due list read when the run ended
    view->scanField()->setText(code);
    state.ResumeTiming();
    QTest::keyClick(view->scanField(), Qt::Key_Return);
    benchmark::DoNotOptimize(view->grab());
  }
  if (!view->counting()) state.SkipWithError("the scan began no run");
  state.counters["items"] = double(view->items().size());
}

namespace {

// A model on a copy of the workshop store, for the benchmarks that count.
Model& changingModel() {
  static Model* model = [] {
    const std::string path = bench::copyOfStore("count-bench-changes");
    return new Model(bc::Store::open(path, "bench"), path);
  }();
  return *model;
}

} // namespace

// The engine's store of one count, as the screen makes it: one store operation.
static void storeCount(benchmark::State& state) {
  Model& m = changingModel();
  const auto items = bc::Counting::queue(*m.store(), placeAtDepth().at(3));
  size_t i = 0;
  for (auto _ : state) {
    const auto& item = items[i++ % items.size()];
    m.attempt([&] { m.store()->setCount(item.part, item.place, double(i % 50), false); });
  }
}

// One count typed and Return pressed in a bin's run: stored, and the next
// item shown and painted.
static void countOne(benchmark::State& state) {
  Model& m = changingModel();
  auto view = showScreen(m);
  const QString code = QStringLiteral("BC1:L%1").arg(placeAtDepth().at(3));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!view->counting() || view->index() + 1 >= view->items().size()) {
      if (view->counting()) QTest::mouseClick(view->stopButton(), Qt::LeftButton);
      QCoreApplication::processEvents();
      view->scanField()->setText(code);
      QTest::keyClick(view->scanField(), Qt::Key_Return);
    }
    view->countField()->setText(QString::number(++round % 50));
    state.ResumeTiming();
    QTest::keyClick(view->countField(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the refresh of the change
    benchmark::DoNotOptimize(view->grab());
  }
}

// The screen painted during a bin's run, nothing changed: the part of each
// figure above that is drawing alone.
static void paintRun(benchmark::State& state) {
  auto view = showScreen(model());
  view->scanField()->setText(QStringLiteral("BC1:L%1").arg(placeAtDepth().at(3)));
  QTest::keyClick(view->scanField(), Qt::Key_Return);
  for (auto _ : state) benchmark::DoNotOptimize(view->grab());
  if (!view->counting()) state.SkipWithError("the scan began no run");
}

// The engine's due list at the weekly number.
static void dueList(benchmark::State& state) {
  bc::Store& store = *model().store();
  const int64_t limit = bc::Counting::perWeek(store);
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::due(store, bc::Buy::today(), limit));
}

// The screen made, shown with the due list, and painted.
static void showDue(benchmark::State& state) {
  for (auto _ : state) {
    auto view = showScreen(model());
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}

namespace {

// The queue and the scan of a place at each depth, under the names the
// closing tables look for: the depth is bound here, not passed as an
// argument, which Google Benchmark would append to the name ("/3").
void registerPlaces() {
  for (int depth : {3, 2, 1, 0}) {
    const std::string name = kDepthNames[depth];
    benchmark::RegisterBenchmark(("Baseline/queue/" + name).c_str(), queueOfPlace, depth)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark(("CountView/scan/" + name).c_str(), scanPlace, depth)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->UseRealTime();
  }
}

// Before the benchmarks below, so the run keeps the order bin, box, shelf,
// room, then the counts and the due list.
[[maybe_unused]] const bool placesRegistered = (registerPlaces(), true);

} // namespace

BENCHMARK(storeCount)->Name("Baseline/setCount")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(countOne)->Name("CountView/count/one")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(paintRun)->Name("CountView/paint/run")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(dueList)->Name("Baseline/due")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(showDue)->Name("CountView/show/due")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

namespace {

// Each screen figure beside the engine's call under it: the screen should
// add little beyond the engine's own time. Below some milliseconds the
// drawing of the screen (CountView/paint/run) outweighs the engine, so the
// small places have no ratio to keep.
const bench::Pair kPairs[] = {
    {"CountView/scan/bin", "Baseline/queue/bin", 0},
    {"CountView/scan/bin", "CountView/paint/run", 0},
    {"CountView/scan/box", "Baseline/queue/box", 0},
    {"CountView/scan/shelf", "Baseline/queue/shelf", 2},
    {"CountView/scan/room", "Baseline/queue/room", 2},
    {"CountView/count/one", "Baseline/setCount", 0},
    {"CountView/show/due", "Baseline/due", 2},
};

// The scans' answers against the 100 ms a person waits without noticing.
void printScanGoal(const bench::RatioReporter& reporter) {
  constexpr double goal = 0.100;
  std::printf("%-28s %12s %8s\n", "scan answered", "time", "goal");
  for (const char* depth : kDepthNames) {
    const std::string name = std::string("CountView/scan/") + depth;
    auto it = reporter.seconds.find(name);
    if (it == reporter.seconds.end()) {
      std::printf("%-28s %12s %8s  %s\n", name.c_str(), "missing", "100 ms", "MISSED");
      continue;
    }
    std::printf("%-28s %12s %8s  %s\n", name.c_str(), bench::readable(it->second).c_str(), "100 ms",
                it->second <= goal ? "met" : "MISSED");
  }
  std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
  bc::Memory::tuneAllocator(); // as the program does at start
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string support = bench::workshop().folder + "/count-bench-support";
  fs::create_directories(support);
  setenv("BC_SUPPORT", support.c_str(), 1);
  unsetenv("BC_SCAN");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  Model workshopModel(bc::Store::open(bench::workshop().store, "bench"), bench::workshop().store);
  theModel = &workshopModel;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printRatios(reporter, kPairs);
  printScanGoal(reporter);
  benchmark::Shutdown();
  return 0;
}
