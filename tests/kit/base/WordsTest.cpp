// The word table: lookups, fills, groups, number and quantity texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "kit/base/Data.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"

using namespace bc;

namespace {

// Stands in a word file of the test's own and reloads the table around it.
class WordsFile : public ::testing::Test {
protected:
  // The reload has to follow the replacement. In the other order the table would be read again
  // from the old text, and the test would check words it did not set.
  void use(const std::optional<std::string>& text) {
    Data::replace("words.json", text);
    Words::reload();
  }
  // Two entries are there for qtyText rather than for lookups: "not_counted" and "about_prefix"
  // are the keys it reads by name. "metre" maps to a text unlike its key, so a found unit can be
  // told from a fallback to the name.
  void SetUp() override {
    use(R"({"count": "{count} of {count}", "left": "{left} left, {n} done", "plain": "Plain",
            "nested": "{a} and {b}", "units": {"metre": "m", "ml": "ml"}, "deep": {"inner": {"x": "X"}},
            "mixed": {"a": "A", "n": 3}, "number": 5, "not_counted": "not counted", "about_prefix": "~",
            "restock_project": "Restock"})");
  }
  // Restoring comes before the reload, so the table is filled from the real file again. Without
  // this the tests below that read the shipped words would still see the fixture's.
  void TearDown() override {
    Data::restore();
    Words::reload();
  }
};

} // namespace

