// The program's start-up: from the start of the process to a main window
// shown and painted, and the peak memory until then, on the example store
// and on the large workshop store (50,000 parts, 1,000,000 history rows).
// Each run is a process of its own, started fresh, as a user starts the
// program; the figures are the median and the worst of the runs.
//
//   startup_bench [runs]       (default 7 runs per store)
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Workshop.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "app/model/Model.h"
#include "kit/base/Memory.h"
#include "kit/base/Number.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Watches for the first paint of the main window.
class FirstPaint : public QObject {
public:
  explicit FirstPaint(Clock::time_point start) : start_(start) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Once this paint pass is done: the window is on screen.
      QTimer::singleShot(0, [this] {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.1f %ld\n", ms, long(usage.ru_maxrss));
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

private:
  Clock::time_point start_;
  bool seen_ = false;
};

// One start of the program, as main.cpp does it, on BC_STORE / BC_SUPPORT.
int once(int argc, char** argv) {
  const auto start = Clock::now();
  bc::Memory::tuneAllocator();
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);
  bc::app::Model model;
  bc::app::App app(model, false);
  FirstPaint watch(start);
  bc::app::MainWindow* window = app.newWindow();
  window->installEventFilter(&watch);
  return QApplication::exec();
}

struct Figure {
  double ms = 0;
  long kb = 0;
};

// Runs this program with --once and reads its one line of figures.
Figure run(const char* self, const std::string& support, const std::string& store) {
  int pipes[2];
  if (pipe(pipes) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(pipes[0]);
    dup2(pipes[1], STDOUT_FILENO);
    setenv("BC_SUPPORT", support.c_str(), 1);
    if (store.empty())
      unsetenv("BC_STORE");
    else
      setenv("BC_STORE", store.c_str(), 1);
    unsetenv("BC_TAB");
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", (support + "/runtime").c_str(), 1);
    execl(self, self, "--once", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipes[1]);
  // The time counted runs from the fork to the line the painted window
  // prints: loading the program and its libraries included, quitting not.
  std::string out;
  char buf[256];
  double shown = 0;
  for (ssize_t n; (n = read(pipes[0], buf, sizeof buf)) > 0;) {
    out.append(buf, size_t(n));
    if (shown == 0 && out.find('\n') != std::string::npos)
      shown = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  close(pipes[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The line: "<ms since main> <peak kB>".
  const auto space = out.find(' ');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || space == std::string::npos) {
    std::fprintf(stderr, "startup_bench: a run failed: %s\n", out.c_str());
    std::exit(1);
  }
  Figure f;
  f.ms = shown;
  std::from_chars(out.data() + space + 1, out.data() + out.size(), f.kb);
  return f;
}

void report(const char* name, std::vector<Figure> figures) {
  std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
  long peak = 0;
  for (const auto& f : figures) peak = std::max(peak, f.kb);
  std::printf("%-34s median %7.1f ms   worst %7.1f ms   peak memory %6.1f MB\n", name,
              figures[figures.size() / 2].ms, figures.back().ms, double(peak) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--once") return once(argc, argv);
  int runs = 7;
  if (argc >= 2) runs = int(bc::Number::readInteger(argv[1]).value_or(7));

  const std::string self = fs::canonical("/proc/self/exe").string();
  const auto& workshop = bench::workshop();
  const std::string support = (fs::path(workshop.folder) / "startup-support").string();
  fs::create_directories(support + "/runtime");
  fs::permissions(support + "/runtime", fs::perms::owner_all);
  // The example store is made at the very first start; the runs measure
  // the starts after it, as every later start of the program is.
  run(self.c_str(), support, "");

  std::vector<Figure> example, large;
  for (int i = 0; i < runs; ++i) {
    example.push_back(run(self.c_str(), support, ""));
    large.push_back(run(self.c_str(), support, workshop.store));
  }
  std::printf("Start-up to the main window shown (%d runs each, %s):\n", runs,
              getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "offscreen");
  report("example store", example);
  report("workshop store (50,000 parts)", large);
  return 0;
}
