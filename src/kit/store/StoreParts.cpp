// Parts and custom fields: the part catalogue with its searchable list, and
// the user's own fields with one text value per part and field.

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "kit/base/Number.h"
#include "kit/store/IdMap.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"
#include "kit/base/Text.h"

namespace bc {

namespace {

// Whether a new value for a part column equals the stored one.
bool sameValue(const SQLValue& stored, const SQLParam& value) {
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return stored.isNull();
        } else if constexpr (std::is_same_v<T, std::string>) {
          return stored.kind() == SQLValue::Kind::text && stored.textView() == v;
        } else if constexpr (std::is_same_v<T, Bytes>) {
          return stored.kind() == SQLValue::Kind::blob && stored.bytes() == v;
        } else {
          // int64_t, double, and bool (bound as 1 or 0): compared as doubles.
          auto k = stored.kind();
          if (k != SQLValue::Kind::int_ && k != SQLValue::Kind::real) return false;
          return *stored.double_() == static_cast<double>(v);
        }
      },
      value.value());
}

} // namespace

// ---- Parts --------------------------------------------------------------------

SQLRow Store::part(int64_t id) {
  auto r = row("parts", "id = ?", {id});
  if (!r) throw SQLError("No part with id " + Number::integer(id));
  return *r;
}

int64_t Store::addPart(const std::string& name, const std::string& maker, const std::string& mpn,
                       const std::string& value, const std::string& package, const std::string& unit,
                       std::optional<double> min, const std::string& note) {
  if (min) StoreWrites::requireFinite(*min, "A minimum");
  StoreOperation op(*this);
  int64_t id = StoreWrites::insertLogged(
      *this, "parts", "INSERT INTO parts (name, maker, mpn, value, package, unit, min, note) VALUES (?,?,?,?,?,?,?,?)",
      {name, maker, mpn, value, package, unit, min, note});
  op.commit();
  return id;
}

void Store::updatePart(int64_t id, const std::map<std::string, SQLParam>& changes) {
  static const char* const columns[] = {"name", "maker", "mpn", "value", "package", "unit", "min", "note",
                                        "floor_life"};
  std::vector<std::pair<std::string, const SQLParam*>> kept;
  for (const char* c : columns)
    if (auto it = changes.find(c); it != changes.end()) kept.emplace_back(c, &it->second);
  if (kept.empty()) return;
  for (const auto& [column, value] : kept)
    if (auto d = std::get_if<double>(&value->value()))
      StoreWrites::requireFinite(*d, column == "min" ? "A minimum" : column == "floor_life" ? "A floor life" : column);

  StoreOperation op(*this);
  SQLRow before = StoreWrites::requireRow(*this, "parts", id, "part");
  bool differs = false;
  for (const auto& [column, value] : kept) {
    if (!sameValue(before[column], *value)) {
      differs = true;
      break;
    }
  }
  if (!differs) {
    op.commit();
    return;
  }

  std::string sql = "UPDATE parts SET ";
  SQLParams params;
  params.reserve(kept.size() + 1);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += kept[i].first + " = ?";
    params.push_back(*kept[i].second);
  }
  sql += " WHERE id = ?";
  params.emplace_back(id);
  StoreWrites::updateLogged(*this, "parts", id, before, sql, params);
  op.commit();
}

std::optional<int64_t> Store::partID(const std::string& name) {
  auto rows = db->query("SELECT id FROM parts WHERE gone = 0 AND name = ? COLLATE NOCASE", {name});
  if (rows.empty()) return std::nullopt;
  return rows.front()["id"].int_();
}

std::optional<int64_t> Store::matchPart(const std::string& name, const std::string& mpn, const std::string& value,
                                        const std::string& package) {
  auto rows =
      db->query("SELECT id, mpn, value, package FROM parts WHERE gone = 0 AND name = ? COLLATE NOCASE ORDER BY id",
                {name});
  const std::pair<const char*, const std::string*> criteria[] = {{"mpn", &mpn}, {"value", &value},
                                                                 {"package", &package}};
  std::vector<std::pair<const char*, std::string>> wanted;
  for (const auto& [column, text] : criteria)
    if (!text->empty()) wanted.emplace_back(column, Text::lower(*text));
  for (const auto& r : rows) {
    bool fits = true;
    for (const auto& [column, text] : wanted) {
      if (Text::lower(r[column].textView()) != text) {
        fits = false;
        break;
      }
    }
    if (fits) return r["id"].int_();
  }
  return std::nullopt;
}

