// Importing a table as the engine worked it out before it was made faster, kept
// word for word to check that the faster code gives the same results.

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"
#include "kit/store/StoreWrites.h"
#include "reference/Reference.h"

namespace bc::reference {

namespace {

// The built-in targets the import reads; every other target is ignored.
enum Slot { name, maker, mpn, value, package, unit, min, note, place, qty, vendor, vendor_pn, builtins };

std::optional<Slot> slotOf(std::string_view target) {
  static const std::array<std::string_view, builtins> names = {
      "name", "maker", "mpn", "value", "package", "unit", "min", "note", "place", "qty", "vendor", "vendor_pn"};
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == target) return Slot(i);
  return std::nullopt;
}

std::string rowNote(size_t row, const std::string& rest) { return "Row " + Number::integer(int64_t(row)) + ": " + rest; }

// A set of ids, most often of one or two: a short list, which turns into a
// hash set when it grows.
class IdSet {
public:
  bool contains(int64_t id) const {
    if (large_) return large_->count(id) != 0;
    return std::find(small_.begin(), small_.end(), id) != small_.end();
  }
  void insert(int64_t id) {
    if (large_) {
      large_->insert(id);
    } else if (std::find(small_.begin(), small_.end(), id) == small_.end()) {
      small_.push_back(id);
      if (small_.size() > 16) {
        large_ = std::make_unique<std::unordered_set<int64_t>>(small_.begin(), small_.end());
        small_.clear();
      }
    }
  }

private:
  std::vector<int64_t> small_;
  std::unique_ptr<std::unordered_set<int64_t>> large_;
};

// setCount of a stock row that cannot be there yet: the same statement and
// history record, without the read before that would find nothing.
void addStockRow(Store& store, int64_t part, int64_t place, std::optional<double> qty, bool about) {
  store.db->query("INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) "
                  "ON CONFLICT (part, place) DO UPDATE SET qty = excluded.qty, about = excluded.about, "
                  "counted = excluded.counted",
                  {part, place, qty, about ? 1 : 0, qty ? Store::now() : std::string()});
  auto after = store.row("stock", "part = ? AND place = ?", {part, place});
  store.log("add", "stock", {{"part", part}, {"place", place}}, std::nullopt, after);
}

// One import run. The caches hold what this run looked up or wrote, so a
// large table costs the statements of its own writes and not a lookup per
// row for every part, place, vendor and pack it repeats. They stay exact
// because nothing but this run writes inside its transaction.
class Importer {
public:
  Importer(Store& store, const std::map<std::string, std::string>& mapping, const std::vector<std::string>& headers)
      : store_(store) {
    // Where each header column goes: a built-in slot, a custom field slot, or nowhere.
    columns_.resize(headers.size(), -1);
    for (size_t i = 0; i < headers.size(); ++i) {
      auto it = mapping.find(headers[i]);
      if (it == mapping.end()) continue;
      const std::string& target = it->second;
      if (auto s = slotOf(target)) {
        columns_[i] = *s;
      } else if (target.starts_with("field:")) {
        std::string key = target.substr(6);
        size_t f = 0;
        while (f < fieldKeys_.size() && fieldKeys_[f] != key) ++f;
        if (f == fieldKeys_.size()) fieldKeys_.push_back(key);
        columns_[i] = int(builtins + f);
      }
    }
    values_.resize(builtins + fieldKeys_.size());
  }

