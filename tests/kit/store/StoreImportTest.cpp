// Importing a table into parts, field values, vendors, packs, places and counts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

#include "kit/base/Clock.h"
#include "kit/base/Table.h"
#include "kit/store/Store.h"
#include "ErrorOf.h"
#include "FixedClock.h"
#include "HostConnection.h"
#include "RecordingDB.h"
#include "RowCount.h"

using namespace bc;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Mapping = std::map<std::string, std::string>;

const Mapping mapping = {
    {"Name", "name"},         {"Maker", "maker"},      {"MPN", "mpn"},         {"Value", "value"},
    {"Package", "package"},   {"Unit", "unit"},        {"Min", "min"},         {"Note", "note"},
    {"Location", "place"},    {"Qty", "qty"},          {"Supplier", "vendor"}, {"Order code", "vendor_pn"},
    {"Colour", "field:colour"}, {"Designators", "reference"}, {"Price", "price"}, {"In/out", "skip"},
};

const Rows fixture = {
    {"Name", "Maker", "MPN", "Value", "Package", "Unit", "Min", "Note", "Location", "Qty", "Supplier", "Order code",
     "Colour", "Designators", "Price", "In/out"},
    {"Resistor 10k", "Corvin", "CR-1002", "10k", "0603", "", "50", "reel", "Shelf A / Box 3", "100", "Voltmere",
     "VM-1002", "", "R1", "0.01", "in"},
    {"  ", "Corvin", "CR-1003", "", "", "", "", "", "Shelf A / Box 3", "5", "", "", "", "", "", ""},
    {"Capacitor 1uF", "", "", "1uF", "0603", "bags", "lots", "", " Shelf A/Box 3 ", "12 pcs", "", "", "", "", "",
     ""},
    {"LED red", "", "", "", "0805", "", "", "", "Shelf A > Box 4", "~5", "", "", "red", "", "", ""},
    {"resistor 10K", "", "cr-1002", "", "", "", "", "", "Shelf A / Box 3", "3", "Voltmere", "", "", "", "", ""},
    {"Diode", "", "", "", "", "", "", "", "", "7", "VOLTMERE", "", "", "", "", ""},
};

std::optional<double> qtyAt(Store& s, int64_t part, int64_t place) {
  auto row = s.row("stock", "part = ? AND place = ?", {part, place});
  if (!row) return std::nullopt;
  return (*row)["qty"].double_();
}

// The statement whose failure a trigger on parts reports.
const std::string insertPart =
    "INSERT INTO parts (name, maker, mpn, value, package, unit, min, note) VALUES (?,?,?,?,?,?,?,?)";

using test::rows;

} // namespace