// The parts search's lower-cased texts: the five searched columns of each
// live part, in the order the statement gives the parts, each column ended
// by a zero byte (which no text read from the store holds). Kept for the
// connection and the data version they were read at.
struct Store::SearchTexts {
  std::weak_ptr<SQLDatabase> db;
  DataVersion version;
  std::vector<int64_t> ids;
  std::vector<uint32_t> starts;  // where each part's texts begin, and one past the last
  std::string lowered;
};

namespace {

// Each byte as ASCII lower-casing leaves it.
constexpr std::array<char, 256> kLowered = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[size_t(c)] = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return table;
}();

// Appends a text lower-cased as Text::lower does it: an ASCII text byte by
// byte, any other through ICU.
void appendLowered(std::string& to, std::string_view text) {
  const size_t at = to.size();
  to.resize(at + text.size());
  char* out = to.data() + at;
  unsigned char any = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    any |= c;
    out[i] = kLowered[c];
  }
  if (any & 0x80) {
    to.resize(at);
    to += Text::lower(text);
  }
}

// The order Text::sortByLoweredName gives names: by their lower-cased
// bytes, equal ones by a tie key (their place in the table's scan). The
// lower-cased names lie one after another in one buffer, and the first
// eight bytes of each, big-endian and padded with zeros, decide most
// comparisons without reading the texts.
template <typename NameOf, typename TieOf>
std::vector<uint32_t> orderByLoweredName(size_t count, NameOf nameOf, TieOf tieOf) {
  struct Key {
    uint64_t prefix;
    int64_t tie;
    size_t at;     // where the lower-cased name lies in `lowered`
    uint32_t size; // its bytes
    uint32_t row;
  };
  std::string lowered;
  std::vector<Key> keys(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = lowered.size();
    appendLowered(lowered, nameOf(i));
    const size_t size = lowered.size() - at;
    uint64_t prefix = 0;
    for (size_t b = 0; b < 8; ++b)
      prefix = (prefix << 8) | (b < size ? static_cast<unsigned char>(lowered[at + b]) : 0u);
    keys[i] = {prefix, tieOf(i), at, uint32_t(size), uint32_t(i)};
  }
  const char* all = lowered.data();
  std::sort(keys.begin(), keys.end(), [all](const Key& x, const Key& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    // Equal first eight bytes (or fewer, padded alike): the rest decides.
    const uint32_t skip = std::min<uint32_t>({8, x.size, y.size});
    const std::string_view restX(all + x.at + skip, x.size - skip), restY(all + y.at + skip, y.size - skip);
    const int order = restX.compare(restY);
    return order != 0 ? order < 0 : x.tie < y.tie;
  });
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = keys[i].row;
  return order;
}

// Whether ASCII names, lower-cased byte by byte, stand in that order: the
// lower-cased bytes, then the tie keys, ascending.
template <typename NameOf, typename TieOf>
bool inAsciiOrder(size_t count, NameOf nameOf, TieOf tieOf) {
  for (size_t i = 1; i < count; ++i) {
    const std::string_view a = nameOf(i - 1), b = nameOf(i);
    const size_t n = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < n && kLowered[static_cast<unsigned char>(a[k])] == kLowered[static_cast<unsigned char>(b[k])]) ++k;
    const bool before = k < n ? static_cast<unsigned char>(kLowered[static_cast<unsigned char>(a[k])]) <
                                    static_cast<unsigned char>(kLowered[static_cast<unsigned char>(b[k])])
                        : a.size() != b.size() ? a.size() < b.size()
                                               : tieOf(i - 1) < tieOf(i);
    if (!before) return false;
  }
  return true;
}

} // namespace

