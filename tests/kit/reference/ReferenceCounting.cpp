// Count queues and the due list as the engine worked it out before it was made faster, kept
// word for word to check that the faster code gives the same results.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "kit/base/Clock.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "HostConnection.h"
#include "kit/base/Text.h"
#include "reference/Reference.h"

namespace bc::reference {

using Counting::day;
using Counting::interval;

namespace {

// The fields of an entry that come from its stock row.
void fillStock(CountItem& item, const SQLValue& qty, const SQLValue& about, const SQLValue& counted) {
  item.qty = qty.double_();
  item.about = about.int_() != std::optional<int64_t>(0);
  item.counted = counted.string();
}

// Lower-cased names, each name of a part worked out once per call.
class LowerNames {
public:
  const std::string& of(int64_t part, const std::string& name) {
    auto it = cache_.find(part);
    if (it == cache_.end()) it = cache_.emplace(part, Text::lower(name)).first;
    return it->second;
  }

private:
  std::unordered_map<int64_t, std::string> cache_;
};

// The entries of the given live places (with their tree paths), place after
// place in the given order, each place's parts by lower-cased name and, for
// equal names, in stock row order (the order the place's own index gives).
// One statement reads the stock of all of them.
std::vector<CountItem> itemsOf(Store& store, const std::vector<const PlaceRow*>& places, size_t treeSize) {
  std::vector<CountItem> out;
  if (places.empty()) return out;

  // The tie order is made explicit below, so the database may walk the
  // tables in whatever order is cheapest: for a few places the place index,
  // for many of them one pass over the stock ("+" keeps the index out), which
  // is several times faster than a lookup per stock row.
  static const std::string select =
      "SELECT s.rowid AS stock, s.place, s.part, p.name, p.unit, s.qty, s.about, s.counted FROM stock s JOIN parts p "
      "ON p.id = s.part WHERE p.gone = 0";
  std::vector<SQLRow> rows;
  if (places.size() >= treeSize) {
    // Every place (or a list as long as the tree): rows of other places are passed over below.
    rows = store.db->query(select);
  } else {
    std::vector<int64_t> ids;
    ids.reserve(places.size());
    for (const PlaceRow* p : places) ids.push_back(p->id);
    bool many = places.size() * 8 > treeSize;
    rows = store.db->query(select + (many ? " AND +s.place" : " AND s.place") + " IN (SELECT value FROM json_each(?))",
                           {Json::idList(ids)});
  }

  // Rows by place, in the order the database returned them.
  std::unordered_map<int64_t, std::vector<const SQLRow*>> byPlace;
  for (const SQLRow& r : rows) {
    auto place = r["place"].int_();
    if (!place) continue;
    byPlace[*place].push_back(&r);
  }

  out.reserve(rows.size());
  LowerNames lower;
  for (const PlaceRow* p : places) {
    auto found = byPlace.find(p->id);
    if (found == byPlace.end()) continue;
    struct Entry {
      const std::string* key;
      int64_t stock;
      const SQLRow* row;
    };
    std::vector<Entry> entries;
    entries.reserve(found->second.size());
    for (const SQLRow* r : found->second) {
      auto part = (*r)["part"].int_();
      if (!part) throw SQLError("A stock row of place " + Number::integer(p->id) + " names no part");
      entries.push_back({&lower.of(*part, (*r)["name"].string()), (*r)["stock"].int_().value_or(0), r});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      int c = a.key->compare(*b.key);
      return c != 0 ? c < 0 : a.stock < b.stock;
    });
    for (const Entry& e : entries) {
      const SQLRow& r = *e.row;
      CountItem item;
      item.part = *r["part"].int_();
      item.name = r["name"].string();
      item.unit = r["unit"].string();
      item.place = p->id;
      item.path = std::make_shared<const std::vector<std::string>>(p->path);
      fillStock(item, r["qty"], r["about"], r["counted"]);
      out.push_back(std::move(item));
    }
  }
  return out;
}

// Whole days between two UTC midnights.
int64_t ageInDays(std::chrono::sys_days from, std::chrono::sys_days to) { return Clock::daysBetween(from, to); }

// A JSON integer (-?(0|[1-9][0-9]*)) at the start of s, at most maxDigits
// digits long; its length, or 0 when there is none.
size_t jsonInteger(std::string_view s, size_t maxDigits) {
  size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0, start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  size_t digits = i - start;
  if (digits == 0 || digits > maxDigits || (digits > 1 && s[start] == '0')) return 0;
  return i;
}

// The place named by the key of a stock history record: the member "place"
// of a JSON object when it is a number, truncated to an integer.
std::optional<int64_t> placeOfKey(std::string_view key) {
  // The store writes these keys as {"part":N,"place":M}; that form is read
  // here without building a document, which the due list would otherwise do
  // for every recent stock change.
  constexpr std::string_view head = "{\"part\":", middle = ",\"place\":";
  if (key.substr(0, head.size()) == head) {
    std::string_view rest = key.substr(head.size());
    size_t n = jsonInteger(rest, std::string_view::npos);
    if (n > 0 && rest.substr(n, middle.size()) == middle) {
      rest = rest.substr(n + middle.size());
      size_t m = jsonInteger(rest, 18);  // 18 digits always fit
      if (m > 0 && rest.size() == m + 1 && rest[m] == '}') return Number::readInteger(rest.substr(0, m));
    }
  }
  auto json = Json::parse(key);
  if (!json || !json->is_object()) return std::nullopt;
  auto member = json->find("place");
  if (member == json->end() || !member->is_number()) return std::nullopt;
  if (member->is_number_integer())
    return member->is_number_unsigned() ? int64_t(member->get<uint64_t>()) : member->get<int64_t>();
  double v = member->get<double>();
  // Truncated; a value outside the 64-bit range names no place.
  if (std::isfinite(v) && v > -9.2e18 && v < 9.2e18) return int64_t(v);
  return std::nullopt;
}

bool pathLess(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // std::string compares char by char as unsigned bytes: UTF-8 byte order is
  // code point order.
  return a < b;
}

} // namespace

