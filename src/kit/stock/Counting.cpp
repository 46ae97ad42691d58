#include "kit/stock/Counting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "kit/base/ByteOrder.h"
#include "kit/base/Clock.h"
#include "kit/base/IdIndex.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/TextBuffer.h"
#include "kit/store/PlaceTree.h"

namespace bc {

std::string CountItem::id() const { return Number::integer(part) + "-" + Number::integer(place); }

bool CountItem::operator==(const CountItem& other) const {
  auto samePath = [](const SharedPath& a, const SharedPath& b) {
    if (a == b) return true;
    static const std::vector<std::string> none;
    return (a ? *a : none) == (b ? *b : none);
  };
  return part == other.part && name == other.name && unit == other.unit && place == other.place &&
         samePath(path, other.path) && qty == other.qty && about == other.about && counted == other.counted;
}

namespace Counting {
namespace {

// The fields of an entry that come from its stock row.
void fillStock(CountItem& item, const SQLValue& qty, const SQLValue& about, const SQLValue& counted) {
  item.qty = qty.double_();
  item.about = about.int_() != std::optional<int64_t>(0);
  item.counted = counted.string();
}

// One place chosen for a queue, with its names from the top level down.
struct Chosen {
  int64_t id;
  SharedPath path;
};

using Texts = TextBuffer;

// One stock row of a chosen place, read for its entry.
struct Entry {
  uint32_t place;  // its place's first position among the chosen
  uint32_t part;   // its part's position among the parts read
  int64_t partID;
  int64_t stock;   // the row id, which orders parts of equal names
  std::optional<double> qty;
  bool about;
  Texts::Piece counted;
};

// The live parts the entries name, by id.
struct Parts {
  IdIndex at;
  std::vector<Texts::Piece> names, units;
};

// The ids in increasing order, each once. Row ids mostly lie close
// together, and then marking them in a table as long as their span costs
// less than sorting them.
void sortDistinct(std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
  const int64_t low = *lo;
  const uint64_t span = uint64_t(*hi) - uint64_t(low);  // unsigned: no range of ids overflows
  if (span >= 2 * uint64_t(ids.size()) + 1024) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return;
  }
  std::vector<bool> seen(size_t(span) + 1, false);
  for (int64_t id : ids) seen[size_t(uint64_t(id) - uint64_t(low))] = true;
  ids.clear();
  for (size_t i = 0; i < seen.size(); ++i)
    if (seen[i]) ids.push_back(int64_t(uint64_t(low) + i));
}

// The entries of the given live places (with their tree paths), place after
// place in the given order (a place given twice is listed twice), each
// place's parts by lower-cased name and, for equal names, in stock row
// order. Only an integer place or part equals a place's or part's id.
std::vector<CountItem> itemsOf(Store& store, const std::vector<Chosen>& places, bool everyPlace) {
  std::vector<CountItem> out;
  if (places.empty()) return out;

  std::vector<int64_t> ids;
  ids.reserve(places.size());
  for (const Chosen& p : places) ids.push_back(p.id);
  const IdIndex positionOf(ids);  // the first position of each id

  // The stock rows of the chosen places: for every place one pass over the
  // table, for a few of them their rows from the place index, which holds
  // the counts too. Their parts are read after, each once and in id order,
  // which costs far less than a lookup of the part of every row.
  // Each kind of text in a buffer of its own: the names, which the ordering
  // reads over and over, lie close together.
  Texts counted, names, units;
  std::vector<Entry> entries;
  auto read = [&](const SQLCursor& r) {
    if (r.kind(0) != SQLValue::Kind::int_ || r.kind(1) != SQLValue::Kind::int_) return;
    auto place = positionOf.find(*r.int_(0));
    if (!place) return;
    entries.push_back({uint32_t(*place), 0, *r.int_(1), r.int_(2).value_or(0), r.double_(3),
                       r.int_(4) != std::optional<int64_t>(0), counted.add(r.text(5))});
  };
  Parts parts;
  std::vector<int64_t> partIDs;
  auto readPart = [&](const SQLCursor& r) {
    partIDs.push_back(*r.int_(0));
    parts.names.push_back(names.add(r.text(1)));
    parts.units.push_back(units.add(r.text(2)));
  };
  if (everyPlace) {
    // By place (from the index that holds the counts), so that each place's
    // rows lie together when they are put in order and listed.
    store.db->each("SELECT place, part, rowid, qty, about, counted FROM stock ORDER BY place", {}, read);
    store.db->each("SELECT id, name, unit FROM parts WHERE gone = 0", {}, readPart);
  } else {
    std::vector<int64_t> distinct = ids;
    sortDistinct(distinct);
    store.db->each("SELECT s.place, s.part, s.rowid, s.qty, s.about, s.counted FROM json_each(?) AS j "
                   "CROSS JOIN stock AS s ON s.place = j.value",
                   {Json::idList(distinct)}, read);
    distinct.clear();
    for (const Entry& e : entries) distinct.push_back(e.partID);
    sortDistinct(distinct);
    if (!distinct.empty())
      store.db->each("SELECT p.id, p.name, p.unit FROM json_each(?) AS j CROSS JOIN parts AS p ON p.id = j.value "
                     "WHERE p.gone = 0",
                     {Json::idList(distinct)}, readPart);
  }
  parts.at = IdIndex(partIDs);

  // Each part's rank by lower-cased name (equal names, equal ranks), from
  // one ordering of the parts read: an ASCII name as it is (the ordering
  // folds its letters), any other lower-cased.
  std::vector<uint32_t> rank(partIDs.size(), 0);
  {
    Texts lowered;
    std::vector<std::string_view> sortedAs;
    sortedAs.reserve(partIDs.size());
    for (TextBuffer::Piece name : parts.names) {
      std::string_view n = names[name];
      sortedAs.push_back(Text::isASCII(n) ? n : lowered[lowered.add(Text::lower(n))]);
    }
    std::vector<uint32_t> order(partIDs.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Equal as they sort: the same but for the case of ASCII letters.
    std::vector<uint8_t> equal;
    ByteOrder(sortedAs, true).sort(order, &equal);
    for (size_t k = 1; k < order.size(); ++k) rank[order[k]] = equal[k] ? rank[order[k - 1]] : uint32_t(k);
  }

  // The rows of live parts by place, in the order they were read.
  std::vector<uint32_t> start(places.size() + 1, 0);
  size_t kept = 0;
  for (Entry& e : entries) {
    auto part = parts.at.find(e.partID);
    if (!part) continue;
    e.part = uint32_t(*part);
    ++start[e.place + 1];
    entries[kept++] = std::move(e);
  }
  entries.resize(kept);
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<uint32_t> order(entries.size());
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < entries.size(); ++i) order[next[entries[i].place]++] = i;
  }

