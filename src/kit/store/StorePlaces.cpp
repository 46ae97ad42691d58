// Places and stock counts: the tree of storage places, and the count of each
// part at each place.

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"
#include "kit/base/Text.h"

namespace bc {

namespace {

// A place's name and parent link as the path walk needs them.
struct PlaceLink {
  std::string name;
  std::optional<int64_t> parent;
};

// The paths of several places at once. One statement reads every place on
// the way up from them (gone ones too); the walk then runs in memory and
// stops before a place already on the path, so a parent loop made outside
// the store's operations cannot hang it.
std::unordered_map<int64_t, std::vector<std::string>> pathsOf(SQLDatabase& db, const std::vector<int64_t>& ids) {
  std::unordered_map<int64_t, std::vector<std::string>> paths;
  if (ids.empty()) return paths;

  auto rows = db.query(
      "WITH RECURSIVE up(id) AS ("
      "  SELECT value FROM json_each(?) "
      "  UNION "
      "  SELECT CAST(p.parent AS INTEGER) FROM places p JOIN up ON p.id = up.id "
      "  WHERE typeof(p.parent) IN ('integer', 'real')) "
      "SELECT id, name, parent FROM places WHERE id IN (SELECT id FROM up)",
      {Json::idList(ids)});

  std::unordered_map<int64_t, PlaceLink> links;
  for (const auto& r : rows) {
    const SQLValue& parent = r["parent"];
    std::optional<int64_t> up;
    if (parent.kind() == SQLValue::Kind::int_ || parent.kind() == SQLValue::Kind::real) up = parent.int_();
    links[r["id"].int_().value_or(0)] = {r["name"].string(), up};
  }

  for (int64_t id : ids) {
    if (paths.count(id)) continue;
    std::vector<std::string> path;  // leaf first, turned round below
    std::set<int64_t> seen;
    std::optional<int64_t> at = id;
    while (at && !seen.count(*at)) {
      auto it = links.find(*at);
      if (it == links.end()) break;
      seen.insert(*at);
      path.push_back(it->second.name);
      at = it->second.parent;
    }
    std::reverse(path.begin(), path.end());
    paths[id] = std::move(path);
  }
  return paths;
}

// Sums counted rows of (qty, about) into an on-hand pair. A quantity that is
// not a number (which none of the store's writes makes) is skipped; an about
// that does not read as an integer counts as approximate.
struct OnHandSum {
  std::optional<double> qty;
  bool about = false;
  void add(const SQLValue& q, const SQLValue& a) { add(q.double_(), a.int_()); }
  // The same from the double view of the quantity and the integer view of the flag.
  void add(std::optional<double> v, std::optional<int64_t> flag) {
    if (!v) return;
    qty = qty.value_or(0) + *v;
    if (!flag || *flag != 0) about = true;
  }
  OnHand pair() const { return {qty, qty ? about : false}; }
};

// One counted stock row of a part, as the on-hand sums read it.
struct Counted {
  int64_t part;
  int64_t place;
  std::optional<double> qty;
  std::optional<int64_t> about;
};

// The on-hand sums of counted rows that come part after part, each part's
// in the order they are added up; parts whose rows hold no number are left out.
std::map<int64_t, OnHand> sums(const std::vector<Counted>& counted) {
  std::map<int64_t, OnHand> out;
  for (size_t i = 0; i < counted.size();) {
    OnHandSum sum;
    size_t j = i;
    for (; j < counted.size() && counted[j].part == counted[i].part; ++j) sum.add(counted[j].qty, counted[j].about);
    if (sum.qty) out.emplace_hint(out.end(), counted[i].part, sum.pair());
    i = j;
  }
  return out;
}

// Per-level lookup of findPlace and ensurePlace.
std::optional<int64_t> childNamed(SQLDatabase& db, std::optional<int64_t> parent, const std::string& name) {
  auto rows = db.query("SELECT id FROM places WHERE gone = 0 AND parent IS ? AND name = ? COLLATE NOCASE",
                       {parent, name});
  if (rows.empty()) return std::nullopt;
  return rows.front()["id"].int_();
}

} // namespace

// ---- Places -------------------------------------------------------------------

std::vector<PlaceRow> Store::placesTree() {
  auto rows = db->query("SELECT id, name, parent, kind FROM places WHERE gone = 0 ORDER BY position, id");

  // Children by parent in query order; a parent that is NULL or not a number is the top level.
  std::unordered_map<int64_t, std::vector<const SQLRow*>> children;
  std::vector<const SQLRow*> top;
  for (const auto& r : rows) {
    const SQLValue& parent = r["parent"];
    if (parent.kind() == SQLValue::Kind::int_ || parent.kind() == SQLValue::Kind::real)
      children[*parent.int_()].push_back(&r);
    else
      top.push_back(&r);
  }

  // Depth first, pre-order, with an explicit stack so a very deep tree cannot
  // overflow the call stack. Only places reached from the top are listed,
  // which leaves out whatever lies below a gone or missing place or in a loop.
  std::vector<PlaceRow> list;
  list.reserve(rows.size());
  struct Level {
    const std::vector<const SQLRow*>* group;
    size_t next;
  };
  std::vector<Level> stack{{&top, 0}};
  std::vector<std::string> path;
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.group->size()) {
      stack.pop_back();
      if (!path.empty()) path.pop_back();
      continue;
    }
    const SQLRow& r = *(*level.group)[level.next++];
    int64_t id = r["id"].int_().value_or(0);
    PlaceRow p{id, r["name"].string(), r["kind"].string(), int64_t(path.size()), {}};
    p.path.reserve(path.size() + 1);
    p.path = path;
    p.path.push_back(p.name);
    path.push_back(p.name);
    list.push_back(std::move(p));
    auto it = children.find(id);
    if (it != children.end()) {
      stack.push_back({&it->second, 0});
    } else {
      path.pop_back();
    }
  }
  return list;
}

