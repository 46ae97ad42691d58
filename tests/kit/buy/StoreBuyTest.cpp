// The vendor list, a part's packs, and editing a vendor.
#include <gtest/gtest.h>

#include "buy/BuyFixture.h"
#include "kit/buy/Buy.h"
#include "store/RecordingDB.h"

using namespace bc;
using test::BuyFixture;

TEST(StoreBuy, VendorList) {
  BuyFixture f;
  int64_t beta = f.vendor("beta", "b={q}", false);
  int64_t upper = f.vendor("Alpha");
  int64_t decomposed = f.vendor("E\u0301cole");
  int64_t lower = f.vendor("alpha");
  int64_t gone = f.vendor("Aardvark");
  int64_t composed = f.vendor("\u00e9b");
  int64_t z = f.vendor("z");
  f.s->markGone("vendors", gone);
  // In the list only a number that truncates to 0 turns the flag off. NULL here and the text 'x'
  // below both read as true, and a NULL site reads as empty text.
  f.sql("UPDATE vendors SET by_words = NULL WHERE id = ?", {upper});
  f.sql("UPDATE vendors SET by_words = 0.5 WHERE id = ?", {lower});  // truncates to 0
  f.sql("UPDATE vendors SET by_words = 'x', site = NULL WHERE id = ?", {z});

  std::vector<VendorRow> expected = {
      {upper, "Alpha", "https://Alpha.example", "", true},
      {lower, "alpha", "https://alpha.example", "", false},
      {beta, "beta", "https://beta.example", "b={q}", false},
      {z, "z", "", "", true},
      {composed, "\u00e9b", "https://\u00e9b.example", "", true},
      {decomposed, "E\u0301cole", "https://E\u0301cole.example", "", true},
  };
  EXPECT_EQ(f.s->vendorList(), expected);
}

TEST(StoreBuy, PacksFor) {
  BuyFixture f;
  int64_t p = f.part("R"), q = f.part("C");
  int64_t v = f.vendor("V"), w = f.vendor("W"), closed = f.vendor("Closed");
  int64_t a = f.pack(p, w, SQLParam(int64_t(10)), "Bag", "W-1");  // an integer size is widened
  int64_t gone = f.pack(p, v, 5.0);
  int64_t b = f.pack(p, v, 2.5, "", "V-1");
  f.pack(p, closed, 1.0);
  f.pack(p, 999, 1.0);  // a vendor without a row
  f.pack(q, v, 1.0);
  f.s->markGone("packs", gone);
  f.s->markGone("vendors", closed);
  // Packs come in the order they were added, not by vendor name, so W stands before V. A pack
  // drops out when it is gone itself, when its vendor is gone, or when its vendor has no row.
  EXPECT_EQ(f.s->packsFor(p), (std::vector<PackRow>{{a, w, "W", "Bag", 10, "W-1"}, {b, v, "V", "", 2.5, "V-1"}}));
  EXPECT_TRUE(f.s->packsFor(999).empty());

  // All parts at once give what each gives alone; parts without packs are absent.
  const auto all = f.s->packsForParts({q, p, 999});
  EXPECT_EQ(all, (std::map<int64_t, std::vector<PackRow>>{{p, f.s->packsFor(p)}, {q, f.s->packsFor(q)}}));
  EXPECT_TRUE(f.s->packsForParts({}).empty());
}

