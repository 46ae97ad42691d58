// Labels: QR symbols against libqrencode, and a 2,000-label PDF against the
// same pages drawn with cairo, for time, file size and peak memory.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <qrencode.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/labels/LabelPDF.h"
#include "kit/labels/Labels.h"
#include "kit/labels/QR.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Payloads as labels carry them ("BC1:P" and an id), and the longest text a symbol holds.
std::vector<std::string> labelPayloads() {
  std::vector<std::string> out;
  for (int i = 0; i < 64; ++i) out.push_back((i % 4 ? "BC1:P" : "BC1:L") + std::to_string(1 + i * 7919));
  return out;
}
const std::string longest(62, 'x');

// 2,000 part labels of three lines on the shipped US letter sheets of 3 × 10.
bc::LabelStock letter30() {
  for (auto& s : bc::Labels::presets())
    if (s.id == "letter-3x10-2.625x1") return s;
  throw std::runtime_error("the preset letter-3x10-2.625x1 is missing");
}

std::vector<bc::LabelItem> items2000() {
  std::vector<bc::LabelItem> items;
  for (int i = 1; i <= 2000; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({{"R" + n + " 10k\u03A9 0603", "4.7 \u00B5F \u00B110 %", "Room 2 \u203A Shelf 3 \u203A Bin " + n},
                     "BC1:P" + std::to_string(10000 + i)});
  }
  return items;
}

const std::vector<bc::LabelPage>& pages2000() {
  static const auto pages = bc::Labels::draw(letter30(), items2000(), 1, 0, {0, 0});
  return pages;
}

fs::path scratch(const std::string& name) { return fs::temp_directory_path() / ("bc-bench-" + name); }

// The same pages through cairo's PDF surface: boxes of a run filled at once,
// lines stroked at once, text with the toy font API (cairo embeds a subset
// of the font it finds for "Helvetica").
void cairoWrite(const std::vector<bc::LabelPage>& pages, const fs::path& to) {
  cairo_surface_t* surface = cairo_pdf_surface_create(to.c_str(), pages.front().w, pages.front().h);
  cairo_t* cr = cairo_create(surface);
  for (const auto& page : pages) {
    cairo_pdf_surface_set_size(surface, page.w, page.h);
    cairo_set_source_rgb(cr, 0, 0, 0);
    enum { none, boxes, lines } open = none;
    auto close = [&] {
      if (open == boxes) cairo_fill(cr);
      if (open == lines) cairo_stroke(cr);
      open = none;
    };
    for (const auto& op : page.ops) {
      if (auto b = std::get_if<bc::LabelBox>(&op)) {
        if (open != boxes) close();
        open = boxes;
        cairo_rectangle(cr, b->x, b->y, b->w, b->h);
      } else if (auto l = std::get_if<bc::LabelLine>(&op)) {
        close();
        cairo_set_line_width(cr, l->width);
        cairo_move_to(cr, l->x1, l->y1);
        cairo_line_to(cr, l->x2, l->y2);
        open = lines;
      } else if (auto t = std::get_if<bc::LabelText>(&op)) {
        close();
        cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL,
                               t->bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, t->size);
        cairo_move_to(cr, t->x, t->y);
        cairo_show_text(cr, t->text.c_str());
      }
    }
    close();
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

// ---- Peak memory: each workload runs alone in a fresh copy of this program,
// started from here with BC_LABELS_PEAK naming it; it runs before main,
// writes the peak resident size of its own memory (VmHWM, which an exec
// starts afresh, unlike the rusage figure that keeps the parent's) and
// exits. Its peak less that of an idle copy is the workload's own.

fs::path peakFile(const std::string& what) { return scratch("peak-" + what + ".txt"); }

int runWorkload(const std::string& what) {
  if (what != "idle") {
    const auto& pages = pages2000();
    if (what == "ours") bc::LabelPDF::write(pages, scratch("peak-ours.pdf"));
    if (what == "cairo") cairoWrite(pages, scratch("peak-cairo.pdf"));
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) std::ofstream(peakFile(what)) << line.substr(6);
  return 0;
}

[[maybe_unused]] const int peakChild = [] {
  if (const char* what = std::getenv("BC_LABELS_PEAK")) std::_Exit(runWorkload(what));
  return 0;
}();

// Peak resident size in KiB of one workload in a child; -1 when it failed.
long childPeakKiB(const std::string& what) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("BC_LABELS_PEAK=" + what);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  fs::remove(peakFile(what));
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  long kib = -1;
  std::ifstream(peakFile(what)) >> kib;  // "  27124 kB"
  fs::remove(peakFile(what));
  return kib;
}

} // namespace