std::vector<CountItem> queue(Store& store, std::optional<int64_t> place) {
  std::vector<PlaceRow> tree = store.placesTree();
  std::vector<const PlaceRow*> chosen;
  if (!place) {
    for (const PlaceRow& p : tree) chosen.push_back(&p);
    return itemsOf(store, chosen, tree.size());
  }
  auto top = std::find_if(tree.begin(), tree.end(), [&](const PlaceRow& p) { return p.id == *place; });
  if (top == tree.end()) return {};
  // Sub-places are found by their path of names, so a sibling of the same
  // name lends its sub-places too.
  const std::vector<std::string>& prefix = top->path;
  for (const PlaceRow& p : tree) {
    if (&p == &*top ||
        (p.path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), p.path.begin())))
      chosen.push_back(&p);
  }
  return itemsOf(store, chosen, tree.size());
}

std::vector<CountItem> queueOfPlaces(Store& store, const std::vector<int64_t>& places) {
  std::vector<PlaceRow> tree = store.placesTree();
  std::unordered_map<int64_t, const PlaceRow*> byId;
  for (const PlaceRow& p : tree) byId.emplace(p.id, &p);  // the first entry of an id wins
  std::vector<const PlaceRow*> chosen;
  for (int64_t id : places) {
    auto found = byId.find(id);
    if (found != byId.end()) chosen.push_back(found->second);
  }
  return itemsOf(store, chosen, tree.size());
}