TEST(StoreBuy, UpdateVendorWritesAllGivenKeysOnlyWhenOneDiffers) {
  bc::testing::RecordedStore s;
  int64_t v = s->addVendor("Shop", "https://shop.example", "https://shop.example/?q={q}", true);
  // Every listed value equals the stored one, so nothing may be written. The "gone" key would hide
  // the vendor if it were taken over; the row read further down shows it is still 0.
  const std::map<std::string, SQLParam> same = {
      {"name", "Shop"}, {"site", "https://shop.example"}, {"search", "https://shop.example/?q={q}"},
      {"by_words", true}, {"gone", 1}};  // keys outside the list are ignored
  size_t writes = s.db->writes().size();
  size_t history = s->history().size();
  s->updateVendor(v, same);
  s->updateVendor(v, {});
  s->updateVendor(v, {{"note", "x"}});
  EXPECT_EQ(s.db->writes().size(), writes);
  EXPECT_EQ(s->history().size(), history);

  auto changed = same;
  changed["site"] = "https://shop.example/new";
  s->updateVendor(v, changed);
  auto w = s.db->writes();
  // One changed value costs two writes, the UPDATE first, and adds a single history entry.
  ASSERT_EQ(w.size(), writes + 2);
  // Only the site differs, yet all four given columns are set. They stand in the method's own
  // fixed order, not the alphabetical order of the map, where by_words would come first.
  EXPECT_EQ(w[writes], "UPDATE vendors SET name = ?, site = ?, search = ?, by_words = ? WHERE id = ?");
  auto h = s->history();
  ASSERT_EQ(h.size(), history + 1);
  EXPECT_EQ(h.back()["action"].string(), "change");
  EXPECT_EQ(h.back()["tbl"].string(), "vendors");
  SQLRow r = *s->row("vendors", "id = ?", {v});
  EXPECT_EQ(r["site"].string(), "https://shop.example/new");
  EXPECT_EQ(r["gone"].int_(), 0);

  // Only the given keys are written.
  s->updateVendor(v, {{"name", "Shop 2"}});
  EXPECT_EQ(s.db->writes()[writes + 2], "UPDATE vendors SET name = ? WHERE id = ?");
}

TEST(StoreBuy, UpdateVendorComparesStoredValues) {
  // A stored number is truncated before it is compared, so 1.5 equals true and stays as it is.
  // NULL and text match neither flag, so even "no" against false is written as 0. A given value
  // that is no boolean counts as false. For the site, NULL equals empty text and is left NULL.
  const struct {
    const char* what;
    const char* column;
    SQLParam stored;
    SQLParam given;
    bool writes;
    SQLValue after;
  } cases[] = {
      {"NULL flag, true", "by_words", std::nullopt, true, true, SQLValue::integer(1)},
      {"text flag, false", "by_words", "no", false, true, SQLValue::integer(0)},
      {"real 1.5 flag, true", "by_words", 1.5, true, false, SQLValue::real(1.5)},  // truncated to 1
      {"flag 0, a non-boolean 1 is false", "by_words", 0, 1, false, SQLValue::integer(0)},
      {"flag 1, a non-boolean 1 is false", "by_words", 1, 1, true, SQLValue::integer(0)},
      {"NULL site, empty text", "site", std::nullopt, "", false, SQLValue()},
      {"empty site, a number", "site", "", 5.0, true, SQLValue::text("5.0")},  // as the column stores it
      {"site, same text", "site", "x", "x", false, SQLValue::text("x")},
  };
  for (const auto& c : cases) {
    BuyFixture f;
    int64_t v = f.vendor("V");
    // A column name cannot be bound as a parameter, so it is joined into the statement. It comes
    // from the table above.
    f.sql(std::string("UPDATE vendors SET ") + c.column + " = ? WHERE id = ?", {c.stored, v});
    size_t h = f.history();
    f.s->updateVendor(v, {{c.column, c.given}});
    EXPECT_EQ(f.history(), h + (c.writes ? 1 : 0)) << c.what;
    EXPECT_EQ(f.value(std::string("SELECT ") + c.column + " FROM vendors WHERE id = ?", {v}), c.after) << c.what;
  }
}

TEST(StoreBuy, UpdateVendorWithoutARowThrows) {
  BuyFixture f;
  EXPECT_THROW(f.s->updateVendor(999, {{"name", "x"}}), SQLError);
  // With no keys there is nothing to compare or write, so the missing row raises no error.
  EXPECT_NO_THROW(f.s->updateVendor(999, {}));
}
