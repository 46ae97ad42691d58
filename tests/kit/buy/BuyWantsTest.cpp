// Wants from a check, the buy list with its packs and groups, pack choice,
// removal and the pack description.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ErrorOf.h"
#include "FixedClock.h"
#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Check.h"
#include "store/RecordingDB.h"

using namespace bc;
using test::BuyFixture;

namespace {

// Builds one row of a check outcome by hand, so that each test sets just the fields it needs. A
// part of nullopt stands for a line that matched no stored part; for those, addWants makes a part
// from the label, value, package and mpn given here.
CheckResult result(const std::string& status, double shortfall, std::optional<int64_t> part,
                   const std::string& label = "", const std::string& value = "", const std::string& package = "",
                   const std::string& mpn = "") {
  CheckResult r;
  r.status = status;
  r.short_ = shortfall;
  r.part = part;
  r.label = label;
  r.line.value = value;
  r.line.package = package;
  r.line.mpn = mpn;
  return r;
}

// The single line of a buy list that has one.
BuyLine onlyLine(const std::vector<BuyGroup>& list) {
  EXPECT_EQ(list.size(), 1u);
  // EXPECT_EQ records a failure but lets the function run on, and the ASSERT macros cannot be used
  // in a function that returns a value. This check is what keeps list[0].lines[0] from being read
  // out of range; the caller then gets a default BuyLine and a failed test instead of a crash.
  if (list.size() != 1 || list[0].lines.size() != 1) {
    ADD_FAILURE() << "not a list of one line";
    return {};
  }
  return list[0].lines[0];
}

std::vector<std::string> groupNames(const std::vector<BuyGroup>& list) {
  std::vector<std::string> out;
  // The group without a vendor has no name, so it gets a marker that lets the tests compare its
  // place among the others.
  for (const BuyGroup& g : list) out.push_back(g.vendorName.value_or("(none)"));
  return out;
}

} // namespace

// ---- Adding wants ----------------------------------------------------------------

TEST(BuyWants, AddWantsTakesCountingResultsAndMakesMissingParts) {
  test::FixedClock clock("2024-03-05T02:30:00Z");
  test::Zone zone("America/New_York");  // the local day is still the 4th: made stays UTC
  BuyFixture f;
  int64_t cap = f.part("100nF");
  CheckOutcome outcome;
  // Of these nine results four become wants: the third of a piece of cap, then LM358 and the two
  // called Reg. Each of the others fails on one point alone, either its status or a shortfall that
  // is not above zero.
  outcome.results = {
      result("have", 0, cap),
      result("short", 0, cap),           // nothing missing
      result("short", -1, cap),
      result("count", 5, cap),           // not counted yet: nothing to buy
      result("Short", 5, cap),           // statuses are matched exactly
      result("short", 1.0 / 3, cap),
      result("buy", 4, std::nullopt, "LM358", "dual op amp", "", "LM358N"),
      result("buy", 2, std::nullopt, "Reg", "", "sot-23"),
      result("short", 1, std::nullopt, "Reg", "", ""),  // a second part of the same label
  };
  size_t h = f.history();
  AddedWants added = Buy::addWants(*f.s, outcome, "Amp");
  // The names are those of the parts that had to be made. Cap existed already, so it adds to the
  // count of four but not to the names, and Reg is listed twice because two parts were made.
  EXPECT_EQ(added, (AddedWants{4, {"LM358", "Reg", "Reg"}}));

  auto wants = f.s->db->query("SELECT part, qty, project, pack, made, order_id, gone FROM wants ORDER BY id");
  ASSERT_EQ(wants.size(), 4u);
  EXPECT_EQ(wants[0]["part"].int_(), cap);
  EXPECT_EQ(wants[0]["qty"].double_(), 1.0 / 3);  // unrounded
  EXPECT_EQ(wants[0]["project"].string(), "Amp");
  EXPECT_TRUE(wants[0]["pack"].isNull());
  EXPECT_TRUE(wants[0]["order_id"].isNull());
  EXPECT_EQ(wants[0]["gone"].int_(), 0);
  // At 02:30 UTC it is 21:30 on the 4th in New York, so a time written in local terms would show
  // the wrong day here.
  EXPECT_EQ(wants[0]["made"].string(), "2024-03-05T02:30:00Z");

  SQLRow lm = f.s->part(*wants[1]["part"].int_());
  EXPECT_EQ(lm["name"].string(), "LM358");
  EXPECT_EQ(lm["maker"].string(), "");
  EXPECT_EQ(lm["mpn"].string(), "LM358N");
  EXPECT_EQ(lm["value"].string(), "dual op amp");
  EXPECT_EQ(lm["package"].string(), "");
  EXPECT_EQ(lm["unit"].string(), "piece");
  EXPECT_TRUE(lm["min"].isNull());
  EXPECT_EQ(lm["note"].string(), "");
  EXPECT_EQ(wants[1]["qty"].double_(), 4);
  // The expected text goes through Check::package as well, so this holds the new part to the same
  // form of package name that a check uses, whatever that form is.
  EXPECT_EQ(f.s->part(*wants[2]["part"].int_())["package"].string(), Check::package("sot-23"));
  // Parts made in one call are not merged by label: each result without a part gets its own.
  EXPECT_NE(wants[2]["part"].int_(), wants[3]["part"].int_());

  // Seven entries: one for the want of cap, then a part and a want for each of the three results
  // without a part. The part has to come first, since the want stores its id.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"add wants", "add parts", "add wants", "add parts",
                                                          "add wants", "add parts", "add wants"}));
  EXPECT_EQ(Buy::addWants(*f.s, CheckOutcome{}, ""), (AddedWants{0, {}}));
}

