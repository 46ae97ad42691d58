// How far lines and orders have come, and what one piece of each line cost.

#include <algorithm>
#include <charconv>

#include "kit/buy/BuyInternal.h"
#include "kit/buy/Receive.h"

namespace bc::Receive {

using namespace BuyInternal;

// ---- Statuses ----------------------------------------------------------------------

double got(Store& store, int64_t line) {
  auto rows = store.db->query("SELECT COALESCE(SUM(qty), 0) AS n FROM lots WHERE order_line = ? AND gone = 0", {line});
  return rows.empty() ? 0 : rows.front()["n"].double_().value_or(0);
}

std::string lineStatus(double qty, double got, bool closed) {
  if (got >= qty - tolerance) return "done";
  if (closed) return "closed";
  if (got > 0) return "partial";
  return "waiting";
}

double left(double qty, double got, const std::string& status) {
  if (status == "closed") return 0;
  return std::max(qty - got, 0.0);
}

bool isClosed(const SQLValue& closed) { return closed.int_() != std::optional<int64_t>(0); }

std::string orderStatus(Store& store, int64_t order) {
  OrderTally tally;
  for (const SQLRow& line : store.db->query(std::string(orderLinesStateSQL) + " AND l.order_id = ? ORDER BY l.id",
                                            {order}))
    tally.add(line);
  auto placed = store.db->query("SELECT placed FROM orders WHERE id = ?", {order});
  return tally.status(placed.empty() ? SQLValue() : placed.front()["placed"]);
}

// ---- Costs per piece -------------------------------------------------------------

LineCosts lineCosts(Store& store, int64_t order) {
  auto amounts = store.db->query("SELECT paid, shipping, tax FROM orders WHERE id = ?", {order});
  if (amounts.empty()) return {};
  std::optional<double> paid = amounts.front()["paid"].double_();
  std::optional<double> shipping = amounts.front()["shipping"].double_();
  std::optional<double> tax = amounts.front()["tax"].double_();

  struct Line {
    int64_t id;
    std::optional<double> packs, qty, price;
  };
  std::vector<Line> lines;
  for (const SQLRow& r :
       store.db->query("SELECT id, packs, qty, price FROM order_lines WHERE order_id = ? AND gone = 0", {order}))
    if (auto id = r["id"].int_()) lines.push_back({*id, r["packs"].double_(), r["qty"].double_(), r["price"].double_()});

  LineCosts costs;
  for (const Line& l : lines) costs[l.id] = std::nullopt;
  // A line without a number of packs has no value either: it counts as unpriced.
  bool unpriced = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return !l.price || !l.packs; });
  if (unpriced) {
    // One line and the amount paid: the whole amount is that line's.
    if (lines.size() == 1 && paid && lines.front().qty && *lines.front().qty > 0)
      costs[lines.front().id] = *paid / *lines.front().qty;
    return costs;
  }

  double sum = 0;
  for (const Line& l : lines) sum += *l.price * *l.packs;
  double extra;
  if (shipping || tax)
    extra = shipping.value_or(0) + tax.value_or(0);
  else
    extra = paid && *paid - sum > 0 ? *paid - sum : 0;
  for (const Line& l : lines) {
    if (!l.qty || !(*l.qty > 0)) continue;
    double ext = *l.price * *l.packs;
    costs[l.id] = sum > 0 ? (ext * extra / sum + ext) / *l.qty : ext / *l.qty;
  }
  return costs;
}

void recost(Store& store, int64_t order) {
  StoreOperation op(store);
  for (const auto& [line, cost] : lineCosts(store, order)) {
    for (const SQLRow& lot : store.db->query("SELECT id FROM lots WHERE order_line = ? AND gone = 0", {line})) {
      auto id = lot["id"].int_();
      if (!id) continue;
      auto before = store.row("lots", "id = ?", {*id});
      if (!before) continue;
      // Exact comparison: an unchanged order writes no history at all.
      if ((*before)["cost"].double_() == cost) continue;
      store.db->query("UPDATE lots SET cost = ? WHERE id = ?", {cost, *id});
      store.log("change", "lots", keyOf(*id), before, store.row("lots", "id = ?", {*id}));
    }
  }
  op.commit();
}

PartCosts partCosts(Store& store, int64_t part) {
  PartCosts out;
  double weighted = 0, pieces = 0;
  for (const SQLRow& r : store.db->query("SELECT id, place, qty, received, date_code, expiry, cost, used, opened FROM "
                                         "lots WHERE part = ? AND gone = 0 ORDER BY received, id",
                                         {part})) {
    auto cost = r["cost"].double_();
    if (!cost) continue;
    double qty = r["qty"].double_().value_or(0);
    out.last = cost;
    weighted += *cost * qty;
    pieces += qty;
  }
  // Lots whose pieces sum to 0 have no average.
  if (out.last && pieces != 0) out.average = weighted / pieces;
  return out;
}

std::string each(std::optional<double> cost) {
  if (!cost) return "";
  // As "%.4f" would write it, but never through the C locale.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, *cost, std::chars_format::fixed, 4);
  std::string text(buf, r.ptr);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

} // namespace bc::Receive