TEST_F(WordsFile, Lookups) {
  struct Case {
    std::vector<std::string> path;
    std::string expected;
  };
  // A path that does not end at a text comes back joined with dots, so a failed lookup shows which
  // word was asked for. {"units", "furlong"} gives "units.furlong", and a path that stops at a
  // group or a number gives the path as well.
  const Case cases[] = {
      {{"plain"}, "Plain"},
      {{}, ""},                                      // empty path
      {{"units"}, "units"},                          // a group is not a text
      {{"units", "metre"}, "m"},
      {{"units", "furlong"}, "units.furlong"},       // missing entry
      {{"plain", "x", "y"}, "plain.x.y"},            // path through a text
      {{"units", "metre", "x"}, "units.metre.x"},    // second key names a text
      {{"deep", "inner", "x"}, "X"},                 // any depth
      {{"number"}, "number"},                        // not a text
      {{"missing"}, "missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(Words::t(c.path), c.expected) << Words::t(c.path);
  // A single key may be passed as a plain string and reads like a path of one element.
  EXPECT_EQ(Words::t("plain"), "Plain");
}

TEST_F(WordsFile, Fills) {
  struct Case {
    std::string key;
    Words::Fill fill;
    std::string expected;
  };
  // Filling {a} and {b} one after the other would turn "{a} and {b}" with a = "{b}" and b = "B"
  // into "B and B". The expected "{b} and B" holds only when the scan goes on behind the text it
  // has just put in. Fills without a placeholder in the word are ignored, and a missing key comes
  // back unfilled.
  const Case cases[] = {
      {"count", {{"count", "3"}}, "3 of 3"},
      {"count", {{"other", "x"}}, "{count} of {count}"},  // placeholder kept without a fill
      {"left", {{"n", "2"}}, "{left} left, 2 done"},
      {"plain", {{"plain", "x"}}, "Plain"},
      // One pass over the word: a fill holding a placeholder is not filled
      // again, whatever the order of the fills.
      {"nested", {{"a", "{b}"}, {"b", "B"}}, "{b} and B"},
      {"nested", {{"a", "A"}, {"b", "{a}"}}, "A and {a}"},
      {"nested", {{"a", "%d %@ \\n"}, {"b", ""}}, "%d %@ \\n and "},  // plain text, no formats
      {"missing", {{"missing", "x"}}, "missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(Words::t(c.key, c.fill), c.expected);
}

TEST_F(WordsFile, Groups) {
  // A group is given whole or not at all: one entry that is not a text empties the result, so a
  // caller cannot take a partly read group for a full one.
  EXPECT_EQ(Words::group("units"), (std::map<std::string, std::string>{{"metre", "m"}, {"ml", "ml"}}));
  EXPECT_TRUE(Words::group("mixed").empty());  // a number inside
  EXPECT_TRUE(Words::group("deep").empty());   // a nested group
  EXPECT_TRUE(Words::group("plain").empty());
  EXPECT_TRUE(Words::group("missing").empty());
}

TEST_F(WordsFile, BrokenFilesLeaveAnEmptyTable) {
  // The four inputs fail at different stages: no text, text that does not parse, and two valid
  // JSON values, an array and a string, that are not objects.
  for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>("{not json"),
                                          std::optional<std::string>("[1, 2]"), std::optional<std::string>("\"x\"")}) {
    use(text);
    EXPECT_EQ(Words::t({"units", "metre"}), "units.metre");
    EXPECT_TRUE(Words::group("units").empty());
    // With no table the texts stay readable: the unit falls back to its own name, and the missing
    // "about_prefix" does not matter because the quantity is exact.
    EXPECT_EQ(Words::qtyText(2.5, false, "metre"), "2.5 metre");
    // The word for an uncounted quantity is itself looked up in the table, so here its key is
    // shown.
    EXPECT_EQ(Words::qtyText(std::nullopt, false, "piece"), "not_counted");
  }
}

TEST(Words, Numbers) {
  struct Case {
    double value;
    std::string expected;
  };
  // The text carries as many digits as the double needs to be told from its neighbours: 0.1 needs
  // one, while 0.1 + 0.2 needs all 17 of "0.30000000000000004". Negative zero loses its sign. The
  // values around 1e15 check that the form stays the same where many formatters change to
  // exponents.
  const Case cases[] = {
      {3.0, "3"},
      {-12, "-12"},
      {0.0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.25, "1.25"},
      {-0.5, "-0.5"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      // No exponents: what is shown must read back when typed in again.
      {1e15, "1000000000000000"},
      {1e21, "1000000000000000000000"},
      {-2.5e16, "-25000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {1e-5, "0.00001"},
      {1.5e-10, "0.00000000015"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Words::number(c.value), c.expected) << c.value;
  EXPECT_EQ(Words::number(std::nan("")), "nan");

  // Every finite number of 0 or more reads back as itself, the extremes included.
  const double shown[] = {0.0,     1e-5,   1e-7,      5e-324, 2.2250738585072014e-308, 0.1, 123456789.125,
                          9.5e14,  1e15,   1e21,      4.35e17, std::numeric_limits<double>::max(), 1.0 / 3};
  // 5e-324 is the smallest double above zero and 2.2250738585072014e-308 the smallest with full
  // precision. Together with the largest finite value they give the longest texts.
  for (double v : shown) {
    std::string text = Words::number(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    // The reader used for typed tables does the reading back, so number and readNumber must agree
    // on the format. A change to one can break this loop through the other.
    auto read = Table::readNumber(text).first;
    ASSERT_TRUE(read.has_value()) << text;
    // Equality is exact, without a tolerance: a text rounded by even one unit in the last place
    // fails.
    EXPECT_EQ(*read, v) << text;
  }
  EXPECT_EQ(Words::number(5e-324).size(), 2 + 323 + 1u);  // "0.", 323 zeros, "5"
}

TEST_F(WordsFile, Quantities) {
  struct Case {
    std::optional<double> qty;
    bool about;
    std::string unit, expected;
  };
  // A missing quantity wins over the other two arguments, so neither the prefix nor the unit
  // appears. Zero is a counted quantity and gives "~0". The space belongs to the unit and is left
  // out only for "piece", which is why an empty unit leaves "4 " with a space at the end.
  const Case cases[] = {
      {std::nullopt, true, "metre", "not counted"},
      {std::nullopt, false, "piece", "not counted"},
      {4, false, "piece", "4"},
      {4, false, "gram", "4 gram"},  // no entry: the name itself
      {4, false, "", "4 "},
      {4, false, "Piece", "4 Piece"},  // only exactly "piece" hides
      {2.5, true, "metre", "~2.5 m"},
      {0, true, "piece", "~0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Words::qtyText(c.qty, c.about, c.unit), c.expected);
}

TEST(Words, ShippedFileHoldsTheEngineWords) {
  Words::reload();
  // Words::t answers a missing key with the key itself, so a result unlike the key proves that the
  // entry exists.
  for (const char* key : {"not_counted", "about_prefix", "restock_project"}) EXPECT_NE(Words::t(key), key);
  auto units = Words::group("units");
  for (const char* unit : {"metre", "foot", "gram", "ml"}) EXPECT_TRUE(units.contains(unit)) << unit;
  // Every unit an import can name has its display text.
  for (const auto& [unit, aliases] : Table::words().units) {
    // "piece" is exempt because qtyText shows such a quantity without a unit and needs no text for
    // it.
    if (unit != "piece") {
      EXPECT_TRUE(units.contains(unit)) << unit;
    }
  }
  // The expected text is put together from the table's own entries, so rewording the shipped file
  // does not break this check.
  EXPECT_EQ(Words::qtyText(2.5, true, "metre"), Words::t("about_prefix") + "2.5 " + units["metre"]);
}

// The table has no forms for one and many, so a count never stands before
// a noun: each of these texts reads right with 1 and with 2.
TEST(Words, ShippedCountTextsReadForOneAndMany) {
  Words::reload();
  struct Case {
    std::vector<std::string> key;
    std::map<std::string, std::string> fill; // every count is "{n}"
    const char* one;
    const char* two;
  } cases[] = {
      {{"backup_last"},
       {{"day", "2025-03-01"}, {"count", "{n}"}, {"keep", "30"}},
       "Newest backup: 2025-03-01. Backups in the folder: 1; the newest 30 are kept.",
       "Newest backup: 2025-03-01. Backups in the folder: 2; the newest 30 are kept."},
      {{"check_added"},
       {{"wants", "{n}"}, {"project", "Amp"}, {"new", "{n}"}},
       "Wants added under Amp: 1; parts made for them: 1.",
       "Wants added under Amp: 2; parts made for them: 2."},
      {{"check_summary"},
       {{"lines", "{n}"}, {"have", "{n}"}, {"short", "{n}"}, {"buy", "{n}"}, {"count", "{n}"}},
       "Lines: 1; 1 in stock, 1 short, 1 to buy, 1 to count",
       "Lines: 2; 2 in stock, 2 short, 2 to buy, 2 to count"},
      {{"count_due_busy"},
       {{"changes", "{n}"}, {"interval", "{n}"}},
       "Stock changes in 90 days: 1; days between counts: 1",
       "Stock changes in 90 days: 2; days between counts: 2"},
      {{"count_due_days"},
       {{"days", "{n}"}, {"over", "{n}"}},
       "Days since the last count: 1; days overdue: 1",
       "Days since the last count: 2; days overdue: 2"},
      {{"kit_short_ask"},
       {{"count", "{n}"}, {"parts", "LED"}},
       "Kits to build: 1. Not there in full: LED. Build anyway and take what there is?",
       "Kits to build: 2. Not there in full: LED. Build anyway and take what there is?"},
      {{"stock_problems", "count"},
       {{"got", "{n}"}, {"count", "{n}"}},
       "Labels in the grid: 1, but labels per sheet: 1.",
       "Labels in the grid: 2, but labels per sheet: 2."},
  };
  for (const auto& c : cases) {
    // Each case runs twice, with "1" and "2" put in for the counts, and the two texts must match
    // word for word. A wording that suits only one of the numbers has to be changed here in plain
    // sight.
    for (const auto& [n, expected] : {std::pair{"1", c.one}, std::pair{"2", c.two}}) {
      // The fill is copied because the loop below overwrites its values, and the second round
      // needs the "{n}" marks again.
      auto fill = c.fill;
      // Only a value that is exactly "{n}" is a count. Fixed values such as "30" and "Amp" pass
      // through unchanged.
      for (auto& [name, value] : fill)
        if (value == "{n}") value = n;
      EXPECT_EQ(Words::t(c.key, fill), expected) << c.key.back() << " with " << n;
    }
  }
}

TEST(Words, LoadsOnceUnderConcurrentFirstUse) {
  // After this reload the next lookups are those of the threads, so they compete for the first use
  // of the table.
  Words::reload();
  std::vector<std::thread> threads;
  // The vector has its full size before a thread starts, and each thread writes its own element.
  // The results therefore need no lock, and no element moves while it is written.
  std::vector<std::string> seen(8);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Words::t({"units", "metre"}); });
  // The joins come before the comparison, since a read of seen during the writes would be a data
  // race.
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  // Equal addresses show that repeated calls return the same table and not a fresh copy.
  EXPECT_EQ(&Words::all(), &Words::all());
}
