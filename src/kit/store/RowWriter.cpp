#include "kit/store/RowWriter.h"

#include <cmath>
#include <limits>

#include "kit/base/Json.h"
#include "kit/store/StoreWrites.h"

namespace bc {

namespace {

// The statements of the store's own writes of one row (Store::addPart,
// Store::addPack, Store::setCount, Store::log): the import runs them where
// it cannot gather rows, and names them where a statement of gathered rows
// fails.
const char* const kInsertPart =
    "INSERT INTO parts (name, maker, mpn, value, package, unit, min, note) VALUES (?,?,?,?,?,?,?,?)";
const char* const kInsertPack = "INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)";
const char* const kSetCount =
    "INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) "
    "ON CONFLICT (part, place) DO UPDATE SET qty = excluded.qty, about = excluded.about, counted = excluded.counted";
const char* const kInsertHistory =
    "INSERT INTO history (t, who, action, tbl, row, before, after) VALUES (?,?,?,?,?,?,?)";

} // namespace

RowWriter::RowWriter(Store& store)
    : store_(store),
      parts_(*store.db, "parts", {"name", "maker", "mpn", "value", "package", "unit", "min", "note"}),
      packs_(*store.db, "packs", {"part", "vendor", "vendor_pn", "label", "size"}),
      stock_(*store.db, "stock", {"part", "place", "qty", "about", "counted"}),
      newParts_{"INSERT OR IGNORE INTO parts (id, name, maker, mpn, value, package, unit, min, note) VALUES ", 9,
                true, kInsertPart},
      newPacks_{"INSERT OR IGNORE INTO packs (id, part, vendor, vendor_pn, label, size) VALUES ", 6, true,
                kInsertPack},
      newStock_{"INSERT OR IGNORE INTO stock (part, place, qty, about, counted) VALUES ", 5, true, kSetCount},
      history_{"INSERT INTO history (t, who, action, tbl, row, before, after) VALUES ", 7, false, kInsertHistory},
      local_(dynamic_cast<SQLite*>(store.db.get())) {
  if (local_) writeback_.emplace(*local_);
}

int64_t RowWriter::addPart(const std::string& name, const std::string& maker, const std::string& mpn,
                           const std::string& value, const std::string& package, const std::string& unit,
                           std::optional<double> min, const std::string& note) {
  if (min) StoreWrites::requireFinite(*min, "A minimum");
  // Built in place: a braced list would copy every text once more.
  SQLParams params;
  params.reserve(8);
  for (const std::string* text : {&name, &maker, &mpn, &value, &package, &unit}) params.emplace_back(*text);
  params.emplace_back(min);
  params.emplace_back(note);
  if (auto id = nextID(nextPart_, "parts")) {
    if (auto image = parts_.imageText(*id, params)) {
      lastPart_ = {generation_, newParts_.rows};
      newParts_.add(*id, std::move(params));
      ++*nextPart_;
      log("add", "parts", StoreWrites::keyText({{"id", *id}}), std::move(*image));
      return *id;
    }
  }
  flush();
  lastPart_.reset();
  store_.db->query(kInsertPart, params);
  int64_t id = store_.db->lastID();
  log("add", "parts", StoreWrites::keyText({{"id", id}}), after(parts_, id, params, "parts", "id = ?", {id}));
  return id;
}

int64_t RowWriter::addPack(int64_t part, int64_t vendor, double size, const std::string& label,
                           const std::string& vendorPN) {
  if (!std::isfinite(size) || size <= 0) throw SQLError("A pack must hold a number of pieces above 0");
  SQLParams params;
  params.reserve(5);
  params.emplace_back(part);
  params.emplace_back(vendor);
  params.emplace_back(vendorPN);
  params.emplace_back(label);
  params.emplace_back(size);
  if (auto id = nextID(nextPack_, "packs")) {
    if (auto image = packs_.imageText(*id, params)) {
      newPacks_.add(*id, std::move(params));
      ++*nextPack_;
      log("add", "packs", StoreWrites::keyText({{"id", *id}}), std::move(*image));
      return *id;
    }
  }
  flush();
  store_.db->query(kInsertPack, params);
  int64_t id = store_.db->lastID();
  log("add", "packs", StoreWrites::keyText({{"id", id}}), after(packs_, id, params, "packs", "id = ?", {id}));
  return id;
}

void RowWriter::addStockRow(int64_t part, int64_t place, std::optional<double> qty, bool about) {
  SQLParams params;
  params.reserve(5);
  params.emplace_back(part);
  params.emplace_back(place);
  params.emplace_back(qty);
  params.emplace_back(about ? 1 : 0);
  params.emplace_back(qty ? Store::now() : std::string());
  // The row image holds no row id, so any will do for working it out.
  if (auto image = stock_.imageText(0, params)) {
    newStock_.add(std::nullopt, std::move(params));
    log("add", "stock", StoreWrites::keyText({{"part", part}, {"place", place}}), std::move(*image));
    return;
  }
  flush();
  store_.db->query(kSetCount, params);
  log("add", "stock", StoreWrites::keyText({{"part", part}, {"place", place}}),
      after(stock_, store_.db->lastID(), params, "stock", "part = ? AND place = ?", {part, place}));
}

void RowWriter::flush() {
  hold_.reset();  // the writer's own statements
  newParts_.write(*store_.db, local_);
  newPacks_.write(*store_.db, local_);
  newStock_.write(*store_.db, local_);
  history_.write(*store_.db, local_);
  // The import's pages go out to the disk while it goes on, not all at its commit.
  if (writeback_) writeback_->start();
  nextPart_.reset();
  nextPack_.reset();
  ++generation_;
}

void RowWriter::handOver() {
  flush();
  if (writeback_) writeback_->handOver();
}

// The id the database gives the next new row of a table with an integer
// key: one above the largest, 1 in an empty table. Absent when the
// largest leaves no room above it, where the database picks one at random.
std::optional<int64_t> RowWriter::nextID(std::optional<int64_t>& next, const char* table) {
  if (!next) {
    int64_t largest = 0;
    store_.db->each(std::string("SELECT max(rowid) FROM ") + table, {},
                    [&](const SQLCursor& r) { largest = r.int_(0).value_or(0); });
    if (largest == std::numeric_limits<int64_t>::max()) return std::nullopt;
    next = largest + 1;
  }
  if (*next == std::numeric_limits<int64_t>::max()) return std::nullopt;
  return next;
}

void RowWriter::log(const char* action, const char* table, std::string key, std::string after) {
  StoreWrites::appendHistoryRecord(history_.startRow(), store_, action, table, std::move(key), "", std::move(after));
  // Every kept row comes with its history record, kept here.
  holdWrites();
  if (history_.rows >= 256) flush();
}

// The row after an insert as the history writes it: worked out, or read back.
std::string RowWriter::after(const InsertedRow& layout, int64_t rowid, const SQLParams& params, const char* table,
                             const char* condition, const SQLParams& key) {
  if (auto text = layout.imageText(rowid, params)) return std::move(*text);
  auto row = store_.row(table, condition, key);
  return row ? Json::compactImage(*row) : "";
}

void RowWriter::holdWrites() {
  if (local_ && !hold_) hold_.emplace(*local_);
}

} // namespace bc
