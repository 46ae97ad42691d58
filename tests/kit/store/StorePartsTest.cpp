/*
 * Checks how Store keeps parts and custom fields: adding, updating, matching, searching and
 * listing them, and the history row that goes with a write. Each test builds its own store, so
 * ids, history sizes and row counts start from nothing. Tests that care about the SQL itself use
 * RecordedStore, whose recorder lists the statements run; they clear that list just before the
 * call under test, so that only its statements are counted. Where the Store methods used here
 * cannot produce a state, such as a NULL flag or a gone field, it is set by direct SQL, which adds
 * nothing to the history.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingDB.h"
#include "kit/base/Clock.h"
#include "kit/base/Json.h"
#include "kit/store/Store.h"
#include "ErrorOf.h"
#include "FixedClock.h"
#include "HostConnection.h"

using namespace bc;
using bc::testing::RecordedStore;

namespace {

using test::FixedClock;

// Fills in what most list and name tests do not care about: the unit is "pcs" and the other text
// columns are empty. Leaving out min stores NULL, so such a part can never be under its minimum.
int64_t addPart(Store& s, const std::string& name, const std::string& value = "", std::optional<double> min = {}) {
  return s.addPart(name, "", "", value, "", "pcs", min, "");
}

} // namespace

// ---- Parts --------------------------------------------------------------------

TEST(StoreParts, AddPartStoresAsGivenAndLogsTheRow) {
  // Holds the time still, so the history row's "t" can be compared with an exact string at the
  // end.
  FixedClock clock("2024-03-05T14:07:09Z");
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t id = s->addPart("  ", "Maker", "MPN-1", "10k", "0603", "pcs", std::nullopt, "a note");
  int64_t twin = s->addPart("  ", "", "", "", "", "", 2.5, "");
  EXPECT_NE(id, twin);  // the same name twice is allowed

  // Read back from the store rather than rebuilt by hand, because the same row later serves as the
  // expected "after" image.
  SQLRow r = s->part(id);
  EXPECT_EQ(r["name"].string(), "  ");  // nothing trimmed
  EXPECT_TRUE(r["min"].isNull());
  EXPECT_TRUE(r["floor_life"].isNull());
  EXPECT_EQ(r["gone"].int_(), 0);
  EXPECT_EQ(s->part(twin)["min"].double_(), 2.5);

  // Oldest first: h[0] belongs to the first add and h[1] to its twin. A size of exactly 2 also
  // shows that creating the store logs nothing.
  auto h = s->history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0]["action"].string(), "add");
  EXPECT_EQ(h[0]["tbl"].string(), "parts");
  EXPECT_EQ(h[0]["row"].string(), "{\"id\":" + std::to_string(id) + "}");
  EXPECT_EQ(h[0]["before"].string(), "");
  // The image covers the whole stored row, including columns addPart was not given, such as gone
  // and floor_life. Comparing with the row read back keeps this right when a column is added.
  EXPECT_EQ(h[0]["after"].string(), Json::compact(Json::image(r)));
  EXPECT_EQ(h[0]["t"].string(), "2024-03-05T14:07:09Z");
}

TEST(StoreParts, PartReachesGoneRowsAndRefusesMissingOnes) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t id = addPart(*s, "R1");
  // Marking a part gone only sets a flag. The row stays, and part() looks it up by id without
  // regard to that flag; just an id that has no row at all throws.
  s->markGone("parts", id);
  EXPECT_EQ(s->part(id)["name"].string(), "R1");
  EXPECT_THROW(s->part(id + 1), SQLError);
}

// Each case: what the stored row holds (set by SQL), the changes, and the
// statement expected (empty: nothing is written or logged).
TEST(StoreParts, UpdatePartWritesOnlyRealChanges) {
  // One fresh part, an optional change to it by SQL, then one updatePart call. The statement text
  // is compared exactly, so the order of its columns matters.
  struct Case {
    const char* what;
    const char* setup;  // SQL run on the part before the call, "?" is its id
    std::map<std::string, SQLParam> changes;
    std::string statement;
  };
  // A value counts as changed when its type or its content differs: 5 equals 5.0, but the text
  // "10" is not the number 10, and NULL is not "". One real change is enough to write all the
  // given columns of the list, which is why an unchanged maker appears beside a new name. The map
  // hands over min, name, note in alphabetical order, while the statement has name, min, note, so
  // the order comes from the store's own column list.
  const Case cases[] = {
      {"same name", "", {{"name", "resistor"}}, ""},
      {"new name and same maker", "", {{"name", "R2"}, {"maker", "Acme"}},
       "UPDATE parts SET name = ?, maker = ? WHERE id = ?"},
      {"keys in list order", "", {{"note", "n"}, {"min", 3.0}, {"name", "resistor"}},
       "UPDATE parts SET name = ?, min = ?, note = ? WHERE id = ?"},
      {"letter case counts", "", {{"name", "Resistor"}}, "UPDATE parts SET name = ? WHERE id = ?"},
      {"trailing space counts", "", {{"name", "resistor "}}, "UPDATE parts SET name = ? WHERE id = ?"},
      {"absent min on NULL", "", {{"min", std::nullopt}}, ""},
      {"absent min on 5", "UPDATE parts SET min = 5 WHERE id = ?", {{"min", std::nullopt}},
       "UPDATE parts SET min = ? WHERE id = ?"},
      {"5 on stored real 5.0", "UPDATE parts SET min = 5.0 WHERE id = ?", {{"min", 5.0}}, ""},
      {"integer 5 on stored real 5.0", "UPDATE parts SET floor_life = 5 WHERE id = ?", {{"floor_life", int64_t(5)}},
       ""},
      {"empty text on NULL note", "UPDATE parts SET note = NULL WHERE id = ?", {{"note", ""}},
       "UPDATE parts SET note = ? WHERE id = ?"},
      {"text against number", "UPDATE parts SET min = 10 WHERE id = ?", {{"min", "10"}},
       "UPDATE parts SET min = ? WHERE id = ?"},
      {"number against text", "UPDATE parts SET value = '10' WHERE id = ?", {{"value", 10.0}},
       "UPDATE parts SET value = ? WHERE id = ?"},
      {"absent against empty text", "", {{"package", std::nullopt}}, "UPDATE parts SET package = ? WHERE id = ?"},
      {"keys outside the list", "", {{"colour", "red"}, {"gone", 1}, {"id", 9}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedStore s;
    int64_t id = s->addPart("resistor", "Acme", "", "", "", "pcs", std::nullopt, "");
    // An empty setup string means the part stays as addPart made it. The one parameter fills the
    // "?" in the WHERE clause.
    if (*c.setup) s->db->query(c.setup, {id});
    // Must follow the setup, since this row is both the expected "before" image and the proof that
    // a call without changes left everything alone.
    SQLRow before = s->part(id);
    size_t logged = s->history().size();
    // Drops the statements of addPart, the setup and the reads above, which would otherwise show
    // up among the writes counted below.
    s.db->statements.clear();

    s->updatePart(id, c.changes);

    auto writes = s.db->writes();
    if (c.statement.empty()) {
      EXPECT_TRUE(writes.empty());
      EXPECT_EQ(s->history().size(), logged);
      EXPECT_EQ(s->part(id), before);
    } else {
      // Stops the case here if the count is wrong, because writes[0] below needs an element to
      // read.
      ASSERT_EQ(writes.size(), 2u);  // the update and its history record
      EXPECT_EQ(writes[0], c.statement);
      auto h = s->history();
      ASSERT_EQ(h.size(), logged + 1);
      EXPECT_EQ(h.back()["action"].string(), "change");
      EXPECT_EQ(h.back()["before"].string(), Json::compact(Json::image(before)));
      EXPECT_EQ(h.back()["after"].string(), Json::compact(Json::image(s->part(id))));
    }
  }
}

TEST(StoreParts, UpdatePartStoresTheNewValues) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t id = s->addPart("R", "M", "P", "V", "K", "U", 5.0, "N");
  s->markGone("parts", id);  // gone parts can still be changed by id
  // Covers a text, a clearing to NULL, a number where NULL was, and an empty text in one call.
  // Columns missing from the map, such as maker, must keep their values.
  s->updatePart(id, {{"name", "R9"}, {"min", std::nullopt}, {"floor_life", 168.0}, {"note", ""}});
  SQLRow r = s->part(id);
  EXPECT_EQ(r["name"].string(), "R9");
  EXPECT_TRUE(r["min"].isNull());
  EXPECT_EQ(r["floor_life"].double_(), 168.0);
  EXPECT_EQ(r["note"].string(), "");
  EXPECT_EQ(r["maker"].string(), "M");
  EXPECT_EQ(r["gone"].int_(), 1);
}

// A store made by other means may hold integers where this layout keeps reals.
TEST(StoreParts, UpdatePartComparesIntegersAsDoubles) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // The columns after id are declared without a type, so SQLite applies no conversion and the 5
  // stays an integer. In a REAL column it would turn into 5.0 and the comparison of mixed types
  // would never be reached.
  test::hostConnection(*s).exec(
      "DROP TABLE parts; CREATE TABLE parts (id INTEGER PRIMARY KEY, name, maker, mpn, value, package, "
      "unit, min, note, floor_life, gone INTEGER NOT NULL DEFAULT 0);"
      "INSERT INTO parts (id, name, min) VALUES (1, 'R', 5)");
  // Guards the premise of the test: if min came back as a real, the two updates below would pass
  // without proving anything.
  ASSERT_EQ(s->part(1)["min"].kind(), SQLValue::Kind::int_);
  s->updatePart(1, {{"min", 5.0}});
  s->updatePart(1, {{"min", int64_t(5)}});
  EXPECT_TRUE(s->history().empty());
  // Text against a number is a real change even when it looks the same, so this call writes and
  // logs. The untyped column then keeps the text as text.
  s->updatePart(1, {{"min", "5"}});
  EXPECT_EQ(s->history().size(), 1u);
  EXPECT_EQ(s->part(1)["min"].string(), "5");
}

TEST(StoreParts, UpdatePartOfAMissingRow) {
  RecordedStore s;
  // A key of the list needs the old row for comparing, and reading a missing row throws before an
  // update could quietly match nothing.
  EXPECT_THROW(s->updatePart(42, {{"name", "x"}}), SQLError);
  EXPECT_TRUE(s.db->writes().empty());
  // No key of the list: nothing is even read, so no error.
  s.db->statements.clear();
  EXPECT_NO_THROW(s->updatePart(42, {{"gone", 1}}));
  EXPECT_TRUE(s.db->statements.empty());
}

TEST(StoreParts, NonFiniteNumbersAreRefusedBeforeAnyWrite) {
  RecordedStore s;
  // Added before the recorder is cleared, so that the update cases have a valid target and its own
  // insert is not counted.
  int64_t id = s->addPart("R1", "", "", "", "", "pcs", 4, "");
  s.db->statements.clear();
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // The message depends on the key: min and floor_life have wording of their own, while another
  // column such as note is named by its key. In the -inf case the name is valid, yet R9 must not
  // be stored either: one bad number refuses the whole call.
  const test::Refusal cases[] = {
      {"addPart min NaN", [&] { s->addPart("R2", "", "", "", "", "pcs", nan, ""); }, "A minimum must be a finite number"},
      {"addPart min inf", [&] { s->addPart("R2", "", "", "", "", "pcs", inf, ""); }, "A minimum must be a finite number"},
      {"updatePart min -inf", [&] { s->updatePart(id, {{"name", "R9"}, {"min", -inf}}); },
       "A minimum must be a finite number"},
      {"updatePart floor life NaN", [&] { s->updatePart(id, {{"floor_life", nan}}); },
       "A floor life must be a finite number"},
      {"updatePart note inf", [&] { s->updatePart(id, {{"note", inf}}); }, "note must be a finite number"},
  };
  for (const auto& c : cases) EXPECT_EQ(test::errorOf(c.call), c.message) << c.what;
  EXPECT_TRUE(s.db->statements.empty());  // refused before even a read
  // This read comes after the check for an empty statement list, as it would add a statement
  // itself.
  EXPECT_EQ(s->part(id)["min"].double_(), 4);
}

TEST(StoreParts, PartIDAndMatchPart) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Two parts whose names differ only in ASCII case, told apart by mpn and package. The first has
  // the lower id, which settles the lookups that fit both.
  int64_t a = s->addPart("LM358", "", "LM358DR", "", "SOIC-8", "", {}, "");
  int64_t b = s->addPart("lm358", "", "LM358N", "", "DIP-8", "", {}, "");
  int64_t r = s->addPart("Resistor", "", "", "10k", "0603", "", {}, "");
  int64_t gone = s->addPart("Cap", "", "", "", "", "", {}, "");
  s->markGone("parts", gone);
  int64_t umlautA = s->addPart("Ärger", "", "", "ÄB", "", "", {}, "");

  // Finds a although b is spelled exactly like the argument: with case folded both names fit, and
  // the lower id wins over the closer spelling.
  EXPECT_EQ(s->partID("lm358"), a);
  EXPECT_EQ(s->partID("LM358 "), std::nullopt);  // no trimming
  EXPECT_EQ(s->partID("Cap"), std::nullopt);
  EXPECT_EQ(s->partID("ärger"), std::nullopt);  // only ASCII case is folded
  EXPECT_EQ(s->partID("Ärger"), umlautA);

  EXPECT_EQ(s->matchPart("LM358", "", "", ""), a);  // lowest id
  // An empty criterion is ignored, while a given one must fit. Here the name fits both parts and
  // the mpn leaves only b.
  EXPECT_EQ(s->matchPart("lm358", "lm358n", "", ""), b);
  EXPECT_EQ(s->matchPart("lm358", "", "", "dip-8"), b);
  // All given criteria must fit the same part. Fitting one part by mpn and another by package is
  // no match, and no best guess is returned.
  EXPECT_EQ(s->matchPart("lm358", "LM358N", "", "SOIC-8"), std::nullopt);  // mpn fits b, package fits a
  EXPECT_EQ(s->matchPart("resistor", "", "10K", ""), r);
  EXPECT_EQ(s->matchPart("resistor", "X", "10k", ""), std::nullopt);  // mpn differs, value fits
  EXPECT_EQ(s->matchPart("Ärger", "", "äb", ""), umlautA);            // criteria: full lower-casing
  // The only part of this name is gone, so it cannot be matched, just as partID does not find it
  // above.
  EXPECT_EQ(s->matchPart("Cap", "", "", ""), std::nullopt);
}

TEST(StoreParts, PartsListSearchesFiveColumns) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // The next four parts each hold "10k" in a different column, in mixed case and partly inside a
  // longer text. The fifth searched column, the name, is covered by the "GRÜ" search.
  int64_t byValue = s->addPart("Resistor", "", "", "10k", "0603", "", {}, "");
  int64_t byMaker = s->addPart("Cap", "Maker 10K Ltd", "", "", "", "", {}, "");
  int64_t byMPN = s->addPart("Diode", "", "X10KY", "", "", "", {}, "");
  int64_t byPackage = s->addPart("Coil", "", "", "", "SO10K", "", {}, "");
  s->addPart("Relay", "", "", "5V", "", "", {}, "");
  // Would be found by its value if gone parts were searched, so the expected set also proves that
  // they are left out.
  int64_t gone = s->addPart("Ten K", "", "", "10k", "", "", {}, "");
  s->markGone("parts", gone);
  s->addPart("Grüße", "", "", "", "", "", {}, "");

  // Returns a set, so these checks are about which parts are found and not about their order.
  auto ids = [&](const std::string& search) {
    std::set<int64_t> out;
    for (const auto& p : s->partsList(search)) out.insert(p.id);
    return out;
  };
  EXPECT_EQ(ids("10K"), (std::set<int64_t>{byValue, byMaker, byMPN, byPackage}));
  EXPECT_EQ(ids(" \t10k\u00A0\u3000"), ids("10K"));  // spaces, tabs and other space separators trimmed
  EXPECT_TRUE(ids("10k\n").empty());                 // line breaks are not trimmed
  EXPECT_EQ(s->partsList("   ").size(), 6u);         // blanks only: every live part
  EXPECT_EQ(s->partsList("GRÜ").size(), 1u);         // full lower-casing of search and columns
  EXPECT_TRUE(ids("nothing like it").empty());
}

TEST(StoreParts, PartsListRowsAndLowFlag) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
  // The names start with a to e so that the list order is known and the rows can be checked by
  // index. Each part is one case of the low flag: below the minimum, equal to it, not counted,
  // zero, and without a minimum.
  int64_t four = s->addPart("a four", "", "", "1k", "0402", "pcs", 5.0, "");
  int64_t five = s->addPart("b five", "", "", "", "", "", 5.0, "");
  int64_t none = s->addPart("c none", "", "", "", "", "", 5.0, "");
  int64_t zero = s->addPart("d zero", "", "", "", "", "", 1.0, "");
  int64_t nomin = s->addPart("e nomin", "", "", "", "", "m", std::nullopt, "");
  s->setCount(four, shelf, 4.0, true);
  s->setCount(five, shelf, 5.0, false);
  s->setCount(none, shelf, std::nullopt, false);
  s->setCount(zero, shelf, 0.0, false);
  s->setCount(nomin, shelf, 3.0, false);

  auto list = s->partsList("");
  ASSERT_EQ(list.size(), 5u);
  // The last two flags are about and low. 4 is less than 5, so the part is low, even though the
  // count is only approximate.
  EXPECT_EQ(list[0], (PartRow{four, "a four", "1k", "0402", "pcs", 5.0, 4.0, true, true}));
  EXPECT_EQ(list[1], (PartRow{five, "b five", "", "", "", 5.0, 5.0, false, false}));     // equal is not low
  EXPECT_EQ(list[2], (PartRow{none, "c none", "", "", "", 5.0, std::nullopt, false, false}));  // not counted
  // Zero is a count like any other: 0 is less than 1, so this is low, unlike the uncounted part
  // above, about which nothing is known.
  EXPECT_EQ(list[3], (PartRow{zero, "d zero", "", "", "", 1.0, 0.0, false, true}));
  EXPECT_EQ(list[4], (PartRow{nomin, "e nomin", "", "", "m", std::nullopt, 3.0, false, false}));
}

TEST(StoreParts, NameOrderIsStableAndByCodePoint) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Added in an order that matches neither the expected list nor a plain byte order, in which
  // "Z-part" would come before "a-part".
  int64_t b = addPart(*s, "b-part");
  int64_t A = addPart(*s, "A-part");
  int64_t a = addPart(*s, "a-part");
  int64_t e = addPart(*s, "é-part");
  int64_t z = addPart(*s, "Z-part");
  std::vector<int64_t> order;
  for (const auto& p : s->partsList("")) order.push_back(p.id);
  // Equal lower-cased names keep query order; Z before é (no locale rules).
  EXPECT_EQ(order, (std::vector<int64_t>{A, a, b, z, e}));

  // The same order for the name lists.
  int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
  // A minimum of 10 with a count of 1 puts all five parts under their minimum, so underMin must
  // return every name and its order can be seen whole.
  for (int64_t id : {b, A, a, e, z}) s->updatePart(id, {{"min", 10.0}});
  for (int64_t id : {b, A, a, e, z}) s->setCount(id, shelf, 1.0, false);
  EXPECT_EQ(s->underMin(), (std::vector<std::string>{"A-part", "a-part", "b-part", "Z-part", "é-part"}));
}

// The list takes each part's stock in one of two ways (all stock, or only
// the listed parts'); both must agree with onHand, to the last bit.
TEST(StoreParts, PartsListAgreesWithOnHandShortAndLong) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Mixes the kinds of place that matter for a sum: live ones, gone ones (shelf, old), and a live
  // box below the gone shelf, which still counts.
  int64_t room = s->addPlace("Room", std::nullopt, "");
  int64_t shelf = s->addPlace("Shelf", room, "");
  int64_t box = s->addPlace("Box", shelf, "");
  int64_t old = s->addPlace("Old", std::nullopt, "");
  int64_t bench = s->addPlace("Bench", std::nullopt, "");
  int64_t tray = s->addPlace("Tray", bench, "");
  s->markGone("places", shelf);
  s->markGone("places", old);
  const int64_t places[] = {room, shelf, box, old, bench, tray};
  for (int i = 0; i < 100; ++i) {
    int64_t id = s->addPart("P" + std::to_string(i), "", "", "", "", "", double(i % 7), "");
    // Written in changing orders, with sums whose last bit depends on the
    // order they are added in.
    for (int n = 0; n < 6; ++n) {
      // Odd parts visit the places backwards, 5 down to 0. Even ones step by i % 5 + 1: part 4
      // steps by 5 and visits 0, 5, 4, 3, 2, 1, while part 2 steps by 3 and writes only places 0
      // and 3, several times over.
      int k = i % 2 ? 5 - n : (n * (i % 5 + 1)) % 6;
      // Leaves some part and place pairs without a stock row at all, which is a different case
      // from a row with a NULL quantity.
      if ((i + k) % 7 == 0) continue;
      std::optional<double> qty;
      // A row stays uncounted when i * k leaves 1 after division by 5, as for i = 1, k = 1.
      // Otherwise it gets a fraction that binary cannot hold exactly: i = 1, k = 5 gives 0.6 + 3.5
      // + 0.001, about 4.101.
      if ((i * k) % 5 != 1) qty = 0.1 * double((i + k) % 9) + 0.7 * double(k) + 1e-3 * double(i);
      s->setCount(id, places[k], qty, (i + k) % 4 == 0);
    }
  }
  // Gives some parts a flag that setCount cannot write. A NULL flag has to read as approximate in
  // the lists and in onHand alike.
  s->db->query("UPDATE stock SET about = NULL WHERE part % 11 = 0");

  // EXPECT_EQ and not a tolerance: if the list added the same quantities in another order than
  // onHand, the last bit could differ and this would fail.
  auto check = [&](const std::vector<PartRow>& list) {
    for (const auto& p : list) {
      auto [qty, about] = s->onHand(p.id);
      EXPECT_EQ(p.qty, qty) << p.name;
      EXPECT_EQ(p.about, about) << p.name;
    }
  };
  auto all = s->partsList("");
  ASSERT_EQ(all.size(), 100u);
  check(all);
  auto some = s->partsList("p1");  // P1, P10..P19: a short list
  ASSERT_EQ(some.size(), 11u);
  check(some);
  // Asking for all ids by list must give the same map as asking for everything, so the two ways of
  // reading stock are also compared directly.
  std::vector<int64_t> ids;
  for (const auto& p : all) ids.push_back(p.id);
  auto bulk = s->onHandAll();
  EXPECT_EQ(s->onHandOf(ids), bulk);
  // A part without any counted stock at a live place has no entry in the map, rather than an entry
  // with an empty quantity.
  for (const auto& p : all) EXPECT_EQ(bulk.count(p.id), p.qty ? 1u : 0u);
}

// However many parts there are, the lists read the store with a fixed
// number of statements: the parts, then the live places and the counted
// stock (or, for a few parts, only their stock rows).
TEST(StoreParts, ListsDoNotReadPartByPart) {
  RecordedStore s;
  int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
  // Every part is counted and none has a minimum, so underMin and notCounted below have to look at
  // all 200 and still return nothing.
  for (int i = 0; i < 200; ++i) s->setCount(addPart(*s, "P" + std::to_string(i)), shelf, 1.0, false);
  // Counts the statements of one call. The callback checks its own result as well, so a call that
  // reads little because it returns too little does not pass.
  auto statements = [&](auto read) {
    s.db->statements.clear();
    read();
    return s.db->statements.size();
  };
  EXPECT_EQ(statements([&] { EXPECT_EQ(s->partsList("").size(), 200u); }), 3u);
  // Matches P1, P10 to P19 and P100 to P199, which is 1 + 10 + 100 = 111 parts. That is still too
  // many for the short way, so all stock is read.
  EXPECT_EQ(statements([&] { EXPECT_EQ(s->partsList("p1").size(), 111u); }), 3u);
  // P19 and P190 to P199 make 11 parts, few enough for reading just their stock rows: one
  // statement for the parts and one for the stock.
  EXPECT_EQ(statements([&] { EXPECT_EQ(s->partsList("p19").size(), 11u); }), 2u);  // only their own stock
  EXPECT_EQ(statements([&] { EXPECT_TRUE(s->underMin().empty()); }), 3u);
  EXPECT_EQ(statements([&] { EXPECT_TRUE(s->notCounted().empty()); }), 3u);
  EXPECT_EQ(statements([&] { s->onHandAll(); }), 2u);
  // 999 is no part and is simply left out of the result. The ids 1 to 3 are those of the first
  // parts added to this fresh store.
  EXPECT_EQ(statements([&] { EXPECT_EQ(s->onHandOf({1, 2, 3, 999}).size(), 3u); }), 1u);
}

TEST(StoreParts, NamesUnderMinAndNotCounted) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t live = s->addPlace("Live", std::nullopt, "");
  int64_t gone = s->addPlace("Gone", std::nullopt, "");
  int64_t below = s->addPlace("Below gone", gone, "");
  s->markGone("places", gone);

  // Each part is named after its case, so the expected name lists below can be read without
  // looking up ids. Most have a minimum of 5, so only their stock decides.
  int64_t low = s->addPart("low", "", "", "", "", "", 5.0, "");
  int64_t ok = s->addPart("ok", "", "", "", "", "", 5.0, "");
  int64_t noMin = s->addPart("no min", "", "", "", "", "", {}, "");
  int64_t uncounted = s->addPart("uncounted", "", "", "", "", "", 5.0, "");
  int64_t onlyGone = s->addPart("only at gone place", "", "", "", "", "", 5.0, "");
  int64_t underGone = s->addPart("under gone place", "", "", "", "", "", 5.0, "");
  addPart(*s, "no rows");
  int64_t goneRow = addPart(*s, "gone part");
  s->markGone("parts", goneRow);
  s->setCount(low, live, 4.0, false);
  s->setCount(ok, live, 5.0, false);
  s->setCount(noMin, live, 0.0, false);
  s->setCount(uncounted, live, std::nullopt, false);
  s->setCount(onlyGone, gone, 1.0, false);
  s->setCount(underGone, below, 1.0, false);  // still counts: only the place's own gone flag matters

  // Seven live parts, in the order they were added: "no min" is at index 2, although by name it
  // would come right after "low". The sorting by name belongs to the two lists below.
  auto n = s->names();
  ASSERT_EQ(n.size(), 7u);
  EXPECT_EQ(n[0], (PartName{low, "low", 5.0}));
  EXPECT_EQ(n[2], (PartName{noMin, "no min", std::nullopt}));
  // 4 and 1 are below the minimum of 5, while "ok" has exactly 5. Parts without a known count are
  // not called low; they belong to the other list.
  EXPECT_EQ(s->underMin(), (std::vector<std::string>{"low", "under gone place"}));
  // Stock at a gone place does not make a part counted. "no min" is missing here because its count
  // of 0 is a count.
  EXPECT_EQ(s->notCounted(), (std::vector<std::string>{"no rows", "only at gone place", "uncounted"}));
}

TEST(StoreParts, CountLiveRowsOfFourTables) {
  RecordedStore s;
  int64_t a = addPart(*s, "a");
  addPart(*s, "b");
  // Leaves one live part of two, so the count of 1 shows that gone rows are not included.
  s->markGone("parts", a);
  s->addPlace("P", std::nullopt, "");
  s->addVendor("V", "", "", false);
  EXPECT_EQ(s->count("parts"), 1);
  EXPECT_EQ(s->count("places"), 1);
  EXPECT_EQ(s->count("vendors"), 1);
  EXPECT_EQ(s->count("fields"), 0);
  s.db->statements.clear();
  // The table name must be exactly one of the known ones, in the right letter case. It is checked
  // before any SQL is built, which the empty statement list afterwards confirms.
  for (const char* t : {"kits", "Parts", "parts WHERE 1; --", ""}) EXPECT_THROW(s->count(t), SQLError) << t;
  EXPECT_TRUE(s.db->statements.empty());
}

// ---- Custom fields ------------------------------------------------------------

TEST(StoreParts, FieldKeyFromLabels) {
  // The label is lower-cased, each run of characters other than ASCII letters and digits becomes
  // one underscore, and underscores at the ends are dropped. In "Größe" the ö and ß form one run,
  // giving "gr_e". When nothing is left, the key is "field".
  const std::pair<const char*, const char*> cases[] = {
      {"Pin count", "pin_count"},
      {"Max. Voltage (V)", "max_voltage_v"},
      {"Größe", "gr_e"},
      {"µF rating", "f_rating"},
      {"Cafe\u0301 menu", "caf_menu"},  // e + combining accent is one non-ASCII character
      {"naïve", "na_ve"},
      {"\u212Aelvin", "kelvin"},  // the Kelvin sign lower-cases to an ASCII k
      {"  lead\tand\ntrail  ", "lead_and_trail"},
      {"a--b__c", "a_b_c"},
      {"ÄÖÜ", "field"},
      {"€ % → ✓", "field"},
      {"(...)", "field"},
      {"", "field"},
      {"123", "123"},
  };
  auto s = Store::create(":memory:", "ann", "Acme");
  // The store has no fields, so no key is taken and a suffix can never appear here.
  for (const auto& [label, key] : cases) EXPECT_EQ(s->fieldKey(label), key) << label;
}

TEST(StoreParts, FieldKeyAvoidsTakenKeys) {
  auto s = Store::create(":memory:", "ann", "Acme");
  EXPECT_EQ(s->fieldKey("!!"), "field");
  EXPECT_EQ(s->fieldKey("!!"), "field");  // nothing is written by proposing
  s->addField("field", "One", "text", {});
  EXPECT_EQ(s->fieldKey("?"), "field_2");
  s->addField("field_2", "Two", "text", {});
  EXPECT_EQ(s->fieldKey(""), "field_3");

  s->addField("tolerance", "Tolerance", "text", {});
  s->addField("tolerance_2", "Tolerance", "text", {});
  // The number goes up until a key is free: tolerance and tolerance_2 are taken, so 3 is the first
  // that fits.
  EXPECT_EQ(s->fieldKey("Tolerance"), "tolerance_3");
  // The label itself gives "tolerance_2", and since that is taken the suffix is put behind the
  // whole key. The existing 2 is not counted up.
  EXPECT_EQ(s->fieldKey("Tolerance 2"), "tolerance_2_2");

  // A gone field's key stays taken.
  s->addField("colour", "Colour", "text", {});
  s->db->query("UPDATE fields SET gone = 1 WHERE key = 'colour'");
  EXPECT_EQ(s->fieldKey("Colour"), "colour_2");
}

TEST(StoreParts, AddFieldAndFieldList) {
  auto s = Store::create(":memory:", "ann", "Acme");
  s->addField("a", "A", "text", {});
  s->addField("b", "B", "number", {});
  // Gone, but still holding position 1, so the next field must get 2 and not a position already in
  // use.
  s->db->query("UPDATE fields SET gone = 1 WHERE key = 'b'");
  // The choices are stored as one text with a line break between them. The empty one survives in
  // the column as two breaks in a row and is dropped only when fieldList reads it.
  EXPECT_EQ(s->addField("c", "Choice", "choice", {"A", "", "B"}), "c");
  auto c = s->db->query("SELECT position, choices FROM fields WHERE key = 'c'");
  EXPECT_EQ(c[0]["position"].int_(), 2);  // gone rows are counted too
  EXPECT_EQ(c[0]["choices"].string(), "A\n\nB");
  s->addField("zz", "Z", "any kind at all", {});
  // Equal positions list by key.
  s->db->query("INSERT INTO fields (key, label, kind, choices, position) VALUES ('aa', 'AA', 'yesno', NULL, 2)");

  // "aa" and "c" both have position 2, so the key decides between them. The gone field b is
  // missing, and NULL choices read as an empty list.
  EXPECT_EQ(s->fieldList(), (std::vector<FieldRow>{{"a", "A", "text", {}},
                                                   {"aa", "AA", "yesno", {}},
                                                   {"c", "Choice", "choice", {"A", "B"}},
                                                   {"zz", "Z", "any kind at all", {}}}));
  EXPECT_EQ(s->fields(), (std::map<std::string, std::string>{{"a", "A"}, {"aa", "AA"}, {"c", "Choice"}, {"zz", "Z"}}));

  EXPECT_THROW(s->addField("a", "Again", "text", {}), SQLError);  // the key is unique

  auto h = s->history();
  // Four successful addField calls. The refused duplicate leaves no record behind, and neither
  // does the direct SQL.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[2]["action"].string(), "add");
  EXPECT_EQ(h[2]["tbl"].string(), "fields");
  EXPECT_EQ(h[2]["row"].string(), "{\"key\":\"c\"}");
  EXPECT_EQ(h[2]["before"].string(), "");
  EXPECT_EQ(h[2]["after"].string(),
            "{\"choices\":\"A\\n\\nB\",\"gone\":0,\"key\":\"c\",\"kind\":\"choice\",\"label\":\"Choice\",\"position\":2}");
}

TEST(StoreParts, PartFieldValues) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t p = addPart(*s, "R");
  EXPECT_TRUE(s->partFields(p).empty());
  s->addField("colour", "Colour", "text", {});
  // Four writes follow: a new value, the same value again, an empty one, and one for a field that
  // does not exist. Each of them must leave its own history record.
  s->setPartField(p, "colour", "red");
  s->setPartField(p, "colour", "red");
  s->setPartField(p, "colour", "");
  s->setPartField(p, "old", "kept");  // neither field nor part is checked
  s->db->query("UPDATE fields SET gone = 1 WHERE key = 'colour'");
  // The value of a gone field is still returned, and an empty text is a stored value, not a
  // removal.
  EXPECT_EQ(s->partFields(p), (std::map<std::string, std::string>{{"colour", ""}, {"old", "kept"}}));
  EXPECT_TRUE(s->partFields(p + 1).empty());

  auto h = s->history();
  ASSERT_EQ(h.size(), 6u);  // part, field, then four values
  EXPECT_EQ(h[2]["action"].string(), "add");
  // A value has no id of its own: field and part together name the row, and both stand in the
  // history key.
  EXPECT_EQ(h[2]["row"].string(), "{\"field\":\"colour\",\"part\":" + std::to_string(p) + "}");
  EXPECT_EQ(h[2]["before"].string(), "");
  EXPECT_EQ(h[3]["action"].string(), "change");  // the same value again still logs
  EXPECT_EQ(h[3]["before"].string(), h[3]["after"].string());
  EXPECT_EQ(h[4]["after"].string(), "{\"field\":\"colour\",\"part\":" + std::to_string(p) + ",\"value\":\"\"}");
}