TEST(Import, WorkedFixture) {
  auto s = Store::create(":memory:", "tester", "Co");
  ImportReport report = s->importRows(fixture, mapping, "parts/2025.csv");

  ImportReport expected;
  expected.partsAdded = 4;
  expected.partsMatched = 1;
  expected.placesAdded = 3;
  expected.vendorsAdded = 1;
  expected.counts = 3;
  expected.notes = {
      "Row 3: no name, skipped.",
      "Row 4: unit \"bags\" is not known, counted in pieces.",
      "Row 4: min \"lots\" is not a number, left empty.",
      "Row 4: qty \"12 pcs\" is not a number, left not counted.",
  };
  EXPECT_EQ(report, expected);

  auto resistor = *s->partID("Resistor 10k");
  auto capacitor = *s->partID("Capacitor 1uF");
  auto led = *s->partID("LED red");
  auto diode = *s->partID("Diode");
  auto box3 = *s->findPlace({"Shelf A", "Box 3"});
  auto box4 = *s->findPlace({"Shelf A", "Box 4"});

  SQLRow r = s->part(resistor);
  EXPECT_EQ(r["maker"].string(), "Corvin");
  EXPECT_EQ(r["mpn"].string(), "CR-1002");
  EXPECT_EQ(r["unit"].string(), "piece");
  EXPECT_EQ(r["min"].double_(), 50);
  EXPECT_EQ(r["note"].string(), "reel");
  SQLRow c = s->part(capacitor);
  EXPECT_EQ(c["unit"].string(), "piece");
  EXPECT_TRUE(c["min"].isNull());

  // 100 and 3 from the matched row; the capacitor's bad quantity leaves a
  // stock row that is not counted; "~5" is approximate.
  EXPECT_EQ(qtyAt(*s, resistor, box3), 103);
  EXPECT_TRUE(s->row("stock", "part = ? AND place = ?", {capacitor, box3}).has_value());
  EXPECT_EQ(qtyAt(*s, capacitor, box3), std::nullopt);
  EXPECT_EQ(s->onHand(led), (OnHand{5, true}));
  EXPECT_EQ(s->onHand(diode), (OnHand{std::nullopt, false}));  // no place: the quantity is dropped
  EXPECT_EQ(rows(*s, "stock"), 3);
  (void)box4;

  EXPECT_EQ(s->partFields(led), (std::map<std::string, std::string>{{"colour", "red"}}));
  EXPECT_TRUE(s->partFields(resistor).empty());

  // One vendor, found again in other letter case; the resistor's pack with a
  // number, and the diode's first pack at that vendor.
  auto vendor = *s->vendorID("voltmere");
  EXPECT_EQ(rows(*s, "vendors"), 1);
  auto packs = s->db->query("SELECT part, vendor, vendor_pn, label, size FROM packs ORDER BY id");
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0]["part"].int_(), resistor);
  EXPECT_EQ(packs[0]["vendor"].int_(), vendor);
  EXPECT_EQ(packs[0]["vendor_pn"].string(), "VM-1002");
  EXPECT_EQ(packs[0]["label"].string(), "");
  EXPECT_EQ(packs[0]["size"].double_(), 1);
  EXPECT_EQ(packs[1]["part"].int_(), diode);
  EXPECT_EQ(packs[1]["vendor_pn"].string(), "");

  // The mapping, "skip" entries included, keys sorted, slashes escaped.
  auto stored = s->db->query("SELECT columns FROM mappings WHERE source = 'parts/2025.csv'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["columns"].string(),
            "{\"Colour\":\"field:colour\",\"Designators\":\"reference\",\"In\\/out\":\"skip\",\"Location\":\"place\","
            "\"MPN\":\"mpn\",\"Maker\":\"maker\",\"Min\":\"min\",\"Name\":\"name\",\"Note\":\"note\","
            "\"Order code\":\"vendor_pn\",\"Package\":\"package\",\"Price\":\"price\",\"Qty\":\"qty\","
            "\"Supplier\":\"vendor\",\"Unit\":\"unit\",\"Value\":\"value\"}");
  EXPECT_EQ(s->savedMapping("parts/2025.csv"), mapping);

  // Every written row has its history; the mapping has none.
  std::map<std::string, int> logged;
  for (const auto& h : s->history()) logged[h["tbl"].string() + " " + h["action"].string()]++;
  EXPECT_EQ(logged, (std::map<std::string, int>{{"part_fields add", 1},
                                                 {"parts add", 4},
                                                 {"places add", 3},
                                                 {"vendors add", 1},
                                                 {"packs add", 2},
                                                 {"stock add", 3},
                                                 {"stock change", 1}}));
  EXPECT_EQ(s->depth, 0);
}

TEST(Import, SameTableTwice) {
  auto s = Store::create(":memory:", "tester", "Co");
  s->importRows(fixture, mapping, "parts.csv");
  ImportReport again = s->importRows(fixture, mapping, "parts.csv");
  EXPECT_EQ(again.partsAdded, 0);
  EXPECT_EQ(again.partsMatched, 5);
  EXPECT_EQ(again.placesAdded, 0);
  EXPECT_EQ(again.vendorsAdded, 0);
  EXPECT_EQ(again.counts, 3);
  EXPECT_EQ(again.notes.size(), 4u);

  auto resistor = *s->partID("Resistor 10k");
  EXPECT_EQ(qtyAt(*s, resistor, *s->findPlace({"Shelf A", "Box 3"})), 206);
  EXPECT_EQ(s->onHand(*s->partID("LED red")), (OnHand{10, true}));
  // Only the pack with a vendor part number is added again.
  EXPECT_EQ(rows(*s, "packs"), 3);
  EXPECT_EQ(rows(*s, "parts"), 4);
  EXPECT_EQ(rows(*s, "mappings"), 1);
}

