#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "LabelTools.h"
#include "kit/labels/Labels.h"
#include "TestFiles.h"

using namespace bc;

namespace {

LabelStock sheet(int64_t cols, int64_t rows) { return test::letterSheet(cols, rows); }

LabelStock roll() {
  LabelStock s;
  s.id = "r";
  s.name = "Roll of small labels for the parts bins";
  s.kind = "roll";
  s.labelW = 2;
  s.labelH = 1;
  return s;
}

std::vector<LabelText> texts(const std::vector<LabelOp>& ops) {
  std::vector<LabelText> out;
  for (const auto& op : ops)
    if (auto t = std::get_if<LabelText>(&op)) out.push_back(*t);
  return out;
}

size_t count(const std::vector<LabelOp>& ops, size_t index) {
  size_t n = 0;
  for (const auto& op : ops) n += op.index() == index;
  return n;
}

// Compares with a golden list under tests/kit/files/labels; with
// BC_WRITE_GOLDEN set, writes the list there instead (to review by hand).
void expectGolden(const std::string& name, const std::vector<LabelOp>& ops) {
  const std::string text = test::opsText(ops);
  if (std::getenv("BC_WRITE_GOLDEN")) {
    std::ofstream(test::testFiles() / "labels" / name, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, test::golden(name)) << name;
}

const LabelItem threeLines{{"R1 10k", "0603 1 %", "Shelf \u203A Bin 3"}, "BC1:P1"};

} // namespace

TEST(LabelPages, Rounding) {
  EXPECT_EQ(Labels::r2(1.125), 1.13);
  EXPECT_EQ(Labels::r2(2.344), 2.34);
  EXPECT_EQ(Labels::r2(-1.125), -1.12);  // half up, not away from zero
  EXPECT_EQ(Labels::down2(5.259), 5.25);
  EXPECT_EQ(Labels::down2(11), 11);
}

TEST(LabelPages, Cells) {
  auto cells = Labels::cells(sheet(3, 2));
  ASSERT_EQ(cells.size(), 6u);
  const double xs[] = {13.5, 211.5, 409.5}, ys[] = {36, 108};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(cells[i], (LabelCell{xs[i % 3], ys[i / 3], 189, 72})) << i;
  EXPECT_EQ(Labels::cells(roll()), (std::vector<LabelCell>{{0, 0, 144, 72}}));
  EXPECT_EQ(Labels::pageSize(roll()), (std::pair<double, double>{144, 72}));
  EXPECT_EQ(Labels::pageSize(sheet(1, 1)), (std::pair<double, double>{612, 792}));
}

TEST(LabelPages, OneLabel) {
  // A 189 × 72 cell: a version 1 code 66.24 points square, text from 72
  // points right of the cell, size 11, budget 18, baselines 12.65 apart.
  auto ops = Labels::labelOps(threeLines, 13.5, 36, 189, 72, 0, 0);
  expectGolden("cell-three-lines.txt", ops);
  auto t = texts(ops);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (LabelText{85.5, 49.88, 11, "R1 10k", true}));
  EXPECT_EQ(t[1], (LabelText{85.5, 62.53, 11, "0603 1 %", false}));
  EXPECT_EQ(t[2], (LabelText{85.5, 75.18, 11, "Shelf \u203A Bin 3", false}));
  const auto* first = std::get_if<LabelBox>(&ops.front());
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (LabelBox{16.38, 38.88, Labels::r2(7 * 66.24 / 21), 3.15}));  // the finder's top row

  // 40 characters would need 5.19 points; the size stays at 6 and the line
  // is cut to the budget of 34 with "…".
  auto cut = texts(Labels::labelOps({{std::string(40, 'x')}, "BC1:P1"}, 0, 0, 189, 72, 0, 0));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size, 6);
  EXPECT_EQ(cut[0].text, std::string(33, 'x') + "\u2026");
}

