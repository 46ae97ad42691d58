// Orders: made from one vendor's group of the buy list, listed with their
// status, their lines, and the fields and line prices the order sheet edits.

#include <functional>
#include <unordered_map>

#include "kit/buy/Buy.h"
#include "kit/buy/BuyInternal.h"
#include "kit/buy/Receive.h"

namespace bc::Buy {

using namespace BuyInternal;

int64_t makeOrder(Store& store, int64_t vendor) {
  StoreOperation op(store);
  std::vector<BuyGroup> list = buyList(store);
  const BuyGroup* group = nullptr;
  for (const BuyGroup& g : list)
    if (g.vendor == vendor) {
      group = &g;
      break;
    }
  if (!group) throw SQLError("Nothing to buy from that vendor");

  store.db->query("INSERT INTO orders (vendor, made) VALUES (?, ?)", {vendor, Store::now()});
  int64_t order = store.db->lastID();
  store.log("add", "orders", keyOf(order), std::nullopt, store.row("orders", "id = ?", {order}));

  for (const BuyLine& line : group->lines) {
    // Every line of a vendor's group has its pack, packs and pieces.
    store.db->query("INSERT INTO order_lines (order_id, part, pack, packs, qty, projects) VALUES (?,?,?,?,?,?)",
                    {order, line.part, line.pack, line.packs, line.pieces, Text::join(line.projects, ", ")});
    int64_t id = store.db->lastID();
    store.log("add", "order_lines", keyOf(id), std::nullopt, store.row("order_lines", "id = ?", {id}));
    for (int64_t want : line.wants) {
      auto before = store.row("wants", "id = ?", {want});
      store.db->query("UPDATE wants SET order_id = ? WHERE id = ?", {order, want});
      store.log("change", "wants", keyOf(want), before, store.row("wants", "id = ?", {want}));
    }
  }
  op.commit();
  return order;
}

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

std::vector<OrderLine> orderLines(Store& store, int64_t order) {
  std::vector<OrderLine> out;
  for (const SQLRow& r : store.db->query(
           "SELECT l.id, l.part, p.name, p.unit, l.pack, l.packs, l.qty, l.price, l.projects, k.label, k.size FROM "
           "order_lines l JOIN parts p ON p.id = l.part LEFT JOIN packs k ON k.id = l.pack WHERE l.order_id = ? AND "
           "l.gone = 0 ORDER BY l.id",
           {order})) {
    OrderLine l;
    l.id = r["id"].int_().value_or(0);
    l.part = r["part"].int_().value_or(0);
    l.partName = r["name"].string();
    l.unit = r["unit"].string();
    l.pack = r["pack"].int_();
    // No writer stores a line without numbers here; such a line lists as 0.
    l.packs = r["packs"].double_().value_or(0);
    l.qty = r["qty"].double_().value_or(0);
    l.price = r["price"].double_();
    l.projects = r["projects"].string();
    l.packsText = packsText(l.packs, r["label"].string(), r["size"].double_());
    out.push_back(std::move(l));
  }
  return out;
}

namespace {

// Whether a given field value equals the stored one: texts by their
// characters, NULL only to absent, numbers as doubles; nothing else.
bool sameField(const SQLValue& stored, const SQLParam& given) {
  const auto& v = given.value();
  if (std::holds_alternative<std::monostate>(v)) return stored.isNull();
  if (auto text = std::get_if<std::string>(&v)) return stored.kind() == SQLValue::Kind::text && stored.textView() == *text;
  auto number = std::get_if<double>(&v) ? std::optional<double>(std::get<double>(v))
                : std::get_if<int64_t>(&v) ? std::optional<double>(double(std::get<int64_t>(v)))
                                           : std::nullopt;
  auto k = stored.kind();
  return number && (k == SQLValue::Kind::int_ || k == SQLValue::Kind::real) && *stored.double_() == *number;
}

// A given amount as the costs read it: a number, or absent for anything else
// (the order sheet gives doubles or nothing).
std::optional<double> amountOf(const SQLParam& given) {
  const auto& v = given.value();
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<int64_t>(&v)) return double(*i);
  if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

// Throws unless the order's costs per piece, finite with the stored inputs,
// stay finite with the inputs change() makes of them. An order that older
// copies let overflow is not held against a change.
void requireFiniteCosts(Store& store, int64_t order, const std::function<void(CostInputs&)>& change,
                        const char* message) {
  auto in = costInputs(store, order);
  if (!in || !costsOf(*in).finite) return;
  change(*in);
  if (!costsOf(*in).finite) throw SQLError(message);
}

} // namespace

void updateOrder(Store& store, int64_t order, const std::map<std::string, SQLParam>& changes) {
  static const char* const columns[] = {"placed", "number", "tracking", "paid", "shipping", "tax", "note"};
  std::vector<std::pair<std::string, SQLParam>> kept;
  for (const char* c : columns)
    if (auto it = changes.find(c); it != changes.end()) {
      if (auto d = std::get_if<double>(&it->second.value())) requireFinite(*d, "An amount");
      kept.emplace_back(c, it->second);
    }
  if (kept.empty()) return;

  StoreOperation op(store);
  SQLRow before = requireRow(store, "orders", order, "order");
  bool differs = false;
  for (const auto& [column, value] : kept) differs = differs || !sameField(before[column], value);
  if (!differs) {
    op.commit();  // no write, no history, no cost update
    return;
  }

  requireFiniteCosts(
      store, order,
      [&](CostInputs& in) {
        for (const auto& [column, value] : kept) {
          if (column == "paid") in.paid = amountOf(value);
          if (column == "shipping") in.shipping = amountOf(value);
          if (column == "tax") in.tax = amountOf(value);
        }
      },
      "These amounts are too large to work out the order's costs per piece");
  updateRow(store, "orders", order, kept);
  store.log("change", "orders", keyOf(order), before, store.row("orders", "id = ?", {order}));
  Receive::recost(store, order);
  op.commit();
}

void setLinePrice(Store& store, int64_t line, std::optional<double> price) {
  requireFinite(price, "A price");
  StoreOperation op(store);
  SQLRow before = requireRow(store, "order_lines", line, "order line");
  std::optional<double> stored = before["price"].double_();
  if (stored == price) {
    op.commit();
    return;
  }
  if (auto order = before["order_id"].int_())
    requireFiniteCosts(
        store, *order,
        [&](CostInputs& in) {
          for (CostInputs::Line& l : in.lines)
            if (l.id == line) l.price = price;
        },
        "This price is too large to work out the order's costs per piece");
  store.db->query("UPDATE order_lines SET price = ? WHERE id = ?", {price, line});
  store.log("change", "order_lines", keyOf(line), before, store.row("order_lines", "id = ?", {line}));
  if (auto order = before["order_id"].int_()) Receive::recost(store, *order);
  op.commit();
}

} // namespace bc::Buy