TEST(Import, EmptyTables) {
  auto s = Store::create(":memory:", "tester", "Co");
  EXPECT_EQ(s->importRows({}, {}, "nothing.csv"), ImportReport{});
  EXPECT_EQ(s->importRows({{"Name", "Qty"}}, {{"Name", "name"}}, "header.csv"), ImportReport{});
  EXPECT_EQ(s->savedMapping("nothing.csv"), Mapping{});
  EXPECT_EQ(s->savedMapping("header.csv"), (Mapping{{"Name", "name"}}));
  EXPECT_TRUE(s->history().empty());
}

TEST(Import, CellsAndColumns) {
  auto s = Store::create(":memory:", "tester", "Co");
  // Two columns feed "name": the right-most the row reaches wins, even when
  // empty; cells beyond the header row are ignored; unmapped headers are skipped.
  Rows table = {
      {"A", "B", "C", "Unmapped"},
      {"first", "second", " ~2 ", "x", "beyond"},
      {"only-a"},
      {"kept", "", "1", "y"},
      {"kept", "\tTabbed name ", "1"},
  };
  Mapping m = {{"A", "name"}, {"B", "name"}, {"C", "qty"}};
  ImportReport report = s->importRows(table, m, "cells.csv");
  EXPECT_EQ(report.partsAdded, 3);
  EXPECT_EQ(report.notes, (std::vector<std::string>{"Row 4: no name, skipped."}));
  EXPECT_TRUE(s->partID("second").has_value());
  EXPECT_TRUE(s->partID("only-a").has_value());
  EXPECT_TRUE(s->partID("Tabbed name").has_value());
  EXPECT_FALSE(s->partID("first").has_value());
  EXPECT_EQ(report.counts, 0);  // quantities without a place are dropped
}

TEST(Import, MatchedPartKeepsItsColumns) {
  auto s = Store::create(":memory:", "tester", "Co");
  auto part = s->addPart("Solder wire", "", "", "", "", "piece", 2.0, "old note");
  Rows table = {{"Name", "Unit", "Min", "Note"}, {"SOLDER WIRE", "bags", "9", "new note"}};
  ImportReport report = s->importRows(table, {{"Name", "name"}, {"Unit", "unit"}, {"Min", "min"}, {"Note", "note"}},
                                      "wire.csv");
  EXPECT_EQ(report.partsMatched, 1);
  EXPECT_EQ(report.notes, (std::vector<std::string>{"Row 2: unit \"bags\" is not known, counted in pieces."}));
  SQLRow row = s->part(part);
  EXPECT_EQ(row["unit"].string(), "piece");
  EXPECT_EQ(row["min"].double_(), 2.0);
  EXPECT_EQ(row["note"].string(), "old note");

  // A gone part is never matched; a part that is not ASCII-case equal is not either.
  auto old = s->addPart("Old relay", "", "", "", "", "piece", std::nullopt, "");
  s->markGone("parts", old);
  s->addPart("Ärger", "", "", "", "", "piece", std::nullopt, "");
  report = s->importRows({{"Name"}, {"old RELAY"}, {"ärger"}, {"OLD relay"}}, {{"Name", "name"}}, "more.csv");
  EXPECT_EQ(report.partsAdded, 2);
  EXPECT_EQ(report.partsMatched, 1);  // the third row finds the part the first added
  EXPECT_NE(s->partID("old relay"), old);
}