std::vector<PartRow> Store::partsList(const std::string& search) {
  const std::string needle = Text::lower(Text::trimSpaces(search));
  // A search holding a zero byte finds nothing: no text read holds one.
  const bool findsNothing = needle.find('\0') != std::string::npos;

  // The lower-cased texts of the last search serve again while the data is
  // as it was then (no change through this connection or another one);
  // otherwise this pass makes them afresh. Listing every part needs none.
  std::shared_ptr<SearchTexts> known, fresh;
  std::optional<DataVersion> version;
  if (!needle.empty()) {
    version = db->dataVersion();
    if (version && searchTexts_ && searchTexts_->version == *version && searchTexts_->db.lock() == db) {
      known = searchTexts_;
    } else {
      if (version) {
        fresh = std::make_shared<SearchTexts>();
        fresh->db = db;
        fresh->version = *version;
        // Most often the parts changed little: room for as much as before.
        if (searchTexts_) {
          fresh->lowered.reserve(searchTexts_->lowered.size() + searchTexts_->lowered.size() / 8);
          fresh->ids.reserve(searchTexts_->ids.size() + searchTexts_->ids.size() / 8);
          fresh->starts.reserve(fresh->ids.capacity() + 1);
        }
      }
      searchTexts_.reset();
    }
  }

  // With texts kept, the parts that match are found before the statement
  // runs, in one pass over all of them.
  std::vector<bool> hit;
  if (known) {
    hit.assign(known->ids.size(), false);
    const char* all = known->lowered.data();
    const size_t size = known->lowered.size();
    size_t part = 0;
    for (size_t from = 0; !findsNothing && from < size;) {
      auto at = static_cast<const char*>(memmem(all + from, size - from, needle.data(), needle.size()));
      if (!at) break;
      while (known->starts[part + 1] <= size_t(at - all)) ++part;
      hit[part] = true;
      from = known->starts[part + 1];
    }
  }

  // Columns by position: id, name, maker, mpn, value, package, unit, min.
  std::vector<PartRow> list;
  std::string scratch;
  size_t position = 0;
  bool stale = false;  // the kept texts turned out not to fit the rows
  db->each("SELECT id, name, maker, mpn, value, package, unit, min FROM parts WHERE gone = 0", {},
           [&](const SQLCursor& r) {
             const int64_t id = r.int_(0).value_or(0);
             bool keep = needle.empty();
             if (!keep && known && position < known->ids.size() && known->ids[position] == id) {
               keep = hit[position];
             } else if (!keep) {
               stale = stale || known;
               std::string& texts = fresh ? fresh->lowered : scratch;
               if (!fresh) texts.clear();
               const size_t start = texts.size();
               if (fresh) {
                 fresh->ids.push_back(id);
                 fresh->starts.push_back(uint32_t(start));
               }
               for (int column = 1; column <= 5; ++column) {
                 appendLowered(texts, r.text(column));
                 texts += '\0';
               }
               keep = !findsNothing && std::string_view(texts).substr(start).find(needle) != std::string_view::npos;
             }
             ++position;
             if (!keep) return;
             PartRow p;
             p.id = id;
             p.name = r.text(1);
             p.value = r.text(4);
             p.package = r.text(5);
             p.unit = r.text(6);
             p.min = r.double_(7);
             list.push_back(std::move(p));
           });
  if (known && (stale || position != known->ids.size())) searchTexts_.reset();
  if (fresh && fresh->lowered.size() <= UINT32_MAX) {
    fresh->starts.push_back(uint32_t(fresh->lowered.size()));
    searchTexts_ = fresh;
  }
  // Another connection may have changed the data between the version read
  // and the statement: texts kept from before then may not fit what it read.
  if (known && db->dataVersion() != version) {
    searchTexts_.reset();
    return partsList(search);
  }

  // Most of the parts: two plain scans of all stock beat a lookup per part.
  // A few of them: only their own stock rows.
  std::map<int64_t, OnHand> all;
  if (list.size() > position / 4) {
    all = onHandAll();
  } else {
    std::vector<int64_t> ids;
    ids.reserve(list.size());
    for (const PartRow& p : list) ids.push_back(p.id);
    all = onHandOf(ids);
  }
  // The query meets parts in id order, so the stock map is walked alongside
  // rather than searched for every part.
  auto at = all.begin();
  for (PartRow& p : list) {
    if (at != all.begin() && std::prev(at)->first >= p.id) at = all.lower_bound(p.id);
    while (at != all.end() && at->first < p.id) ++at;
    if (at != all.end() && at->first == p.id) std::tie(p.qty, p.about) = at->second;
    p.low = p.qty && p.min && *p.qty < *p.min;
  }
  Text::sortByLoweredName(list, [](const PartRow& p) -> const std::string& { return p.name; });
  return list;
}

std::vector<PartName> Store::names() {
  auto rows = db->query("SELECT id, name, min FROM parts WHERE gone = 0");
  std::vector<PartName> list;
  list.reserve(rows.size());
  for (const auto& r : rows) list.push_back({r["id"].int_().value_or(0), r["name"].string(), r["min"].double_()});
  return list;
}

// The parts in picker order, kept for the connection and the data version
// they were read at, as the search texts are.
struct Store::SortedNames {
  std::weak_ptr<SQLDatabase> db;
  DataVersion version;
  std::shared_ptr<const PartNameList> list;
};