TEST(BuyWants, AddWantsRefusesAShortfallThatIsNoFiniteNumber) {
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    BuyFixture f;
    CheckOutcome outcome;
    // The good result stands first so that there is something to undo when the second is refused.
    // NaN compares false with every number, so a plain test for a shortfall above zero would pass
    // over it in silence; it has to throw as infinity does.
    outcome.results = {result("buy", 2, std::nullopt, "First"), result("short", bad, std::nullopt, "Bad")};
    EXPECT_THROW(Buy::addWants(*f.s, outcome, ""), SQLError);
    // The part and want made before the bad result went with it.
    EXPECT_EQ(f.rows("wants"), 0);
    EXPECT_EQ(f.rows("parts"), 0);
    // The history is undone together with the rows, so a refused call leaves no entry for changes
    // that did not last.
    EXPECT_EQ(f.history(), 0u);
  }
}

TEST(BuyWants, AddWantsRefusesWantsThatWouldAddUpPastCounting) {
  // The largest double is about 1.8e308. One want of 1e308 fits, two make infinity, and two halves
  // make 1e308 again, which is still finite.
  const double huge = 1e308;
  const struct {
    const char* what;
    std::vector<double> stored;  // open wants already there
    bool ordered;                // those wants already taken up by an order
    std::vector<double> added;
    bool refused;
  } cases[] = {
      {"onto an open want", {huge}, false, {huge}, true},
      {"two in one call", {}, false, {huge, huge}, true},
      {"wants already ordered do not count", {huge}, true, {huge}, false},
      {"the largest sums still go", {huge / 2}, false, {huge / 2}, false},
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t p = f.part("R 10k");
    for (double q : c.stored) f.want(p, q);
    // Once order_id is set these wants are no longer open, so the sum starts from nothing and
    // another 1e308 is accepted.
    if (c.ordered) f.sql("UPDATE wants SET order_id = ?", {f.order(f.vendor("V"))});
    CheckOutcome outcome;
    for (double q : c.added) outcome.results.push_back(result("short", q, p, "R 10k"));
    const int64_t wants = f.rows("wants");
    const size_t h = f.history();
    if (c.refused) {
      EXPECT_EQ(test::errorOf([&] { Buy::addWants(*f.s, outcome, ""); }),
                "The wants of R 10k would add up to more than can be counted")
          << c.what;
      // In the case of two in one call the first want would be fine alone; the count shows that it
      // is not kept when the second is refused.
      EXPECT_EQ(f.rows("wants"), wants) << c.what;
      EXPECT_EQ(f.history(), h) << c.what;
    } else {
      EXPECT_EQ(Buy::addWants(*f.s, outcome, "").wants, int64_t(c.added.size())) << c.what;
    }
  }
}

// ---- The buy list --------------------------------------------------------------------

