/*
 * Builds an in-memory store and fills it step by step for the purchasing tests. The row helpers
 * return the new row's id, and the next helper takes it: a part and a vendor lead to a pack, an
 * order and its lines, and a line leads to a lot. Parts and vendors go through the store's own
 * methods, while the other rows are plain inserts that skip the engine's checks and leave no
 * history record. Tests can therefore count history before and after the one operation they
 * examine. The time zone guard stands apart and changes the whole process while it lives.
 */
#pragma once
// A small store for the purchasing tests, with rows written straight into the
// tables so that a test can also make what no engine operation would write.

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/SQLite.h"
#include "kit/store/Store.h"

namespace bc::test {

// Sets the local time zone for the length of a scope and restores the old one.
class Zone {
public:
  explicit Zone(const char* tz) {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own reading of TZ, and tzset makes it take over the new value.
    tzset();
  }
  // A copy would restore the zone a second time, possibly in the middle of another scope.
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;
  // A variable that was not set is removed again, not set to an empty text, because an empty TZ
  // means UTC and not the system's zone.
  ~Zone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> saved_;
};

struct BuyFixture {
  // A test may put another store here, such as one that records its statements, but must do so
  // before it adds rows: ids from the first store mean nothing in the second.
  std::shared_ptr<Store> s = Store::create(":memory:", "ann", "Acme");

  int64_t part(const std::string& name, const std::string& package = "", const std::string& mpn = "",
               const std::string& unit = "piece") {
    return s->addPart(name, "", mpn, "", package, unit, std::nullopt, "");
  }
  int64_t vendor(const std::string& name, const std::string& search = "", bool byWords = true) {
    return s->addVendor(name, "https://" + name + ".example", search, byWords);
  }
  // Any size, also those addPack refuses.
  int64_t pack(int64_t part, int64_t vendor, SQLParam size, const std::string& label = "",
               const std::string& vendorPN = "") {
    // The size is an SQLParam so that a test can store NULL or a value of another type as well as
    // a number.
    return insert("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)",
                  {part, vendor, vendorPN, label, size});
  }
  // The insert leaves order_id unset, so the want is still to be bought.
  int64_t want(int64_t part, SQLParam qty, const std::string& project = "", SQLParam pack = {}) {
    return insert("INSERT INTO wants (part, qty, project, pack, made) VALUES (?,?,?,?,'2024-01-01T00:00:00Z')",
                  {part, qty, project, pack});
  }
  int64_t order(int64_t vendor, SQLParam placed = {}) {
    return insert("INSERT INTO orders (vendor, made, placed) VALUES (?, '2024-01-01T00:00:00Z', ?)", {vendor, placed});
  }
  // Packs and quantity are stored as given and are not checked against the pack's size, so a line
  // may contradict its pack.
  int64_t line(int64_t order, int64_t part, SQLParam packs, SQLParam qty, SQLParam price = {}, SQLParam pack = {},
               const std::string& projects = "") {
    return insert("INSERT INTO order_lines (order_id, part, pack, packs, qty, price, projects) VALUES (?,?,?,?,?,?,?)",
                  {order, part, pack, packs, qty, price, projects});
  }
  int64_t lot(int64_t part, SQLParam line, SQLParam qty, SQLParam received = "2024-01-01", SQLParam cost = {},
              SQLParam place = {}) {
    return insert("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) "
                  "VALUES (?,?,?,?,?,'','',?)",
                  {part, line, place, qty, received, cost});
  }
  void sql(const std::string& statement, const SQLParams& params = {}) { s->db->query(statement, params); }
  SQLValue value(const std::string& statement, const SQLParams& params = {}) {
    // A query without rows gives a default SQLValue, so front() is not called on an empty result.
    auto rows = s->db->query(statement, params);
    return rows.empty() ? SQLValue() : rows.front().value(0);
  }
  // A table name cannot be a bound parameter, so it is joined into the statement. A count yields
  // one row even for an empty table, which is why the value can be read directly.
  int64_t rows(const std::string& table) { return *value("SELECT count(*) FROM " + table).int_(); }
  size_t history() { return s->history().size(); }
  // "action table" of each history record after the first n.
  std::vector<std::string> historySince(size_t n) {
    auto all = s->history();
    std::vector<std::string> out;
    // Starting at n relies on the history being listed oldest first.
    for (size_t i = n; i < all.size(); ++i) out.push_back(all[i]["action"].string() + " " + all[i]["tbl"].string());
    return out;
  }

private:
  int64_t insert(const std::string& statement, const SQLParams& params) {
    s->db->query(statement, params);
    // The id is read straight after the insert, since another insert on the same connection would
    // replace it.
    return s->db->lastID();
  }
};

} // namespace bc::test