namespace {

// Room for as many names as a read before found: a store's parts change
// little between two reads, and growing the lists copies them again.
void reserveAsMany(PartNameList& list, size_t rowCount, size_t nameBytes) {
  list.rows.reserve(rowCount + rowCount / 64 + 16);
  list.names.reserve(nameBytes + nameBytes / 64 + 256);
}

void reorder(PartNameList& list, const std::vector<uint32_t>& order) {
  std::vector<PartNameList::Row> sorted;
  sorted.reserve(order.size());
  for (uint32_t row : order) sorted.push_back(list.rows[row]);
  list.rows = std::move(sorted);
}

} // namespace

std::vector<PartName> Store::namesByName() {
  const auto list = sharedNamesByName();
  std::vector<PartName> out;
  out.reserve(list->size());
  for (size_t row = 0; row < list->size(); ++row)
    out.push_back({list->id(row), std::string(list->name(row)), std::nullopt});
  return out;
}

std::shared_ptr<const PartNameList> Store::sharedNamesByName() {
  const auto version = db->dataVersion();
  if (version && sortedNames_ && sortedNames_->version == *version && sortedNames_->db.lock() == db)
    return sortedNames_->list;
  const size_t rowsBefore = sortedNames_ ? sortedNames_->list->rows.size() : 0;
  const size_t bytesBefore = sortedNames_ ? sortedNames_->list->names.size() : 0;
  sortedNames_.reset();
  auto read = std::make_shared<PartNameList>();
  reserveAsMany(*read, rowsBefore, bytesBefore);
  // The index's order serves only when the two reads it takes see the same
  // data: on a store file of this connection, outside a transaction, with
  // no change between them.
  if (version) readNamesByIndex(*read);
  if (!version || db->dataVersion() != version) {
    *read = PartNameList{};
    reserveAsMany(*read, rowsBefore, bytesBefore);
    readNamesByScan(*read);
  }
  // Kept only when no other connection changed the data while it was read.
  if (version && db->dataVersion() == version)
    sortedNames_ = std::make_shared<SortedNames>(SortedNames{db, *version, read});
  return read;
}

void Store::readNamesByScan(PartNameList& into) {
  // The same scan as partsList's (the table in its stored order), so parts
  // whose lower-cased names are equal keep the same order in both.
  db->each("SELECT id, name FROM parts WHERE gone = 0", {}, [&](const SQLCursor& r) {
    const std::string_view name = r.text(1);
    into.rows.push_back({r.int_(0).value_or(0), into.names.size(), name.size()});
    into.names += name;
  });
  auto nameOf = [&](size_t row) { return into.name(row); };
  reorder(into, orderByLoweredName(into.rows.size(), nameOf, [](size_t row) { return int64_t(row); }));
}

void Store::readNamesByIndex(PartNameList& into) {
  // The parts that are not live (`gone = 0` false): few, as a rule, but
  // looked up for every part.
  IdMap<bool> gone;
  db->each("SELECT id FROM parts WHERE gone IS NOT 0", {},
           [&](const SQLCursor& r) { gone[uint64_t(r.int_(0).value_or(0))] = true; });

  // The names from the index on them, in its order: lower-cased as ASCII
  // lower-cases, equal ones by id, which is the order of the table's scan.
  // For ASCII names that is the order wanted; otherwise (or where names
  // stored as numbers stand elsewhere) they are sorted.
  // Every byte of every name, OR-ed eight at a time: a high bit set means
  // some name goes beyond ASCII.
  uint64_t anyBytes = 0;
  db->each("SELECT id, name FROM parts ORDER BY name COLLATE NOCASE, id", {}, [&](const SQLCursor& r) {
    const int64_t id = r.int_(0).value_or(0);
    if (gone.size() > 0 && gone.find(uint64_t(id))) return;
    const std::string_view name = r.text(1);
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, name.data() + at, 8);
      anyBytes |= word;
    }
    for (; at < name.size(); ++at) anyBytes |= static_cast<unsigned char>(name[at]);
    into.rows.push_back({id, into.names.size(), name.size()});
    into.names += name;
  });
  auto nameOf = [&](size_t row) { return into.name(row); };
  auto idOf = [&](size_t row) { return into.id(row); };
  if ((anyBytes & 0x8080808080808080ULL) || !inAsciiOrder(into.rows.size(), nameOf, idOf))
    reorder(into, orderByLoweredName(into.rows.size(), nameOf, idOf));
}