TEST(BuyWants, WholePacksWithTheAllowance) {
  // Packs are rounded up to whole ones, except that a tiny excess is forgiven. 101 in packs of 50
  // is 2.02 and becomes 3, and 50.0001 is 1.000002 and becomes 2, but 50.00000004 is 1.0000000008
  // and stays 1. Without the allowance, 0.1 + 0.2 in packs of 0.1 would buy a fourth pack because
  // of floating-point error.
  const struct {
    std::vector<double> wants;  // summed in this order
    double size;
    double packs;
  } cases[] = {
      {{0.1, 0.2}, 0.1, 3},          // 3.0000000000000004 packs: a hair above, still 3
      {{0.7, 0.1}, 0.2, 4},          // 3.9999999999999996 packs
      {{100}, 50, 2},
      {{101}, 50, 3},
      {{50.00000004}, 50, 1},        // within the allowance
      {{50.0001}, 50, 2},
      {{7}, 5, 2},
      {{3, 4}, 5, 2},
      {{0}, 10, 0},
      {{-5}, 10, 0},                  // kept as the wants say; never -0
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t p = f.part("R"), v = f.vendor("V");
    int64_t k = f.pack(p, v, c.size, "Tape");
    double sum = 0;
    for (double q : c.wants) {
      f.want(p, q);
      // Summed in the order the wants were made, since the exact comparison below needs the same
      // rounding error as the list has.
      sum += q;
    }
    BuyLine l = onlyLine(Buy::buyList(*f.s));
    EXPECT_EQ(l.qty, sum);
    EXPECT_EQ(l.pack, k);
    ASSERT_TRUE(l.packs);
    EXPECT_EQ(*l.packs, c.packs) << c.wants[0] << " in " << c.size;
    // EXPECT_EQ takes -0.0 and 0 as equal, so the sign needs its own check: rounding -5 / 10 up
    // gives -0.0, which could be shown as "-0".
    EXPECT_FALSE(std::signbit(*l.packs));
    EXPECT_EQ(l.pieces, c.size * c.packs);
  }
}

TEST(BuyWants, LineFields) {
  BuyFixture f;
  int64_t p = f.part("LED red", "0603", "", "piece");
  int64_t v = f.vendor("Shop", "https://shop.example/s?q={q}");
  int64_t k = f.pack(p, v, 5000.0, "Reel");
  int64_t w1 = f.want(p, 3000, "amp");
  int64_t w2 = f.want(p, 0.5, "");
  int64_t w3 = f.want(p, 2000, "Board");
  int64_t w4 = f.want(p, 1, "amp");
  auto list = Buy::buyList(*f.s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].vendor, v);
  EXPECT_EQ(list[0].vendorName, "Shop");
  EXPECT_EQ(list[0].id(), v);
  // The four wants sum to 5001.5, which is just over one reel of 5000, so 2 packs and 10000
  // pieces. Projects appear once each and the empty one is left out, while all four want ids are
  // kept. The link puts the part's name and package in place of {q}, with spaces written as plus
  // signs.
  BuyLine expected{p,          "LED red",          "piece",         5001.5,  {"amp", "Board"},
                   {w1, w2, w3, w4}, k,            2.0,             10000.0, "2 × Reel of 5000",
                   "https://shop.example/s?q=LED+red+0603"};
  EXPECT_EQ(list[0].lines, std::vector<BuyLine>{expected});
}

