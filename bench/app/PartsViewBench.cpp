// The parts screen on the large workshop store (50,000 parts): the screen
// made, filled and painted, one keystroke of a search, keys typed faster
// than the search, and the refresh after one change of one part; a part
// picker over every part refreshed after one stock count changed (the parts
// as they were), and its menu opened; each beside the engine's read of the
// same rows (Store::partsList) alone, the search keys also beside one plain
// statement doing the same search, and the picker beside the fastest plain
// reading of the parts' names. Then the peak memory of a process showing
// the screen, beside one that only reads the rows, each measured alone in a
// fresh process.
//
//   app_bench [Google Benchmark options]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListView>
#include <QLineEdit>
#include <QPixmap>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "Ratios.h"
#include "Workshop.h"
#include "app/catalogue/PartsModel.h"
#include "app/catalogue/PartsView.h"
#include "app/model/Model.h"
#include "app/widgets/Pickers.h"
#include "kit/base/Memory.h"

namespace fs = std::filesystem;
using bc::app::Model;
using bc::app::PartsView;

namespace {

// The search typed: its text before the measured keystroke, and the key.
const char* const kTypedBefore = "10k 060";
const char kLastKey = '3';
const char* const kSearched = "10k 0603";

// The model on the workshop store, made in main once the application is.
Model* theModel = nullptr;
Model& model() { return *theModel; }

// The screen as the main window shows it: made, read, laid out and painted.
std::unique_ptr<PartsView> showScreen() {
  auto view = std::make_unique<PartsView>(model());
  view->resize(1000, 700);
  view->show();
  view->start();
  benchmark::DoNotOptimize(view->grab());
  return view;
}

// The process's peak resident size (VmHWM): its own, where getrusage would
// also count the spawning parent's memory from before the exec.
long peakKiB() { return bench::statusKiB("VmHWM"); }

// One measuring child: "idle" opens the store, "engine" also reads every
// part, "screen" shows the parts screen and types the search into it.
int peakChild(const std::string& what) {
  if (what == "engine") {
    benchmark::DoNotOptimize(model().store()->partsList(""));
  } else if (what == "screen") {
    auto view = showScreen();
    QTest::keyClicks(view->searchField(), kSearched);
    benchmark::DoNotOptimize(view->grab());
  } else {
    benchmark::DoNotOptimize(model().store());
  }
  std::printf("%ld\n", peakKiB());
  return 0;
}

// The peak resident size in KiB of one child, or -1 when it failed.
long childPeakKiB(const std::string& what) {
  const auto output = bench::outputOfSelf({"--peak", what});
  if (!output) return -1;
  const std::string& out = *output;
  long kib = -1;
  std::from_chars(out.data(), out.data() + out.size(), kib);
  return kib;
}

} // namespace

static void listAll(benchmark::State& state) {
  auto store = model().store();
  for (auto _ : state) benchmark::DoNotOptimize(store->partsList(""));
}
BENCHMARK(listAll)->Name("Baseline/partsList/all")->Unit(benchmark::kMillisecond)->Repetitions(3);