  // Each place's rows by lower-cased name, then row id: sorted as plain
  // numbers, the name's rank above the row's position, and then the few
  // runs of equal names by row id.
  std::vector<uint64_t> keys;
  for (size_t p = 0; p < places.size(); ++p) {
    auto first = order.begin() + start[p], last = order.begin() + start[p + 1];
    if (last - first < 2) continue;
    keys.clear();
    for (auto i = first; i != last; ++i) keys.push_back(uint64_t(rank[entries[*i].part]) << 32 | *i);
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < keys.size(); ++k) first[k] = uint32_t(keys[k]);
    for (size_t k = 0; k < keys.size();) {
      size_t end = k + 1;
      while (end < keys.size() && keys[end] >> 32 == keys[k] >> 32) ++end;
      if (end - k > 1)
        std::sort(first + k, first + end, [&](uint32_t a, uint32_t b) { return entries[a].stock < entries[b].stock; });
      k = end;
    }
  }

  out.reserve(entries.size());
  for (size_t p = 0; p < places.size(); ++p) {
    // A place given again lists the rows of its first position again.
    size_t first = *positionOf.find(places[p].id);
    for (uint32_t k = start[first]; k < start[first + 1]; ++k) {
      const Entry& e = entries[order[k]];
      // Each text made at its size, in place.
      out.push_back(CountItem{e.partID, std::string(names[parts.names[e.part]]),
                              std::string(units[parts.units[e.part]]), places[p].id, places[p].path, e.qty, e.about,
                              std::string(counted[e.counted])});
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

std::optional<Scan> parseScan(std::string_view text) {
  std::string code = Text::upper(Text::trimWhitespace(text));
  // "BC1:", the kind letter, then one or more ASCII digits. Anything that is
  // not a plain ASCII digit after the letter (a combining mark, a sign, a
  // full-width digit) fails the digit test, so bytes serve as characters here.
  if (code.size() < 6 || code.compare(0, 4, "BC1:") != 0) return std::nullopt;
  std::string kind;
  if (code[4] == 'P')
    kind = "part";
  else if (code[4] == 'L')
    kind = "place";
  else
    return std::nullopt;
  std::string_view digits = std::string_view(code).substr(5);
  if (!Text::isASCIIDigits(digits)) return std::nullopt;
  int64_t id = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return Scan{kind, id};
}

std::optional<double> weigh(std::optional<double> sampleN, std::optional<double> sampleW, std::optional<double> totalW,
                            std::optional<double> tareW, const std::string& unit) {
  if (!totalW) return std::nullopt;
  double net = *totalW - tareW.value_or(0);
  if (!(net > 0)) return std::nullopt;
  double result;
  if (unit == "gram") {
    result = net;
  } else {
    if (!sampleN || !sampleW || !(*sampleN > 0) || !(*sampleW > 0)) return std::nullopt;
    double piece = *sampleW / *sampleN;
    result = std::floor(net / piece + 0.5);
  }
  // A count that is not finite (an infinite weight, a sample too light to
  // divide by) is refused: offered, it would be written into the stock.
  if (!std::isfinite(result)) throw SQLError("The weighing does not give a finite count");
  return result;
}

CountItem item(Store& store, int64_t part, int64_t place) {
  auto partRow = store.row("parts", "id = ?", {part});
  if (!partRow) throw SQLError("No part " + Number::integer(part));
  auto stock = store.db->query("SELECT qty, about, counted FROM stock WHERE part = ? AND place = ?", {part, place});
  if (stock.empty())
    throw SQLError("Part " + Number::integer(part) + " has no stock row at place " + Number::integer(place));
  CountItem out;
  out.part = part;
  out.name = (*partRow)["name"].string();
  out.unit = (*partRow)["unit"].string();
  out.place = place;
  out.path = std::make_shared<const std::vector<std::string>>(store.placePath(place));
  fillStock(out, stock[0]["qty"], stock[0]["about"], stock[0]["counted"]);
  return out;
}

std::vector<CountItem> queue(Store& store, std::optional<int64_t> place) {
  if (!place) {
    std::vector<PlaceRow> tree = store.placesTree();
    std::vector<Chosen> chosen;
    chosen.reserve(tree.size());
    for (PlaceRow& p : tree) chosen.push_back({p.id, std::make_shared<const std::vector<std::string>>(std::move(p.path))});
    return itemsOf(store, chosen, true);
  }
  // The place and what lies below it, read from the store without the rest
  // of the tree, so a place's queue costs what the place holds.
  std::vector<PlaceRow> below = PlaceTree::below(*store.db, *place);
  std::vector<Chosen> chosen;
  chosen.reserve(below.size());
  for (PlaceRow& p : below) chosen.push_back({p.id, std::make_shared<const std::vector<std::string>>(std::move(p.path))});
  return itemsOf(store, chosen, false);
}

std::vector<CountItem> queueOfPart(Store& store, int64_t part) {
  std::vector<StockRow> rows = store.stockFor(part);
  std::vector<CountItem> out;
  if (rows.empty()) return out;
  auto partRow = store.row("parts", "id = ?", {part});
  if (!partRow) throw SQLError("No part " + Number::integer(part));
  std::unordered_map<int64_t, SQLRow> stock;
  for (SQLRow& r : store.db->query("SELECT place, qty, about, counted FROM stock WHERE part = ?", {part}))
    if (auto p = r["place"].int_()) stock.emplace(*p, std::move(r));
  for (const StockRow& s : rows) {
    auto found = stock.find(s.place);
    if (found == stock.end()) continue;
    CountItem item;
    item.part = part;
    item.name = (*partRow)["name"].string();
    item.unit = (*partRow)["unit"].string();
    item.place = s.place;
    item.path = std::make_shared<const std::vector<std::string>>(s.path);
    fillStock(item, found->second["qty"], found->second["about"], found->second["counted"]);
    out.push_back(std::move(item));
  }
  return out;
}

std::vector<CountItem> queueOfPlaces(Store& store, const std::vector<int64_t>& places) {
  // A place given again shares the path read for it the first time.
  std::unordered_map<int64_t, SharedPath> paths;
  for (int64_t id : places)
    if (!paths.count(id)) {
      auto path = PlaceTree::livePath(*store.db, id);
      paths.emplace(id, path ? std::make_shared<const std::vector<std::string>>(std::move(*path)) : nullptr);
    }
  std::vector<Chosen> chosen;
  for (int64_t id : places)
    if (const SharedPath& path = paths.at(id)) chosen.push_back({id, path});
  return itemsOf(store, chosen, false);
}

std::optional<std::chrono::sys_days> day(std::string_view text) {
  // A valid day is ten ASCII characters, so its bytes are its characters.
  if (text.size() < 10) return std::nullopt;
  return Clock::readDay(text.substr(0, 10));
}

int64_t interval(int64_t changes) noexcept {
  if (changes >= 10) return 14;
  if (changes >= 3) return 30;
  return 90;
}

std::vector<DuePlace> due(Store& store, const std::string& today, std::optional<int64_t> limit) {
  if (limit && *limit < 0) throw SQLError("The due list cannot be limited to fewer than 0 places");
  auto now = day(today);
  if (!now) return {};

  const std::vector<PlaceRow> tree = store.placesTree();
  std::vector<int64_t> ids;
  ids.reserve(tree.size());
  for (const PlaceRow& p : tree) ids.push_back(p.id);
  const IdIndex positionOf(ids);  // a live place's position in the tree

  // Recent stock changes per place, from one read of the history. The text
  // range only narrows what the database returns (every text whose first ten
  // characters are a day of the range sorts between its ends, and numbers and
  // blobs fall outside); each record's day is still read and checked here.
  std::vector<int64_t> changes(tree.size(), 0);
  {
    std::string from = Clock::utcDay(Clock::Time(*now - std::chrono::days(89)));
    std::string after = Clock::utcDay(Clock::Time(*now + std::chrono::days(1)));
    // The index gives the records in time order, so a day is mostly the last one read.
    std::string lastDay;
    bool lastInRange = false;
    store.db->each("SELECT row, t FROM history WHERE tbl = 'stock' AND t >= ? AND t < ?", {from, after},
                   [&](const SQLCursor& r) {
                     std::string_view t = r.text(1);
                     if (t.size() < 10) return;
                     if (t.substr(0, 10) != lastDay) {
                       lastDay = t.substr(0, 10);
                       auto d = day(t);
                       int64_t age = d ? ageInDays(*d, *now) : -1;
                       lastInRange = age >= 0 && age <= 89;
                     }
                     if (!lastInRange) return;
                     auto place = placeOfKey(r.text(0));
                     if (!place) return;
                     if (auto at = positionOf.find(*place)) ++changes[*at];
                   });
  }

  // The oldest count day of each place, or never counted, over the stock
  // rows of live parts: one pass over the live parts and one over the stock.
  struct Oldest {
    bool any = false;
    bool never = false;
    std::optional<std::chrono::sys_days> day;
  };
  std::vector<Oldest> oldest(tree.size());
  {
    ids.clear();
    store.db->each("SELECT id FROM parts WHERE gone = 0", {}, [&](const SQLCursor& r) { ids.push_back(*r.int_(0)); });
    const IdIndex live(ids);
    // Only the first ten characters of a count time give its day; a text
    // whose first ten bytes are not ten ASCII characters gives no day either way.
    store.db->each("SELECT place, part, qty, counted FROM stock", {}, [&](const SQLCursor& r) {
      if (r.kind(0) != SQLValue::Kind::int_ || r.kind(1) != SQLValue::Kind::int_ || !live.contains(*r.int_(1)))
        return;
      auto at = positionOf.find(*r.int_(0));
      if (!at) return;
      Oldest& o = oldest[*at];
      o.any = true;
      if (o.never) return;
      auto d = r.isNumber(2) ? day(r.text(3)) : std::nullopt;
      if (!d)
        o.never = true;
      else if (!o.day || *d < *o.day)
        o.day = d;
    });
  }

  std::vector<DuePlace> list;
  for (size_t i = 0; i < tree.size(); ++i) {
    const PlaceRow& p = tree[i];
    if (!oldest[i].any) continue;
    DuePlace d;
    d.place = p.id;
    d.path = p.path;
    d.changes = changes[i];
    d.interval = interval(d.changes);
    if (!oldest[i].never) {
      int64_t days = ageInDays(*oldest[i].day, *now);
      if (days < d.interval) continue;
      d.last = Clock::utcDay(Clock::Time(*oldest[i].day));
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

int64_t perWeek(Store& store) {
  auto rows = store.db->query("SELECT value FROM meta WHERE key = 'count:per_week'");
  if (rows.empty()) return 5;
  std::string_view text = rows.front()["value"].textView();
  if (text.empty()) return 5;
  std::string_view digits = text;
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (!Text::isASCIIDigits(digits)) return 5;
  auto v = Number::readInteger(text);
  if (!v) return 5;
  return std::max<int64_t>(*v, 1);
}

void setPerWeek(Store& store, int64_t n) {
  store.db->query(
      "INSERT INTO meta (key, value) VALUES ('count:per_week', ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      {Number::integer(std::max<int64_t>(n, 1))});
}

} // namespace Counting
} // namespace bc