TEST(BuyWants, PackChoice) {
  BuyFixture f;
  int64_t p = f.part("R");
  int64_t a = f.vendor("A"), b = f.vendor("B");
  int64_t first = f.pack(p, a, 10.0);
  int64_t chosen = f.pack(p, b, 100.0);
  f.want(p, 5);                          // older, no pack
  // The oldest want that names a pack decides for the whole line, even though an older want
  // without one and a later want with another pack exist. The line's 15 pieces then fit in one
  // pack of 100.
  int64_t named = f.want(p, 5, "", chosen);
  f.want(p, 5, "", first);               // a later want's pack does not count
  BuyLine l = onlyLine(Buy::buyList(*f.s));
  EXPECT_EQ(l.pack, chosen);
  EXPECT_EQ(l.packs, 1);
  EXPECT_EQ(Buy::buyList(*f.s)[0].vendor, b);

  // The chosen pack gone: the first live pack, the stored choice unchanged.
  f.s->markGone("packs", chosen);
  auto list = Buy::buyList(*f.s);
  EXPECT_EQ(onlyLine(list).pack, first);
  EXPECT_EQ(onlyLine(list).packs, 2);
  // The fallback is worked out while reading, and buyList does not write it back. The 15 pieces
  // now take two packs of 10.
  EXPECT_EQ(f.value("SELECT pack FROM wants WHERE id = ?", {named}).int_(), chosen);

  // A stored size that cannot be divided by is never chosen.
  f.sql("UPDATE packs SET size = 0 WHERE id = ?", {first});
  int64_t later = f.pack(p, a, 20.0);
  EXPECT_EQ(onlyLine(Buy::buyList(*f.s)).pack, later);
  // Now no pack of the part can be used: one is gone, one has size 0 and one a negative size. The
  // line moves to the group without a vendor, whose id() is -1.
  f.sql("UPDATE packs SET size = -20 WHERE id = ?", {later});
  list = Buy::buyList(*f.s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].vendor, std::nullopt);
  EXPECT_EQ(list[0].id(), -1);
  EXPECT_EQ(onlyLine(list).pack, std::nullopt);
}

TEST(BuyWants, PartsWithoutAUsablePackGoToTheGroupWithoutAVendor) {
  BuyFixture f;
  int64_t gonePacks = f.part("Gone vendor part", "", "", "metre");
  int64_t noPacks = f.part("Plain");
  int64_t v = f.vendor("Closed shop", "https://x.example/{q}");
  f.pack(gonePacks, v, 10.0, "Reel");
  // The pack row itself stays live; it is the vendor being gone that makes it unusable.
  f.s->markGone("vendors", v);
  f.want(gonePacks, 3);
  f.want(noPacks, 1);
  auto list = Buy::buyList(*f.s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].vendorName, std::nullopt);
  ASSERT_EQ(list[0].lines.size(), 2u);
  const BuyLine& l = list[0].lines[0];
  EXPECT_EQ(l.partName, "Gone vendor part");
  EXPECT_EQ(l.unit, "metre");
  EXPECT_EQ(l.pack, std::nullopt);
  EXPECT_EQ(l.packs, std::nullopt);
  EXPECT_EQ(l.pieces, std::nullopt);
  EXPECT_EQ(l.packsText, "");
  EXPECT_EQ(l.link, "");
}

TEST(BuyWants, WantsOlderCopiesLetAddUpPastCountingStayListedWithoutAPack) {
  BuyFixture f;
  int64_t v = f.vendor("Shop");
  int64_t over = f.part("Overflowing"), tiny = f.part("Tiny packs"), fine = f.part("Fine");
  f.pack(over, v, 10.0, "Reel");
  f.pack(tiny, v, 1e-10, "Grain");
  f.pack(fine, v, 10.0, "Reel");
  // The fixture stores these wants without going through addWants, which would refuse the second
  // one.
  f.want(over, 1e308);
  f.want(over, 1e308);
  // 1e300 / 1e-10 is 1e310, past the largest double. The quantity itself is finite here, so the
  // pack count has to be checked as well as the sum.
  f.want(tiny, 1e300);  // packs of it would be more than can be counted
  f.want(fine, 15.0);
  auto list = Buy::buyList(*f.s);
  ASSERT_EQ(groupNames(list), (std::vector<std::string>{"Shop", "(none)"}));
  ASSERT_EQ(list[0].lines.size(), 1u);
  EXPECT_EQ(list[0].lines[0].packs, 2.0);
  ASSERT_EQ(list[1].lines.size(), 2u);
  for (const BuyLine& l : list[1].lines) {
    EXPECT_EQ(l.pack, std::nullopt) << l.partName;
    EXPECT_EQ(l.packs, std::nullopt) << l.partName;
    EXPECT_EQ(l.packsText, "") << l.partName;
  }
  EXPECT_EQ(list[1].lines[0].qty, std::numeric_limits<double>::infinity());
  // Such a line is never ordered, and can be dropped.
  EXPECT_EQ(Buy::orderLines(*f.s, Buy::makeOrder(*f.s, v)).size(), 1u);
  // The order took up the want of Fine, so once this part is dropped only the tiny packs are left
  // on the list.
  Buy::removeWant(*f.s, over);
  EXPECT_EQ(onlyLine(Buy::buyList(*f.s)).partName, "Tiny packs");
}

