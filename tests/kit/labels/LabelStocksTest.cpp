/*
 * Checks label stocks from end to end: presets are parsed from label-stocks.json, judged by ready
 * and problems, saved as rows of label_stocks and merged back into one list. Presets come first in
 * that list and the store's own stocks follow, while a row saved under a preset's id changes that
 * preset in place. The replaced data file and the parsed presets outlive a single test, so a test
 * that swaps the text must reload, and the fixture undoes both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "LabelTools.h"
#include "kit/labels/Labels.h"

using namespace bc;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN makes every ordered comparison false, so a range check that only asks "too small or too
// large" would let it pass. The underscore keeps the name apart from the nan function of <cmath>.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();

using test::letterSheet;

// Either size may be left empty to build an incomplete roll. Page, grid and margin fields stay
// unset, since a roll is judged by its label size alone.
LabelStock roll(std::optional<double> w, std::optional<double> h) {
  LabelStock s;
  s.name = "Roll";
  s.kind = "roll";
  s.labelW = w;
  s.labelH = h;
  return s;
}

// Keeps the order and any repeats, so comparing with a list of keys also checks the order in which
// problems are reported.
std::vector<std::string> keys(const std::vector<StockProblem>& problems) {
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p.key);
  return out;
}

// GoogleTest builds a new fixture object for each test, so every test has its own in-memory store
// and numbering starts again at own-1.
struct LabelStocks : ::testing::Test {
  std::shared_ptr<Store> store = Store::create(":memory:", "tester", "Workshop");
  void TearDown() override {
    // The order matters: reloading before the restore would parse the replaced text again and
    // leave its presets to the next test. TearDown also runs after a failed ASSERT.
    Data::restore();
    Labels::reloadFile();
  }
  // Counts over all stocks, not one id, so the expected numbers depend on what the test has saved
  // so far. A result that is no integer gives -1, which cannot pass for an empty history.
  int64_t historyOf(const std::string& action) {
    auto rows = store->db->query("SELECT COUNT(*) AS n FROM history WHERE tbl = 'label_stocks' AND action = ?", {action});
    return rows.front()["n"].int_().value_or(-1);
  }
};

} // namespace

TEST_F(LabelStocks, ShippedPresets) {
  auto presets = Labels::presets();
  ASSERT_GE(presets.size(), 10u);
  std::set<std::string> ids;
  bool sheets = false, rolls = false;
  for (const auto& s : presets) {
    EXPECT_TRUE(ids.insert(s.id).second) << "duplicate id " << s.id;
    EXPECT_TRUE(Labels::ready(s)) << s.id;
    EXPECT_TRUE(Labels::problems(s).empty()) << s.id;
    EXPECT_FALSE(s.name.empty()) << s.id;
    EXPECT_FALSE(s.source.empty()) << s.id;
    sheets = sheets || s.kind == "sheet";
    rolls = rolls || s.kind == "roll";
    if (s.kind == "sheet") {
      // Stricter than problems, which accepts a count that is absent or 0: a shipped sheet must
      // state its count, such as 30 for 3 × 10.
      EXPECT_EQ(s.count, *s.cols * *s.rows) << s.id;
    }
  }
  EXPECT_TRUE(sheets && rolls);
  // The stock that label settings name when they name none.
  EXPECT_TRUE(ids.count("avery-6467"));
  // The whole file reads: every entry became a preset.
  EXPECT_EQ(presets.size(), Labels::file()["stocks"].size());
}

TEST_F(LabelStocks, Readiness) {
  EXPECT_TRUE(Labels::ready(roll(2, 1)));
  EXPECT_TRUE(Labels::problems(roll(2, 1)).empty());
  EXPECT_FALSE(Labels::ready(roll(2, std::nullopt)));
  EXPECT_EQ(keys(Labels::problems(roll(std::nullopt, 1))), std::vector<std::string>{"missing"});

  // A sheet lacking any one of its ten measurements.
  const std::vector<void (*)(LabelStock&)> drop = {
      [](LabelStock& s) { s.pageW.reset(); },  [](LabelStock& s) { s.pageH.reset(); },
      [](LabelStock& s) { s.labelW.reset(); }, [](LabelStock& s) { s.labelH.reset(); },
      [](LabelStock& s) { s.cols.reset(); },   [](LabelStock& s) { s.rows.reset(); },
      [](LabelStock& s) { s.top.reset(); },    [](LabelStock& s) { s.left.reset(); },
      [](LabelStock& s) { s.gapX.reset(); },   [](LabelStock& s) { s.gapY.reset(); }};
  // Each round starts from a fresh sheet, so exactly one measurement is absent. The single
  // "missing" problem has an empty fill: it does not tell which one.
  for (size_t i = 0; i < drop.size(); ++i) {
    LabelStock s = letterSheet();
    drop[i](s);
    EXPECT_FALSE(Labels::ready(s)) << i;
    EXPECT_EQ(Labels::problems(s), (std::vector<StockProblem>{{"missing", {}}})) << i;
  }
  // Any other kind is a sheet; a roll needs nothing but its label size.
  LabelStock odd = letterSheet();
  odd.kind = "fanfold";
  EXPECT_TRUE(Labels::ready(odd));
  odd.pageW.reset();
  EXPECT_FALSE(Labels::ready(odd));
  LabelStock bare = roll(2, 1);
  // A column count of 0 would make a sheet unusable, but a roll has no grid and ignores it.
  bare.cols = 0;
  EXPECT_TRUE(Labels::ready(bare));
}

TEST_F(LabelStocks, SheetProblems) {
  LabelStock s = letterSheet();
  s.count = 30;
  EXPECT_TRUE(Labels::problems(s).empty());
  s.count = 0;
  EXPECT_TRUE(Labels::problems(s).empty());
  s.count.reset();
  EXPECT_TRUE(Labels::problems(s).empty());
  s.count = 33;
  // "got" is the grid's own product, 3 × 10 = 30, and "count" is the number the stock claims.
  EXPECT_EQ(Labels::problems(s), (std::vector<StockProblem>{{"count", {{"got", "30"}, {"count", "33"}}}}));
  EXPECT_EQ(Labels::problemText(Labels::problems(s).front()), "Labels in the grid: 30, but labels per sheet: 33.");

  // The grid's right edge: 0.005 inch over the page is tolerated, 0.006 is not.
  LabelStock w = letterSheet();
  w.pageW = 8.3125 - 0.005;  // the grid ends at 0.1875 + 3 × 2.625 + 2 × 0.125 = 8.3125
  EXPECT_TRUE(Labels::problems(w).empty());
  w.pageW = 8.3125 - 0.006;
  EXPECT_EQ(keys(Labels::problems(w)), std::vector<std::string>{"wide"});

  LabelStock all = letterSheet();
  all.count = 31;
  all.pageW = 8;
  all.pageH = 10;
  // One check does not stop the next: 30 labels against 31, a right edge of 8.3125 on a page 8
  // wide, and rows running past a height of 10 are all reported, in this order.
  EXPECT_EQ(keys(Labels::problems(all)), (std::vector<std::string>{"count", "wide", "tall"}));
}

// Values that are present but cannot be drawn make a stock not ready, and
// the problem names the value instead of calling it missing.
TEST_F(LabelStocks, UnusableValues) {
  const struct {
    void (*change)(LabelStock&);
    const char* field;
    const char* value;
  } cases[] = {
      {[](LabelStock& s) { s.cols = 0; }, "cols", "0"},
      {[](LabelStock& s) { s.rows = -3; }, "rows", "-3"},
      {[](LabelStock& s) { s.cols = 101; }, "cols", "101"},
      {[](LabelStock& s) { s.rows = std::numeric_limits<int64_t>::max(); }, "rows", "9223372036854775807"},
      {[](LabelStock& s) { s.labelW = 0; }, "label_w", "0"},
      {[](LabelStock& s) { s.labelH = -1; }, "label_h", "-1"},
      {[](LabelStock& s) { s.pageW = inf; }, "page_w", "inf"},
      {[](LabelStock& s) { s.pageH = nan_; }, "page_h", "nan"},
      {[](LabelStock& s) { s.pageH = 1e6; }, "page_h", "1000000"},
      {[](LabelStock& s) { s.top = -0.1; }, "top", "-0.1"},
      {[](LabelStock& s) { s.gapX = inf; }, "gap_x", "inf"},
  };
  for (const auto& c : cases) {
    LabelStock s = letterSheet();
    c.change(s);
    EXPECT_FALSE(Labels::ready(s)) << c.field;
    auto found = Labels::problems(s);
    // An unusable value is the only problem reported. With 101 columns the grid would also be far
    // wider than the page, at over 265 inches of labels, yet no "wide" is added.
    ASSERT_EQ(found.size(), 1u) << c.field;
    EXPECT_EQ(found[0].key, "invalid");
    EXPECT_EQ(found[0].fill.at("field"), c.field);
    EXPECT_EQ(found[0].fill.at("value"), c.value);
    // No cells are laid out from such a stock, so a huge row count never becomes a huge list.
    EXPECT_TRUE(Labels::cells(s).empty()) << c.field;
  }
  LabelStock s = letterSheet();
  s.cols = 0;
  EXPECT_EQ(Labels::problemText(Labels::problems(s).front()), "This number of columns cannot be used: 0.");

  // Zero margins and gaps are real sheets; a roll's unused values do not count.
  LabelStock flush = letterSheet();
  flush.top = flush.left = flush.gapX = flush.gapY = 0.0;
  EXPECT_TRUE(Labels::ready(flush));
  LabelStock r = roll(2, 1);
  r.pageW = -5;
  EXPECT_TRUE(Labels::ready(r));
  // Both sizes are at fault here, and "missing" is listed before "invalid" although the width
  // comes first in the stock.
  EXPECT_EQ(keys(Labels::problems(roll(0, std::nullopt))), (std::vector<std::string>{"missing", "invalid"}));
}

TEST_F(LabelStocks, NewStockID) {
  EXPECT_EQ(Labels::newStockID(*store), "own-1");
  store->db->exec("INSERT INTO label_stocks (id, name, kind, gone) VALUES ('own-1', 'a', 'sheet', 0), "
                  "('own-3', 'b', 'sheet', 1), ('own-x', 'c', 'roll', 0)");
  // The gap is filled: own-2 is returned, not own-4 after the highest number. The suffix of own-x
  // is no number and does not disturb the search.
  EXPECT_EQ(Labels::newStockID(*store), "own-2");
}

TEST_F(LabelStocks, SaveAndList) {
  LabelStock s = letterSheet();
  s.id = "";
  s.name = "b";
  s.count = 99;  // not stored
  // An empty id asks for a new one, which is returned; a filled id, as in the next save, updates
  // that row and is logged as "change" instead of "add".
  EXPECT_EQ(Labels::saveStock(*store, s), "own-1");
  EXPECT_EQ(historyOf("add"), 1);
  s.id = "own-1";
  s.cols = 2;
  EXPECT_EQ(Labels::saveStock(*store, s), "own-1");
  EXPECT_EQ(historyOf("change"), 1);
  s.id = "";
  s.name = "A";
  EXPECT_EQ(Labels::saveStock(*store, s), "own-2");
  s.name = "c";
  EXPECT_EQ(Labels::saveStock(*store, s), "own-3");

  auto list = Labels::stocks(*store);
  const size_t presets = Labels::presets().size();
  ASSERT_EQ(list.size(), presets + 3);
  // Own stocks are ordered by name, not by id or time of saving: own-2, own-1, own-3.
  EXPECT_EQ(list[presets].name, "A");
  EXPECT_EQ(list[presets + 1].name, "b");
  EXPECT_EQ(list[presets + 2].name, "c");
  LabelStock expected = letterSheet();
  expected.name = "b";
  expected.cols = 2;
  // The comparison covers the whole stock, so it would also fail if the count of 99 had been
  // stored.
  EXPECT_EQ(list[presets + 1], expected);
  EXPECT_EQ(Labels::stock(*store, "own-1"), expected);
  EXPECT_FALSE(Labels::stock(*store, "own-9"));

  // A gone stock is not listed, and saving it again brings it back.
  store->db->exec("UPDATE label_stocks SET gone = 1 WHERE id = 'own-3'");
  EXPECT_EQ(Labels::stocks(*store).size(), presets + 2);
  s.id = "own-3";
  Labels::saveStock(*store, s);
  EXPECT_EQ(Labels::stocks(*store).size(), presets + 3);
}

TEST_F(LabelStocks, SavedRowOverPreset) {
  const LabelStock preset = Labels::presets().front();
  LabelStock changed = preset;
  changed.name = "Renamed";
  changed.kind = "roll";
  changed.pageW.reset();
  changed.labelW = 1.5;
  Labels::saveStock(*store, changed);
  // Plants values that a LabelStock cannot hold. SQLite keeps a real or a text in a column
  // declared with another numeric type when it cannot convert it without loss.
  store->db->query("UPDATE label_stocks SET cols = 4.7, top = 'x' WHERE id = ?", {preset.id});

  auto listed = Labels::stock(*store, preset.id);
  ASSERT_TRUE(listed);
  LabelStock expected = preset;  // name, kind, count and notes stay the preset's
  expected.labelW = 1.5;
  expected.cols = 4;  // a real truncated toward zero
  // Each measurement is merged on its own: the empty page width and the text in top fall back to
  // the preset, while the usable label width and columns replace it.
  EXPECT_EQ(*listed, expected);
  EXPECT_EQ(Labels::stocks(*store).front().id, preset.id);
  // The row merged into its preset and must not appear a second time as an own stock.
  EXPECT_EQ(Labels::stocks(*store).size(), Labels::presets().size());
}

TEST_F(LabelStocks, Units) {
  EXPECT_EQ(Labels::toInches(25.4, "mm"), 1.0);
  EXPECT_EQ(Labels::toInches(25.4, "in"), 25.4);
  EXPECT_EQ(Labels::toInches(std::nullopt, "mm"), std::nullopt);
  EXPECT_EQ(Labels::fromInches(2.0, "mm"), 50.8);
  EXPECT_EQ(Labels::fromInches(2.0, "in"), 2.0);
  EXPECT_EQ(Labels::fromInches(std::nullopt, "mm"), std::nullopt);

  using nlohmann::json;
  EXPECT_EQ(Labels::dbl(json(2)), 2.0);
  EXPECT_EQ(Labels::dbl(json(2.5)), 2.5);
  EXPECT_EQ(Labels::dbl(json("2")), std::nullopt);
  EXPECT_EQ(Labels::dbl(json(nullptr)), std::nullopt);
  EXPECT_EQ(Labels::int_(json(4.7)), 4);
  // Truncation, not rounding down, which would give -5.
  EXPECT_EQ(Labels::int_(json(-4.7)), -4);
  EXPECT_EQ(Labels::int_(json(7)), 7);
  EXPECT_EQ(Labels::int_(json(1e300)), std::nullopt);  // no 64-bit integer
  // This is the largest unsigned 64-bit value; a plain cast to a signed integer would turn it into
  // -1.
  EXPECT_EQ(Labels::int_(json(18446744073709551615u)), std::nullopt);
  EXPECT_EQ(Labels::int_(json(true)), std::nullopt);
}

TEST_F(LabelStocks, DamagedPresetsFile) {
  auto presetsOf = [](std::optional<std::string> text) {
    // Replacing the text has no effect on presets already parsed, so the reload must follow before
    // they are read.
    Data::replace("label-stocks.json", std::move(text));
    Labels::reloadFile();
    return Labels::presets();
  };
  EXPECT_TRUE(presetsOf(std::nullopt).empty());
  EXPECT_TRUE(presetsOf("not json").empty());
  EXPECT_TRUE(presetsOf("[1, 2]").empty());
  EXPECT_TRUE(presetsOf(R"({"pages": [], "stocks": []})").empty());

  // Entries that lack what they need are left out; the others are read.
  auto list = presetsOf(R"({"pages": {"p": [4, 6], "short": [4]},
    "stocks": [
      {"page": "p", "id": "ok", "name": "Good", "kind": "roll", "label_w": 2, "label_h": "1", "cols": 2.9,
       "count": 1e300, "source": 5, "layout_source": "notes"},
      {"page": "nowhere", "id": "x", "name": "x", "kind": "sheet"},
      {"page": "short", "id": "y", "name": "y", "kind": "sheet"},
      {"page": "p", "name": "no id", "kind": "sheet"},
      {"page": "p", "id": "n", "name": 3, "kind": "sheet"},
      "not an object"]})");
  ASSERT_EQ(list.size(), 1u);
  // A bad optional value costs only its own field: the text "1", the count 1e300 and the numeric
  // source stay at their defaults, and 2.9 columns become 2. The page size 4 × 6 comes from the
  // entry "p" under pages.
  LabelStock expected;
  expected.id = "ok";
  expected.name = "Good";
  expected.kind = "roll";
  expected.pageW = 4;
  expected.pageH = 6;
  expected.labelW = 2;
  expected.cols = 2;
  expected.layoutSource = "notes";
  EXPECT_EQ(list[0], expected);

  // With no presets, the store's own stocks are still listed.
  store->db->exec("INSERT INTO label_stocks (id, name, kind, label_w, label_h) VALUES ('own-1', 'Mine', 'roll', 2, 1)");
  // The preset "ok" from the last text is still loaded and comes first, so own-1 is at index 1.
  // The ASSERT guards that index.
  ASSERT_EQ(Labels::stocks(*store).size(), 2u);
  EXPECT_TRUE(Labels::ready(Labels::stocks(*store)[1]));
}