TEST(LabelPages, FontSizes) {
  // 72 × 36 with a code: raised to 6 points, a budget of 10 characters.
  auto small = texts(Labels::labelOps({{"123456789012", "abc", "x"}, "BC1:P1"}, 0, 0, 72, 36, 0, 0));
  ASSERT_EQ(small.size(), 3u);
  EXPECT_EQ(small[0].size, 6);
  EXPECT_EQ(small[0].text, "123456789\u2026");
  EXPECT_EQ(small[1].text, "abc");

  // Five lines in 36 points: the height allows only 30.24 / 5.75.
  auto five = texts(Labels::labelOps({{"a", "b", "c", "d", "e"}, std::nullopt}, 0, 0, 144, 36, 0, 0));
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[0].size, 5.25);
  EXPECT_EQ(five[0].x, 2.88);

  // Characters are what users see: a combining accent is not one more.
  auto accents = texts(Labels::labelOps({{"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"}, std::nullopt},
                                        0, 0, 72, 36, 0, 0));
  ASSERT_EQ(accents.size(), 1u);
  EXPECT_EQ(accents[0].text, "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");

  // Empty lines keep their place; a code alone has no text.
  auto gap = texts(Labels::labelOps({{"first", "", "third"}, std::nullopt}, 0, 0, 189, 72, 0, 0));
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_EQ(gap[1].y, Labels::r2(2 * (1.15 * gap[1].size) + 2.88 + gap[1].size));
  auto alone = Labels::labelOps({{}, "BC1:L7"}, 0, 0, 189, 72, 0, 0);
  EXPECT_EQ(count(alone, 0), 0u);
  EXPECT_GT(count(alone, 1), 20u);
}

TEST(LabelPages, LongPlacePathsKeepThePlacesOwnName) {
  using Names = std::vector<std::string>;
  const std::string workshop = "Workshop", cabinet = "Left wall cabinet with sliding glass doors";
  const std::string a1 = "Top drawer A1 small SMD resistors", a2 = "Drawer A2 ceramic capacitors";
  const std::string contents = "R 0402, R 0603, R 0805, R 1206, C 0402, C 0603";
  struct Case {
    const char* what;
    Names names;
    double w; // the cell is w × 72 points
    bool code;
    const char* expected;
  } cases[] = {
      // 189 points with a code: size 6, a budget of 34 characters.
      {"a drawer: its own name", {workshop, cabinet, a1}, 189, true, "Top drawer A1 small SMD resistors"},
      {"its neighbour", {workshop, cabinet, a2}, 189, true, "Drawer A2 ceramic capacitors"},
      {"the cabinet: its own name, cut", {workshop, cabinet}, 189, true, "Left wall cabinet with sliding gl\u2026"},
      {"one long name: cut as any line", {cabinet + " and drawers"}, 189, true,
       "Left wall cabinet with sliding gl\u2026"},
      // 216 points without a code: a budget of 63.
      {"the first and as many last names as fit", {workshop, cabinet, "Top row", a2}, 216, false,
       "Workshop \u203A \u2026 \u203A Top row \u203A Drawer A2 ceramic capacitors"},
      {"one last name", {workshop, cabinet, a1}, 216, false,
       "Workshop \u203A \u2026 \u203A Top drawer A1 small SMD resistors"},
      {"a path that fits", {"Shelf", "Bin 3"}, 189, true, "Shelf \u203A Bin 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line;
    for (const auto& name : c.names) line += (line.empty() ? "" : " \u203A ") + name;
    const std::optional<std::string> code = c.code ? std::optional<std::string>("BC1:L7") : std::nullopt;
    LabelItem plain{{line, contents}, code};
    LabelItem place = plain;
    place.paths[0] = c.names;
    const auto ops = Labels::labelOps(place, 0, 0, c.w, 72, 0, 0);
    const auto t = texts(ops);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, c.expected);
    // Everything else is as for any line: the size from the whole line, the
    // other line cut as before, the same code.
    auto expected = Labels::labelOps(plain, 0, 0, c.w, 72, 0, 0);
    auto first = std::find_if(expected.begin(), expected.end(),
                              [](const LabelOp& op) { return std::holds_alternative<LabelText>(op); });
    ASSERT_NE(first, expected.end());
    std::get<LabelText>(*first).text = c.expected;
    EXPECT_EQ(ops, expected);
  }

  // A part label's place line is shortened too; a line that is no path is
  // cut at its end even when it reads like one.
  const std::string drawer = workshop + " \u203A " + cabinet + " \u203A " + a1;
  LabelItem part{{"R 10k", drawer, drawer}, "BC1:P1"};
  part.paths[1] = {workshop, cabinet, a1};
  const auto t = texts(Labels::labelOps(part, 0, 0, 189, 72, 0, 0));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].text, a1);
  EXPECT_EQ(t[2].text, "Workshop \u203A Left wall cabinet with\u2026");
}

