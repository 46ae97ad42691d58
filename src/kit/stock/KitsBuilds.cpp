/*
 * Reserves stock for kits, checks kits against stock, builds them and adds restock wants. A
 * reservation is not stored as a quantity: it is worked out from the builds with status 'held' and
 * the current kit lines, so a change to either shows at once. A build runs the check, writes its
 * own row, takes the stock line by line and ends with the restock wants for the parts it used. The
 * row comes first because the takes carry its id, and because the wants must be reckoned without
 * the build's own reservation. The writing functions open a StoreOperation, which nests when one
 * calls another.
 */
#include "kit/stock/Kits.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/stock/KitsInternal.h"
#include "kit/store/StoreWrites.h"

namespace bc {
namespace Kits {

namespace {

// Held quantity of every part in one statement.
std::unordered_map<int64_t, double> heldOfAll(Store& store) {
  // The filter matches the one in held. Change both together, or reorder would judge the same part
  // differently with and without a list.
  std::unordered_map<int64_t, double> out;
  for (const SQLRow& r : store.db->query(
           "SELECT l.part, COALESCE(SUM(b.count * l.qty), 0) AS n FROM builds b JOIN kit_lines l ON l.kit = b.kit "
           "WHERE b.status = 'held' AND l.gone = 0 GROUP BY l.part"))
    if (auto part = r["part"].int_()) out[*part] = r["n"].double_().value_or(0);
  return out;
}

// A part missing from the map has no held build, so nothing is reserved.
double heldIn(const std::unordered_map<int64_t, double>& held, int64_t part) {
  auto found = held.find(part);
  return found == held.end() ? 0 : found->second;
}

// Writes a build's status (and a changed count) in one logged change.
void writeBuild(Store& store, int64_t build, const std::string& status, std::optional<double> count) {
  StoreOperation op(store);
  // The row is read before the update because the logged write is given its earlier state. A
  // missing build throws here, before anything is written.
  auto before = store.row("builds", "id = ?", {build});
  if (!before) throw SQLError("No build " + Number::integer(build));
  if (count)
    StoreWrites::updateLogged(store, "builds", build, before,
                              "UPDATE builds SET status = ?, done = ?, count = ? WHERE id = ?",
                              {status, Store::now(), *count, build});
  else
    StoreWrites::updateLogged(store, "builds", build, before, "UPDATE builds SET status = ?, done = ? WHERE id = ?",
                              {status, Store::now(), build});
  op.commit();
}

} // namespace

// ---- Builds, held builds and restock wants -----------------------------------

double held(Store& store, int64_t part) {
  // Two held builds of 3 kits and 1 kit, with a line of 2 per kit, reserve 3 * 2 + 1 * 2 = 8. With
  // no matching rows COALESCE makes the sum 0.
  auto rows = store.db->query(
      "SELECT COALESCE(SUM(b.count * l.qty), 0) AS n FROM builds b JOIN kit_lines l ON l.kit = b.kit "
      "WHERE b.status = 'held' AND l.part = ? AND l.gone = 0",
      {part});
  return rows.empty() ? 0 : rows.front()["n"].double_().value_or(0);
}

// The result goes below zero when more is held than is in stock: 10 on hand with 12 held gives -2.
std::optional<double> available(Store& store, int64_t part) {
  auto onHand = store.onHand(part).first;
  if (!onHand) return std::nullopt;
  return *onHand - held(store, part);
}

std::vector<KitCheck> check(Store& store, int64_t kit, double count, std::optional<int64_t> build) {
  // Stays absent when the given build is no longer held, since held then leaves out its
  // reservation too and adding it back would count stock twice.
  std::optional<double> own;
  if (build) {
    auto rows = store.db->query("SELECT count FROM builds WHERE id = ? AND status = 'held'", {*build});
    if (!rows.empty()) own = rows.front()["count"].double_();
  }
  std::vector<KitLine> kitLines = lines(store, kit);
  std::vector<KitCheck> out;
  if (kitLines.empty()) return out;

  std::vector<int64_t> parts;
  for (const KitLine& l : kitLines) parts.push_back(l.part);
  std::map<int64_t, OnHand> stock = store.onHandOf(parts);

  for (const KitLine& l : kitLines) {
    KitCheck c;
    c.part = l.part;
    c.name = l.name;
    c.unit = l.unit;
    c.each = l.qty;
    c.need = count * l.qty;
    auto found = stock.find(l.part);
    std::optional<double> onHand = found == stock.end() ? std::nullopt : found->second.first;
    // Never counted is kept apart from a count of 0: have stays absent and short_ stays 0, yet
    // build still treats the line as not covered.
    if (!onHand) {
      c.status = "count";
    } else {
      // With 10 on hand, 6 held by this build and 2 by another, have is 10 - 8 + 6 = 8. The amount
      // added back uses the held number of kits, not count, which may differ.
      double have = *onHand - held(store, l.part);
      // A held build does not compete with its own reservation.
      if (own) have += *own * l.qty;
      c.have = have;
      c.status = have >= c.need - tolerance ? "have" : "short";
      // A negative have counts as 0, so the shortage never exceeds the need: a need of 5 is short
      // by 2 with 3 available, and by 5 with -2.
      c.short_ = have >= c.need ? 0 : c.need - std::max(have, 0.0);
    }
    out.push_back(std::move(c));
  }
  return out;
}

int64_t hold(Store& store, int64_t kit, double count) {
  requirePositive(count, "The number of kits");
  StoreOperation op(store);
  // No stock is looked at here, so a hold can reserve more than there is. Just the number of kits
  // is stored; later changes to the kit's lines alter what is reserved.
  int64_t id = StoreWrites::insertLogged(store, "builds",
                                         "INSERT INTO builds (kit, count, status, made) VALUES (?,?, 'held', ?)",
                                         {kit, count, Store::now()});
  op.commit();
  return id;
}

std::vector<HeldBuild> heldBuilds(Store& store) {
  std::vector<HeldBuild> out;
  // The kit's gone flag is not tested, so a held build of a removed kit stays listed, as its
  // reservation also still counts in held.
  for (const SQLRow& r : store.db->query("SELECT b.id, b.kit, k.name, b.count, b.made FROM builds b JOIN kits k ON "
                                         "k.id = b.kit WHERE b.status = 'held' ORDER BY b.id"))
    out.push_back({idOf(r["id"], "build"), idOf(r["kit"], "kit"), r["name"].string(),
                   numberOf(r["count"], "build count"), r["made"].string()});
  return out;
}

void setBuild(Store& store, int64_t build, const std::string& status) { writeBuild(store, build, status, std::nullopt); }

void release(Store& store, int64_t build) {
  StoreOperation op(store);
  auto row = store.row("builds", "id = ?", {build});
  if (!row) throw SQLError("No build " + Number::integer(build));
  // Releasing a build that was made would hide that its stock was taken.
  if ((*row)["status"].string() != "held")
    throw SQLError("Build " + Number::integer(build) + " is not held and cannot be released");
  setBuild(store, build, "released");
  op.commit();
}

namespace {

BuildResult buildInside(Store& store, int64_t kit, double count, std::optional<int64_t> heldBuild, bool allowShort) {
  std::optional<double> heldCount;
  if (heldBuild) {
    auto row = store.row("builds", "id = ?", {*heldBuild});
    std::string name = "Build " + Number::integer(*heldBuild);
    if (!row) throw SQLError("No build " + Number::integer(*heldBuild));
    std::string status = (*row)["status"].string();
    // A build already made is refused, as its stock would otherwise be taken a second time.
    if (status == "built") throw SQLError(name + " was already built");
    if (status != "held") throw SQLError(name + " is not held and cannot be built");
    if ((*row)["kit"].int_() != std::optional<int64_t>(kit)) throw SQLError(name + " is a build of another kit");
    heldCount = (*row)["count"].double_();
  }

  BuildResult result;
  // This must run while the row still says 'held', because check adds back the build's own
  // reservation for that status alone.
  std::vector<KitCheck> checks = check(store, kit, count, heldBuild);
  for (const KitCheck& c : checks)
    if (c.status != "have") result.short_.push_back(c.name);
  // Nothing has been written yet, so the result carries just the short names, with built false and
  // no build id.
  if (!result.short_.empty() && !allowShort) return result;

  int64_t id;
  if (heldBuild) {
    id = *heldBuild;
    // The row records the number of kits really built.
    std::optional<double> newCount;
    if (heldCount != std::optional<double>(count)) newCount = count;
    // Ends the reservation before reorder runs. Take 10 on hand, a held need of 4 and a minimum of
    // 5: after the take 6 are available and no want is due. Were the row still held, available
    // would be 2 and a needless want of 8 would be added.
    writeBuild(store, id, "built", newCount);
  } else {
    std::string now = Store::now();
    id = StoreWrites::insertLogged(store, "builds",
                                   "INSERT INTO builds (kit, count, status, made, done) VALUES (?,?, 'built', ?, ?)",
                                   {kit, count, now, now});
  }

  TreeRank rank(store);
  std::vector<int64_t> parts;
  for (const KitCheck& c : checks) {
    // No place is given, so the part may come from several places. The full need is asked for even
    // when allowShort let a short line through.
    take(store, rank, c.part, c.need, "build", id, std::nullopt, "");
    parts.push_back(c.part);
  }
  result.reorders = reorder(store, parts);
  result.built = true;
  result.build = id;
  return result;
}

} // namespace

BuildResult build(Store& store, int64_t kit, double count, std::optional<int64_t> heldBuild, bool allowShort) {
  requirePositive(count, "The number of kits");
  // The check and every write of the build form one write operation, so
  // they see the same stock and land together or not at all.
  StoreOperation op(store);
  BuildResult result = buildInside(store, kit, count, heldBuild, allowShort);
  op.commit();
  return result;
}

std::vector<std::pair<std::string, double>> reorder(Store& store, const std::optional<std::vector<int64_t>>& parts) {
  // Every want of one call lands, or none.
  StoreOperation op(store);
  std::unordered_set<int64_t> open;
  for (const SQLRow& r : store.db->query("SELECT part FROM wants WHERE gone = 0 AND order_id IS NULL"))
    if (auto p = r["part"].int_()) open.insert(*p);

  // An absent list means every part, while an empty one means none.
  std::optional<std::unordered_set<int64_t>> listed;
  if (parts) listed.emplace(parts->begin(), parts->end());

  struct Candidate {
    int64_t id;
    std::string name;
    double min;
  };
  std::vector<Candidate> candidates;
  for (const SQLRow& r : store.db->query("SELECT id, name, min FROM parts WHERE gone = 0 AND min IS NOT NULL")) {
    int64_t id = idOf(r["id"], "part");
    if (listed && !listed->count(id)) continue;
    candidates.push_back({id, r["name"].string(), numberOf(r["min"], "minimum")});
  }
  Text::sortByLoweredName(candidates, [](const Candidate& c) -> const std::string& { return c.name; });

  // The stock of the candidates in one go; without a list their
  // reservations too, since every part is looked at.
  std::vector<int64_t> ids;
  for (const Candidate& c : candidates) ids.push_back(c.id);
  std::map<int64_t, OnHand> stock = parts ? store.onHandOf(ids) : store.onHandAll();
  std::optional<std::unordered_map<int64_t, double>> allHeld;
  if (!parts) allHeld = heldOfAll(store);

  std::vector<std::pair<std::string, double>> out;
  std::string project;
  for (const Candidate& c : candidates) {
    auto found = stock.find(c.id);
    // A part that was never counted gets no want, because there is no stock figure to compare with
    // the minimum.
    if (found == stock.end() || !found->second.first) continue;
    double avail = *found->second.first - (allHeld ? heldIn(*allHeld, c.id) : held(store, c.id));
    if (!(avail < c.min)) continue;
    if (open.count(c.id)) continue;

    // Restocks to twice the minimum: with a minimum of 10 and 4 available the want is 16, which
    // brings the available stock to 20. A part exactly at its minimum was already skipped above.
    double qty = 2 * c.min - avail;
    // A minimum or stock near the largest double would make an infinite want.
    StoreWrites::requireFinite(qty, "The restock quantity of " + c.name);
    if (project.empty()) project = Words::t("restock_project");
    StoreWrites::insertLogged(store, "wants", "INSERT INTO wants (part, qty, project, made) VALUES (?,?,?,?)",
                              {c.id, qty, project, Store::now()});
    out.emplace_back(c.name, qty);
  }
  op.commit();
  return out;
}

} // namespace Kits
} // namespace bc
