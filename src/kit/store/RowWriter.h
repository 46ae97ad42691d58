#pragma once
// The import's batching writer: new parts, packs, stock rows and their
// history records, kept and written several in one statement.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "kit/base/SQLite.h"
#include "kit/base/Writeback.h"
#include "kit/store/InsertedRow.h"
#include "kit/store/Store.h"

namespace bc {

// The writes that an import repeats for most rows, each as the store's own
// operation writes it: the same checks, the same rows, the same history
// record. The row after each insert is worked out from what was inserted
// instead of read back (see InsertedRow), and new rows and history records
// are kept and written several in one statement: flush() writes them, and
// must come before any other write and before any read of parts, packs or
// stock that must see them (a lookup of parts may read the parts written
// and compare those waiting itself: see waitingPart), so the rows and the
// records keep their order. While rows wait, a local connection refuses
// every other write and every script (SQLite::WriteHold), so a write that
// skipped flush() fails instead of landing before them. A new part or pack
// gets the id the database would give it (one above the largest), which is
// known before it is written. Rows not yet written when the import fails
// are dropped with the rest of its writes.
class RowWriter {
public:
  explicit RowWriter(Store& store);

  // Store::addPart.
  int64_t addPart(const std::string& name, const std::string& maker, const std::string& mpn, const std::string& value,
                  const std::string& package, const std::string& unit, std::optional<double> min,
                  const std::string& note);
  // Store::addPack.
  int64_t addPack(int64_t part, int64_t vendor, double size, const std::string& label, const std::string& vendorPN);
  // setCount of a stock row that cannot be there yet: the same row and
  // history record, without the read before that would find nothing.
  void addStockRow(int64_t part, int64_t place, std::optional<double> qty, bool about);
  // Writes the rows and records kept so far. What comes after may write or
  // read anything, so the next new ids are read again.
  void flush();
  // Once the import's writes are done: flush(), then the pages go to the
  // file and its disk writes start (see Writeback).
  void handOver();

  // Where a new part waits to be written: the flush it waits for and its row there.
  struct Waiting {
    uint64_t generation;
    size_t row;
  };
  // Where the part the last addPart added waits; absent when it was written at once.
  const std::optional<Waiting>& lastPart() const { return lastPart_; }
  // The values of a part still waiting (its id, then the columns as addPart
  // binds them); null once it was written.
  const SQLParam* waitingPart(const Waiting& at) const {
    if (at.generation != generation_ || at.row >= newParts_.rows) return nullptr;
    return &newParts_.values[at.row * newParts_.width];
  }

private:
  // Rows of one table waiting to be written, with the statements that
  // write them: INSERT of a few fixed numbers of rows, so each is compiled once.
  //
  // A statement of several rows that may fail half way makes SQLite keep a
  // journal of its own, which costs more than the rows. The new rows of
  // parts, packs and stock cannot clash with rows there (their ids are
  // new, their parts were added by this run), so they are written OR
  // IGNORE, which needs none, and the count written is checked after each
  // statement: a row the table refused fails the import, as it did when
  // each row was written alone.
  struct Pending {
    Pending(std::string head, size_t width, bool counted, const char* oneRow)
        : head(std::move(head)), width(width), counted(counted), oneRow(oneRow) {}

    std::string head;
    size_t width;        // values per row
    bool counted;        // whether each statement's count of rows written is checked
    const char* oneRow;  // the store's own statement for one row, which a failure names
    SQLParams values;
    size_t rows = 0;
    std::map<size_t, std::string> statements;
    // The values of one statement, kept from write to write: made anew, a
    // list this large was a fresh block of memory for every statement.
    SQLParams batch;

    // The list to append the next row's values to, all of them.
    SQLParams& startRow() {
      if (values.empty()) values.reserve(width * 64);
      ++rows;
      return values;
    }

    void add(std::optional<int64_t> id, SQLParams row) {
      SQLParams& to = startRow();
      if (id) to.emplace_back(*id);
      for (SQLParam& p : row) to.push_back(std::move(p));
    }

    // local: the same connection when it is a local file, else null.
    void write(SQLDatabase& db, SQLite* local) {
      size_t at = 0;
      SQLParams& params = batch;
      while (at < rows) {
        size_t n = 1;
        for (size_t size : {size_t(64), size_t(16), size_t(4)})
          if (rows - at >= size) {
            n = size;
            break;
          }
        std::string& sql = statements[n];
        if (sql.empty()) {
          std::string one = "(";
          for (size_t i = 0; i < width; ++i) one += i ? ",?" : "?";
          one += ')';
          sql = head;
          for (size_t i = 0; i < n; ++i) (sql += i ? "," : "") += one;
        }
        try {
          if (local) {
            local->run(sql, &values[at * width], n * width);
          } else {
            params.clear();
            params.reserve(width * n);
            for (size_t i = at * width; i < (at + n) * width; ++i) params.push_back(std::move(values[i]));
            db.query(sql, params);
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
      params.clear();
      values.clear();
      rows = 0;
    }

    // A failure's message names the statement it failed in (message, " in ",
    // statement): there the statement of one row takes the place of the
    // one of many rows, which is long and means nothing to a reader. A
    // message cut short on the way (from a sharing host) is named as well;
    // one that does not name the statement stays as it is.
    void nameOneRow(SQLError& e) const {
      const size_t at = e.description.rfind(" in " + head);
      if (at != std::string::npos) e.description.replace(at, std::string::npos, std::string(" in ") + oneRow);
    }
  };

  std::optional<int64_t> nextID(std::optional<int64_t>& next, const char* table);
  void log(const char* action, const char* table, std::string key, std::string after);
  std::string after(const InsertedRow& layout, int64_t rowid, const SQLParams& params, const char* table,
                    const char* condition, const SQLParams& key);
  // Holds the local connection's writes from the first row kept to the next flush().
  void holdWrites();

  Store& store_;
  InsertedRow parts_, packs_, stock_;
  Pending newParts_, newPacks_, newStock_, history_;
  std::optional<int64_t> nextPart_, nextPack_;
  uint64_t generation_ = 0;  // how many times flush() ran
  std::optional<Waiting> lastPart_;
  SQLite* local_;  // the store's connection when it is a local file, else null
  std::optional<SQLite::WriteHold> hold_;
  std::optional<Writeback> writeback_;  // for a local file
};

} // namespace bc