std::vector<std::string> Store::placePath(int64_t id) { return pathsOf(*db, {id})[id]; }

int64_t Store::addPlace(const std::string& name, std::optional<int64_t> parent, const std::string& kind) {
  StoreOperation op(*this);
  auto n = db->query("SELECT COUNT(*) AS n FROM places WHERE parent IS ?", {parent});
  int64_t position = n.empty() ? 0 : n.front()["n"].int_().value_or(0);
  int64_t id =
      StoreWrites::insertLogged(*this, "places", "INSERT INTO places (name, parent, kind, position) VALUES (?,?,?,?)",
                                {name, parent, kind, position});
  op.commit();
  return id;
}

std::optional<int64_t> Store::findPlace(const std::vector<std::string>& path) {
  if (path.empty()) return std::nullopt;
  std::optional<int64_t> parent;
  for (const auto& name : path) {
    parent = childNamed(*db, parent, name);
    if (parent) continue;
    // A lone name also finds the one live place of that name anywhere.
    if (path.size() != 1) return std::nullopt;
    auto rows = db->query("SELECT id FROM places WHERE gone = 0 AND name = ? COLLATE NOCASE", {name});
    if (rows.size() != 1) return std::nullopt;
    return rows.front()["id"].int_();
  }
  return parent;
}

int64_t Store::ensurePlace(const std::vector<std::string>& path, const std::string& kind) {
  if (auto found = findPlace(path)) return *found;
  if (path.empty()) throw SQLError("A place needs at least one name");
  // The levels it adds land together or not at all.
  StoreOperation op(*this);
  std::optional<int64_t> parent;
  for (size_t i = 0; i < path.size(); ++i) {
    auto id = childNamed(*db, parent, path[i]);
    if (!id) id = addPlace(path[i], parent, i + 1 == path.size() ? kind : "");
    parent = id;
  }
  op.commit();
  return *parent;
}

void Store::renamePlace(int64_t id, const std::string& name, std::optional<std::string> kind) {
  StoreOperation op(*this);
  // Renaming nothing would log a change of a row that is not there.
  SQLRow before = StoreWrites::requireRow(*this, "places", id, "place");
  StoreWrites::updateLogged(*this, "places", id, before,
                            "UPDATE places SET name = ?, kind = COALESCE(?, kind) WHERE id = ?", {name, kind, id});
  op.commit();
}

// ---- Stock counts -------------------------------------------------------------

void StoreWrites::requireRows(Store& store, int64_t part, int64_t place) {
  auto found = store.db->query("SELECT EXISTS (SELECT 1 FROM parts WHERE id = ?) AS part, "
                               "EXISTS (SELECT 1 FROM places WHERE id = ?) AS place",
                               {part, place});
  if (found.empty() || found.front()["part"].int_() != std::optional<int64_t>(1))
    throw SQLError("No part with id " + Number::integer(part));
  if (found.front()["place"].int_() != std::optional<int64_t>(1))
    throw SQLError("No place with id " + Number::integer(place));
}

void StoreWrites::setCount(Store& store, int64_t part, int64_t place, std::optional<double> qty, bool about) {
  if (qty) requireFinite(*qty, "A count");
  StoreOperation op(store);
  auto before = store.row("stock", "part = ? AND place = ?", {part, place});
  store.db->query("INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) "
                  "ON CONFLICT (part, place) DO UPDATE SET qty = excluded.qty, about = excluded.about, "
                  "counted = excluded.counted",
                  {part, place, qty, about ? 1 : 0, qty ? Store::now() : std::string()});
  auto after = store.row("stock", "part = ? AND place = ?", {part, place});
  store.log(before ? "change" : "add", "stock", {{"part", part}, {"place", place}}, before, after);
  op.commit();
}

