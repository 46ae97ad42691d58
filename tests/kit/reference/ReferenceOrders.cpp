// The order list as the engine worked it out before it was made faster, kept
// word for word to check that the faster code gives the same results.

#include <unordered_map>

#include "kit/buy/BuyInternal.h"
#include "reference/Reference.h"

namespace bc::reference {

using namespace BuyInternal;

std::vector<OrderRow> orders(Store& store) {
  auto rows = store.db->query(
      "SELECT o.id, v.name, o.made, o.placed, o.number, o.tracking, o.paid, (SELECT COUNT(*) FROM order_lines l "
      "WHERE l.order_id = o.id AND l.gone = 0) AS n FROM orders o JOIN vendors v ON v.id = o.vendor WHERE o.gone = 0 "
      "ORDER BY o.id");
  // Every line's state in one statement, rather than a few per line per
  // order. Walking the lines by order keeps each order's lines and their lots
  // close together; a status does not depend on the order of its lines.
  std::unordered_map<int64_t, OrderTally> tallies;
  for (const SQLRow& line : store.db->query(std::string(orderLinesStateSQL) + " ORDER BY l.order_id"))
    if (auto order = line["order_id"].int_()) tallies[*order].add(line);

  static const OrderTally noLines;
  std::vector<OrderRow> out;
  out.reserve(rows.size());
  for (const SQLRow& r : rows) {
    OrderRow o;
    o.id = r["id"].int_().value_or(0);
    o.vendorName = r["name"].string();
    o.made = r["made"].string();
    o.placed = r["placed"].string();
    o.number = r["number"].string();
    o.tracking = r["tracking"].string();
    o.paid = r["paid"].double_();
    o.lines = r["n"].int_().value_or(0);
    auto tally = tallies.find(o.id);
    o.status = (tally == tallies.end() ? noLines : tally->second).status(r["placed"]);
    out.push_back(std::move(o));
  }
  return out;
}

} // namespace bc::reference