TEST(Import, FieldValuesAndIgnoredTargets) {
  auto s = Store::create(":memory:", "tester", "Co");
  auto relay = s->addPart("Relay", "", "", "", "", "piece", std::nullopt, "");
  s->setPartField(relay, "colour", "blue");
  s->setPartField(relay, "size", "S");
  const size_t logged = s->history().size();

  // A matched part takes the row's field values, an empty cell leaves its
  // value alone; dnp, reference and price change nothing.
  Mapping m = {{"N", "name"},     {"Colour", "field:colour"}, {"Size", "field:size"},
               {"DNP", "dnp"},    {"Ref", "reference"},       {"Price", "price"}};
  Rows table = {{"N", "Colour", "Size", "DNP", "Ref", "Price"},
                {" \t ", "green", "L", "", "", ""},
                {"relay", "red", " ", "x", "K1", "0.5"}};
  ImportReport report = s->importRows(table, m, "relays.csv");
  EXPECT_EQ(report.partsMatched, 1);
  EXPECT_EQ(report.partsAdded, 0);
  EXPECT_EQ(report.notes, (std::vector<std::string>{"Row 2: no name, skipped."}));
  EXPECT_EQ(s->partFields(relay), (std::map<std::string, std::string>{{"colour", "red"}, {"size", "S"}}));
  EXPECT_EQ(s->history().size(), logged + 1);
  EXPECT_EQ(rows(*s, "parts"), 1);

  // A later import of the same source replaces the remembered mapping.
  s->importRows({{"Part"}}, {{"Part", "name"}}, "relays.csv");
  EXPECT_EQ(s->savedMapping("relays.csv"), (Mapping{{"Part", "name"}}));
  EXPECT_EQ(rows(*s, "mappings"), 1);
}

TEST(Import, PacksAndStockRows) {
  auto s = Store::create(":memory:", "tester", "Co");
  auto part = s->addPart("Relay", "", "", "", "", "piece", std::nullopt, "");
  auto shelf = s->ensurePlace({"Shelf"}, "");
  s->setCount(part, shelf, 4, false);
  Mapping m = {{"N", "name"}, {"V", "vendor"}, {"P", "vendor_pn"}, {"L", "place"}, {"Q", "qty"}};
  Rows table = {
      {"N", "V", "P", "L", "Q"},
      {"Relay", "Kestrel", "", "Shelf", ""},    // new vendor: first pack; stock row stays as it was
      {"Relay", "kestrel", "", "shelf", ""},    // has a pack there: none added
      {"Relay", "Kestrel", "K-1", "Shelf", ""}, // a vendor part number: always a new pack
      {"Relay", "Kestrel", "K-1", "Bin", ""},   // again, and a not-counted row at a new place
  };
  ImportReport report = s->importRows(table, m, "relays.csv");
  EXPECT_EQ(report.vendorsAdded, 1);
  EXPECT_EQ(report.placesAdded, 1);
  EXPECT_EQ(report.counts, 0);
  EXPECT_EQ(rows(*s, "packs"), 3);
  EXPECT_EQ(qtyAt(*s, part, shelf), 4);
  auto bin = *s->findPlace({"Bin"});
  auto binRow = s->row("stock", "part = ? AND place = ?", {part, bin});
  ASSERT_TRUE(binRow.has_value());
  EXPECT_TRUE((*binRow)["qty"].isNull());
  EXPECT_EQ((*binRow)["about"].int_(), 0);
}

TEST(Import, HistoryIsTheOperationsOwn) {
  // The import writes new parts' stock rows without reading them first; its
  // history must still be what the store's own operations write, record for
  // record.
  test::FixedClock clock("2024-03-05T14:07:09Z");
  auto imported = Store::create(":memory:", "tester", "Co");
  Mapping m = {{"N", "name"}, {"V", "vendor"}, {"P", "vendor_pn"}, {"L", "place"}, {"Q", "qty"}};
  Rows table = {
      {"N", "V", "P", "L", "Q"},
      {"Relay", "Kestrel", "K-1", "Shelf/Box", "~4"},
      {"Fuse", "", "", "Shelf/Box", ""},
      {"relay", "Kestrel", "", "Shelf/Box", "2"},  // the row written above: added to
      {"Fuse", "", "", "Shelf/Box", ""},           // the row written above: left alone
      {"Fuse", "", "", "Bin", "0.5"},
  };
  imported->importRows(table, m, "parts.csv");

  auto made = Store::create(":memory:", "tester", "Co");
  auto relay = made->addPart("Relay", "", "", "", "", "piece", std::nullopt, "");
  auto kestrel = made->addVendor("Kestrel", "", "", false);
  made->addPack(relay, kestrel, 1, "", "K-1");
  auto box = made->ensurePlace({"Shelf", "Box"}, "");
  made->setCount(relay, box, 4, true);
  auto fuse = made->addPart("Fuse", "", "", "", "", "piece", std::nullopt, "");
  made->setCount(fuse, box, std::nullopt, false);
  made->addCount(relay, box, 2, false);
  auto bin = made->ensurePlace({"Bin"}, "");
  made->setCount(fuse, bin, 0.5, false);

  auto history = imported->history();
  EXPECT_EQ(history, made->history());
  ASSERT_EQ(history.size(), 11u);
  EXPECT_EQ(history[5]["before"].string(), "");
  EXPECT_EQ(history[5]["after"].string(),
            R"({"about":1,"counted":"2024-03-05T14:07:09Z","part":1,"place":2,"qty":4.0})");
}

