// The parts-list check on the large workshop store (50,000 parts): the
// 1,000-line list loaded through the screen's launch hook and shown (read,
// checked, the result table filled with the menu buttons of the rows in
// view, painted), the check run again after a change of the store, and a
// line's menu of every part opened, the first time (when the part list is
// read) and again; each beside the engine's own work for it (Check::run
// alone and with the list's reading, Store::partsList).
//
//   check_bench [Google Benchmark options]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The screen writes
// the list's column roles into the store it checks against, so it works on
// a copy of the workshop store.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QStyleFactory>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Ratios.h"
#include "Workshop.h"
#include "app/model/Model.h"
#include "app/stock/CheckResults.h"
#include "app/stock/CheckView.h"
#include "app/widgets/Pickers.h"
#include "kit/base/Memory.h"
#include "kit/base/Table.h"
#include "kit/stock/Check.h"

namespace fs = std::filesystem;
using bc::app::CheckView;
using bc::app::Model;

namespace {

Model* theModel = nullptr;
Model& model() { return *theModel; }

// The engine's reading of the list, as the screen reads a file.
std::vector<bc::Line> readList() {
  const auto text = bc::Table::readText(bench::workshop().partsList);
  const auto rows = bc::Table::readCSV(text.value_or(""));
  const auto fields = model().store()->fields();
  if (!bc::Check::isTable(rows, fields)) return bc::Check::linesFromText(text.value_or(""));
  return bc::Check::linesFromTable(rows, bc::Check::guessColumns(rows.front(), fields));
}

// The screen as the main window shows it with BC_CHECK set: made, the list
// read and checked, the table filled, laid out and painted.
std::unique_ptr<CheckView> showScreen() {
  auto view = std::make_unique<CheckView>(model());
  view->resize(1200, 800);
  view->show();
  view->start();
  benchmark::DoNotOptimize(view->grab());
  return view;
}

// The part cells made: those of the rows in view (and a few around).
int pickCells(const CheckView& view) {
  int cells = 0;
  for (int row = 0; row < view.results()->rowCount(); ++row)
    cells += view.table()->indexWidget(view.results()->index(row, bc::app::CheckResults::part)) != nullptr;
  return cells;
}

} // namespace

static void engineRun(benchmark::State& state) {
  auto store = model().store();
  const auto lines = readList();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Check::run(*store, lines, 1, {}));
}
BENCHMARK(engineRun)->Name("Baseline/check/run")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

static void engineReadAndRun(benchmark::State& state) {
  auto store = model().store();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Check::run(*store, readList(), 1, {}));
}
BENCHMARK(engineReadAndRun)->Name("Baseline/check/readAndRun")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The list loaded by the launch hook and shown.
static void showChecked(benchmark::State& state) {
  int lines = 0, cells = 0;
  for (auto _ : state) {
    auto view = showScreen();
    state.PauseTiming();
    if (!view->outcome()) {
      state.SkipWithError("the list was not checked");
      break;
    }
    lines = int(view->outcome()->results.size());
    cells = pickCells(*view);
    view.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["pickCells"] = cells;
}
BENCHMARK(showChecked)->Name("CheckView/hook/1000lines")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// A change of the store while the result is shown: the check runs again,
// the rows that differ are redrawn, the screen painted.
static void rerunAfterChange(benchmark::State& state) {
  auto view = showScreen();
  for (auto _ : state) {
    state.PauseTiming();
    model().attempt([] {}); // a new version
    state.ResumeTiming();
    QCoreApplication::processEvents(); // the one refresh of the burst
    benchmark::DoNotOptimize(view->grab());
  }
  if (view->refreshPending() || !view->outcome()) state.SkipWithError("the screen did not check again");
}
BENCHMARK(rerunAfterChange)->Name("CheckView/rerun/afterChange")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

namespace {

// The menu button of the first line that offers one, or null.
bc::app::CheckPickButton* firstPickButton(const CheckView& view) {
  for (int row = 0; row < view.results()->rowCount(); ++row)
    if (auto* cell = qobject_cast<bc::app::CheckPartCell*>(
            view.table()->indexWidget(view.results()->index(row, bc::app::CheckResults::part))))
      return cell->pick();
  return nullptr;
}

QAbstractItemView* openMenu(const CheckView& view) {
  bc::app::IdPicker* picker = view.results()->picker();
  return picker->longMenu() ? static_cast<QAbstractItemView*>(picker->longMenu()) : picker->view();
}

} // namespace

// The first pick menu opened on a screen just shown: the part list is read
// then, not while the check runs.
static void firstPickMenu(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto view = showScreen();
    bc::app::CheckPickButton* button = firstPickButton(*view);
    if (!button) {
      state.SkipWithError("no line offers a pick menu");
      break;
    }
    state.ResumeTiming();
    button->showPopup();
    benchmark::DoNotOptimize(openMenu(*view)->grab());
    state.PauseTiming();
    view->results()->picker()->hidePopup();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(firstPickMenu)->Name("CheckView/pick/firstMenu")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// A pick menu of every part opened again and closed.
static void pickMenu(benchmark::State& state) {
  auto view = showScreen();
  bc::app::CheckPickButton* button = firstPickButton(*view);
  if (!button) {
    state.SkipWithError("no line offers a pick menu");
    return;
  }
  bc::app::IdPicker* picker = view->results()->picker();
  button->showPopup(); // the part list read once
  picker->hidePopup();
  for (auto _ : state) {
    button->showPopup();
    benchmark::DoNotOptimize(openMenu(*view)->grab());
    picker->hidePopup();
  }
  state.counters["parts"] = picker->count();
}
BENCHMARK(pickMenu)->Name("CheckView/pick/menu")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

static void listParts(benchmark::State& state) {
  auto store = model().store();
  for (auto _ : state) benchmark::DoNotOptimize(store->partsList(""));
}
BENCHMARK(listParts)->Name("Baseline/partsList/all")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The engine's figures again after the screen's: the store's cache is as
// warm for them as for the screen's runs, and the best of both counts.
BENCHMARK(engineRun)->Name("Baseline/check/run")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(engineReadAndRun)->Name("Baseline/check/readAndRun")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(listParts)->Name("Baseline/partsList/all")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

namespace {

// The screen beside the engine's work for the same list: what the screen
// adds (its table, pick menus and painting) should stay below the check's
// own time.
const bench::Pair kPairs[] = {
    {"CheckView/hook/1000lines", "Baseline/check/readAndRun", 2},
    {"CheckView/rerun/afterChange", "Baseline/check/run", 2},
    {"CheckView/pick/firstMenu", "Baseline/partsList/all", 1.5},
    {"CheckView/pick/menu", "Baseline/partsList/all", 0},
};

} // namespace

int main(int argc, char** argv) {
  bc::Memory::tuneAllocator(); // as the program does at start
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string support = bench::workshop().folder + "/check-bench-support";
  fs::create_directories(support);
  setenv("BC_SUPPORT", support.c_str(), 1);
  setenv("BC_CHECK", bench::workshop().partsList.c_str(), 1);
  unsetenv("BC_BOARDS");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const std::string path = bench::copyOfStore("check-bench");
  Model workshopModel(bc::Store::open(path, "bench"), path);
  theModel = &workshopModel;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printRatios(reporter, kPairs);
  benchmark::Shutdown();
  return 0;
}
