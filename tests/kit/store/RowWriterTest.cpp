// The import's batching writer: while it keeps rows, nothing else writes.
#include "kit/store/RowWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "ErrorOf.h"
#include "TempDir.h"

using namespace bc;

namespace {

// A store on a local file, whatever connection Store::create gives the tests.
std::shared_ptr<Store> localStoreForRowWriter(const test::TempDir& dir) {
  Store::create(dir.file("shop.bcstore"), "ann", "Acme");
  return Store::open(dir.file("shop.bcstore"), "ann");
}

} // namespace

TEST(RowWriter, WritesWhileAPartWaitsAreRefused) {
  test::TempDir dir;
  auto s = localStoreForRowWriter(dir);
  int64_t place = s->addPlace("Shelf", std::nullopt, "");
  int64_t stored = s->addPart("C1", "", "", "", "", "piece", std::nullopt, "");
  // Inside a caller's level, as the import runs: the store's own writes
  // reach the connection as single statements.
  StoreOperation op(*s);
  RowWriter writer(*s);
  int64_t part = writer.addPart("R1", "", "", "10k", "", "piece", std::nullopt, "");
  ASSERT_TRUE(writer.lastPart());  // kept, not written yet

  const std::string refused = "Writes are refused while kept rows wait to be written, in ";
  const struct {
    const char* what;
    std::function<void()> write;
    std::string statement;
  } writes[] = {
      {"a vendor", [&] { s->addVendor("Acme", "", "", true); },
       "INSERT INTO vendors (name, site, search, by_words) VALUES (?, ?, ?, ?)"},
      {"a count", [&] { s->setCount(stored, place, 3, false); },
       "INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) ON CONFLICT (part, place) DO UPDATE "
       "SET qty = excluded.qty, about = excluded.about, counted = excluded.counted"},
      {"a script, even one that only reads", [&] { s->db->exec("SELECT 1"); }, "SELECT 1"},
      {"a change of a stored row", [&] { s->markGone("places", place); }, "UPDATE places SET gone = 1 WHERE id = ?"},
  };
  for (const auto& w : writes) EXPECT_EQ(test::errorOf(w.write), refused + w.statement) << w.what;
  // Nor may a statement that SQLite counts as read-only end, begin or split
  // the transaction (a COMMIT would commit the writes before the kept part
  // without it) or attach a database, however it is spelled.
  for (const std::string statement :
       {"COMMIT", "END", "ROLLBACK", "BEGIN", "BEGIN DEFERRED", "SAVEPOINT s", "RELEASE s", "commit transaction",
        "  /* a comment */ -- another\n End", "ATTACH ':memory:' AS other", "DETACH main"})
    EXPECT_EQ(test::errorOf([&] { s->db->query(statement); }), refused + statement) << statement;

  // Reads run while the part waits; they do not see it yet.
  EXPECT_EQ(s->vendorID("Acme"), std::nullopt);
  EXPECT_EQ(s->onHand(stored).first, std::nullopt);
  EXPECT_EQ(s->matchPart("R1", "", "", ""), std::nullopt);

  // Once written, the part is there and the store writes again.
  writer.flush();
  EXPECT_EQ(s->matchPart("R1", "", "10k", ""), part);
  s->setCount(part, place, 3, false);
  EXPECT_EQ(s->onHand(part).first, 3);
  op.commit();
}

TEST(RowWriter, AFailedImportLetsTheStoreWriteAgain) {
  test::TempDir dir;
  auto s = localStoreForRowWriter(dir);
  {
    RowWriter writer(*s);
    writer.addPart("R1", "", "", "", "", "piece", std::nullopt, "");
    EXPECT_NE(test::errorOf([&] { s->db->exec("BEGIN"); }), "no error");
  }  // dropped with its rows, as a failing import drops them
  EXPECT_EQ(test::errorOf([&] { s->addVendor("Acme", "", "", true); }), "no error");
}
