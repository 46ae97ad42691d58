#include "kit/stock/Kits.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "kit/stock/KitsInternal.h"
#include "kit/store/StoreWrites.h"

namespace bc {
namespace Kits {

const std::vector<std::string> reasons = {"used", "damaged", "returned", "test", "lost", "build"};

int64_t TreeRank::of(int64_t place) {
  if (!ranks_) {
    ranks_.emplace();
    int64_t i = 0;
    for (const PlaceRow& p : store_.placesTree()) ranks_->emplace(p.id, i++);
  }
  auto found = ranks_->find(place);
  // A fixed rank for places outside the live tree, after every live one.
  return found == ranks_->end() ? 9999 : found->second;
}

std::vector<int64_t> placesOldestFirst(Store& store, TreeRank& rank, int64_t part) {
  struct Keyed {
    int64_t place;
    int group;
    std::string received;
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
      if (!count || !(*count > 0)) continue;
      double here = std::min(remainder, *count);

      double cover = here;
      for (const OpenLot& lot : lotsIn(store, part, at)) {
        if (cover <= tolerance) break;
        double amount = std::min(cover, lot.left);
        auto before = store.row("lots", "id = ?", {lot.id});
        StoreWrites::updateLogged(store, "lots", lot.id, before, "UPDATE lots SET used = used + ? WHERE id = ?",
                                  {amount, lot.id});
        result.rows.push_back({at, lot.id, amount});
        cover -= amount;
      }
      // Stock that no open lot accounts for is taken all the same.
      if (cover > tolerance) result.rows.push_back({at, std::nullopt, cover});

      bool about = stock[0]["about"].int_() != std::optional<int64_t>(0);
      // The stock row was just read, so its part and place need no check.
      StoreWrites::setCount(store, part, at, *count - here, about);
      remainder -= here;
    }
  }

  std::string made = Store::now();
  for (const TakeRow& row : result.rows) {
    StoreWrites::insertLogged(store, "takes",
                              "INSERT INTO takes (part, place, lot, qty, reason, build, made, note) "
                              "VALUES (?,?,?,?,?,?,?,?)",
                              {part, row.place, row.lot, row.qty, reason, build, made, note});
  }
  op.commit();
  result.short_ = remainder > 0 ? remainder : 0;
  result.taken = qty - result.short_;
  return result;
}

// ---- Taking and moving stock ------------------------------------------------

std::vector<OpenLot> lotsIn(Store& store, int64_t part, int64_t place) {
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

TakeResult take(Store& store, int64_t part, double qty, const std::string& reason, std::optional<int64_t> build,
                std::optional<int64_t> place, const std::string& note) {
  TreeRank rank(store);
  return take(store, rank, part, qty, reason, build, place, note);
}

double move(Store& store, int64_t part, int64_t from, int64_t to, double qty) {
  if (!std::isfinite(qty)) throw SQLError("The quantity to move must be a finite number");
  // Moving onto the same place would change nothing.
  if (from == to) return 0;
  // The lots and both counts land together or not at all.
  StoreOperation op(store);
  auto stock = store.db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, from});
  double count = stock.empty() ? 0 : stock[0]["qty"].double_().value_or(0);
  double moved = std::min(count, qty);
  if (!(moved > 0)) {
    op.commit();
    return 0;
  }
  // Only now, with something to move, and before anything is written: the
  // destination must be a place (a gone one will do).
  StoreWrites::requireRows(store, part, to);

  double still = moved;
  for (const OpenLot& lot : lotsIn(store, part, from)) {
    if (still <= tolerance) break;
    auto before = store.row("lots", "id = ?", {lot.id});
    double amount = std::min(still, lot.left);
    if (amount >= lot.left - tolerance) {
      StoreWrites::updateLogged(store, "lots", lot.id, before, "UPDATE lots SET place = ? WHERE id = ?", {to, lot.id});
    } else {
      store.db->query("UPDATE lots SET qty = qty - ? WHERE id = ?", {amount, lot.id});
      StoreWrites::insertLogged(
          store, "lots",
          "INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost, opened) "
          "SELECT part, order_line, ?, ?, received, date_code, expiry, cost, opened FROM lots WHERE id = ?",
          {to, amount, lot.id});
      // The new lot's "add" comes before the old lot's "change".
      store.log("change", "lots", StoreWrites::keyOf(lot.id), before, store.row("lots", "id = ?", {lot.id}));
    }
    still -= amount;
  }

  bool about = stock[0]["about"].int_().value_or(0) != 0;
  StoreWrites::setCount(store, part, from, count - moved, about);
  StoreWrites::addCount(store, part, to, moved, false);
  op.commit();
  return moved;
}

} // namespace Kits
} // namespace bc