TEST(Import, HistoryTimesFollowAClockThatMoves) {
  // Every record and every counted stock row asks the clock, as the store's
  // own operations do: with a clock that moves between the calls, the
  // import's times are those of the same operations made one by one, across
  // the batches the import writes them in.
  using namespace std::chrono_literals;
  const struct {
    const char* what;
    std::chrono::milliseconds step;
  } clocks[] = {{"a second per call", 1000ms}, {"400 ms per call", 400ms}, {"a standing clock", 0ms}};
  Mapping m = {{"N", "name"}, {"V", "vendor"}, {"P", "vendor_pn"}, {"L", "place"}, {"Q", "qty"}};
  Rows table = {{"N", "V", "P", "L", "Q"}};
  for (int i = 0; i < 120; ++i) {
    std::string n = std::to_string(i);
    table.push_back({"Part " + n, "Kestrel", "K-" + n, "Shelf/Box", n});
  }
  test::FixedClock restore("2024-03-05T14:07:09Z");
  for (const auto& c : clocks) {
    auto tick = [step = c.step] {
      auto next = std::make_shared<Clock::Time>(*Clock::readUTC("2024-03-05T14:07:09Z"));
      return [next, step] { return std::exchange(*next, *next + step); };
    };
    Clock::set(tick());
    auto imported = Store::create(":memory:", "tester", "Co");
    imported->importRows(table, m, "parts.csv");

    Clock::set(tick());
    auto made = Store::create(":memory:", "tester", "Co");
    std::optional<int64_t> vendor, box;
    for (size_t r = 1; r < table.size(); ++r) {
      const auto& row = table[r];
      int64_t part = made->addPart(row[0], "", "", "", "", "piece", std::nullopt, "");
      if (!vendor) vendor = made->addVendor(row[1], "", "", false);
      made->addPack(part, *vendor, 1, "", row[2]);
      if (!box) box = made->ensurePlace({"Shelf", "Box"}, "");
      made->setCount(part, *box, double(r - 1), false);
    }
    auto history = imported->history();
    ASSERT_EQ(history.size(), 3 * 120 + 3u) << c.what;
    EXPECT_EQ(history, made->history()) << c.what;
    const std::string counted = "SELECT part, counted FROM stock ORDER BY part";
    EXPECT_EQ(imported->db->query(counted), made->db->query(counted)) << c.what;
  }
}

TEST(Import, PlacePathsAndTheirCache) {
  auto s = Store::create(":memory:", "tester", "Co");
  auto part = s->addPart("Fuse", "", "", "", "", "piece", std::nullopt, "");
  // A unique deeper "Tray" is found by its one name until a top-level "Tray" exists.
  auto deep = s->ensurePlace({"Room", "Tray"}, "");
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}};
  Rows table = {
      {"N", "L", "Q"}, {"Fuse", "Tray", "1"}, {"Fuse", "tray / Sub", "1"}, {"Fuse", "Tray", "1"},
      {"Fuse", "TRAY/sub", "1"},
  };
  ImportReport report = s->importRows(table, m, "fuses.csv");
  EXPECT_EQ(report.placesAdded, 2);
  EXPECT_EQ(report.counts, 4);
  auto topTray = s->db->query("SELECT id FROM places WHERE parent IS NULL AND name = 'tray'").front()["id"].int_();
  auto sub = *s->findPlace({"tray", "sub"});
  EXPECT_EQ(qtyAt(*s, part, deep), 1);
  // Once a top-level tray exists, the one-name path finds it, not the deeper one.
  EXPECT_EQ(qtyAt(*s, part, *topTray), 1);
  EXPECT_EQ(qtyAt(*s, part, sub), 2);
}

