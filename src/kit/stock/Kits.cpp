/*
 * Keeps workshop stock lot by lot: it takes and moves quantities, defines kits, holds and builds
 * them, writes restock wants and warns about shelf life. A build runs through check, then the
 * builds row, then one take per kit line, then reorder for the parts it used. Reservations are not
 * stored anywhere; they are worked out from the builds whose status is "held" and the current kit
 * lines. All state lives in the Store, and the functions that write open a StoreOperation, log the
 * row before and after, and commit last, so they can be nested in one another.
 */
#include "kit/stock/Kits.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/Clock.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/store/StoreWrites.h"

namespace bc {

// The kind is part of the id because one lot can give two warnings at once, e.g. "12-expired" and
// "12-open_too_long".
std::string ShelfWarning::id() const { return Number::integer(lot) + "-" + kind; }

namespace Kits {

// take stores its reason without checking it against this list; building a kit passes "build".
const std::vector<std::string> reasons = {"used", "damaged", "returned", "test", "lost", "build"};

namespace {

// Quantities closer than this count as equal when taking and moving stock.
constexpr double tolerance = 1e-9;

// A stored id that must be a number.
int64_t idOf(const SQLValue& v, const char* what) {
  auto id = v.int_();
  if (!id) throw SQLError(std::string("A stored ") + what + " id is not a number");
  return *id;
}

// A stored quantity that must be a number.
double numberOf(const SQLValue& v, const char* what) {
  auto n = v.double_();
  if (!n) throw SQLError(std::string("A stored ") + what + " is not a number");
  return *n;
}

// Refuses a quantity that would corrupt stock or reservations.
void requirePositive(double v, const char* what) {
  // NaN and infinity fail the first test, zero and negatives the second. A negative count or line
  // quantity would count as a negative reservation and raise what seems available.
  if (!std::isfinite(v) || !(v > 0)) throw SQLError(std::string(what) + " must be a number greater than 0");
}

Store::Key keyOf(int64_t id) { return {{"id", id}}; }

// The positions of the live places in tree order, read once when first
// needed and shared by every take of one build.
class TreeRank {
public:
  explicit TreeRank(Store& store) : store_(store) {}
  int64_t of(int64_t place) {
    // The tree is read on the first call and not again, so an object must not be kept across
    // changes to the places.
    if (!ranks_) {
      ranks_.emplace();
      int64_t i = 0;
      for (const PlaceRow& p : store_.placesTree()) ranks_->emplace(p.id, i++);
    }
    auto found = ranks_->find(place);
    // A fixed rank for places outside the live tree, after every live one.
    return found == ranks_->end() ? 9999 : found->second;
  }

private:
  Store& store_;
  // Absent until a place without open lots has to be ranked; a take from a given place never reads
  // the tree.
  std::optional<std::unordered_map<int64_t, int64_t>> ranks_;
};

// Orders the places holding a part for taking: first those with open lots, by the received time of
// their oldest lot, then those with a count but no lot, in tree order. Lots received on 2024-01-05
// in A and 2024-01-02 in B, with an unlotted count in C, give B, A, C.
std::vector<int64_t> placesOldestFirst(Store& store, TreeRank& rank, int64_t part) {
  struct Keyed {
    int64_t place;
    int group;
    std::string received;
    // The tie-breaker: the oldest lot's id in group 0, the tree position in group 1. The two are
    // never compared with each other, since group is compared first.
    int64_t third;
  };
  std::vector<Keyed> keyed;
  for (const SQLRow& r : store.db->query("SELECT place FROM stock WHERE part = ? AND qty IS NOT NULL AND qty > 0",
                                         {part})) {
    int64_t place = idOf(r["place"], "place");
    auto lots = lotsIn(store, part, place);
    if (!lots.empty())
      keyed.push_back({place, 0, lots.front().received, lots.front().id});
    else
      keyed.push_back({place, 1, "", rank.of(place)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.group, a.received, a.third) < std::tie(b.group, b.received, b.third);
  });
  std::vector<int64_t> out;
  out.reserve(keyed.size());
  for (const Keyed& k : keyed) out.push_back(k.place);
  return out;
}

// Lowers counts place by place until qty is covered, and records one takes row per lot touched.
// Taking 7 where A counts 5 with 3 in a lot, and B counts 10 with 4 in a lot, gives three rows: 3
// from A's lot, 2 from A without a lot, 2 from B's lot. Running out of stock is no error; the rest
// comes back in short_.
TakeResult take(Store& store, TreeRank& rank, int64_t part, double qty, const std::string& reason,
                std::optional<int64_t> build, std::optional<int64_t> place, const std::string& note) {
  // A count lowered by NaN would be stored as NULL, an infinite one as -inf.
  if (!std::isfinite(qty)) throw SQLError("The quantity to take must be a finite number");
  // The lots, the counts and the takes rows land together or not at all.
  StoreOperation op(store);
  TakeResult result;
  double remainder = qty;
  if (remainder > tolerance) {
    std::vector<int64_t> places = place ? std::vector<int64_t>{*place} : placesOldestFirst(store, rank, part);
    for (int64_t at : places) {
      if (remainder <= tolerance) break;
      auto stock = store.db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, at});
      if (stock.empty()) continue;
      auto count = stock[0]["qty"].double_();
      // An uncounted or empty place is passed over, so a take never starts from a missing or
      // negative count.
      if (!count || !(*count > 0)) continue;
      // Capped at the count, so the count written back below cannot fall under zero.
      double here = std::min(remainder, *count);

      double cover = here;
      // The lots come back as a finished list, oldest first, so raising used inside the loop does
      // not disturb the walk.
      for (const OpenLot& lot : lotsIn(store, part, at)) {
        if (cover <= tolerance) break;
        double amount = std::min(cover, lot.left);
        auto before = store.row("lots", "id = ?", {lot.id});
        store.db->query("UPDATE lots SET used = used + ? WHERE id = ?", {amount, lot.id});
        auto after = store.row("lots", "id = ?", {lot.id});
        store.log("change", "lots", keyOf(lot.id), before, after);
        result.rows.push_back({at, lot.id, amount});
        cover -= amount;
      }
      // Stock that no open lot accounts for is taken all the same.
      if (cover > tolerance) result.rows.push_back({at, std::nullopt, cover});

      // Only a stored 0 marks the count as exact; an absent flag keeps it approximate.
      bool about = stock[0]["about"].int_() != std::optional<int64_t>(0);
      // The stock row was just read, so its part and place need no check.
      StoreWrites::setCount(store, part, at, *count - here, about);
      remainder -= here;
    }
  }

