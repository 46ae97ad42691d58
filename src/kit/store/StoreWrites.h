#pragma once
// Checks and writes that several engine operations share. Not for the
// program: it calls the Store operations, which check everything.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/store/Store.h"

namespace bc::StoreWrites {

// The history key of a row named by its id: {"id": id}.
inline Store::Key keyOf(int64_t id) { return {{"id", id}}; }

// The row of table with that id, gone or not; throws "No <what> with id N"
// without one.
SQLRow requireRow(Store& store, const std::string& table, int64_t id, std::string_view what);

// Throws "<what> must be a finite number" unless v is finite: SQLite stores
// a NaN as NULL and an infinity as a real that no sum comes back from.
void requireFinite(double v, std::string_view what);
// The same for a value that may be absent (absent passes).
void requireFinite(const std::optional<double>& v, std::string_view what);

// Runs an INSERT of one row into table, reads the row back by the new id and
// logs its "add"; returns the id.
int64_t insertLogged(Store& store, const std::string& table, const std::string& sql, const SQLParams& params);

// Runs an UPDATE of the row of table with that id and logs action ("change"
// or "gone") from before, read by the caller ahead of the update, to the row
// read back after it.
void updateLogged(Store& store, const std::string& table, int64_t id, const std::optional<SQLRow>& before,
                  const std::string& sql, const SQLParams& params, const std::string& action = "change");

// Throws unless the part and the place have rows (gone ones included), so
// a stock row never points at nothing. One read.
void requireRows(Store& store, int64_t part, int64_t place);

// Store::setCount and Store::addCount without requireRows, for callers that
// know both rows exist: a stock row they have just read, a place they made.
// The quantities are checked all the same, and each is one store operation.
void setCount(Store& store, int64_t part, int64_t place, std::optional<double> qty, bool about);
void addCount(Store& store, int64_t part, int64_t place, double qty, bool about);

// The seven values of the history record that Store::log writes, in the
// order of its columns (t, who, action, tbl, row, before, after).
SQLParams historyRecord(Store& store, const std::string& action, const std::string& table, const Store::Key& key,
                        const std::optional<SQLRow>& before, const std::optional<SQLRow>& after);
// The same with the images already written (Json::compactImage; the empty
// text for none).
SQLParams historyRecord(Store& store, const std::string& action, const std::string& table, const Store::Key& key,
                        std::string beforeText, std::string afterText);
// The text of a key of whole numbers as a history record writes it, its
// names given in byte order ({"part":1,"place":2}).
std::string keyText(std::initializer_list<std::pair<std::string_view, int64_t>> key);
// Appends the seven values of a history record to out, for a writer that
// keeps several records in one list.
void appendHistoryRecord(SQLParams& out, Store& store, std::string_view action, std::string_view table,
                         std::string keyText, std::string beforeText, std::string afterText);

} // namespace bc::StoreWrites
