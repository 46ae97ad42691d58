#pragma once
// Indexes a large import builds again at its end.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/SQLite.h"

namespace bc {

// The indexes of parts and of stock that an import of many rows builds
// again at its end instead of adding to row by row: sorting every entry once
// costs a fraction of inserting the new ones one at a time into an index
// ordered otherwise (by name, by place, or by amount), and more so as the
// index outgrows the page cache. Only for a connection to a local file,
// whose schema the run may change inside its savepoint, only for indexes
// that refuse nothing (a unique one must still refuse the row that
// clashes), and only for a table with no more rows than the import may add,
// so that building the whole index again costs less than what it spares.
// While the name index is away, the import looks parts up by the ids it
// keeps for each name (see StoreImport.cpp), not by a statement over names.
class DeferredIndexes {
public:
  // Drops the indexes that qualify, for an import of that many rows.
  DeferredIndexes(SQLDatabase& db, size_t rows);

  // Builds the indexes again, as they were declared.
  void restore(SQLDatabase& db);

private:
  static constexpr size_t kFewest = 1000;  // below this many rows the index writes cost little
  std::vector<std::pair<std::string, std::string>> indexes_;
};

} // namespace bc