  // One time for all rows of this take, read once so that they share it.
  std::string made = Store::now();
  for (const TakeRow& row : result.rows) {
    store.db->query("INSERT INTO takes (part, place, lot, qty, reason, build, made, note) VALUES (?,?,?,?,?,?,?,?)",
                    {part, row.place, row.lot, row.qty, reason, build, made, note});
    // Read before anything else is inserted, because the log entry below adds to the database
    // under its own steps and needs this row's id.
    int64_t id = store.db->lastID();
    store.log("add", "takes", keyOf(id), std::nullopt, store.row("takes", "id = ?", {id}));
  }
  op.commit();
  // Asking for 10 where only 7 are counted gives short_ 3 and taken 7.
  result.short_ = remainder > 0 ? remainder : 0;
  result.taken = qty - result.short_;
  return result;
}

// Held quantity of every part in one statement.
std::unordered_map<int64_t, double> heldOfAll(Store& store) {
  std::unordered_map<int64_t, double> out;
  for (const SQLRow& r : store.db->query(
           "SELECT l.part, COALESCE(SUM(b.count * l.qty), 0) AS n FROM builds b JOIN kit_lines l ON l.kit = b.kit "
           "WHERE b.status = 'held' AND l.gone = 0 GROUP BY l.part"))
    if (auto part = r["part"].int_()) out[*part] = r["n"].double_().value_or(0);
  return out;
}

double heldIn(const std::unordered_map<int64_t, double>& held, int64_t part) {
  // The map holds only parts on lines of held builds, so a missing part has nothing reserved.
  auto found = held.find(part);
  return found == held.end() ? 0 : found->second;
}

// Writes a build's status (and a changed count) in one logged change.
void writeBuild(Store& store, int64_t build, const std::string& status, std::optional<double> count) {
  // Sets done to the current time whatever the new status is, and leaves the count alone when none
  // is given. It does not check the old status; callers that care do so first.
  StoreOperation op(store);
  auto before = store.row("builds", "id = ?", {build});
  if (!before) throw SQLError("No build " + Number::integer(build));
  if (count)
    store.db->query("UPDATE builds SET status = ?, done = ?, count = ? WHERE id = ?",
                    {status, Store::now(), *count, build});
  else
    store.db->query("UPDATE builds SET status = ?, done = ? WHERE id = ?", {status, Store::now(), build});
  store.log("change", "builds", keyOf(build), before, store.row("builds", "id = ?", {build}));
  op.commit();
}

} // namespace