TEST(LabelPages, FitAndWrap) {
  EXPECT_EQ(Labels::fit("abcdefghijklmnopqrst", 30, 7), "abcdef\u2026");
  EXPECT_EQ(Labels::fit("abcdefg", 30, 7), "abcdefg");
  EXPECT_EQ(Labels::fit("abc", 2, 7), "\u2026");  // a budget below 2 is 1
  EXPECT_EQ(Labels::fit("µµµµµµµµ", 30, 7), "µµµµµµ\u2026");

  using Lines = std::vector<std::string>;
  EXPECT_EQ(Labels::wrap("one two three four", 9), (Lines{"one two", "three", "four"}));
  EXPECT_EQ(Labels::wrap("  one   two  ", 7), (Lines{"one two"}));
  EXPECT_EQ(Labels::wrap("a extraordinarily b", 5), (Lines{"a", "extraordinarily", "b"}));
  EXPECT_EQ(Labels::wrap("line\nfeed stays", 20), (Lines{"line\nfeed stays"}));
  EXPECT_EQ(Labels::wrap("   ", 5), Lines{});
  EXPECT_EQ(Labels::wrap("", 5), Lines{});
  EXPECT_EQ(Labels::wrap("Ω Ω Ω", 3), (Lines{"Ω Ω", "Ω"}));
}

TEST(LabelPages, Placement) {
  // 3 items, 2 copies, 4 cells, starting at the third.
  const std::vector<LabelItem> items = {{{"1"}, std::nullopt}, {{"2"}, std::nullopt}, {{"3"}, std::nullopt}};
  auto pages = Labels::draw(sheet(2, 2), items, 2, 2, {0, 0});
  ASSERT_EQ(pages.size(), 2u);
  auto where = [](const LabelPage& p) {
    std::vector<std::string> out;
    for (const auto& t : texts(p.ops)) out.push_back(t.text + "@" + Number::shortest(t.x) + "," + Number::shortest(t.y));
    return out;
  };
  EXPECT_EQ(where(pages[0]), (std::vector<std::string>{"1@16.38,121.88", "1@214.38,121.88"}));
  EXPECT_EQ(where(pages[1]), (std::vector<std::string>{"2@16.38,49.88", "2@214.38,49.88", "3@16.38,121.88",
                                                       "3@214.38,121.88"}));
  EXPECT_EQ(pages[0].w, 612);
  EXPECT_EQ(pages[0].h, 792);

  // Start below 1 is the first cell; past the last cell, the last one.
  for (int64_t start : {int64_t(0), int64_t(-4)})
    EXPECT_EQ(texts(Labels::draw(sheet(3, 10), {items[0]}, 1, start, {0, 0})[0].ops)[0].y, 49.88);
  auto late = Labels::draw(sheet(3, 10), {items[0], items[1]}, 1, 99, {0, 0});
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(texts(late[0].ops)[0].x, 412.38);
  EXPECT_EQ(texts(late[0].ops)[0].y, 697.88);
  EXPECT_EQ(texts(late[1].ops)[0].y, 49.88);

  // A roll: one page per copy, each the label's size; copies below 1 are 1.
  auto rolled = Labels::draw(roll(), items, 2, 5, {0, 0});
  ASSERT_EQ(rolled.size(), 6u);
  for (const auto& p : rolled) {
    EXPECT_EQ(p.w, 144);
    EXPECT_EQ(p.h, 72);
  }
  EXPECT_EQ(Labels::draw(roll(), items, -3, 0, {0, 0}).size(), 3u);
  EXPECT_TRUE(Labels::draw(roll(), {}, 1, 0, {0, 0}).empty());
}

TEST(LabelPages, Nudge) {
  // 1.5 mm right and 0.5 mm up move every operation, then round.
  auto pages = Labels::draw(sheet(3, 10), {threeLines}, 1, 0, {1.5, -0.5});
  ASSERT_EQ(pages.size(), 1u);
  expectGolden("cell-nudged.txt", pages[0].ops);
  auto t = texts(pages[0].ops);
  EXPECT_EQ(t[0].x, Labels::r2(1.5 * Labels::mm + 85.5));
  EXPECT_EQ(t[0].y, Labels::r2(0 + (36 + 2.88) + 11 + -0.5 * Labels::mm));
}