TEST(Import, FailureLeavesNothingOfTheImport) {
  auto s = Store::create(":memory:", "tester", "Co");
  test::hostConnection(*s).exec("CREATE TRIGGER boom BEFORE INSERT ON parts WHEN NEW.name = 'Boom' "
                                "BEGIN SELECT RAISE(ABORT, 'no Boom here'); END");
  Rows table = {{"N", "L", "Q", "V"}, {"Good", "Shelf / Box", "5", "Voltmere"}, {"Boom", "Shelf", "1", ""}};
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}, {"V", "vendor"}};

  // Inside the caller's level: the caller's own work stays, the import's does
  // not, even when the caller swallows the error and ends its level with true.
  s->begin();
  s->addPart("Before", "", "", "", "", "piece", std::nullopt, "");
  EXPECT_EQ(test::errorOf([&] { s->importRows(table, m, "boom.csv"); }), "no Boom here in " + insertPart);
  EXPECT_EQ(s->depth, 1);
  s->end(true);
  EXPECT_EQ(s->depth, 0);
  EXPECT_EQ(rows(*s, "parts"), 1);
  EXPECT_TRUE(s->partID("Before").has_value());
  EXPECT_EQ(rows(*s, "places"), 0);
  EXPECT_EQ(rows(*s, "vendors"), 0);
  EXPECT_EQ(rows(*s, "stock"), 0);
  EXPECT_EQ(rows(*s, "mappings"), 0);
  EXPECT_EQ(s->history().size(), 1u);

  // On its own: nothing stays, and the store takes the next change.
  EXPECT_THROW(s->importRows(table, m, "boom.csv"), SQLError);
  EXPECT_EQ(s->depth, 0);
  EXPECT_EQ(rows(*s, "parts"), 1);
  EXPECT_EQ(rows(*s, "mappings"), 0);
  table.pop_back();
  EXPECT_EQ(s->importRows(table, m, "boom.csv").partsAdded, 1);
  EXPECT_EQ(rows(*s, "mappings"), 1);
}

TEST(Import, ARowATableRefusesFailsTheWholeImport) {
  // Layouts a store may have been given from outside, each refusing the
  // second row's pack or stock row.
  const std::string layouts[] = {"CREATE UNIQUE INDEX one_code ON packs (vendor_pn)",
                                 "CREATE UNIQUE INDEX one_part_a_place ON stock (place)"};
  Rows table = {{"N", "L", "Q", "V", "C"},
                {"First", "Shelf / Box", "5", "Voltmere", "VM-1"},
                {"Second", "Shelf / Box", "7", "Voltmere", "VM-1"}};
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}, {"V", "vendor"}, {"C", "vendor_pn"}};
  for (const auto& layout : layouts) {
    auto s = Store::create(":memory:", "tester", "Co");
    test::hostConnection(*s).exec(layout);
    EXPECT_THROW(s->importRows(table, m, "refused.csv"), SQLError) << layout;
    for (const char* t : {"parts", "packs", "stock", "places", "vendors", "history", "mappings"})
      EXPECT_EQ(rows(*s, t), 0) << layout << " " << t;
  }
}