// ---- Taking and moving stock ------------------------------------------------

std::vector<OpenLot> lotsIn(Store& store, int64_t part, int64_t place) {
  // Open means not gone and with something left, where left is qty minus used: a lot of 10 with 4
  // used gives 6. Ordering by received and then id makes the oldest lot the first entry, which
  // placesOldestFirst and the loops in take and move depend on.
  std::vector<OpenLot> out;
  for (const SQLRow& r : store.db->query("SELECT id, qty - used AS left, received FROM lots WHERE part = ? AND "
                                         "place = ? AND gone = 0 AND qty - used > 0 ORDER BY received, id",
                                         {part, place}))
    out.push_back({idOf(r["id"], "lot"), numberOf(r["left"], "lot quantity"), r["received"].string()});
  return out;
}

std::vector<int64_t> placesOldestFirst(Store& store, int64_t part) {
  TreeRank rank(store);
  return placesOldestFirst(store, rank, part);
}

// Without a place, stock is drawn from all places, oldest first. Reservations of held builds are
// not looked at here, so a caller that must respect them has to ask check or available beforehand.
TakeResult take(Store& store, int64_t part, double qty, const std::string& reason, std::optional<int64_t> build,
                std::optional<int64_t> place, const std::string& note) {
  TreeRank rank(store);
  return take(store, rank, part, qty, reason, build, place, note);
}

// Moves at most what the source counts and returns the amount really moved. Moving 5 from a place
// that counts 6, in lots of 2 and 4, carries the first lot over whole and splits 3 off the second;
// the source keeps a count of 1.
double move(Store& store, int64_t part, int64_t from, int64_t to, double qty) {
  if (!std::isfinite(qty)) throw SQLError("The quantity to move must be a finite number");
  // Moving onto the same place would change nothing.
  if (from == to) return 0;
  // The lots and both counts land together or not at all.
  StoreOperation op(store);
  auto stock = store.db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, from});
  double count = stock.empty() ? 0 : stock[0]["qty"].double_().value_or(0);
  double moved = std::min(count, qty);
  // Covers a missing stock row, an empty count and a zero or negative qty alike: nothing is
  // written and the destination is not even checked.
  if (!(moved > 0)) {
    op.commit();
    return 0;
  }
  // Only now, with something to move, and before anything is written: the
  // destination must be a place (a gone one will do).
  StoreWrites::requireRows(store, part, to);

  double still = moved;
  // Quantity beyond the open lots still moves, but only in the two counts adjusted after this
  // loop.
  for (const OpenLot& lot : lotsIn(store, part, from)) {
    if (still <= tolerance) break;
    auto before = store.row("lots", "id = ?", {lot.id});
    double amount = std::min(still, lot.left);
    // A lot that would keep no more than the tolerance moves whole, with its id and used amount,
    // instead of leaving a crumb behind.
    if (amount >= lot.left - tolerance) {
      store.db->query("UPDATE lots SET place = ? WHERE id = ?", {to, lot.id});
    } else {
      // Lowering qty rather than raising used keeps the move from looking like consumption. The
      // split-off lot copies the received time, so it keeps its age in the oldest-first order at
      // the new place.
      store.db->query("UPDATE lots SET qty = qty - ? WHERE id = ?", {amount, lot.id});
      store.db->query(
          "INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost, opened) "
          "SELECT part, order_line, ?, ?, received, date_code, expiry, cost, opened FROM lots WHERE id = ?",
          {to, amount, lot.id});
      int64_t id = store.db->lastID();
      store.log("add", "lots", keyOf(id), std::nullopt, store.row("lots", "id = ?", {id}));
    }
    store.log("change", "lots", keyOf(lot.id), before, store.row("lots", "id = ?", {lot.id}));
    still -= amount;
  }

  bool about = stock[0]["about"].int_().value_or(0) != 0;
  StoreWrites::setCount(store, part, from, count - moved, about);
  StoreWrites::addCount(store, part, to, moved, false);
  op.commit();
  return moved;
}