std::vector<std::string> Store::underMin() {
  auto parts = names();
  auto stock = onHandAll();
  std::vector<std::string> list;
  for (auto& p : parts) {
    if (!p.min) continue;
    auto it = stock.find(p.id);
    if (it != stock.end() && it->second.first && *it->second.first < *p.min) list.push_back(std::move(p.name));
  }
  Text::sortByLoweredName(list, [](const std::string& s) -> const std::string& { return s; });
  return list;
}

std::vector<std::string> Store::notCounted() {
  auto parts = names();
  auto stock = onHandAll();
  std::vector<std::string> list;
  for (auto& p : parts)
    if (!stock.count(p.id)) list.push_back(std::move(p.name));
  Text::sortByLoweredName(list, [](const std::string& s) -> const std::string& { return s; });
  return list;
}

int64_t Store::count(const std::string& table) {
  static const char* const tables[] = {"parts", "places", "vendors", "fields"};
  bool known = false;
  for (const char* t : tables) known = known || table == t;
  if (!known) throw SQLError("Cannot count the rows of " + table);
  auto rows = db->query("SELECT COUNT(*) AS n FROM " + table + " WHERE gone = 0");
  return rows.empty() ? 0 : rows.front()["n"].int_().value_or(0);
}

// ---- Custom fields ------------------------------------------------------------

std::string Store::fieldKey(const std::string& label) {
  // Kept: user-perceived characters that are one ASCII letter or digit; any
  // other character separates, and a run of separators becomes one "_".
  std::string base;
  bool separated = false;
  for (const std::string& g : Text::graphemes(Text::lower(label))) {
    unsigned char c = static_cast<unsigned char>(g[0]);
    bool keep = g.size() == 1 && c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    if (!keep) {
      separated = true;
      continue;
    }
    if (separated && !base.empty()) base += '_';
    separated = false;
    base += char(c);
  }
  if (base.empty()) base = "field";

  std::set<std::string> taken;
  for (const auto& r : db->query("SELECT key FROM fields")) taken.insert(r["key"].string());
  if (!taken.count(base)) return base;
  for (int64_t n = 2;; ++n) {
    std::string key = base + "_" + Number::integer(n);
    if (!taken.count(key)) return key;
  }
}

std::string Store::addField(const std::string& key, const std::string& label, const std::string& kind,
                            const std::vector<std::string>& choices) {
  StoreOperation op(*this);
  auto n = db->query("SELECT COUNT(*) AS n FROM fields");
  int64_t position = n.empty() ? 0 : n.front()["n"].int_().value_or(0);
  db->query("INSERT INTO fields (key, label, kind, choices, position) VALUES (?,?,?,?,?)",
            {key, label, kind, Text::join(choices, "\n"), position});
  log("add", "fields", {{"key", key}}, std::nullopt, row("fields", "key = ?", {key}));
  op.commit();
  return key;
}

std::map<std::string, std::string> Store::fields() {
  std::map<std::string, std::string> map;
  for (const auto& r : db->query("SELECT key, label FROM fields WHERE gone = 0"))
    map[r["key"].string()] = r["label"].string();
  return map;
}

std::vector<FieldRow> Store::fieldList() {
  std::vector<FieldRow> list;
  for (const auto& r : db->query("SELECT key, label, kind, choices FROM fields WHERE gone = 0 ORDER BY position, key")) {
    FieldRow f{r["key"].string(), r["label"].string(), r["kind"].string(), {}};
    for (auto& choice : Text::split(r["choices"].textView(), '\n'))
      if (!choice.empty()) f.choices.push_back(std::move(choice));
    list.push_back(std::move(f));
  }
  return list;
}

void Store::setPartField(int64_t part, const std::string& field, const std::string& value) {
  StoreOperation op(*this);
  auto before = row("part_fields", "part = ? AND field = ?", {part, field});
  db->query("INSERT INTO part_fields (part, field, value) VALUES (?,?,?) "
            "ON CONFLICT (part, field) DO UPDATE SET value = excluded.value",
            {part, field, value});
  auto after = row("part_fields", "part = ? AND field = ?", {part, field});
  log(before ? "change" : "add", "part_fields", {{"part", part}, {"field", field}}, before, after);
  op.commit();
}

std::map<std::string, std::string> Store::partFields(int64_t part) {
  std::map<std::string, std::string> map;
  for (const auto& r : db->query("SELECT field, value FROM part_fields WHERE part = ?", {part}))
    map[r["field"].string()] = r["value"].string();
  return map;
}

} // namespace bc
