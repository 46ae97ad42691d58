// The import writes what it wrote before it was made faster (reference/):
// the same rows and the same history records, byte for byte.

#include <gtest/gtest.h>

#include "FixedClock.h"
#include "HostConnection.h"
#include "kit/store/Store.h"
#include "reference/MixedStore.h"
#include "reference/Reference.h"

using namespace bc;

namespace {

// Every row of every table that the import can write, in row order.
std::vector<SQLRows> contents(Store& s) {
  std::vector<SQLRows> out;
  for (const char* table : {"history", "parts", "part_fields", "places", "stock", "vendors", "packs", "mappings"}) {
    SQLRows rows;
    for (const auto& r : s.db->query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
      std::vector<SQLValue> values;
      for (size_t i = 0; i < r.size(); ++i) values.push_back(r.value(i));
      rows.rows.push_back(std::move(values));
    }
    out.push_back(std::move(rows));
  }
  return out;
}

// Two equal stores, each filled the same way.
std::pair<std::shared_ptr<Store>, std::shared_ptr<Store>> twins(unsigned seed, const std::string& layout) {
  std::shared_ptr<Store> made[2];
  for (auto& s : made) {
    s = Store::create(":memory:", "ann", "Acme");
    if (seed) test::fillMixed(*s, seed);
    s->addField("colour", "Colour", "text", {});
    if (!layout.empty()) test::hostConnection(*s).exec(layout); // schema goes in on the host's side
  }
  return {made[0], made[1]};
}

} // namespace

TEST(ImportSameAsBefore, RowsAndHistoryByteForByte) {
  test::FixedClock clock("2026-03-15T09:30:00Z");
  // Tables as this layout makes them, with a column added with a default,
  // with a trigger that changes each new part (so its rows are read back),
  // and with rows of large ids.
  const std::string layouts[] = {
      "", "ALTER TABLE packs ADD COLUMN extra TEXT DEFAULT 'n/a'; ALTER TABLE stock ADD COLUMN w REAL DEFAULT 1",
      "CREATE TRIGGER noted AFTER INSERT ON parts BEGIN UPDATE parts SET note = 'set' WHERE id = new.id; END",
      // Ids far above the rest: new rows go on from the largest.
      "INSERT INTO parts (id, name, gone) VALUES (5000000000, 'far', 1); "
      "INSERT INTO packs (id, part, vendor, size, gone) VALUES (7000000000, 5000000000, 1, 1, 1)"};
  // Served stores answer each statement over the network: empty stores and
  // small tables there.
  const bool served = test::servedStores();
  const unsigned seeds = served ? 1 : 3;
  const bool large = !served;
  for (unsigned seed = 0; seed < seeds; ++seed) {
    std::vector tables = {test::mixedTable(seed + 7), test::repeatedNamesTable(seed)};
    // A table the import builds the stock indexes again for.
    if (large) tables.push_back(test::mixedTable(seed + 11, 1500));
    for (const auto& layout : layouts)
      for (const auto& table : tables) {
        auto [faster, before] = twins(seed, layout);
        faster->begin();
        ImportReport a = faster->importRows(table, test::mixedMapping(), "mixed.csv");
        faster->end(true);
        before->begin();
        ImportReport b = reference::importRows(*before, table, test::mixedMapping(), "mixed.csv");
        before->end(true);
        EXPECT_EQ(a, b) << seed << layout;
        EXPECT_GT(a.partsAdded, 0) << seed;
        EXPECT_GT(a.partsMatched, 0) << seed;
        EXPECT_EQ(contents(*faster), contents(*before)) << seed << layout;
      }
  }
}
