#include "kit/store/RowWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "kit/base/Clock.h"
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
      newParts_{"INSERT OR IGNORE INTO parts (id, name, maker, mpn, value, package, unit, min, note) VALUES ",
                "(?,?,?,?,?,?,?,?,?)", true, kInsertPart},
      newPacks_{"INSERT OR IGNORE INTO packs (id, part, vendor, vendor_pn, label, size) VALUES ", "(?,?,?,?,?,?)",
                true, kInsertPack},
      newStock_{"INSERT OR IGNORE INTO stock (part, place, qty, about, counted) VALUES ", "(?,?,?,?,?)", true,
                kSetCount},
      // Every record the writer keeps is an "add" with no row before it:
      // those two texts are written in the statement, not bound per record.
      history_{"INSERT INTO history (t, who, action, tbl, row, before, after) VALUES ", "(?,?,'add',?,?,'',?)", false,
               kInsertHistory},
      local_(dynamic_cast<SQLite*>(store.db.get())) {
  if (local_) writeback_.emplace(*local_);
}

namespace {

// The history keys of the rows the writer adds, as StoreWrites::keyText
// writes them: {"id":1} and {"part":1,"place":2}.
void setRowWriterIdKey(std::string& out, int64_t id) {
  out.assign("{\"id\":");
  Json::appendInteger(out, id);
  out += '}';
}

void setRowWriterStockKey(std::string& out, int64_t part, int64_t place) {
  out.assign("{\"part\":");
  Json::appendInteger(out, part);
  out += ",\"place\":";
  Json::appendInteger(out, place);
  out += '}';
}

// The values as parameters that own their texts, for the store's own statements.
SQLParams rowWriterParams(const SQLArg* values, size_t count) {
  SQLParams params;
  params.reserve(count);
  for (size_t i = 0; i < count; ++i) params.push_back(values[i].param());
  return params;
}

} // namespace

int64_t RowWriter::addPart(const std::string& name, const std::string& maker, const std::string& mpn,
                           const std::string& value, const std::string& package, const std::string& unit,
                           std::optional<double> min, const std::string& note) {
  if (min) StoreWrites::requireFinite(*min, "A minimum");
  const SQLArg values[] = {SQLArg::ofText(name),    SQLArg::ofText(maker), SQLArg::ofText(mpn),
                           SQLArg::ofText(value),   SQLArg::ofText(package), SQLArg::ofText(unit),
                           min ? SQLArg::ofReal(*min) : SQLArg(), SQLArg::ofText(note)};
  constexpr size_t count = std::size(values);
  if (auto id = nextID(nextPart_, "parts")) {
    image_.clear();
    if (parts_.appendImage(image_, *id, values, count)) {
      lastPart_ = {generation_, newParts_.rows};
      keepRow(newParts_, *id, values, count);
      ++*nextPart_;
      setRowWriterIdKey(key_, *id);
      log("parts", key_, image_);
      return *id;
    }
  }
  const SQLParams params = rowWriterParams(values, count);
  flush();
  lastPart_.reset();
  store_.db->query(kInsertPart, params);
  int64_t id = store_.db->lastID();
  log("parts", StoreWrites::keyText({{"id", id}}), after(parts_, id, params, "parts", "id = ?", {id}));
  return id;
}

int64_t RowWriter::addPack(int64_t part, int64_t vendor, double size, const std::string& label,
                           const std::string& vendorPN) {
  if (!std::isfinite(size) || size <= 0) throw SQLError("A pack must hold a number of pieces above 0");
  const SQLArg values[] = {SQLArg::ofInteger(part), SQLArg::ofInteger(vendor), SQLArg::ofText(vendorPN),
                           SQLArg::ofText(label), SQLArg::ofReal(size)};
  constexpr size_t count = std::size(values);
  if (auto id = nextID(nextPack_, "packs")) {
    image_.clear();
    if (packs_.appendImage(image_, *id, values, count)) {
      keepRow(newPacks_, *id, values, count);
      ++*nextPack_;
      setRowWriterIdKey(key_, *id);
      log("packs", key_, image_);
      return *id;
    }
  }
  const SQLParams params = rowWriterParams(values, count);
  flush();
  store_.db->query(kInsertPack, params);
  int64_t id = store_.db->lastID();
  log("packs", StoreWrites::keyText({{"id", id}}), after(packs_, id, params, "packs", "id = ?", {id}));
  return id;
}

