/*
 * Keeps kits and their lines: adds them, changes quantities and lists them by name. Adding a line
 * for a part the kit already has goes through setLineQty, so a repeated add updates the live line
 * instead of making a second one. Rows marked gone are left out by the queries here, and sorting
 * happens after reading. The quantities are per kit, and held builds are reckoned from them.
 */
#include "kit/stock/Kits.h"

#include <unordered_set>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/stock/KitsInternal.h"
#include "kit/store/StoreWrites.h"

namespace bc {
namespace Kits {

// ---- Kits and kit lines -------------------------------------------------------

int64_t addKit(Store& store, const std::string& name) {
  StoreOperation op(store);
  int64_t id = StoreWrites::insertLogged(store, "kits", "INSERT INTO kits (name) VALUES (?)", {Text::trimSpaces(name)});
  op.commit();
  return id;
}

std::vector<KitRow> kits(Store& store) {
  std::vector<KitRow> out;
  for (const SQLRow& r : store.db->query("SELECT id, name FROM kits WHERE gone = 0"))
    out.push_back({idOf(r["id"], "kit"), r["name"].string()});
  Text::sortByLoweredName(out, [](const KitRow& k) -> const std::string& { return k.name; });
  return out;
}

int64_t addLine(Store& store, int64_t kit, int64_t part, double qty) {
  requirePositive(qty, "The quantity per kit");
  StoreOperation op(store);
  // A line marked gone does not match, so adding its part again makes a new line with a new id.
  auto rows = store.db->query("SELECT id FROM kit_lines WHERE kit = ? AND part = ? AND gone = 0", {kit, part});
  if (!rows.empty()) {
    if (auto id = rows.front()["id"].int_()) {
      // Runs inside the operation opened above and keeps the line's id.
      setLineQty(store, *id, qty);
      op.commit();
      return *id;
    }
  }
  int64_t id = StoreWrites::insertLogged(store, "kit_lines", "INSERT INTO kit_lines (kit, part, qty) VALUES (?,?,?)",
                                         {kit, part, qty});
  op.commit();
  return id;
}

void setLineQty(Store& store, int64_t line, double qty) {
  requirePositive(qty, "The quantity per kit");
  StoreOperation op(store);
  auto before = store.row("kit_lines", "id = ?", {line});
  if (!before) throw SQLError("No kit line " + Number::integer(line));
  auto old = (*before)["qty"].double_();
  // The comparison is exact, without the tolerance used for stock, so even a tiny change is
  // stored. A stored quantity that is not a number is replaced too. A new quantity also changes
  // what held builds reserve: 3 held kits going from 2 to 5 per kit reserve 15 instead of 6.
  if (!old || *old != qty) {
    StoreWrites::updateLogged(store, "kit_lines", line, before, "UPDATE kit_lines SET qty = ? WHERE id = ?",
                              {qty, line});
  }
  op.commit();
}

std::vector<KitLine> lines(Store& store, int64_t kit) {
  std::vector<KitLine> out;
  for (const SQLRow& r : store.db->query("SELECT l.id, l.part, p.name, p.unit, l.qty FROM kit_lines l JOIN parts p "
                                         "ON p.id = l.part WHERE l.kit = ? AND l.gone = 0 AND p.gone = 0",
                                         {kit}))
    out.push_back({idOf(r["id"], "kit line"), idOf(r["part"], "part"), r["name"].string(), r["unit"].string(),
                   numberOf(r["qty"], "kit line quantity")});
  // This order carries over to check, and so to the order in which a build takes its parts.
  Text::sortByLoweredName(out, [](const KitLine& l) -> const std::string& { return l.name; });
  return out;
}

std::vector<std::string> whereUsed(Store& store, int64_t part) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const SQLRow& r : store.db->query("SELECT k.name FROM kit_lines l JOIN kits k ON k.id = l.kit WHERE l.part = ? "
                                         "AND l.gone = 0 AND k.gone = 0",
                                         {part})) {
    std::string name = r["name"].string();
    // Two live kits may share a name, which is then listed once. The match is case-sensitive, so
    // "Lamp" and "lamp" both stay. The set stores its own copy before the name is moved out.
    if (seen.insert(name).second) out.push_back(std::move(name));
  }
  Text::sortByLoweredName(out, [](const std::string& s) -> const std::string& { return s; });
  return out;
}

} // namespace Kits
} // namespace bc
