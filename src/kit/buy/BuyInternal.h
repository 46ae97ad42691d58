#pragma once
// Helpers shared by the purchasing sources (not part of their interface).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/base/Number.h"
#include "kit/base/SQLite.h"
#include "kit/base/Text.h"
#include "kit/buy/Receive.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"

namespace bc::BuyInternal {

// A sum of wants that exceeds whole packs by less than this (in packs) needs
// no further pack: 0.1 + 0.2 pieces in packs of 0.1 are 3 packs.
inline constexpr double packAllowance = 1e-9;

// Rounds to a number of decimal places, halves away from zero: the value
// times 10^places, rounded to a whole number, divided again.
inline double roundTo(double v, int places) {
  double scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;  // exact up to 10^22
  return std::round(v * scale) / scale;
}

using StoreWrites::keyOf;
using StoreWrites::requireFinite;
using StoreWrites::requireRow;

// What an order's costs per piece are worked out from: its amounts and its
// live lines' packs, pieces and prices (each absent when not a number).
struct CostInputs {
  struct Line {
    int64_t id;
    std::optional<double> packs, qty, price;
  };
  std::optional<double> paid, shipping, tax;
  std::vector<Line> lines;
};
// The order's inputs as stored; absent when the order has no row.
std::optional<CostInputs> costInputs(Store& store, int64_t order);

// Each line's cost per piece from the inputs (the rule of Receive::lineCosts)
// and whether every step stayed a finite number: amounts or prices near the
// largest double make a value, sum or share that is not, and then no cost
// can be trusted.
struct Costed {
  LineCosts costs;
  bool finite = true;
};
Costed costsOf(const CostInputs& in);

// Runs "UPDATE table SET a = ?, b = ? WHERE id = ?" for the columns in their
// order, with their values and then the id (one statement for a whole edit),
// and logs the change from before.
inline void updateRow(Store& store, const std::string& table, int64_t id, const SQLRow& before,
                      const std::vector<std::pair<std::string, SQLParam>>& columns) {
  std::string sql = "UPDATE " + table + " SET ";
  SQLParams params;
  params.reserve(columns.size() + 1);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i].first + " = ?";
    params.push_back(columns[i].second);
  }
  sql += " WHERE id = ?";
  params.emplace_back(id);
  StoreWrites::updateLogged(store, table, id, before, sql, params);
}

// A stored pack size that can be divided by: a finite number above 0. Any
// other size counts as no size.
inline bool usableSize(double size) { return std::isfinite(size) && size > 0; }
inline std::optional<double> packSize(const SQLValue& size) {
  auto s = size.double_();
  if (!s || !usableSize(*s)) return std::nullopt;
  return s;
}

// A pack from a row of the pack listing's columns (id, vendor, name, label,
// size, vendor_pn); absent for a row no writer makes (an id, vendor or size
// that is no number).
inline std::optional<PackRow> packRow(const SQLRow& r) {
  auto id = r["id"].int_();
  auto vendor = r["vendor"].int_();
  auto size = r["size"].double_();
  if (!id || !vendor || !size) return std::nullopt;
  return PackRow{*id, *vendor, r["name"].string(), r["label"].string(), *size, r["vendor_pn"].string()};
}

// A vendor's search template and whether it searches by words (only a
// stored 0, a real truncated first, means by part number); absent without a row.
struct VendorSearch {
  std::string search;
  bool byWords = true;
};
std::optional<VendorSearch> vendorSearch(Store& store, int64_t vendor);

// The search link for a part with the given columns; vendorPN is asked only
// when the vendor searches by part number.
std::string linkFor(const VendorSearch& vendor, const std::string& name, const std::string& package,
                    const std::string& mpn, const std::function<std::string()>& vendorPN);

// The form names are ordered by: Unicode lower case, then NFC; compared as
// bytes, which for UTF-8 is code point order. Plain ASCII skips ICU.
inline std::string nameKey(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return Text::nfc(Text::lower(name));
  return Text::asciiLower(name);
}

// Sorts stably by nameKey of name(item), each key made once.
template <typename T, typename Name>
void sortByName(std::vector<T>& items, Name name) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(nameKey(name(items[i])), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keys) sorted.push_back(std::move(items[k.second]));
  items = std::move(sorted);
}

// The lines of one order with what each received, as orderStatus() and the
// order list read them: live lines whose part exists, ascending by id. The
// received sum is the one Receive::got() makes.
inline constexpr const char* orderLinesStateSQL =
    "SELECT l.order_id, l.qty, l.closed, (SELECT COALESCE(SUM(k.qty), 0) FROM lots k WHERE k.order_line = l.id "
    "AND k.gone = 0) AS got FROM order_lines l JOIN parts p ON p.id = l.part WHERE l.gone = 0";

// Gathers an order's lines, one at a time, into its status.
class OrderTally {
public:
  // One line state row of orderLinesStateSQL.
  void add(const SQLRow& line) {
    add(line["qty"].double_().value_or(0), line["got"].double_().value_or(0), Receive::isClosed(line["closed"]));
  }
  // One line: pieces ordered, pieces received, and whether it is closed.
  void add(double qty, double got, bool closed) {
    std::string status = Receive::lineStatus(qty, got, closed);
    any_ = true;
    finished_ = finished_ && (status == "done" || status == "closed");
    anyGot_ = anyGot_ || got > 0;
  }
  // The status, given the order's stored placed value (not trimmed).
  std::string status(const SQLValue& placed) const {
    return status(placed.kind() == SQLValue::Kind::text && !placed.textView().empty());
  }
  // The status, given whether the order's placed value is a text that is not empty.
  std::string status(bool placed) const {
    if (any_ && finished_) return "received";
    if (anyGot_) return "partial";
    return placed ? "placed" : "open";
  }

private:
  bool any_ = false, finished_ = true, anyGot_ = false;
};

} // namespace bc::BuyInternal