namespace {

// The indexes of the store, as declared.
std::vector<SQLRow> indexes(SQLDatabase& db) {
  return db.query("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
}

} // namespace

TEST(Import, ALargeImportLeavesTheIndexesAsTheyWere) {
  // Large enough for the stock indexes to be built again at the end, which
  // also happens when a row fails and everything is undone.
  Rows table = {{"N", "L", "Q"}};
  for (int i = 0; i < 1500; ++i)
    table.push_back({"Part " + std::to_string(i), "Shelf / Box " + std::to_string(i % 7), std::to_string(i % 5)});
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}};
  for (bool fails : {false, true}) {
    auto s = Store::create(":memory:", "tester", "Co");
    SQLDatabase& host = test::hostConnection(*s);
    if (fails)
      host.exec("CREATE TRIGGER boom BEFORE INSERT ON stock WHEN NEW.qty = 4 AND NEW.part > 1400 "
                "BEGIN SELECT RAISE(ABORT, 'no 4 here'); END");
    auto before = indexes(host);
    ASSERT_EQ(host.query("SELECT 1 FROM sqlite_master WHERE name = 'stock_place_counts'").size(), 1u);
    if (fails) {
      EXPECT_THROW(s->importRows(table, m, "many.csv"), SQLError);
      EXPECT_EQ(rows(*s, "stock"), 0);
    } else {
      EXPECT_EQ(s->importRows(table, m, "many.csv").partsAdded, 1500);
      EXPECT_EQ(rows(*s, "stock"), 1500);
    }
    EXPECT_EQ(indexes(host), before) << fails;
    EXPECT_EQ(host.query("PRAGMA integrity_check").front().value(0).string(), "ok") << fails;
    // The place-count index holds every row: a place's rows read through it.
    auto counted = host.query("SELECT count(*) AS n FROM stock INDEXED BY stock_place_counts WHERE place = "
                              "(SELECT id FROM places WHERE name = 'Box 3')");
    EXPECT_EQ(counted.front()["n"].int_(), fails ? 0 : 214) << fails;
  }
}

namespace {

// A connection whose "ROLLBACK TO" fails, as it can when the disk gives out.
class NoUndoDB : public bc::testing::RecordingDB {
public:
  using RecordingDB::RecordingDB;
  void exec(const std::string& script) override {
    if (script.rfind("ROLLBACK TO", 0) == 0) throw SQLError("disk I/O error");
    RecordingDB::exec(script);
  }
};

} // namespace

TEST(Import, AnUndoThatFailsStillCommitsNothing) {
  auto plain = Store::create(":memory:", "tester", "Co");
  test::hostConnection(*plain).exec("CREATE TRIGGER boom BEFORE INSERT ON parts WHEN NEW.name = 'Boom' "
                                    "BEGIN SELECT RAISE(ABORT, 'no Boom here'); END");
  auto s = Store::on(std::make_shared<NoUndoDB>(plain->db), "tester");
  Rows table = {{"N", "L", "Q"}, {"Good", "Shelf", "5"}, {"Boom", "Shelf", "1"}};
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}};

  for (bool callerSaysOK : {true, false}) {
    s->begin();
    s->addPart("Before", "", "", "", "", "piece", std::nullopt, "");
    // The first error passes on unchanged.
    EXPECT_EQ(test::errorOf([&] { s->importRows(table, m, "boom.csv"); }), "no Boom here in " + insertPart);
    EXPECT_EQ(s->depth, 1);
    if (callerSaysOK) {
      // The import's rows are still in the transaction: the caller's commit
      // must not save them, so it saves nothing and says so.
      EXPECT_EQ(test::errorOf([&] { s->end(true); }),
                "Nothing was saved: an import failed and could not undo its own changes");
    } else {
      EXPECT_NO_THROW(s->end(false));
    }
    EXPECT_EQ(s->depth, 0);
    EXPECT_FALSE(s->rollbackOnly);
    EXPECT_EQ(rows(*s, "parts"), 0);
    EXPECT_EQ(rows(*s, "places"), 0);
    EXPECT_EQ(rows(*s, "history"), 0);
  }
  // The next change is saved as usual.
  table.pop_back();
  EXPECT_EQ(s->importRows(table, m, "good.csv").partsAdded, 1);
  EXPECT_EQ(rows(*s, "parts"), 1);
}

