// Parts and custom fields: the part catalogue with its searchable list, and
// the user's own fields with one text value per part and field.

#include <algorithm>
#include <set>

#include "kit/base/Number.h"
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

std::vector<PartRow> Store::partsList(const std::string& search) {
  const std::string needle = Text::lower(Text::trimSpaces(search));
  // Columns by position: id, name, maker, mpn, value, package, unit, min.
  auto rows = db->query("SELECT id, name, maker, mpn, value, package, unit, min FROM parts WHERE gone = 0");

  std::vector<const SQLRow*> kept;
  kept.reserve(rows.size());
  for (const auto& r : rows) {
    bool keep = needle.empty();
    for (size_t column = 1; column <= 5 && !keep; ++column)
      keep = Text::lower(r.value(column).textView()).find(needle) != std::string::npos;
    if (keep) kept.push_back(&r);
  }

  // Most of the parts: two plain scans of all stock beat a lookup per part.
  // A few of them: only their own stock rows.
  std::map<int64_t, OnHand> all;
  if (kept.size() > rows.size() / 4) {
    all = onHandAll();
  } else {
    std::vector<int64_t> ids;
    ids.reserve(kept.size());
    for (const SQLRow* r : kept) ids.push_back(r->value(0).int_().value_or(0));
    all = onHandOf(ids);
  }

  std::vector<PartRow> list;
  list.reserve(kept.size());
  // The query meets parts in id order, so the stock map is walked alongside
  // rather than searched for every part.
  auto at = all.begin();
  for (const SQLRow* r : kept) {
    PartRow p;
    p.id = r->value(0).int_().value_or(0);
    p.name = r->value(1).string();
    p.value = r->value(4).string();
    p.package = r->value(5).string();
    p.unit = r->value(6).string();
    p.min = r->value(7).double_();
    if (at != all.begin() && std::prev(at)->first >= p.id) at = all.lower_bound(p.id);
    while (at != all.end() && at->first < p.id) ++at;
    if (at != all.end() && at->first == p.id) std::tie(p.qty, p.about) = at->second;
    p.low = p.qty && p.min && *p.qty < *p.min;
    list.push_back(std::move(p));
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