TEST(LabelPages, Refusals) {
  const std::vector<LabelItem> one = {{{"x"}, "BC1:P1"}};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (Nudge bad : {Nudge{nan, 0}, Nudge{0, inf}, Nudge{-inf, 0}, Nudge{1001, 0}}) {
    EXPECT_THROW(Labels::draw(sheet(3, 10), one, 1, 0, bad), SQLError);
    EXPECT_THROW(Labels::testPage(sheet(3, 10), "", bad), SQLError);
  }
  EXPECT_NO_THROW(Labels::draw(sheet(3, 10), one, 1, 0, {-1000, 1000}));

  try {
    Labels::draw(sheet(3, 10), one, Labels::maxCopies + 1, 0, {0, 0});
    ADD_FAILURE() << "too many copies were made";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "At most 1000 copies of each label can be made at once.");
  }
  EXPECT_EQ(Labels::draw(roll(), one, Labels::maxCopies, 0, {0, 0}).size(), 1000u);
  std::vector<LabelItem> many(Labels::maxLabels / 10 + 1, LabelItem{{"x"}, std::nullopt});
  EXPECT_THROW(Labels::draw(roll(), many, 10, 0, {0, 0}), SQLError);

  // A stock that cannot be drawn is refused by name and reason.
  LabelStock broken = sheet(0, 10);
  try {
    Labels::draw(broken, one, 1, 0, {0, 0});
    ADD_FAILURE() << "a sheet of 0 columns was drawn";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "Test sheet: This number of columns cannot be used: 0.");
  }
  broken.cols = 1000000000;
  EXPECT_THROW(Labels::testPage(broken, "", {0, 0}), SQLError);
  LabelStock unmeasured = roll();
  unmeasured.labelH.reset();
  EXPECT_THROW(Labels::draw(unmeasured, one, 1, 0, {0, 0}), SQLError);

  EXPECT_THROW(Labels::draw(roll(), {{{"x"}, std::string(63, 'x')}}, 1, 0, {0, 0}), QR::TooLong);
}

TEST(LabelPages, TestPages) {
  // A roll: one outline and the stock's name cut to the page; no instructions.
  auto r = Labels::testPage(roll(), "ignored", {0, 0});
  EXPECT_EQ(r.w, 144);
  EXPECT_EQ(r.h, 72);
  EXPECT_EQ(test::opsText(r.ops), "line 0 0 144 0 0.5\n"
                                  "line 144 0 144 72 0.5\n"
                                  "line 0 72 144 72 0.5\n"
                                  "line 0 0 0 72 0.5\n"
                                  "text 4 36 7 plain Roll of small labels for the parts\u2026\n");

  // A sheet: four lines per cell, 24 ruler lines, six numbers, the text.
  auto s = Labels::testPage(sheet(2, 2), "Print this page and hold it against the light", {0.5, 0.25});
  expectGolden("test-page.txt", s.ops);
  EXPECT_EQ(count(s.ops, 2), 4u * 4 + 24);
  EXPECT_EQ(count(s.ops, 0), 6u + 1);

  // On US letter the text wraps at floor(540 / 4.95) = 109 characters.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "abcd ";
  auto letter = texts(Labels::testPage(sheet(3, 10), words, {0, 0}).ops);
  ASSERT_EQ(letter.size(), 6u + 3);
  EXPECT_EQ(letter[6].text.size(), 109u);
  EXPECT_EQ(letter[6].x, 36);
  EXPECT_EQ(letter[6].y, 396);
  EXPECT_EQ(letter[7].y, 407.7);
  EXPECT_EQ(letter[6].size, 9);

  // Neither roll nor sheet: the sheet's page with the name, no rulers.
  LabelStock other = sheet(1, 1);
  other.kind = "fanfold";
  auto o = Labels::testPage(other, "ignored", {0, 0});
  EXPECT_EQ(o.w, 612);
  EXPECT_EQ(count(o.ops, 2), 4u);
  ASSERT_EQ(texts(o.ops).size(), 1u);
  EXPECT_EQ(texts(o.ops)[0].y, 396);
}
