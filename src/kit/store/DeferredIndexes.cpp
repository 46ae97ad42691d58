/*
 * Drops the plain indexes of two tables before a large import and keeps their declarations, so
 * that restore can run them again once the rows are in.
 */
#include "kit/store/DeferredIndexes.h"

namespace bc {

DeferredIndexes::DeferredIndexes(SQLDatabase& db, size_t rows) {
  if (rows < kFewest || !dynamic_cast<SQLite*>(&db)) return;
  // Each row of the import adds at most one part and one stock row per place.
  for (const char* table : {"parts", "stock"}) {
    int64_t tableRows = 0;
    db.each(std::string("SELECT count(*) FROM ") + table, {},
            [&](const SQLCursor& r) { tableRows = r.int_(0).value_or(0); });
    // With 5000 rows to import, a table of 5001 keeps its indexes.
    if (tableRows > int64_t(rows)) continue;
    db.each("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL "
            "ORDER BY name",
            {table}, [&](const SQLCursor& r) {
              std::string sql(r.text(1));
              if (sql.starts_with("CREATE INDEX ")) indexes_.emplace_back(r.text(0), std::move(sql));
            });
  }
  // Dropping waits until the listing is done, since it changes the sqlite_master table that the
  // cursor reads.
  for (const auto& [name, sql] : indexes_) {
    std::string quoted = "\"";
    for (char c : name) (quoted += c) += c == '"' ? "\"" : "";
    db.exec("DROP INDEX " + quoted + "\"");
  }
}

void DeferredIndexes::restore(SQLDatabase& db) {
  for (const auto& [name, sql] : indexes_) db.exec(sql);
  indexes_.clear();
}

} // namespace bc
