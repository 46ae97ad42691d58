// How far lines and orders have come, and what one piece of each line cost.

#include <algorithm>
#include <charconv>
#include <cmath>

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
  auto in = costInputs(store, order);
  if (!in) return {};
  Costed costed = costsOf(*in);
  // An order that older copies let overflow has no cost per piece.
  if (!costed.finite)
    for (auto& [line, cost] : costed.costs) cost = std::nullopt;
  return costed.costs;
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
      StoreWrites::updateLogged(store, "lots", *id, before, "UPDATE lots SET cost = ? WHERE id = ?", {cost, *id});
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
    if (!cost || !std::isfinite(*cost)) continue;  // an older copy's overflow is no cost
    double qty = r["qty"].double_().value_or(0);
    out.last = cost;
    weighted += *cost * qty;
    pieces += qty;
  }
  // Lots whose pieces sum to 0 have no average, nor do sums too large to count.
  if (out.last && pieces != 0 && std::isfinite(weighted / pieces)) out.average = weighted / pieces;
  return out;
}

std::string each(std::optional<double> cost) {
  if (!cost || !std::isfinite(*cost)) return "";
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

namespace bc::BuyInternal {

std::optional<CostInputs> costInputs(Store& store, int64_t order) {
  auto amounts = store.db->query("SELECT paid, shipping, tax FROM orders WHERE id = ?", {order});
  if (amounts.empty()) return std::nullopt;
  CostInputs in;
  in.paid = amounts.front()["paid"].double_();
  in.shipping = amounts.front()["shipping"].double_();
  in.tax = amounts.front()["tax"].double_();
  for (const SQLRow& r :
       store.db->query("SELECT id, packs, qty, price FROM order_lines WHERE order_id = ? AND gone = 0", {order}))
    if (auto id = r["id"].int_())
      in.lines.push_back({*id, r["packs"].double_(), r["qty"].double_(), r["price"].double_()});
  return in;
}

Costed costsOf(const CostInputs& in) {
  Costed out;
  auto finite = [&](double v) {
    out.finite = out.finite && std::isfinite(v);
    return v;
  };
  for (const CostInputs::Line& l : in.lines) out.costs[l.id] = std::nullopt;
  // A line without a number of packs has no value either: it counts as unpriced.
  bool unpriced =
      std::any_of(in.lines.begin(), in.lines.end(), [](const CostInputs::Line& l) { return !l.price || !l.packs; });
  if (unpriced) {
    // One line and the amount paid: the whole amount is that line's.
    const CostInputs::Line* only = in.lines.size() == 1 ? &in.lines.front() : nullptr;
    if (only && in.paid && only->qty && *only->qty > 0) out.costs[only->id] = finite(*in.paid / *only->qty);
    return out;
  }

  double sum = 0;
  for (const CostInputs::Line& l : in.lines) sum += finite(*l.price * *l.packs);
  finite(sum);
  double extra;
  if (in.shipping || in.tax)
    extra = in.shipping.value_or(0) + in.tax.value_or(0);
  else
    extra = in.paid && *in.paid - sum > 0 ? *in.paid - sum : 0;
  finite(extra);
  for (const CostInputs::Line& l : in.lines) {
    if (!l.qty || !(*l.qty > 0)) continue;
    double ext = *l.price * *l.packs;
    out.costs[l.id] = finite(sum > 0 ? (ext * extra / sum + ext) / *l.qty : ext / *l.qty);
  }
  return out;
}

} // namespace bc::BuyInternal
