#pragma once
// What the label tests share: running the outside tools that read our
// output back (zbarimg, pdftoppm, pdftotext), grey images in PGM form, a
// scratch folder, and the text form of drawing operations for golden lists.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/base/Number.h"
#include "kit/labels/Labels.h"
#include "kit/labels/QR.h"
#include "TestFiles.h"

namespace bc::test {

// A complete US letter sheet of 2.625 × 1 in labels, 3 × 10 unless told.
inline LabelStock letterSheet(int64_t cols = 3, int64_t rows = 10) {
  LabelStock s;
  s.id = "own-1";
  s.name = "Test sheet";
  s.kind = "sheet";
  s.pageW = 8.5;
  s.pageH = 11;
  s.labelW = 2.625;
  s.labelH = 1;
  s.cols = cols;
  s.rows = rows;
  s.top = 0.5;
  s.left = 0.1875;
  s.gapX = 0.125;
  s.gapY = 0;
  return s;
}

// Whether a program is on the PATH.
inline bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Skips the calling test when a tool is missing.
#define BC_NEED_TOOL(name) \
  if (!bc::test::haveTool(name)) GTEST_SKIP() << name << " is not installed, so this test cannot read the output back"

// Runs a command through the shell; its standard output and exit status.
struct Ran {
  std::string out;
  int status = -1;
};
inline Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A folder of its own for one test, removed afterwards.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bc-labels-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// A grey image, one byte per pixel, 0 black and 255 white.
struct Grey {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  unsigned char at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline void writePGM(const std::filesystem::path& path, const Grey& g) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << g.w << " " << g.h << "\n255\n";
  f.write(reinterpret_cast<const char*>(g.px.data()), std::streamsize(g.px.size()));
}

// Reads a binary PGM as pdftoppm writes it ("P5", width, height, 255).
inline Grey readPGM(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Grey g;
  f >> magic >> g.w >> g.h >> maxval;
  f.get();
  g.px.resize(size_t(g.w) * size_t(g.h));
  f.read(reinterpret_cast<char*>(g.px.data()), std::streamsize(g.px.size()));
  if (magic != "P5" || maxval != 255 || !f) return {};
  return g;
}

// A symbol drawn scale pixels per module inside a light margin of quiet modules.
inline Grey symbolImage(const QR::Matrix& m, int quiet = 4, int scale = 4) {
  Grey g;
  const int n = int(m.size());
  g.w = g.h = (n + 2 * quiet) * scale;
  g.px.assign(size_t(g.w) * size_t(g.h), 255);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (m[r][c])
        for (int y = 0; y < scale; ++y)
          for (int x = 0; x < scale; ++x) g.px[size_t((quiet + r) * scale + y) * g.w + (quiet + c) * scale + x] = 0;
  return g;
}

// A part of an image surrounded by a white margin (the quiet zone a reader needs).
inline Grey crop(const Grey& g, int x0, int y0, int w, int h, int margin) {
  Grey out;
  out.w = w + 2 * margin;
  out.h = h + 2 * margin;
  out.px.assign(size_t(out.w) * size_t(out.h), 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < g.w && y0 + y < g.h)
        out.px[size_t(y + margin) * out.w + x + margin] = g.at(x0 + x, y0 + y);
  return out;
}

// What zbar reads from an image file, byte for byte (raw binary mode; the
// line feed zbar ends each symbol with is dropped).
inline Ran zbar(const std::filesystem::path& image) {
  Ran r = run("zbarimg --raw -q -Sbinary " + quoted(image) + " 2>/dev/null");
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

// One operation per line: "text x y size bold|plain <text>", "box x y w h",
// "line x1 y1 x2 y2 width"; numbers in their shortest form.
inline std::string opsText(const std::vector<LabelOp>& ops) {
  auto n = [](double v) { return Number::shortest(v); };
  std::string out;
  for (const auto& op : ops) {
    if (auto t = std::get_if<LabelText>(&op)) {
      out += "text " + n(t->x) + " " + n(t->y) + " " + n(t->size) + (t->bold ? " bold " : " plain ") + t->text;
    } else if (auto b = std::get_if<LabelBox>(&op)) {
      out += "box " + n(b->x) + " " + n(b->y) + " " + n(b->w) + " " + n(b->h);
    } else if (auto l = std::get_if<LabelLine>(&op)) {
      out += "line " + n(l->x1) + " " + n(l->y1) + " " + n(l->x2) + " " + n(l->y2) + " " + n(l->width);
    }
    out += '\n';
  }
  return out;
}

// The expected text of a golden file under tests/kit/files/labels.
inline std::string golden(const std::string& name) {
  std::ifstream f(testFiles() / "labels" / name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

} // namespace bc::test
