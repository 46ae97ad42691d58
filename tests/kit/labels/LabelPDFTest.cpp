#include "kit/labels/LabelPDF.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <fstream>
#include <limits>

#include "LabelTools.h"
#include "Leftovers.h"

using namespace bc;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The page content streams of one of our files, inflated, in file order.
std::vector<std::string> contents(const std::string& pdf) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = pdf.find("stream\n", at)) != std::string::npos) {
    if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) {
      at += 7;
      continue;
    }
    size_t begin = at + 7, end = pdf.find("\nendstream", begin);
    if (end == std::string::npos) break;
    std::string packed = pdf.substr(begin, end - begin), plain(1 << 20, '\0');
    uLongf size = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) == Z_OK) {
      plain.resize(size);
      out.push_back(plain);
    }
    at = end;
  }
  return out;
}

size_t occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

size_t filesIn(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

using Runs = std::vector<LabelPDF::Run>;
using LabelPDF::Font;

} // namespace

TEST(LabelPDF, TextEncoding) {
  EXPECT_EQ(LabelPDF::runs("R1 (10k)", false), (Runs{{Font::helvetica, "R1 (10k)"}}));
  EXPECT_EQ(LabelPDF::runs("R1", true), (Runs{{Font::helveticaBold, "R1"}}));
  EXPECT_TRUE(LabelPDF::runs("", false).empty());
  // The Windows encoding's own: "…", "›", "µ", "±", "°", "€", accents.
  EXPECT_EQ(LabelPDF::runs("a\u2026\u203A\u00B5\u00B1\u00B0\u20AC\u00E9", false),
            (Runs{{Font::helvetica, "a\x85\x9B\xB5\xB1\xB0\x80\xE9"}}));
  // Greek mu is the micro sign; other Greek letters come from Symbol, also
  // the ohm sign (the same letter once composed) and in bold text.
  EXPECT_EQ(LabelPDF::runs("4.7 \u03BCF 10k\u03A9 \u2126", true),
            (Runs{{Font::helveticaBold, "4.7 \xB5" "F 10k"}, {Font::symbol, "W"}, {Font::helveticaBold, " "},
                  {Font::symbol, "W"}}));
  EXPECT_EQ(LabelPDF::runs("\u03B1\u03B2\u0394", false), (Runs{{Font::symbol, "abD"}}));
  // Decomposed accents are composed first.
  EXPECT_EQ(LabelPDF::runs("e\u0301", false), (Runs{{Font::helvetica, "\xE9"}}));
  // Anything else, controls included, is the lozenge, one per character.
  EXPECT_EQ(LabelPDF::runs("\u6F22\u5B57\tx\x7F", false),
            (Runs{{Font::symbol, "\xE0\xE0\xE0"}, {Font::helvetica, "x"}, {Font::symbol, "\xE0"}}));
}

TEST(LabelPDF, NoPages) {
  test::ScratchFolder folder;
  try {
    LabelPDF::write({}, folder.path / "none.pdf");
    ADD_FAILURE() << "no pages were written";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "There are no labels to write.");
  }
  EXPECT_EQ(filesIn(folder.path), 0u);
}

