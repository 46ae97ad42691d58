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

// Throws "<what> must be a finite number" unless v is finite: SQLite stores
// a NaN as NULL and an infinity as a real that no sum comes back from.
void requireFinite(double v, std::string_view what);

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