namespace {

// A connection whose statements of several rows of one table fail as the
// disk would fail them, naming the statement.
class FailingRowsDB : public bc::testing::RecordingDB {
public:
  FailingRowsDB(std::shared_ptr<SQLDatabase> inner, std::string table)
      : RecordingDB(std::move(inner)), table_(std::move(table)) {}
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override {
    if (sql.find(" INTO " + table_ + " (") != std::string::npos && sql.find("),(") != std::string::npos)
      throw SQLError("database or disk is full in " + sql);
    return RecordingDB::query(sql, params);
  }
  using RecordingDB::query;

private:
  std::string table_;
};

} // namespace

TEST(Import, AFailedWriteOfManyRowsNamesTheStatementOfOne) {
  // The import writes rows and history records several to a statement; a
  // failure names the statement the store's own write of one row runs.
  Rows table = {{"N", "L", "Q", "V", "C"}};
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    table.push_back({"Part " + n, "Shelf / Box " + std::to_string(i % 7), "5", "Voltmere", "VM-" + n});
  }
  Mapping m = {{"N", "name"}, {"L", "place"}, {"Q", "qty"}, {"V", "vendor"}, {"C", "vendor_pn"}};
  const std::string insertHistory =
      "INSERT INTO history (t, who, action, tbl, row, before, after) VALUES (?,?,?,?,?,?,?)";
  const struct {
    std::string table;
    std::string statement;
  } cases[] = {
      {"parts", insertPart},
      {"packs", "INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)"},
      {"stock", "INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) ON CONFLICT (part, place) "
                "DO UPDATE SET qty = excluded.qty, about = excluded.about, counted = excluded.counted"},
      {"history", insertHistory},
  };
  for (const auto& c : cases) {
    auto plain = Store::create(":memory:", "tester", "Co");
    auto s = Store::on(std::make_shared<FailingRowsDB>(plain->db, c.table), "tester");
    EXPECT_EQ(test::errorOf([&] { s->importRows(table, m, "full.csv"); }), "database or disk is full in " + c.statement)
        << c.table;
    EXPECT_EQ(rows(*s, "parts"), 0) << c.table;
  }

  // A record the database itself refuses, on the store as it is (on a
  // sharing host too, whose message comes cut short).
  auto s = Store::create(":memory:", "tester", "Co");
  test::hostConnection(*s).exec("CREATE TRIGGER no_stock_records BEFORE INSERT ON history WHEN NEW.tbl = 'stock' "
                                "BEGIN SELECT RAISE(ABORT, 'no records of stock'); END");
  EXPECT_EQ(test::errorOf([&] { s->importRows(table, m, "refused.csv"); }),
            "no records of stock in " + insertHistory);
  EXPECT_EQ(rows(*s, "history"), 0);
}

TEST(Import, ZeroBytesInCellsDoNotCutNamesOrBreakMatching) {
  // A NUL in a file's cell would reach the store, which reads text up to the
  // first zero byte: the stored name would be cut, and every import of the
  // same file would add the part again.
  static const char bytes[] = "Name,Place,Qty\nRes\0istor,Shelf,1\n\"Cap\0\",Shelf,2\n";
  const std::string file(bytes, sizeof bytes - 1);
  for (const std::string& text : {Table::decode(file), file}) {  // decoded, and pasted as it is
    auto s = Store::create(":memory:", "tester", "Co");
    Mapping m = {{"Name", "name"}, {"Place", "place"}, {"Qty", "qty"}};
    auto table = Table::readCSV(text);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1][0], "Res\uFFFDistor");
    EXPECT_EQ(s->importRows(table, m, "a.csv").partsAdded, 2);
    EXPECT_EQ(s->part(*s->partID("Res\uFFFDistor"))["name"].string(), "Res\uFFFDistor");
    ImportReport again = s->importRows(Table::readCSV(text), m, "a.csv");
    EXPECT_EQ(again.partsAdded, 0);
    EXPECT_EQ(again.partsMatched, 2);
  }
}

TEST(Import, GuessColumnsUsesCustomFields) {
  auto s = Store::create(":memory:", "tester", "Co");
  s->addField("pin_count", "Pin count", "number", {});
  auto guess = s->guessColumns({"PIN-COUNT", "zzq unknown"});
  EXPECT_EQ(guess.at("PIN-COUNT"), "field:pin_count");
  EXPECT_EQ(guess.at("zzq unknown"), "skip");
}