TEST(LabelPDF, PagesAndCoordinates) {
  test::ScratchFolder folder;
  const fs::path file = folder.path / "two.pdf";
  LabelPage letter{612, 792, {LabelText{36, 100, 9, "Hello (world) \\", false}, LabelText{36, 120, 7.25, "Bold", true}}};
  LabelPage small{100, 100,
                  {LabelBox{10, 20, 30, 5}, LabelBox{0, 0, 1.5, 2.25}, LabelLine{1, 2, 3, 4, 0.3},
                   LabelLine{5, 6, 7, 8, 0.3}, LabelLine{0, 0, 10, 0, 0.5}}};
  EXPECT_EQ(LabelPDF::write({letter, small}, file), 2);
  EXPECT_EQ(filesIn(folder.path), 1u);

  const std::string pdf = readAll(file);
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_EQ(occurrences(pdf, "/MediaBox [0 0 612 792]"), 1u);
  EXPECT_EQ(occurrences(pdf, "/MediaBox [0 0 100 100]"), 1u);
  EXPECT_EQ(occurrences(pdf, "/BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding"), 1u);
  EXPECT_EQ(occurrences(pdf, "/BaseFont /Helvetica /Encoding /WinAnsiEncoding"), 1u);

  auto streams = contents(pdf);
  ASSERT_EQ(streams.size(), 2u);
  // Text at (36, 100) on a page 792 high starts its baseline at (36, 692);
  // strings are escaped; bold is Helvetica-Bold.
  EXPECT_EQ(streams[0], "0 g 0 G\nBT\n/F1 9 Tf\n1 0 0 1 36 692 Tm\n(Hello \\(world\\) \\\\)Tj\n"
                        "/F2 7.25 Tf\n1 0 0 1 36 672 Tm\n(Bold)Tj\nET\n");
  // A box at (10, 20) of 30 × 5 on a page 100 high covers y 75 to 80;
  // boxes are filled, lines stroked at their own width.
  EXPECT_EQ(streams[1], "0 g 0 G\n10 75 30 5 re\n0 97.75 1.5 2.25 re\nf\n0.3 w\n1 98 m 3 96 l\n5 94 m 7 92 l\nS\n"
                        "0.5 w\n0 100 m 10 100 l\nS\n");

  if (test::haveTool("pdfinfo")) {
    auto info = test::run("pdfinfo -f 1 -l 2 " + test::quoted(file));
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("612 x 792 pts"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("100 x 100 pts"), std::string::npos) << info.out;
  }

  // A name at the length limit leaves room for the file written beside it.
  const fs::path longName = folder.path / (std::string(251, 'n') + ".pdf");
  EXPECT_EQ(LabelPDF::write({small}, longName), 1);
  fs::remove(longName);

  // Writing again replaces the whole file.
  EXPECT_EQ(LabelPDF::write({small}, file), 1);
  EXPECT_EQ(contents(readAll(file)).size(), 1u);
  EXPECT_EQ(filesIn(folder.path), 1u);
}

TEST(LabelPDF, Numbers) {
  test::ScratchFolder folder;
  const fs::path file = folder.path / "n.pdf";
  LabelPDF::write({{200, 100,
                    {LabelBox{0.1 + 0.2, -0.004, 1234567.891, 1.0 / 3}, LabelBox{-0.0, 1e-9, 2.5e10, 0.05}}}},
                  file);
  auto streams = contents(readAll(file));
  ASSERT_EQ(streams.size(), 1u);
  // Plain decimals, never an exponent or a negative zero, at most four places.
  EXPECT_EQ(streams[0], "0 g 0 G\n0.3 99.6707 1234567.891 0.3333 re\n0 99.95 25000000000 0.05 re\nf\n");
}

TEST(LabelPDF, Failures) {
  test::ScratchFolder folder;
  const LabelPage page{100, 100, {LabelBox{1, 1, 2, 2}}};

  const fs::path nowhere = folder.path / "missing" / "x.pdf";
  try {
    LabelPDF::write({page}, nowhere);
    ADD_FAILURE() << "written into a folder that does not exist";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "Could not write " + nowhere.string());
  }

  // Values that are not numbers never reach a file.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const LabelPage& bad : {LabelPage{100, 100, {LabelBox{1, nan, 2, 2}}},
                               LabelPage{100, 100, {LabelText{1, 1, std::numeric_limits<double>::infinity(), "x", false}}},
                               LabelPage{100, 100, {LabelLine{1, 1, 2, 2, nan}}}, LabelPage{0, 100, {}}}) {
    EXPECT_THROW(LabelPDF::write({page, bad}, folder.path / "bad.pdf"), SQLError);
  }
  EXPECT_EQ(filesIn(folder.path), 0u);
}