void StoreWrites::addCount(Store& store, int64_t part, int64_t place, double qty, bool about) {
  requireFinite(qty, "A quantity to add");
  StoreOperation op(store);
  auto stored = store.row("stock", "part = ? AND place = ?", {part, place});
  double old = 0;
  bool approximate = about;
  if (stored) {
    old = (*stored)["qty"].double_().value_or(0);
    approximate = approximate || (*stored)["about"].int_().value_or(0) != 0;
  }
  if (!std::isfinite(qty + old)) throw SQLError("The count after adding must be a finite number");
  setCount(store, part, place, qty + old, approximate);
  op.commit();
}

void Store::setCount(int64_t part, int64_t place, std::optional<double> qty, bool about) {
  if (qty) StoreWrites::requireFinite(*qty, "A count");
  StoreWrites::requireRows(*this, part, place);
  StoreWrites::setCount(*this, part, place, qty, about);
}

void Store::addCount(int64_t part, int64_t place, double qty, bool about) {
  StoreWrites::requireFinite(qty, "A quantity to add");
  StoreWrites::requireRows(*this, part, place);
  StoreWrites::addCount(*this, part, place, qty, about);
}

OnHand Store::onHand(int64_t part) {
  OnHandSum sum;
  for (const auto& r : db->query("SELECT s.qty, s.about FROM stock s JOIN places p ON p.id = s.place "
                                 "WHERE s.part = ? AND p.gone = 0 AND s.qty IS NOT NULL ORDER BY s.place",
                                 {part}))
    sum.add(r["qty"], r["about"]);
  return sum.pair();
}

std::map<int64_t, OnHand> Store::onHandAll() {
  // Two plain scans (live places, counted stock) are much cheaper than a join
  // that looks up every stock row's place; the join is then made in memory.
  std::vector<int64_t> live;
  db->each("SELECT id FROM places WHERE gone = 0", {}, [&](const SQLCursor& r) {
    if (r.kind(0) == SQLValue::Kind::int_) live.push_back(*r.int_(0));
  });
  std::sort(live.begin(), live.end());

  std::vector<Counted> counted;
  db->each("SELECT part, place, qty, about FROM stock WHERE qty IS NOT NULL", {}, [&](const SQLCursor& r) {
    // Only integer ids can equal a place's or part's id in onHand's statement.
    if (r.kind(0) != SQLValue::Kind::int_ || r.kind(1) != SQLValue::Kind::int_) return;
    int64_t place = *r.int_(1);
    if (!std::binary_search(live.begin(), live.end(), place)) return;
    counted.push_back({*r.int_(0), place, r.double_(2), r.int_(3)});
  });
  // By part, then place: the order in which onHand's own statement adds one
  // part's rows, so the sums come out the same to the last bit.
  auto byPartAndPlace = [](const Counted& a, const Counted& b) {
    return a.part != b.part ? a.part < b.part : a.place < b.place;
  };
  if (!std::is_sorted(counted.begin(), counted.end(), byPartAndPlace))
    std::sort(counted.begin(), counted.end(), byPartAndPlace);
  return sums(counted);
}

std::map<int64_t, OnHand> Store::onHandOf(const std::vector<int64_t>& parts) {
  std::map<int64_t, OnHand> some;
  if (parts.empty()) return some;
  // Each part's rows in place order, as in onHand's own statement.
  std::vector<Counted> counted;
  db->each("SELECT s.part, s.qty, s.about FROM stock s JOIN places p ON p.id = s.place "
           "WHERE s.part IN (SELECT value FROM json_each(?)) AND p.gone = 0 AND s.qty IS NOT NULL "
           "ORDER BY s.part, s.place",
           {Json::idList(parts)}, [&](const SQLCursor& r) {
             // Parts come in order; only an integer one names a part.
             if (r.kind(0) == SQLValue::Kind::int_) counted.push_back({*r.int_(0), 0, r.double_(1), r.int_(2)});
           });
  return sums(counted);
}

std::vector<StockRow> Store::stockFor(int64_t part) {
  auto rows = db->query("SELECT s.place, s.qty, s.about FROM stock s JOIN places p ON p.id = s.place "
                        "WHERE s.part = ? AND p.gone = 0",
                        {part});
  std::vector<int64_t> places;
  for (const auto& r : rows) places.push_back(r["place"].int_().value_or(0));
  auto paths = pathsOf(*db, places);

  struct Keyed {
    std::vector<std::string> key;
    StockRow row;
  };
  std::vector<Keyed> list;
  list.reserve(rows.size());
  for (const auto& r : rows) {
    StockRow s;
    s.place = r["place"].int_().value_or(0);
    s.path = paths[s.place];
    s.qty = r["qty"].double_();
    s.about = r["about"].int_() != std::optional<int64_t>(0);
    std::vector<std::string> key;
    for (const auto& name : s.path) key.push_back(Text::nfc(Text::lower(name)));
    list.push_back({std::move(key), std::move(s)});
  }
  // Name by name; a path that leads into a longer one comes first.
  std::stable_sort(list.begin(), list.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<StockRow> sorted;
  sorted.reserve(list.size());
  for (auto& k : list) sorted.push_back(std::move(k.row));
  return sorted;
}

} // namespace bc
