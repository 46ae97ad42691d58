#pragma once
// The import's batching writer: new parts, packs, stock rows and their
// history records, kept and written several in one statement.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // binds them; texts valid until the next flush); null once it was written.
  const SQLArg* waitingPart(const Waiting& at) const {
    if (at.generation != generation_ || at.row >= newParts_.rows) return nullptr;
    return &newParts_.values[at.row * newParts_.width];
  }

private:
  // The texts of the rows and records that wait, copied into a few large
  // blocks that stay where they are until clear(): a row holds views of them
  // instead of a string of its own for each.
  class KeptTexts {
  public:
    // A view of a copy of text, valid until clear().
    std::string_view keep(std::string_view text);
    void clear();

  private:
    static constexpr size_t kBlock = 64 * 1024;
    struct Block {
      std::unique_ptr<char[]> bytes;
      size_t size = 0;
      size_t used = 0;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;
  };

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
    Pending(std::string head, std::string row, bool counted, const char* oneRow)
        : head(std::move(head)), row(std::move(row)), width(size_t(std::count(this->row.begin(), this->row.end(), '?'))),
          counted(counted), oneRow(oneRow) {}

    std::string head;
    std::string row;     // the values of one row in the statement: "(?,?,...)"
    size_t width;        // values bound per row
    bool counted;        // whether each statement's count of rows written is checked
    const char* oneRow;  // the store's own statement for one row, which a failure names
    std::vector<SQLArg> values;  // texts in the writer's KeptTexts
    size_t rows = 0;
    std::map<size_t, std::string> statements;
    // The values of one statement for a connection that takes only
    // parameters owning their texts, kept from write to write.
    SQLParams batch;

    // The list to append the next row's values to, all of them.
    std::vector<SQLArg>& startRow() {
      if (values.empty()) values.reserve(width * 64);
      ++rows;
      return values;
    }

    // local: the same connection when it is a local file, else null.
    void write(SQLDatabase& db, SQLite* local);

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
  // Keeps a row of values (after id, when given) to write with the next flush.
  void keepRow(Pending& to, std::optional<int64_t> id, const SQLArg* values, size_t count);
  // Keeps the history record of a row added to table.
  void log(const char* table, std::string_view key, std::string_view after);
  std::string after(const InsertedRow& layout, int64_t rowid, const SQLParams& params, const char* table,
                    const char* condition, const SQLParams& key);
  // Store::now(), its text kept while the clock's text stays the same.
  std::string_view now();
  // Holds the local connection's writes from the first row kept to the next flush().
  void holdWrites();

  Store& store_;
  InsertedRow parts_, packs_, stock_;
  Pending newParts_, newPacks_, newStock_, history_;
  KeptTexts texts_;
  std::string image_, key_;  // the row image and key being made, kept from row to row
  std::string_view nowText_;  // in texts_, empty once cleared
  std::chrono::sys_seconds nowSecond_{};
  std::optional<std::string_view> who_;  // in texts_, absent once cleared
  std::optional<int64_t> nextPart_, nextPack_;
  uint64_t generation_ = 0;  // how many times flush() ran
  std::optional<Waiting> lastPart_;
  SQLite* local_;  // the store's connection when it is a local file, else null
  std::optional<SQLite::WriteHold> hold_;
  std::optional<Writeback> writeback_;  // for a local file
};

} // namespace bc