  void importRow(const std::vector<std::string>& cells, size_t rowNumber, ImportReport& report) {
    // The texts keep their buffers from row to row; only the flags are reset.
    for (auto& v : values_) v.present = false;
    size_t reach = std::min(cells.size(), columns_.size());
    for (size_t i = 0; i < reach; ++i) {
      if (columns_[i] < 0) continue;
      auto& v = values_[size_t(columns_[i])];
      v.text.assign(Text::blankTrimmed(cells[i]));  // blanks and tabs only, as cells are read
      v.present = true;
    }

    const std::string& partName = text(name);
    if (partName.empty()) {
      report.notes.push_back(rowNote(rowNumber, "no name, skipped."));
      return;
    }

    std::string unitName = "piece";
    if (auto u = Table::readUnit(text(unit)))
      unitName = *u;
    else
      report.notes.push_back(rowNote(rowNumber, "unit \"" + text(unit) + "\" is not known, counted in pieces."));

    std::optional<double> minimum;
    if (!text(min).empty()) {
      try {
        minimum = Table::readNumber(text(min)).first;
      } catch (const Table::NotANumber&) {
        report.notes.push_back(rowNote(rowNumber, "min \"" + text(min) + "\" is not a number, left empty."));
      }
    }

    std::optional<double> quantity;
    bool about = false;
    if (!text(qty).empty()) {
      try {
        std::tie(quantity, about) = Table::readNumber(text(qty));
      } catch (const Table::NotANumber&) {
        report.notes.push_back(rowNote(rowNumber, "qty \"" + text(qty) + "\" is not a number, left not counted."));
      }
    }

    int64_t part;
    std::string nameKey = Text::asciiLower(partName);
    Seen* seen;
    if (auto found = matchPart(partName, nameKey)) {
      part = *found;
      seen = &seen_[part];
      ++report.partsMatched;
    } else {
      part = store_.addPart(partName, text(maker), text(mpn), text(value), text(package), unitName, minimum,
                            text(note));
      partAdded(nameKey);
      seen = &seen_[part];
      seen->added = true;
      ++report.partsAdded;
    }

    for (size_t f = 0; f < fieldKeys_.size(); ++f) {
      const auto& v = values_[builtins + f];
      if (v.present && !v.text.empty()) store_.setPartField(part, fieldKeys_[f], v.text);
    }

    if (!text(vendor).empty()) {
      int64_t vendorID = vendorFor(text(vendor), report);
      // A vendor part number always makes a new pack; without one, only a
      // part that has no live pack at the vendor yet gets one.
      bool known = seen->packs.contains(vendorID);
      bool add = !text(vendor_pn).empty();
      if (!add && !known) add = seen->added || !store_.packID(part, vendorID).has_value();
      if (add) store_.addPack(part, vendorID, 1, "", text(vendor_pn));
      if (!known) seen->packs.insert(vendorID);
    }

    if (auto placeID = placeFor(text(place))) {
      // A part this run added has no stock row the run did not write itself:
      // there is nothing to read before writing one.
      bool known = seen->stock.contains(*placeID);
      // The part and the place are this run's own or were just found, so
      // their rows need not be read again.
      if (quantity) {
        if (seen->added && !known)
          addStockRow(store_, part, *placeID, *quantity, about);
        else
          StoreWrites::addCount(store_, part, *placeID, *quantity, about);
        ++report.counts;
      } else if (!known) {
        // Only an existing row stays as it is.
        if (seen->added)
          addStockRow(store_, part, *placeID, std::nullopt, false);
        else if (!store_.row("stock", "part = ? AND place = ?", {part, *placeID}))
          StoreWrites::setCount(store_, part, *placeID, std::nullopt, false);
      }
      if (!known) seen->stock.insert(*placeID);
    }
  }

private:
  const std::string& text(Slot s) const {
    static const std::string empty;
    return values_[s].present ? values_[s].text : empty;
  }

  std::optional<int64_t> matchPart(const std::string& partName, const std::string& nameKey) {
    // Names compare ignoring the case of ASCII letters, as the store's lookup
    // does. A name that no live part carries needs no lookup: the names are
    // read once, and the run adds its own.
    if (!namesRead_) {
      for (const auto& row : store_.db->query("SELECT name FROM parts WHERE gone = 0"))
        names_.insert(Text::asciiLower(row["name"].textView()));
      namesRead_ = true;
    }
    if (!names_.count(nameKey)) return std::nullopt;
    std::string key = nameKey + '\0' + text(mpn) + '\0' + text(value) + '\0' + text(package);
    auto& known = matches_[nameKey];
    if (auto it = known.find(key); it != known.end()) return it->second;
    auto found = store_.matchPart(partName, text(mpn), text(value), text(package));
    known.emplace(std::move(key), found);
    return found;
  }

  void partAdded(const std::string& nameKey) {
    // A new part may fit lookups of its name that found nothing before; those
    // that found a part keep it, since that part's id is lower.
    names_.insert(nameKey);
    auto found = matches_.find(nameKey);
    if (found == matches_.end()) return;
    auto& known = found->second;
    for (auto it = known.begin(); it != known.end();) it = it->second ? std::next(it) : known.erase(it);
  }

