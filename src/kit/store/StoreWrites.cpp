/*
 * Guards values and rows ahead of a write, and pairs each logged insert or update with a history
 * record built from the row as read back; callers open the surrounding StoreOperation and commit
 * it.
 */
#include "kit/store/StoreWrites.h"

#include <cmath>

#include "kit/base/Number.h"

namespace bc {

SQLRow StoreWrites::requireRow(Store& store, const std::string& table, int64_t id, std::string_view what) {
  auto r = store.row(table, "id = ?", {id});
  if (!r) throw SQLError("No " + std::string(what) + " with id " + Number::integer(id));
  return std::move(*r);
}

void StoreWrites::requireFinite(double v, std::string_view what) {
  if (!std::isfinite(v)) throw SQLError(std::string(what) + " must be a finite number");
}

void StoreWrites::requireFinite(const std::optional<double>& v, std::string_view what) {
  if (v) requireFinite(*v, what);
}

int64_t StoreWrites::insertLogged(Store& store, const std::string& table, const std::string& sql,
                                  const SQLParams& params) {
  store.db->query(sql, params);
  // Taken before the log call, which writes a history row of its own and could move the last id
  // on.
  int64_t id = store.db->lastID();
  store.log("add", table, keyOf(id), std::nullopt, store.row(table, "id = ?", {id}));
  return id;
}

void StoreWrites::updateLogged(Store& store, const std::string& table, int64_t id, const std::optional<SQLRow>& before,
                               const std::string& sql, const SQLParams& params, const std::string& action) {
  store.db->query(sql, params);
  // Reading the row again records what was stored, such as a kind that COALESCE left unchanged in
  // renamePlace.
  store.log(action, table, keyOf(id), before, store.row(table, "id = ?", {id}));
}

} // namespace bc