std::vector<DuePlace> due(Store& store, const std::string& today, std::optional<int64_t> limit) {
  if (limit && *limit < 0) throw SQLError("The due list cannot be limited to fewer than 0 places");
  auto now = day(today);
  if (!now) return {};

  // Recent stock changes per place, from one read of the history. The text
  // range only narrows what the database returns (every text whose first ten
  // characters are a day of the range sorts between its ends, and numbers and
  // blobs fall outside); each record's day is still read and checked below.
  std::unordered_map<int64_t, int64_t> changes;
  {
    std::string from = Clock::utcDay(Clock::Time(*now - std::chrono::days(89)));
    std::string after = Clock::utcDay(Clock::Time(*now + std::chrono::days(1)));
    auto rows = store.db->query("SELECT row, t FROM history WHERE tbl = 'stock' AND t >= ? AND t < ?", {from, after});
    std::unordered_map<std::string_view, bool> dayInRange;
    for (const SQLRow& r : rows) {
      std::string_view t = r["t"].textView();
      if (t.size() < 10) continue;
      auto inRange = dayInRange.find(t.substr(0, 10));
      if (inRange == dayInRange.end()) {
        auto d = day(t);
        int64_t age = d ? ageInDays(*d, *now) : -1;
        inRange = dayInRange.emplace(t.substr(0, 10), age >= 0 && age <= 89).first;
      }
      if (!inRange->second) continue;
      if (auto place = placeOfKey(r["row"].textView())) ++changes[*place];
    }
  }

  // The oldest count day of each place, or never counted.
  struct Oldest {
    bool never = false;
    std::optional<std::chrono::sys_days> day;
  };
  std::unordered_map<int64_t, Oldest> oldest;
  // Only the first ten characters of a count time give its day; a text whose
  // first ten characters are not ASCII gives no day either way. (Read on the
  // connection the file is open on: substr is no function the engine calls
  // today, so a served store's remote session may not call it.)
  for (const SQLRow& r : test::hostConnection(store).query(
           "SELECT s.place, s.qty, CASE WHEN typeof(s.counted) = 'text' THEN substr(s.counted, 1, 10) END AS counted "
           "FROM stock s JOIN parts x ON x.id = s.part WHERE x.gone = 0")) {
    auto place = r["place"].int_();
    if (!place) continue;
    Oldest& o = oldest[*place];
    auto kind = r["qty"].kind();
    auto d = day(r["counted"].textView());
    if ((kind != SQLValue::Kind::int_ && kind != SQLValue::Kind::real) || !d) {
      o.never = true;
    } else if (!o.day || *d < *o.day) {
      o.day = d;
    }
  }

  std::vector<DuePlace> list;
  for (const PlaceRow& p : store.placesTree()) {
    auto found = oldest.find(p.id);
    if (found == oldest.end()) continue;
    DuePlace d;
    d.place = p.id;
    d.path = p.path;
    auto c = changes.find(p.id);
    d.changes = c == changes.end() ? 0 : c->second;
    d.interval = interval(d.changes);
    if (!found->second.never) {
      int64_t days = ageInDays(*found->second.day, *now);
      if (days < d.interval) continue;
      d.last = Clock::utcDay(Clock::Time(*found->second.day));
      d.days = days;
      d.overdue = days - d.interval;
    }
    list.push_back(std::move(d));
  }

  // Lower-cased paths, worked out once per place.
  std::vector<std::pair<std::vector<std::string>, DuePlace>> keyed;
  keyed.reserve(list.size());
  for (DuePlace& d : list) {
    std::vector<std::string> key;
    for (const std::string& name : d.path) key.push_back(Text::lower(name));
    keyed.emplace_back(std::move(key), std::move(d));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const auto &x = a.second.overdue, &y = b.second.overdue;
    if (x.has_value() != y.has_value()) return !x.has_value();
    if (x && *x != *y) return *x > *y;
    return pathLess(a.first, b.first);
  });

  std::vector<DuePlace> out;
  size_t n = limit ? std::min<size_t>(size_t(*limit), keyed.size()) : keyed.size();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(std::move(keyed[i].second));
  return out;
}

} // namespace bc::reference
