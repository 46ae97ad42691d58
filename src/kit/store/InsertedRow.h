#pragma once
// The row an INSERT writes, worked out from the values it binds and the
// table's layout, for writers that log the row after every insert of a
// large batch: the image equals what reading the row back would give
// (column affinity applied, defaults filled in, texts as the connection
// reads them), without the read. Not for the program: the import uses it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/SQLite.h"

namespace bc {

class InsertedRow {
public:
  // The layout of table, for inserts that bind the given columns in this order.
  InsertedRow(SQLDatabase& db, const std::string& table, const std::vector<std::string>& columns);

  // The row after an insert of values (in the order of the columns) given
  // rowid; absent when the layout holds something the work-out does not
  // cover (a default expression, a trigger, a generated column, a value a
  // column would convert), so the caller reads the row instead.
  std::optional<SQLRow> image(int64_t rowid, const SQLParams& values) const;
  // The same row written as the history writes a row image
  // (Json::compactImage), without making the row first.
  std::optional<std::string> imageText(int64_t rowid, const SQLParams& values) const;
  // The same image appended to out, of count values whose texts are views;
  // false (out unchanged) where imageText would give absent.
  bool appendImage(std::string& out, int64_t rowid, const SQLArg* values, size_t count) const;

private:
  enum class Affinity { integer, text, blob, real, numeric };
  struct Column {
    enum class From { rowid, value, fixed } from;
    size_t value = 0;  // the value's position, for From::value
    SQLValue fixed;    // the default, for From::fixed
    Affinity affinity;
    std::string key;   // in the image: ",\"name\":" (no comma for the first)
    std::string keyAndFixed;  // the key and the default's text, for From::fixed
  };
  static Affinity affinityOf(std::string declared);
  static std::optional<SQLValue> stored(const SQLArg& value, Affinity affinity);
  // The values as views; false when one is bytes, which no image covers.
  static bool argsOf(const SQLParams& values, std::vector<SQLArg>& args);
  static void appendValue(std::string& out, const SQLValue& v);

  bool known_ = false;
  std::shared_ptr<const std::vector<std::string>> names_;  // the row's column names, in table order
  std::vector<Column> columns_;
};

} // namespace bc