TEST(BuyWants, GroupAndLineOrder) {
  BuyFixture f;
  // Vendors are met in this order; the list orders them by lower-cased name
  // in composed form, the group without a vendor last.
  const std::vector<std::string> met = {"beta Parts", "E\u0301B", "\u00e9a", "Alpha", "f"};
  for (const std::string& name : met) {
    int64_t v = f.vendor(name);
    int64_t p = f.part("part of " + name);
    f.pack(p, v, 1.0);
    f.want(p, 1);
  }
  f.want(f.part("no pack"), 1);
  EXPECT_EQ(groupNames(Buy::buyList(*f.s)),
            (std::vector<std::string>{"Alpha", "beta Parts", "f", "\u00e9a", "E\u0301B", "(none)"}));

  // Lines by lower-cased name; names equal but for case keep the order of
  // their oldest wants.
  BuyFixture g;
  int64_t v = g.vendor("V");
  std::vector<int64_t> parts;
  for (const char* name : {"cap", "\u00c9cu", "Bead", "CAP", "e\u0301ca", "Cap"}) {
    parts.push_back(g.part(name));
    g.pack(parts.back(), v, 1.0);
  }
  // The wants are made in another order than the parts: CAP, cap, Cap, then the rest. The expected
  // CAP, cap, Cap therefore shows that ties follow the wants and not the part ids.
  for (size_t i : {3, 0, 5, 1, 2, 4}) g.want(parts[i], 1);
  std::vector<std::string> names;
  auto list = Buy::buyList(*g.s);
  for (const BuyLine& l : list.at(0).lines) names.push_back(l.partName);
  EXPECT_EQ(names, (std::vector<std::string>{"Bead", "CAP", "cap", "Cap", "e\u0301ca", "\u00c9cu"}));
}

TEST(BuyWants, WhatTheListReads) {
  BuyFixture f;
  int64_t p = f.part("Old part"), q = f.part("Ordered");
  int64_t v = f.vendor("V");
  f.pack(p, v, 1.0);
  f.pack(q, v, 1.0);
  f.want(p, 2);
  f.s->markGone("parts", p);  // its wants stay on the list
  int64_t ordered = f.want(q, 1);
  int64_t dropped = f.want(q, 1);
  int64_t o = f.order(v);
  f.sql("UPDATE wants SET order_id = ? WHERE id = ?", {o, ordered});
  f.sql("UPDATE wants SET gone = 1 WHERE id = ?", {dropped});
  f.want(p, SQLParam(int64_t(3)));  // an integer quantity reads as a double
  BuyLine l = onlyLine(Buy::buyList(*f.s));
  EXPECT_EQ(l.partName, "Old part");
  EXPECT_EQ(l.qty, 5);
  EXPECT_EQ(Buy::buyList(*f.s)[0].lines[0].wants.size(), 2u);

  // Rows no writer makes are passed over, not a crash.
  f.sql("INSERT INTO wants (part, qty) VALUES ('x', 1), (?, 'many'), (?, NULL)", {p, p});
  EXPECT_EQ(onlyLine(Buy::buyList(*f.s)).qty, 5);
}

TEST(BuyWants, TheListTakesAFewStatementsWhateverItsLength) {
  for (int count : {2, 60}) {
    bc::testing::RecordedStore s;
    BuyFixture f;
    // The fixture is pointed at the recording store, so that its helpers fill the same database
    // whose statements are counted.
    f.s = s.store;
    int64_t words = f.vendor("Words", "w={q}"), numbers = f.vendor("Numbers", "n={q}", false);
    for (int i = 0; i < count; ++i) {
      int64_t p = f.part("Part " + std::to_string(i), i % 3 ? "0603" : "", i % 2 ? "MPN" + std::to_string(i) : "");
      f.pack(p, i % 2 ? words : numbers, 10.0, "", i % 4 ? "" : "VPN" + std::to_string(i));
      f.want(p, 15);
    }
    size_t before = s.db->statements.size();
    auto list = Buy::buyList(*s);
    // The same count for 2 parts and for 60 shows that nothing is looked up line by line. It is
    // taken before the links are compared, because searchLink may run statements of its own.
    EXPECT_EQ(s.db->statements.size() - before, 5u) << count;  // wants, packs, parts, two vendors
    // Each line's link is the one searchLink makes for it alone.
    for (const BuyGroup& g : list)
      for (const BuyLine& l : g.lines) EXPECT_EQ(l.link, Buy::searchLink(*s, l.part, *g.vendor, l.pack)) << l.partName;
  }
}