// ---- Kits and kit lines -------------------------------------------------------

int64_t addKit(Store& store, const std::string& name) {
  StoreOperation op(store);
  store.db->query("INSERT INTO kits (name) VALUES (?)", {Text::trimSpaces(name)});
  int64_t id = store.db->lastID();
  store.log("add", "kits", keyOf(id), std::nullopt, store.row("kits", "id = ?", {id}));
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

// Keeps one live line per part in a kit: adding a part that is already there replaces its quantity
// and returns the old line's id. Adding 2 and then 5 leaves 5, not 7.
int64_t addLine(Store& store, int64_t kit, int64_t part, double qty) {
  requirePositive(qty, "The quantity per kit");
  StoreOperation op(store);
  auto rows = store.db->query("SELECT id FROM kit_lines WHERE kit = ? AND part = ? AND gone = 0", {kit, part});
  if (!rows.empty()) {
    if (auto id = rows.front()["id"].int_()) {
      setLineQty(store, *id, qty);
      op.commit();
      return *id;
    }
  }
  store.db->query("INSERT INTO kit_lines (kit, part, qty) VALUES (?,?,?)", {kit, part, qty});
  int64_t id = store.db->lastID();
  store.log("add", "kit_lines", keyOf(id), std::nullopt, store.row("kit_lines", "id = ?", {id}));
  op.commit();
  return id;
}

void setLineQty(Store& store, int64_t line, double qty) {
  requirePositive(qty, "The quantity per kit");
  StoreOperation op(store);
  auto before = store.row("kit_lines", "id = ?", {line});
  if (!before) throw SQLError("No kit line " + Number::integer(line));
  auto old = (*before)["qty"].double_();
  // Setting the quantity it already has writes neither the row nor a log entry.
  if (!old || *old != qty) {
    store.db->query("UPDATE kit_lines SET qty = ? WHERE id = ?", {qty, line});
    store.log("change", "kit_lines", keyOf(line), before, store.row("kit_lines", "id = ?", {line}));
  }
  op.commit();
}

// Lines whose part is gone are left out too. Since check is built on this list, and build on
// check, such a part is neither checked nor taken.
std::vector<KitLine> lines(Store& store, int64_t kit) {
  std::vector<KitLine> out;
  for (const SQLRow& r : store.db->query("SELECT l.id, l.part, p.name, p.unit, l.qty FROM kit_lines l JOIN parts p "
                                         "ON p.id = l.part WHERE l.kit = ? AND l.gone = 0 AND p.gone = 0",
                                         {kit}))
    out.push_back({idOf(r["id"], "kit line"), idOf(r["part"], "part"), r["name"].string(), r["unit"].string(),
                   numberOf(r["qty"], "kit line quantity")});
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
    // Several kits may share a name, so each name is listed once; names that differ only in letter
    // case both stay.
    if (seen.insert(name).second) out.push_back(std::move(name));
  }
  Text::sortByLoweredName(out, [](const std::string& s) -> const std::string& { return s; });
  return out;
}

// ---- Builds, held builds and restock wants -----------------------------------

