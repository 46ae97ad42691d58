// Receiving goods: the orders still expecting some, an order's lines as seen
// when unpacking, new lots at places with their stock, and a part's lots.

#include <algorithm>
#include <cmath>

#include "kit/buy/Buy.h"
#include "kit/buy/BuyInternal.h"
#include "kit/buy/Receive.h"

namespace bc::Receive {

using namespace BuyInternal;

// The whole list is built first and then filtered, so the orders keep the sequence Buy::orders
// gave them. A partly received order stays in, since only the exact text "received" drops one.
std::vector<OrderRow> openOrders(Store& store) {
  std::vector<OrderRow> out;
  for (OrderRow& o : Buy::orders(store))
    if (o.status != "received") out.push_back(std::move(o));
  return out;
}

std::vector<ReceiveLine> lineRows(Store& store, int64_t order) {
  std::vector<ReceiveLine> out;
  for (OrderLine& l : Buy::orderLines(store, order)) {
    ReceiveLine r;
    r.id = l.id;
    r.part = l.part;
    // The texts are moved out of l, so nothing below may read them from it again; its numbers stay
    // usable.
    r.partName = std::move(l.partName);
    r.unit = std::move(l.unit);
    r.packsText = std::move(l.packsText);
    r.projects = std::move(l.projects);
    r.pack = l.pack;
    r.packs = l.packs;
    r.qty = l.qty;
    r.got = got(store, l.id);
    auto closed = store.db->query("SELECT closed FROM order_lines WHERE id = ?", {l.id});
    // A line whose row is not found counts as closed, just as a NULL in the column does, so
    // nothing more is expected on it.
    r.status = lineStatus(r.qty, r.got, closed.empty() || isClosed(closed.front()["closed"]));
    // Needs the status worked out just above: with 100 ordered and 40 received, a partial line has
    // 60 left, a closed one 0.
    r.left = left(r.qty, r.got, r.status);
    if (l.pack) {
      // A size the screen could not convert packs with counts as none.
      auto size = store.db->query("SELECT size FROM packs WHERE id = ?", {*l.pack});
      if (!size.empty()) r.size = packSize(size.front()["size"]);
    }
    out.push_back(std::move(r));
  }
  return out;
}

int64_t receive(Store& store, int64_t line, double qty, int64_t place, const std::string& dateCode,
                const std::string& expiry, const std::string& received) {
  // Checked first because an infinity or NaN would spoil every sum it entered.
  requireFinite(qty, "A received quantity");
  StoreOperation op(store);
  auto rows = store.db->query("SELECT part, order_id FROM order_lines WHERE id = ?", {line});
  if (rows.empty()) throw SQLError("No order line with id " + Number::integer(line));
  auto part = rows.front()["part"].int_();
  auto order = rows.front()["order_id"].int_();
  if (!part || !order) throw SQLError("Order line " + Number::integer(line) + " has no part or order");
  // Nothing is written when the line's received total or the count at the
  // place would stop being a finite number.
  if (!std::isfinite(got(store, line) + qty))
    throw SQLError("The quantity received on that line would add up to more than can be counted");
  // Two finite numbers can still overflow when added, as 1e308 + 1e308 does. A part with no stock
  // row at this place starts from 0.
  auto stock = store.row("stock", "part = ? AND place = ?", {*part, place});
  if (!std::isfinite((stock ? (*stock)["qty"].double_().value_or(0) : 0) + qty))
    throw SQLError("The count after adding must be a finite number");

  // The cost is copied into the lot as it stands now; where none can be worked out, the lot is
  // stored without one.
  LineCosts costs = lineCosts(store, *order);
  auto found = costs.find(line);
  std::optional<double> cost;
  if (found != costs.end()) cost = found->second;
  // The given date is stored as typed; only an empty one means today.
  std::string day = received.empty() ? Buy::today() : received;

  int64_t lot = StoreWrites::insertLogged(
      store, "lots",
      "INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) VALUES (?,?,?,?,?,?,?,?)",
      {*part, line, place, qty, day, Text::trimSpaces(dateCode), Text::trimSpaces(expiry), cost});
  // The lot and the count rise by the same qty inside one operation, so neither is committed
  // without the other.
  store.addCount(*part, place, qty, false);
  op.commit();
  return lot;
}

// Only the flag changes, not the quantity ordered or the lots. A line that already got everything
// still reads "done", because that is tested before closed.
void closeRest(Store& store, int64_t line) {
  StoreOperation op(store);
  SQLRow before = requireRow(store, "order_lines", line, "order line");
  StoreWrites::updateLogged(store, "order_lines", line, before, "UPDATE order_lines SET closed = 1 WHERE id = ?",
                            {line});
  op.commit();
}

// Dates are compared as text, which follows the calendar only for the yyyy-MM-dd form; id settles
// equal dates.
std::vector<LotRow> lotsFor(Store& store, int64_t part) {
  std::vector<LotRow> out;
  for (const SQLRow& r : store.db->query("SELECT id, place, qty, received, date_code, expiry, cost, used, opened FROM "
                                         "lots WHERE part = ? AND gone = 0 ORDER BY received, id",
                                         {part})) {
    LotRow lot;
    lot.id = r["id"].int_().value_or(0);
    lot.place = r["place"].int_();
    if (lot.place) lot.path = store.placePath(*lot.place);
    lot.qty = r["qty"].double_().value_or(0);
    lot.received = r["received"].string();
    lot.dateCode = r["date_code"].string();
    lot.expiry = r["expiry"].string();
    lot.cost = r["cost"].double_();
    lot.used = r["used"].double_().value_or(0);
    // A lot used beyond its quantity shows 0: 10 received and 12 used gives 0, not -2.
    lot.left = std::max(lot.qty - lot.used, 0.0);
    lot.opened = r["opened"].string();
    out.push_back(std::move(lot));
  }
  return out;
}

} // namespace bc::Receive
