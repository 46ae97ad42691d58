// Orders: made from one vendor's group of the buy list, listed with their
// status, their lines, and the fields and line prices the order sheet edits.

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "kit/buy/Buy.h"
#include "kit/buy/BuyInternal.h"
#include "kit/buy/Receive.h"
#include "kit/base/IdIndex.h"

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

  int64_t order = StoreWrites::insertLogged(store, "orders", "INSERT INTO orders (vendor, made) VALUES (?, ?)",
                                            {vendor, Store::now()});

  for (const BuyLine& line : group->lines) {
    // Every line of a vendor's group has its pack, packs and pieces.
    StoreWrites::insertLogged(
        store, "order_lines",
        "INSERT INTO order_lines (order_id, part, pack, packs, qty, projects) VALUES (?,?,?,?,?,?)",
        {order, line.part, line.pack, line.packs, line.pieces, Text::join(line.projects, ", ")});
    for (int64_t want : line.wants) {
      auto before = store.row("wants", "id = ?", {want});
      StoreWrites::updateLogged(store, "wants", want, before, "UPDATE wants SET order_id = ? WHERE id = ?",
                                {order, want});
    }
  }
  op.commit();
  return order;
}

namespace {

// What SUM() makes of the quantities of one line's live lots, added in the
// same order and the same way: integers exactly, and as doubles once a real
// comes by; a line without lots received 0.
class LotSum {
public:
  // False for a value SUM() would first convert (a text or blob): the
  // database then sums that line itself.
  bool add(const SQLCursor& lot, int column) {
    switch (lot.kind(column)) {
      case SQLValue::Kind::null: return true;
      case SQLValue::Kind::int_: {
        int64_t v = *lot.int_(column);
        real_ += double(v);
        if (!approx_ && __builtin_add_overflow(integer_, v, &integer_)) return false;
        break;
      }
      case SQLValue::Kind::real:
        real_ += *lot.double_(column);
        approx_ = true;
        break;
      default: return false;
    }
    any_ = true;
    return true;
  }
  double value() const { return !any_ ? 0 : approx_ ? real_ : double(integer_); }

private:
  double real_ = 0;
  int64_t integer_ = 0;
  bool approx_ = false, any_ = false;
};

// An order's live lines: how many, and their state for its status.
struct OrderLines {
  int64_t count = 0;
  OrderTally tally;
};

// One live line of a listed order whose part exists.
struct LiveLine {
  int64_t id;
  size_t order;  // index into the listing
  double qty;
  bool closed;
  LotSum got;
  bool summed = true;  // false: the database sums its lots
};

// The live orders, ascending by id, or only the one order when asked; the
// number of lines and the status come from three plain reads below (lines,
// lots, part ids), joined here: one pass over each table (or over the one
// order's rows) instead of a count and a sum per order and line. The list
// and the single order go the same way, so one order reads as it lists.
std::vector<OrderRow> listOrders(Store& store, std::optional<int64_t> only) {
  SQLParams one;
  if (only) one.push_back(*only);
  std::vector<OrderRow> out;
  std::vector<bool> placed;
  store.db->each(
      std::string("SELECT o.id, v.name, o.made, o.placed, o.number, o.tracking, o.paid FROM orders o JOIN vendors v ON "
                  "v.id = o.vendor WHERE o.gone = 0") +
          (only ? " AND o.id = ?" : "") + " ORDER BY o.id",
      one, [&](const SQLCursor& r) {
        OrderRow o;
        o.id = r.int_(0).value_or(0);
        o.vendorName = r.text(1);
        o.made = r.text(2);
        o.placed = r.text(3);
        o.number = r.text(4);
        o.tracking = r.text(5);
        o.paid = r.double_(6);
        placed.push_back(r.kind(3) == SQLValue::Kind::text && !r.text(3).empty());
        out.push_back(std::move(o));
      });
  if (out.empty()) return out;
  std::vector<int64_t> ids;
  ids.reserve(out.size());
  for (const OrderRow& o : out) ids.push_back(o.id);
  const IdIndex orderAt(ids);

  ids.clear();
  store.db->each(only ? "SELECT id FROM parts WHERE id IN (SELECT part FROM order_lines WHERE order_id = ?)"
                      : "SELECT id FROM parts",
                 one, [&](const SQLCursor& r) { ids.push_back(*r.int_(0)); });
  const IdIndex parts(ids);

  // Only an integer equals an order's, part's or line's id.
  std::vector<OrderLines> byOrder(out.size());
  std::vector<LiveLine> lines;
  store.db->each(std::string("SELECT id, order_id, part, qty, closed FROM order_lines WHERE gone = 0") +
                     (only ? " AND order_id = ?" : ""),
                 one, [&](const SQLCursor& r) {
                   if (r.kind(1) != SQLValue::Kind::int_) return;
                   auto order = orderAt.find(*r.int_(1));
                   if (!order) return;
                   ++byOrder[*order].count;
                   if (r.kind(2) != SQLValue::Kind::int_ || !parts.contains(*r.int_(2))) return;
                   auto closedKind = r.kind(4);
                   bool closed = !(closedKind == SQLValue::Kind::int_ || closedKind == SQLValue::Kind::real) ||
                                 *r.int_(4) != 0;
                   lines.push_back({*r.int_(0), *order, r.double_(3).value_or(0), closed, {}});
                 });
  ids.clear();
  ids.reserve(lines.size());
  for (const LiveLine& l : lines) ids.push_back(l.id);
  const IdIndex lineAt(ids);

  // Each line's received quantity, its lots added in id order as the
  // database's own sum of them does.
  store.db->each(std::string("SELECT order_line, qty FROM lots WHERE gone = 0") +
                     (only ? " AND order_line IN (SELECT id FROM order_lines WHERE order_id = ? AND gone = 0)" : "") +
                     " ORDER BY id",
                 one, [&](const SQLCursor& r) {
                   if (r.kind(0) != SQLValue::Kind::int_) return;
                   auto at = lineAt.find(*r.int_(0));
                   if (!at || !lines[*at].summed) return;
                   lines[*at].summed = lines[*at].got.add(r, 1);
                 });

  for (const LiveLine& line : lines) {
    double got = line.got.value();
    if (!line.summed) {
      auto rows = store.db->query(
          "SELECT COALESCE(SUM(qty), 0) AS n FROM lots WHERE order_line = ? AND gone = 0", {line.id});
      got = rows.empty() ? 0 : rows.front()["n"].double_().value_or(0);
    }
    byOrder[line.order].tally.add(line.qty, got, line.closed);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].lines = byOrder[i].count;
    out[i].status = byOrder[i].tally.status(bool(placed[i]));
  }
  return out;
}

} // namespace

std::vector<OrderRow> orders(Store& store) { return listOrders(store, std::nullopt); }

std::optional<OrderRow> order(Store& store, int64_t order) {
  auto listed = listOrders(store, order);
  if (listed.empty()) return std::nullopt;
  return std::move(listed.front());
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
  updateRow(store, "orders", order, before, kept);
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
  StoreWrites::updateLogged(store, "order_lines", line, before, "UPDATE order_lines SET price = ? WHERE id = ?",
                            {price, line});
  if (auto order = before["order_id"].int_()) Receive::recost(store, *order);
  op.commit();
}

} // namespace bc::Buy