static void showAll(benchmark::State& state) {
  for (auto _ : state) {
    auto view = showScreen();
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(showAll)->Name("PartsView/show/all")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

static void listSearched(benchmark::State& state) {
  auto store = model().store();
  for (auto _ : state) benchmark::DoNotOptimize(store->partsList(kSearched));
}
BENCHMARK(listSearched)->Name("Baseline/partsList/search")->Unit(benchmark::kMillisecond)->Repetitions(3);

// The last keystroke of the search: the rows read again and painted.
static void typeSearch(benchmark::State& state) {
  auto view = showScreen();
  QLineEdit* search = view->searchField();
  for (auto _ : state) {
    state.PauseTiming();
    search->setText(QString::fromLatin1(kTypedBefore));
    search->setCursorPosition(int(search->text().size()));
    state.ResumeTiming();
    QTest::keyClick(search, kLastKey);
    benchmark::DoNotOptimize(view->grab());
  }
}
BENCHMARK(typeSearch)->Name("PartsView/search/keystroke")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

static void listFirstKey(benchmark::State& state) {
  auto store = model().store();
  for (auto _ : state) benchmark::DoNotOptimize(store->partsList("r"));
}
BENCHMARK(listFirstKey)->Name("Baseline/partsList/firstKey")->Unit(benchmark::kMillisecond)->Repetitions(3);

// The first keystroke into an empty search: most parts still match.
static void typeFirstKey(benchmark::State& state) {
  auto view = showScreen();
  QLineEdit* search = view->searchField();
  for (auto _ : state) {
    state.PauseTiming();
    search->clear();
    state.ResumeTiming();
    QTest::keyClick(search, 'r');
    benchmark::DoNotOptimize(view->grab());
  }
}
BENCHMARK(typeFirstKey)->Name("PartsView/search/firstKey")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The floor under a search key: one plain statement that finds the live
// parts whose name, maker, part number, value or package holds the text
// (LIKE, ASCII case ignored) and sums each one's stock at live places.
static void plainSearch(benchmark::State& state, const char* text) {
  auto store = model().store();
  const std::string like = std::string("%") + text + "%";
  for (auto _ : state) {
    size_t rows = 0;
    store->db->each(
        "SELECT p.id, p.name, p.value, p.package, p.unit, p.min, (SELECT SUM(s.qty) FROM stock s JOIN places pl ON "
        "pl.id = s.place WHERE s.part = p.id AND pl.gone = 0) AS qty FROM parts p WHERE p.gone = 0 AND (p.name LIKE "
        "?1 OR p.maker LIKE ?1 OR p.mpn LIKE ?1 OR p.value LIKE ?1 OR p.package LIKE ?1)",
        {like}, [&](const bc::SQLCursor&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK_CAPTURE(plainSearch, keystroke, kSearched)
    ->Name("Baseline/partsSearch/keystroke")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK_CAPTURE(plainSearch, firstKey, "r")
    ->Name("Baseline/partsSearch/firstKey")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// Keys typed faster than a search: all of the search text arrives at once,
// the first key searches, the rest fold into one search for the whole text.
// Timed from the first key to the list of the last text, painted.
static void typeFast(benchmark::State& state) {
  auto view = showScreen();
  QLineEdit* search = view->searchField();
  const QString text = QString::fromLatin1(kSearched);
  const int found = int(model().store()->partsList(kSearched).size());
  for (auto _ : state) {
    state.PauseTiming();
    search->clear();
    QCoreApplication::processEvents();
    for (QChar key : text) {
      QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, key.unicode(), Qt::NoModifier, key));
      QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyRelease, key.unicode(), Qt::NoModifier, key));
    }
    state.ResumeTiming();
    // The keys delivered by a running event loop, as in the program, until
    // the list is the whole text's.
    QEventLoop loop;
    QTimer listed;
    QObject::connect(&listed, &QTimer::timeout, [&] {
      if (view->rows()->rowCount() == found && search->text() == text) loop.quit();
    });
    listed.start(0);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // never waits for ever
    loop.exec();
    benchmark::DoNotOptimize(view->grab());
    if (search->text() != text || view->rows()->rowCount() != found)
      state.SkipWithError("the keys did not all arrive");
  }
}
BENCHMARK(typeFast)->Name("PartsView/search/keysFast")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

namespace {

// A model on a copy of the workshop store, for the benchmarks that change it.
Model& changingModel() {
  static Model* model = [] {
    const std::string path = bench::copyOfStore("app-bench-changes");
    return new Model(bc::Store::open(path, "bench"), path);
  }();
  return *model;
}

// One part's minimum changed in one store operation, away from the clock.
void changeOnePart(Model& model, int64_t part, int round) {
  model.attempt([&] { model.store()->updatePart(part, {{"min", double(round % 2 ? 7 : 8)}}); });
}

// One stock count changed in one store operation, away from the clock: a
// real write, to another table than the parts, so the data's version moves
// and every list is read again, while the parts stay as they were.
struct OneCount {
  int64_t part = 0, place = 0;
};

OneCount aCount(Model& model) {
  OneCount count;
  model.store()->db->each("SELECT part, place FROM stock ORDER BY part, place LIMIT 1", {}, [&](const bc::SQLCursor& r) {
    count = {r.int_(0).value_or(0), r.int_(1).value_or(0)};
  });
  return count;
}

void changeOneCount(Model& model, const OneCount& count, int round) {
  model.attempt([&] { model.store()->setCount(count.part, count.place, round % 2 ? 7 : 8, false); });
}

} // namespace

// The engine's read after the same change, on the same store: the floor
// under the screen's refresh.
static void listAfterChange(benchmark::State& state) {
  Model& model = changingModel();
  const auto parts = model.store()->partsList("");
  const int64_t part = parts[parts.size() / 2].id;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOnePart(model, part, ++round);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.store()->partsList(""));
  }
}
BENCHMARK(listAfterChange)->Name("Baseline/partsList/afterChange")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The engine's read of the parts with their stock after one stock count
// changed, which leaves the parts as they were.
static void listAfterCount(benchmark::State& state) {
  Model& model = changingModel();
  const OneCount count = aCount(model);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOneCount(model, count, ++round);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.store()->partsList(""));
  }
}
BENCHMARK(listAfterCount)->Name("Baseline/partsList/afterCount")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The floor under a picker's refresh after the same change: the live
// parts' ids and names in the picker's order, read the fastest plain way.
// The store keeps no index on `gone`, and parts_name holds the names and
// ids only, so one statement filtering on `gone` reads the table for every
// part:
//   SELECT id, name FROM parts WHERE gone = 0 ORDER BY name COLLATE NOCASE, id
//     SCAN parts USING INDEX parts_name
// Instead the ids of the parts that are gone (few) are read first, then the
// index alone, in its order, those ids left out in the loop:
//   SELECT id FROM parts WHERE gone IS NOT 0
//     SCAN parts
//   SELECT id, name FROM parts ORDER BY name COLLATE NOCASE, id
//     SCAN parts USING COVERING INDEX parts_name
static void namesAfterCount(benchmark::State& state) {
  Model& model = changingModel();
  const OneCount count = aCount(model);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOneCount(model, count, ++round);
    state.ResumeTiming();
    // In the table's order, which is the ids' order.
    std::vector<int64_t> gone;
    model.store()->db->each("SELECT id FROM parts WHERE gone IS NOT 0", {},
                            [&](const bc::SQLCursor& r) { gone.push_back(r.int_(0).value_or(0)); });
    size_t rows = 0;
    model.store()->db->each("SELECT id, name FROM parts ORDER BY name COLLATE NOCASE, id", {},
                            [&](const bc::SQLCursor& r) {
                              if (std::binary_search(gone.begin(), gone.end(), r.int_(0).value_or(0))) return;
                              benchmark::DoNotOptimize(r.text(1));
                              ++rows;
                            });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(namesAfterCount)->Name("Baseline/partNames/afterCount")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The parts screen after one part changed: the rows read again, the one
// row that differs redrawn, the screen painted.
static void refreshAfterChange(benchmark::State& state) {
  Model& model = changingModel();
  auto view = std::make_unique<PartsView>(model);
  view->resize(1000, 700);
  view->show();
  view->start();
  const int64_t part = view->rows()->rows()[view->rows()->rows().size() / 2].id;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOnePart(model, part, ++round);
    state.ResumeTiming();
    QCoreApplication::processEvents(); // the one refresh of the burst
    benchmark::DoNotOptimize(view->grab());
  }
  if (view->refreshPending()) state.SkipWithError("the screen did not refresh");
}
BENCHMARK(refreshAfterChange)->Name("PartsView/refresh/oneChange")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// A part picker over every part, after one stock count changed, which
// leaves the parts as they were: the store's names are read again (its data
// changed), the picker finds the same parts, and nothing on screen is
// touched.
static void pickerAfterCount(benchmark::State& state) {
  Model& model = changingModel();
  const OneCount count = aCount(model);
  QWidget sheet;
  bc::app::PickList* parts = bc::app::PickList::parts(model, &sheet);
  auto* picker = new bc::app::IdPicker(parts, bc::app::IdPicker::First::dash, &sheet);
  sheet.show();
  picker->setValue(parts->entries().at(parts->entries().size() / 2).id);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOneCount(model, count, ++round);  // a new version, the same parts
    state.ResumeTiming();
    parts->refresh();
  }
  if (parts->rowCount() < bench::Size{}.parts() / 2) state.SkipWithError("the picker lists too few parts");
}
BENCHMARK(pickerAfterCount)->Name("Picker/refresh/afterCount")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// The picker's menu of every part opened and closed again.
static void pickerMenu(benchmark::State& state) {
  Model& model = changingModel();
  QWidget sheet;
  bc::app::PickList* parts = bc::app::PickList::parts(model, &sheet);
  auto* picker = new bc::app::IdPicker(parts, bc::app::IdPicker::First::dash, &sheet);
  sheet.show();
  for (auto _ : state) {
    picker->showPopup();
    QAbstractItemView* menu = picker->longMenu() ? static_cast<QAbstractItemView*>(picker->longMenu()) : picker->view();
    benchmark::DoNotOptimize(menu->grab());
    picker->hidePopup();
  }
}
BENCHMARK(pickerMenu)->Name("Picker/menu/open")->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