// ---- Pack choice and removal ---------------------------------------------------------

TEST(BuyWants, SetWantPackWritesEveryOpenWantOfThePart) {
  BuyFixture f;
  int64_t p = f.part("R"), other = f.part("C");
  int64_t v = f.vendor("V");
  int64_t k = f.pack(p, v, 10.0);
  int64_t a = f.want(p, 1), b = f.want(p, 1, "", k), c = f.want(p, 1);
  int64_t elsewhere = f.want(other, 1);
  int64_t ordered = f.want(p, 1);
  // No order with this id is made; any order_id that is not null takes a want off the open ones.
  f.sql("UPDATE wants SET order_id = 9 WHERE id = ?", {ordered});
  size_t h = f.history();
  Buy::setWantPack(*f.s, p, k);
  // Want b had this pack already and is still written, so there are three entries, one for each
  // open want.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>(3, "change wants")));
  for (int64_t w : {a, b, c}) EXPECT_EQ(f.value("SELECT pack FROM wants WHERE id = ?", {w}).int_(), k);
  EXPECT_TRUE(f.value("SELECT pack FROM wants WHERE id = ?", {elsewhere}).isNull());
  EXPECT_TRUE(f.value("SELECT pack FROM wants WHERE id = ?", {ordered}).isNull());
  auto last = f.s->history().back();
  // The last entry belongs to the newest want, so the wants are written from oldest to newest.
  EXPECT_EQ(last["row"].string(), "{\"id\":" + std::to_string(c) + "}");

  int64_t unwanted = f.part("nothing wanted");
  h = f.history();
  Buy::setWantPack(*f.s, unwanted, k);
  EXPECT_EQ(f.history(), h);
}

TEST(BuyWants, RemoveWantDropsThePartsOpenWants) {
  BuyFixture f;
  int64_t p = f.part("R"), q = f.part("C");
  int64_t a = f.want(p, 1), b = f.want(p, 2);
  int64_t ordered = f.want(p, 1);
  f.sql("UPDATE wants SET order_id = 9 WHERE id = ?", {ordered});
  f.want(q, 1);
  size_t h = f.history();
  Buy::removeWant(*f.s, p);
  // Dropping a want marks its row as gone and keeps it, with one history entry each. The want
  // already in an order is left alone.
  EXPECT_EQ(f.historySince(h), (std::vector<std::string>{"gone wants", "gone wants"}));
  for (int64_t w : {a, b}) EXPECT_EQ(f.value("SELECT gone FROM wants WHERE id = ?", {w}).int_(), 1);
  EXPECT_EQ(f.value("SELECT gone FROM wants WHERE id = ?", {ordered}).int_(), 0);
  EXPECT_EQ(onlyLine(Buy::buyList(*f.s)).part, q);
  auto last = f.s->history().back();
  // The entry holds the row before and after the change, which is enough to tell what the drop
  // altered.
  EXPECT_NE(last["before"].string().find("\"gone\":0"), std::string::npos);
  EXPECT_NE(last["after"].string().find("\"gone\":1"), std::string::npos);
}

TEST(BuyWants, PacksText) {
  // An empty label reads as "pack", and sizes are written without needless decimals. When the
  // count or the size is missing or not finite the whole text is empty, not half a phrase.
  const struct {
    std::optional<double> packs;
    std::string label;
    std::optional<double> size;
    std::string text;
  } cases[] = {
      {2, "Reel", 5000, "2 × Reel of 5000"},
      {3, "", 0.5, "3 × pack of 0.5"},
      {1, "Cut tape", 10, "1 × Cut tape of 10"},
      {std::nullopt, "Reel", 10, ""},
      {2, "Reel", std::nullopt, ""},
      {std::numeric_limits<double>::infinity(), "Reel", 10, ""},  // as older copies could store
      {2, "Reel", std::numeric_limits<double>::quiet_NaN(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Buy::packsText(c.packs, c.label, c.size), c.text);
}