// A disk that fills up while the file is written: the old file stays whole,
// the error names the file, and nothing is left beside it.
TEST(LabelPDF, FullDisk) {
  test::ScratchFolder folder;
  const fs::path file = folder.path / "labels.pdf";
  const LabelPage small{100, 100, {LabelBox{1, 1, 2, 2}}};
  LabelPDF::write({small}, file);
  const std::string before = readAll(file);

  std::vector<LabelPage> many(200, LabelPage{612, 792, {}});
  for (auto& p : many)
    for (int i = 0; i < 500; ++i) p.ops.push_back(LabelText{double(i), double(i), 9, "text " + std::to_string(i), false});

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  tight.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  std::string error;
  try {
    LabelPDF::write(many, file);
  } catch (const SQLError& e) {
    error = e.description;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(error, "Could not write " + file.string());
  EXPECT_EQ(readAll(file), before);
  EXPECT_EQ(filesIn(folder.path), 1u);
}

// Pages killed half-way through a write leave a file that the next write
// of the same PDF clears once its process is gone and it has lain for ten
// minutes.
TEST(LabelPDF, WriteClearsWhatKilledWritesOfThatFileLeft) {
  test::ScratchFolder folder;
  const fs::path file = folder.path / "Labels Avery.pdf";
  const long ended = test::endedProcess();
  test::leftover(file, "part", ended, 11);
  fs::path young = test::leftover(file, "part", ended, 3);
  fs::path running = test::leftover(file, "part", long(::getpid()), 60);
  fs::path other = test::leftover(folder.path / "Test page Avery.pdf", "part", ended, 11);
  LabelPDF::write({LabelPage{100, 100, {LabelBox{1, 1, 2, 2}}}}, file);
  EXPECT_EQ(test::entries(folder.path), (std::set<std::string>{"Labels Avery.pdf", young.filename().string(),
                                                               running.filename().string(),
                                                               other.filename().string()}));
}

// A whole sheet as a user prints it: every label's code reads back with
// zbar from the rendered page, and the text comes back out of the file.
TEST(LabelPDF, WholeSheetReadsBack) {
  BC_NEED_TOOL("pdftoppm");
  BC_NEED_TOOL("pdftotext");
  BC_NEED_TOOL("zbarimg");
  test::ScratchFolder folder;

  const LabelStock sheet = test::letterSheet();

  std::vector<LabelItem> items;
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i + 1);
    items.push_back({{"R" + n + " 4.7k\u03A9", "22 \u03BCF \u00B110 %", "Shelf \u203A Bin " + n},
                     i % 2 ? "BC1:P" + std::to_string(100000 + i) : "BC1:L" + n});
  }
  auto pages = Labels::draw(sheet, items, 1, 0, {0, 0});
  ASSERT_EQ(pages.size(), 1u);
  const fs::path pdf = folder.path / "sheet.pdf";
  ASSERT_EQ(LabelPDF::write(pages, pdf), 1);

  const int dpi = 300;
  ASSERT_EQ(test::run("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile " + test::quoted(pdf) + " " +
                      test::quoted(folder.path / "page"))
                .status,
            0);
  const test::Grey page = test::readPGM(folder.path / "page.pgm");
  ASSERT_GT(page.w, 0);
  const double px = dpi / 72.0;
  const auto cells = Labels::cells(sheet);
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& [x, y, w, h] = cells[i];
    const double side = h - 5.76;
    auto label = test::crop(page, int((x + 2.88) * px) - 2, int((y + 2.88) * px) - 2, int(side * px) + 4,
                            int(side * px) + 4, 60);
    auto image = folder.path / ("label" + std::to_string(i) + ".pgm");
    test::writePGM(image, label);
    EXPECT_EQ(test::zbar(image).out, *items[i].code) << "label " << i + 1;
  }

  auto text = test::run("pdftotext -raw -enc UTF-8 " + test::quoted(pdf) + " -");
  ASSERT_EQ(text.status, 0);
  for (const auto& item : items) {
    EXPECT_NE(text.out.find(item.lines[0] + "\n"), std::string::npos) << item.lines[0] << "\n" << text.out;
    EXPECT_NE(text.out.find(item.lines[2] + "\n"), std::string::npos) << item.lines[2];
  }
  // Greek mu comes back as the micro sign it is printed with.
  EXPECT_EQ(occurrences(text.out, "22 \u00B5F \u00B110 %\n"), items.size());
}