// Peak memory above a process that only opened the store, in MiB: reading
// every part in the engine, and the screen showing them with a search typed.
static void peakMemory(benchmark::State& state) {
  long idle = 0, engine = 0, screen = 0;
  for (auto _ : state) {
    idle = childPeakKiB("idle");
    engine = childPeakKiB("engine");
    screen = childPeakKiB("screen");
  }
  if (idle < 0 || engine < 0 || screen < 0) {
    state.SkipWithError("a measuring run failed");
    return;
  }
  state.counters["idle_MiB"] = double(idle) / 1024;
  state.counters["engine_MiB"] = double(engine - idle) / 1024;
  state.counters["screen_MiB"] = double(screen - idle) / 1024;
}
BENCHMARK(peakMemory)->Name("PartsView/peakMemory")->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// Each screen figure beside the engine's read of the same rows: the screen
// should add at most the read's own time again.
const bench::Pair kPairs[] = {
    {"PartsView/show/all", "Baseline/partsList/all", 2},
    {"PartsView/search/keystroke", "Baseline/partsList/search", 2},
    {"PartsView/search/firstKey", "Baseline/partsList/firstKey", 2},
    {"PartsView/search/keysFast", "Baseline/partsList/firstKey", 3},
    {"PartsView/search/keystroke", "Baseline/partsSearch/keystroke", 1.5},
    {"PartsView/search/firstKey", "Baseline/partsSearch/firstKey", 1.5},
    {"PartsView/refresh/oneChange", "Baseline/partsList/afterChange", 1.5},
    {"Picker/refresh/afterCount", "Baseline/partNames/afterCount", 1.3},
    {"Picker/refresh/afterCount", "Baseline/partsList/afterCount", 0},
    {"Picker/menu/open", "Baseline/partsList/all", 0},
};

} // namespace

int main(int argc, char** argv) {
  bc::Memory::tuneAllocator();  // as the program does at start
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A settings folder of the benchmark's own, never the user's.
  const std::string support = bench::workshop().folder + "/app-bench-support";
  fs::create_directories(support);
  setenv("BC_SUPPORT", support.c_str(), 1);
  unsetenv("BC_PART");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  Model workshopModel(bc::Store::open(bench::workshop().store, "bench"), bench::workshop().store);
  theModel = &workshopModel;
  if (argc == 3 && std::string(argv[1]) == "--peak") return peakChild(argv[2]);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printRatios(reporter, kPairs);
  benchmark::Shutdown();
  return 0;
}