void RowWriter::addStockRow(int64_t part, int64_t place, std::optional<double> qty, bool about) {
  const SQLArg values[] = {SQLArg::ofInteger(part), SQLArg::ofInteger(place),
                           qty ? SQLArg::ofReal(*qty) : SQLArg(), SQLArg::ofInteger(about ? 1 : 0),
                           SQLArg::ofText(qty ? now() : std::string_view())};
  constexpr size_t count = std::size(values);
  // The row image holds no row id, so any will do for working it out.
  image_.clear();
  if (stock_.appendImage(image_, 0, values, count)) {
    keepRow(newStock_, std::nullopt, values, count);
    setRowWriterStockKey(key_, part, place);
    log("stock", key_, image_);
    return;
  }
  // The time's text lives with the rows that wait: copied before they are written.
  const SQLParams params = rowWriterParams(values, count);
  flush();
  store_.db->query(kSetCount, params);
  log("stock", StoreWrites::keyText({{"part", part}, {"place", place}}),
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
  texts_.clear();
  nowText_ = {};
  who_.reset();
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

void RowWriter::keepRow(Pending& to, std::optional<int64_t> id, const SQLArg* values, size_t count) {
  std::vector<SQLArg>& row = to.startRow();
  if (id) row.push_back(SQLArg::ofInteger(*id));
  for (size_t i = 0; i < count; ++i)
    row.push_back(values[i].kind == SQLArg::Kind::text ? SQLArg::ofText(texts_.keep(values[i].text)) : values[i]);
}

// The record Store::log writes (t, who, action, tbl, row, before, after)
// for a row that was added ("add", with no image before it): the texts
// besides those the statement holds (see history_).
void RowWriter::log(const char* table, std::string_view key, std::string_view after) {
  const std::string_view t = now();
  if (!who_) who_ = texts_.keep(store_.who);
  std::vector<SQLArg>& record = history_.startRow();
  record.push_back(SQLArg::ofText(t));
  record.push_back(SQLArg::ofText(*who_));
  record.push_back(SQLArg::ofText(table));
  record.push_back(SQLArg::ofText(texts_.keep(key)));
  record.push_back(SQLArg::ofText(texts_.keep(after)));
  // Every kept row comes with its history record, kept here.
  holdWrites();
  if (history_.rows >= 256) flush();
}

std::string_view RowWriter::now() {
  // Store::now() gives the same text for every moment of one second.
  const Clock::Time t = Clock::now();
  const auto second = std::chrono::floor<std::chrono::seconds>(t);
  if (nowText_.empty() || second != nowSecond_) {
    nowText_ = texts_.keep(Clock::utcText(t));
    nowSecond_ = second;
  }
  return nowText_;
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

void RowWriter::Pending::write(SQLDatabase& db, SQLite* local) {
  size_t at = 0;
  while (at < rows) {
    size_t n = 1;
    for (size_t size : {size_t(64), size_t(16), size_t(4)})
      if (rows - at >= size) {
        n = size;
        break;
      }
    std::string& sql = statements[n];
    if (sql.empty()) {
      sql = head;
      for (size_t i = 0; i < n; ++i) (sql += i ? "," : "") += row;
    }
    try {
      if (local) {
        local->run(sql, &values[at * width], n * width);
      } else {
        batch.clear();
        batch.reserve(width * n);
        for (size_t i = at * width; i < (at + n) * width; ++i) batch.push_back(values[i].param());
        db.query(sql, batch);
      }
    } catch (SQLError& e) {
      nameOneRow(e);
      throw;
    }
    if (counted) {
      int64_t written = -1;
      db.each("SELECT changes()", {}, [&](const SQLCursor& r) { written = r.int_(0).value_or(-1); });
      if (written != int64_t(n)) {
        values.clear();
        rows = 0;
        throw SQLError("The import could not write every row: the table refused one");
      }
    }
    at += n;
  }
  batch.clear();
  values.clear();
  rows = 0;
}

std::string_view RowWriter::KeptTexts::keep(std::string_view text) {
  if (text.empty()) return {};
  while (current_ < blocks_.size() && blocks_[current_].size - blocks_[current_].used < text.size()) ++current_;
  if (current_ == blocks_.size()) {
    Block block;
    block.size = std::max(kBlock, text.size());
    block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_[current_];
  char* at = block.bytes.get() + block.used;
  std::memcpy(at, text.data(), text.size());
  block.used += text.size();
  return {at, text.size()};
}

void RowWriter::KeptTexts::clear() {
  // A block made for one long text is not kept for the next rows.
  std::erase_if(blocks_, [](const Block& b) { return b.size > kBlock; });
  for (Block& b : blocks_) b.used = 0;
  current_ = 0;
}

} // namespace bc