static void qrLabel(benchmark::State& state) {
  const auto payloads = labelPayloads();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bc::QR::encode(payloads[i++ % payloads.size()]));
}
BENCHMARK(qrLabel)->Name("QR/encode/label");

static void qrencodeLabel(benchmark::State& state) {
  const auto payloads = labelPayloads();
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = payloads[i++ % payloads.size()];
    QRcode* code = QRcode_encodeData(int(p.size()), reinterpret_cast<const unsigned char*>(p.data()), 0, QR_ECLEVEL_M);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}
BENCHMARK(qrencodeLabel)->Name("Baseline/qrencode/label");

static void qrLongest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bc::QR::encode(longest));
}
BENCHMARK(qrLongest)->Name("QR/encode/62bytes");

static void qrencodeLongest(benchmark::State& state) {
  for (auto _ : state) {
    QRcode* code = QRcode_encodeData(int(longest.size()), reinterpret_cast<const unsigned char*>(longest.data()), 0,
                                     QR_ECLEVEL_M);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}
BENCHMARK(qrencodeLongest)->Name("Baseline/qrencode/62bytes");

static void draw2000(benchmark::State& state) {
  const auto stock = letter30();
  const auto items = items2000();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Labels::draw(stock, items, 1, 0, {0, 0}));
}
BENCHMARK(draw2000)->Name("Labels/draw/2000")->Unit(benchmark::kMillisecond);

static void pdf2000(benchmark::State& state) {
  const auto& pages = pages2000();
  const auto file = scratch("ours.pdf");
  for (auto _ : state) bc::LabelPDF::write(pages, file);
  state.counters["bytes"] = double(fs::file_size(file));
  fs::remove(file);
}
BENCHMARK(pdf2000)->Name("LabelPDF/write/2000")->Unit(benchmark::kMillisecond);

static void cairo2000(benchmark::State& state) {
  const auto& pages = pages2000();
  const auto file = scratch("cairo.pdf");
  for (auto _ : state) cairoWrite(pages, file);
  state.counters["bytes"] = double(fs::file_size(file));
  fs::remove(file);
}
BENCHMARK(cairo2000)->Name("Baseline/cairoPDF/2000")->Unit(benchmark::kMillisecond);

// Peak memory above an idle copy of the program, in MiB: the 2,000 labels'
// pages alone, then the pages written by us and by cairo.
static void peakMemory(benchmark::State& state) {
  long idle = 0, pages = 0, ours = 0, cairo = 0;
  for (auto _ : state) {
    idle = childPeakKiB("idle");
    pages = childPeakKiB("pages");
    ours = childPeakKiB("ours");
    cairo = childPeakKiB("cairo");
  }
  if (idle < 0 || pages < 0 || ours < 0 || cairo < 0) {
    state.SkipWithError("a measuring run failed");
    return;
  }
  state.counters["pages_MiB"] = double(pages - idle) / 1024;
  state.counters["ours_MiB"] = double(ours - idle) / 1024;
  state.counters["cairo_MiB"] = double(cairo - idle) / 1024;
  fs::remove(scratch("peak-ours.pdf"));
  fs::remove(scratch("peak-cairo.pdf"));
}
BENCHMARK(peakMemory)->Name("LabelPDF/peakMemory/2000")->Iterations(1)->Unit(benchmark::kMillisecond);