  int64_t vendorFor(const std::string& vendorName, ImportReport& report) {
    // By the cell's own text first: most rows repeat a vendor exactly.
    if (auto it = vendorTexts_.find(vendorName); it != vendorTexts_.end()) return it->second;
    std::string key = Text::asciiLower(vendorName);
    int64_t id;
    if (auto it = vendors_.find(key); it != vendors_.end()) {
      id = it->second;
    } else {
      if (auto found = store_.vendorID(vendorName)) {
        id = *found;
      } else {
        id = store_.addVendor(vendorName, "", "", false);
        ++report.vendorsAdded;
      }
      vendors_.emplace(std::move(key), id);
    }
    vendorTexts_.emplace(vendorName, id);
    return id;
  }

  // The place of a cell's path, made when missing; absent when the cell names none.
  std::optional<int64_t> placeFor(const std::string& cell) {
    // Paths of two names or more are kept by the cell's text as well, which
    // spares reading the path again; a one-name path's place may change.
    if (auto it = placeTexts_.find(cell); it != placeTexts_.end()) return it->second;
    auto path = Table::readPath(cell);
    if (path.empty()) return std::nullopt;
    int64_t id = placeOf(path);
    if (path.size() > 1) placeTexts_.emplace(cell, id);
    return id;
  }

  int64_t placeOf(const std::vector<std::string>& path) {
    std::vector<std::string> key;
    key.reserve(path.size());
    for (const auto& n : path) key.push_back(Text::asciiLower(n));
    if (auto it = places_.find(key); it != places_.end()) return it->second;
    int64_t id = store_.ensurePlace(path, "");
    // A path looked up for the first time may have added places, and a
    // one-name path finds a new top-level place before one deeper down.
    for (auto it = places_.begin(); it != places_.end();) it = it->first.size() == 1 ? places_.erase(it) : std::next(it);
    places_.emplace(std::move(key), id);
    return id;
  }

  Store& store_;
  std::vector<int> columns_;
  std::vector<std::string> fieldKeys_;
  struct Value {
    bool present = false;
    std::string text;
  };
  std::vector<Value> values_;
  // What this run knows of one part it matched or added: whether it added
  // it, the vendors it has a live pack at and the places it has a stock row at.
  struct Seen {
    bool added = false;
    IdSet packs;
    IdSet stock;
  };

  bool namesRead_ = false;
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::optional<int64_t>>> matches_;
  std::unordered_map<std::string, int64_t> vendors_;
  std::unordered_map<std::string, int64_t> vendorTexts_;
  std::map<std::vector<std::string>, int64_t> places_;
  std::unordered_map<std::string, int64_t> placeTexts_;
  std::unordered_map<int64_t, Seen> seen_;
};

int64_t placeRows(SQLDatabase& db) {
  auto rows = db.query("SELECT COUNT(*) AS n FROM places");
  return rows.empty() ? 0 : rows.front()["n"].int_().value_or(0);
}

} // namespace

ImportReport importRows(Store& store, const std::vector<std::vector<std::string>>& rows,
                        const std::map<std::string, std::string>& mapping, const std::string& source) {
  const int64_t placesBefore = placeRows(*store.db);
  ImportReport report;
  StoreOperation op(store);
  // The import runs inside the caller's level, where its own end(false) only
  // counts. A savepoint makes it all or nothing by itself: a failure undoes
  // every write of the import, so no caller can commit half of one.
  bool inSavepoint = false;
  try {
    store.db->exec("SAVEPOINT import_rows");
    inSavepoint = true;
    if (!rows.empty()) {
      Importer importer(store, mapping, rows.front());
      for (size_t i = 1; i < rows.size(); ++i) importer.importRow(rows[i], i + 1, report);
    }
    report.placesAdded = placeRows(*store.db) - placesBefore;

    Json::json columns = Json::json::object();
    for (const auto& [header, target] : mapping) columns[header] = target;
    store.db->query("INSERT INTO mappings (source, columns) VALUES (?, ?) "
              "ON CONFLICT (source) DO UPDATE SET columns = excluded.columns",
              {source, Json::compactEscapingSlashes(columns)});
    store.db->exec("RELEASE import_rows");
    inSavepoint = false;
  } catch (...) {
    if (inSavepoint) {
      try {
        store.db->exec("ROLLBACK TO import_rows");
        store.db->exec("RELEASE import_rows");
      } catch (...) {
        // The import's writes may still be in the caller's transaction (or
        // the database already rolled it all back): either way the caller's
        // level must not commit. The error passed on stays the first one.
        store.rollbackOnly = true;
      }
    }
    throw;
  }
  op.commit();
  return report;
}

} // namespace bc::reference