double held(Store& store, int64_t part) {
  // Sums kits times quantity per kit: 2 held kits needing 3 each and 1 held kit needing 4 reserve
  // 10. The current lines are used, so editing a line changes what builds already held reserve.
  auto rows = store.db->query(
      "SELECT COALESCE(SUM(b.count * l.qty), 0) AS n FROM builds b JOIN kit_lines l ON l.kit = b.kit "
      "WHERE b.status = 'held' AND l.part = ? AND l.gone = 0",
      {part});
  return rows.empty() ? 0 : rows.front()["n"].double_().value_or(0);
}

std::optional<double> available(Store& store, int64_t part) {
  auto onHand = store.onHand(part).first;
  if (!onHand) return std::nullopt;
  // Can be negative, since holding a build does not ask whether the stock is there. Without a
  // count the result is absent rather than zero.
  return *onHand - held(store, part);
}

// Compares each line's need with the stock not reserved by other builds. With 10 on hand and 8
// reserved, 6 of them by this very build, 10 - 8 + 6 = 8 is at hand; needing 9 gives "short" by 1.
std::vector<KitCheck> check(Store& store, int64_t kit, double count, std::optional<int64_t> build) {
  std::optional<double> own;
  if (build) {
    // Only a build that is still held is credited, because any other status is not in the sum that
    // held subtracts.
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
    if (!onHand) {
      // A part without a count cannot be judged, so it gets its own status, and have and short_
      // stay as they were initialised.
      c.status = "count";
    } else {
      double have = *onHand - held(store, l.part);
      // A held build does not compete with its own reservation.
      if (own) have += *own * l.qty;
      c.have = have;
      c.status = have >= c.need - tolerance ? "have" : "short";
      // A negative have counts as zero here, so the shortage never exceeds the need.
      c.short_ = have >= c.need ? 0 : c.need - std::max(have, 0.0);
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The row with status "held" is itself the reservation: no stock is touched and no shortage is
// checked.
int64_t hold(Store& store, int64_t kit, double count) {
  requirePositive(count, "The number of kits");
  StoreOperation op(store);
  store.db->query("INSERT INTO builds (kit, count, status, made) VALUES (?,?, 'held', ?)", {kit, count, Store::now()});
  int64_t id = store.db->lastID();
  store.log("add", "builds", keyOf(id), std::nullopt, store.row("builds", "id = ?", {id}));
  op.commit();
  return id;
}

std::vector<HeldBuild> heldBuilds(Store& store) {
  std::vector<HeldBuild> out;
  for (const SQLRow& r : store.db->query("SELECT b.id, b.kit, k.name, b.count, b.made FROM builds b JOIN kits k ON "
                                         "k.id = b.kit WHERE b.status = 'held' ORDER BY b.id"))
    out.push_back({idOf(r["id"], "build"), idOf(r["kit"], "kit"), r["name"].string(),
                   numberOf(r["count"], "build count"), r["made"].string()});
  return out;
}

// Writes the status without checking the old one; release does that check before coming here.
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

// Must run inside the caller's StoreOperation, since the row, the takes and the wants are written
// separately. All refusals come before the first write.
BuildResult buildInside(Store& store, int64_t kit, double count, std::optional<int64_t> heldBuild, bool allowShort) {
  std::optional<double> heldCount;
  if (heldBuild) {
    auto row = store.row("builds", "id = ?", {*heldBuild});
    std::string name = "Build " + Number::integer(*heldBuild);
    if (!row) throw SQLError("No build " + Number::integer(*heldBuild));
    std::string status = (*row)["status"].string();
    if (status == "built") throw SQLError(name + " was already built");
    if (status != "held") throw SQLError(name + " is not held and cannot be built");
    // Building another kit against this row would credit a reservation that was made for different
    // parts.
    if ((*row)["kit"].int_() != std::optional<int64_t>(kit)) throw SQLError(name + " is a build of another kit");
    heldCount = (*row)["count"].double_();
  }

  BuildResult result;
  std::vector<KitCheck> checks = check(store, kit, count, heldBuild);
  for (const KitCheck& c : checks)
    if (c.status != "have") result.short_.push_back(c.name);
  // A shortage is reported in the result rather than thrown, and nothing has been written at this
  // point.
  if (!result.short_.empty() && !allowShort) return result;

  int64_t id;
  if (heldBuild) {
    id = *heldBuild;
    // The row records the number of kits really built.
    std::optional<double> newCount;
    // Holding 5 and building 3 rewrites the count to 3; with an equal count only the status and
    // done change.
    if (heldCount != std::optional<double>(count)) newCount = count;
    // The status must change before reorder runs: while the build is still "held", its reservation
    // would be subtracted on top of the stock it has just taken.
    writeBuild(store, id, "built", newCount);
  } else {
    std::string now = Store::now();
    store.db->query("INSERT INTO builds (kit, count, status, made, done) VALUES (?,?, 'built', ?, ?)",
                    {kit, count, now, now});
    id = store.db->lastID();
    store.log("add", "builds", keyOf(id), std::nullopt, store.row("builds", "id = ?", {id}));
  }

  TreeRank rank(store);
  std::vector<int64_t> parts;
  for (const KitCheck& c : checks) {
    // With allowShort this takes whatever is there; a part that runs out does not stop the others.
    take(store, rank, c.part, c.need, "build", id, std::nullopt, "");
    parts.push_back(c.part);
  }
  // For a kit without lines the list is empty, which means no parts. It is not the same as passing
  // no list, which would look at every part.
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

// Writes a want for each part whose available stock is below its minimum, and returns the names
// and quantities. With a list only those parts are looked at, without one all live parts that have
// a minimum.
std::vector<std::pair<std::string, double>> reorder(Store& store, const std::optional<std::vector<int64_t>>& parts) {
  // Every want of one call lands, or none.
  StoreOperation op(store);
  // Parts that already have a want not yet on an order; skipping them keeps repeated calls from
  // piling up wants.
  std::unordered_set<int64_t> open;
  for (const SQLRow& r : store.db->query("SELECT part FROM wants WHERE gone = 0 AND order_id IS NULL"))
    if (auto p = r["part"].int_()) open.insert(*p);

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
    // An uncounted part gets no want, as its shortage is unknown.
    if (found == stock.end() || !found->second.first) continue;
    double avail = *found->second.first - (allHeld ? heldIn(*allHeld, c.id) : held(store, c.id));
    // Being exactly at the minimum is enough and triggers nothing.
    if (!(avail < c.min)) continue;
    if (open.count(c.id)) continue;

    // Fills up to twice the minimum: with a minimum of 10 and 4 available it wants 16.
    // Reservations can make the available amount negative, and -3 then gives 23.
    double qty = 2 * c.min - avail;
    // A minimum or stock near the largest double would make an infinite want.
    StoreWrites::requireFinite(qty, "The restock quantity of " + c.name);
    if (project.empty()) project = Words::t("restock_project");
    store.db->query("INSERT INTO wants (part, qty, project, made) VALUES (?,?,?,?)", {c.id, qty, project, Store::now()});
    int64_t id = store.db->lastID();
    store.log("add", "wants", keyOf(id), std::nullopt, store.row("wants", "id = ?", {id}));
    out.emplace_back(c.name, qty);
  }
  op.commit();
  return out;
}

// ---- Shelf life ----------------------------------------------------------------

void openLot(Store& store, int64_t lot, const std::string& when) {
  // An empty time means now, and an earlier opening is overwritten. The text is stored unchecked;
  // shelf passes over an opening it cannot read.
  StoreOperation op(store);
  auto before = store.row("lots", "id = ?", {lot});
  if (!before) throw SQLError("No lot " + Number::integer(lot));
  std::string opened = when.empty() ? Store::now() : when;
  store.db->query("UPDATE lots SET opened = ? WHERE id = ?", {opened, lot});
  store.log("change", "lots", keyOf(lot), before, store.row("lots", "id = ?", {lot}));
  op.commit();
}

// Reads a stored time text. Fewer than 10 characters give nothing, 10 to 19 are read as a day and
// stand for its start, and from 20 on the first 20 are read as a full UTC time.
std::optional<std::chrono::system_clock::time_point> when(std::string_view text) {
  // Lengths count characters; a text of plain ASCII (no CR, which pairs with
  // a following LF) has as many as it has bytes.
  size_t length = text.size();
  if (length >= 20) {
    bool simple = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c != '\r'; });
    if (!simple) length = Text::graphemeCount(text);
  }
  if (length < 10) return std::nullopt;
  if (length < 20) {
    auto d = Clock::readDay(text.substr(0, 10));
    if (!d) return std::nullopt;
    return std::chrono::system_clock::time_point(*d);
  }
  return Clock::readUTC(text.substr(0, 20));
}

int64_t dayDiff(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) noexcept {
  // Both ends are cut down to their UTC day first, so 23:00 to 01:00 the next night is 1 day, not
  // 0. The result is negative when to lies on an earlier day.
  return (std::chrono::floor<std::chrono::days>(to) - std::chrono::floor<std::chrono::days>(from)).count();
}

std::vector<ShelfWarning> shelf(Store& store, const std::string& at) {
  auto now = when(at.empty() ? Store::now() : at);
  // An unreadable time gives no warnings instead of an error.
  if (!now) return {};

  std::vector<ShelfWarning> out;
  // A workshop keeps tens of thousands of received lots, and most have
  // neither an expiry nor an opening: those are passed over in the scan of
  // the lots, before their part is looked up, and the rest is stepped
  // through rather than copied into rows. The lots are still scanned in
  // their stored order with each part looked up by its id, so warnings of
  // equal names keep the order they had.
  store.db->each("SELECT l.id, p.name, l.expiry, l.opened, p.floor_life FROM lots l JOIN parts p ON p.id = l.part "
                 "WHERE l.gone = 0 AND p.gone = 0 AND l.qty - l.used > 0 AND (l.expiry <> '' OR l.opened <> '')",
                 {}, [&](const SQLCursor& r) {
    auto id = r.int_(0);
    if (!id) throw SQLError("A stored lot id is not a number");
    const std::string_view expiry = r.text(2), opened = r.text(3);
    if (expiry.empty() && opened.empty()) return;
    const int64_t lot = *id;
    const std::string name(r.text(1));
    if (!expiry.empty()) {
      if (auto e = when(expiry)) {
        // Seen from 10 March, an expiry on 9 March is "expired", 10 March is "expires_soon" with 0
        // days, 9 April still warns with 30, and 10 April does not. The expiry day itself still
        // counts as usable.
        int64_t days = dayDiff(*now, *e);
        if (days < 0)
          out.push_back({lot, name, "expired", std::string(expiry), std::nullopt, std::nullopt, std::nullopt});
        else if (days <= 30)
          out.push_back({lot, name, "expires_soon", std::string(expiry), days, std::nullopt, std::nullopt});
      }
    }
    const auto life = r.double_(4);
    if (!opened.empty() && life && *life > 0) {
      // An opening in the future is ignored, as it would give negative hours.
      if (auto o = when(opened); o && *o <= *now) {
        // Whole hours, rounded down: with a floor life of 24, a lot open for 24 hours 59 minutes
        // does not warn yet, and one open for 25 hours does.
        int64_t hours = std::chrono::duration_cast<std::chrono::seconds>(*now - *o).count() / 3600;
        if (double(hours) > *life) out.push_back({lot, name, "open_too_long", "", std::nullopt, hours, *life});
      }
    }
  });

  // Expired lots come first, then those open too long, then those expiring soon; within a kind the
  // lower-cased part name decides.
  auto rank = [](const std::string& kind) { return kind == "expired" ? 0 : kind == "open_too_long" ? 1 : 2; };
  std::vector<std::pair<std::pair<int, std::string>, ShelfWarning>> keyed;
  keyed.reserve(out.size());
  // The lowered name is worked out once per warning instead of in every comparison. The braces
  // evaluate from left to right, so it is read before the warning may be moved from.
  for (ShelfWarning& w : out) keyed.push_back({{rank(w.kind), Text::lower(w.part)}, std::move(w)});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

} // namespace Kits
} // namespace bc
