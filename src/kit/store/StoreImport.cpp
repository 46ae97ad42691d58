// Importing a table of parts, field values, vendors, packs, places and counts.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/store/DeferredIndexes.h"
#include "kit/store/IdMap.h"
#include "kit/store/IdSet.h"
#include "kit/store/RowWriter.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"
#include "kit/base/Table.h"
#include "kit/base/Text.h"

namespace bc {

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

// A name compared as the store's NOCASE does (ASCII letters folded), as a
// number: the import keeps names it has seen by this number, and a number
// two names share only costs a lookup in the store.
uint64_t nameHash(std::string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return h;
}

// One import run. The caches hold what this run looked up or wrote, so a
// large table costs the statements of its own writes and not a lookup per
// row for every part, place, vendor and pack it repeats. They stay exact
// because nothing but this run writes inside its transaction.
class Importer {
public:
  // rows: how many rows the run will read, for the room its tables need.
  Importer(Store& store, const std::map<std::string, std::string>& mapping, const std::vector<std::string>& headers,
           size_t rows)
      : store_(store), writer_(store) {
    names_.reserve(rows);
    added_.reserve(rows);
    // Every part from before the run has an id up to the largest.
    int64_t largest = 0;
    store_.db->each("SELECT max(rowid) FROM parts", {}, [&](const SQLCursor& r) { largest = r.int_(0).value_or(0); });
    if (largest < std::numeric_limits<int64_t>::max()) {
      firstAdded_ = largest + 1;
      addedRoom_ = 2 * uint64_t(rows) + 1024;
      addedSeen_.reserve(rows);
    }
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
    const uint64_t nameKey = nameHash(partName);
    Seen* seen;
    bool newName = false;
    if (auto found = matchPart(partName, nameKey, newName)) {
      part = *found;
      seen = &seenOf(part);
      ++report.partsMatched;
    } else {
      part = writer_.addPart(partName, text(maker), text(mpn), text(value), text(package), unitName, minimum,
                             text(note));
      partAdded(part, nameKey, newName);
      seen = &seenOf(part);
      seen->added = true;
      ++report.partsAdded;
    }

    for (size_t f = 0; f < fieldKeys_.size(); ++f) {
      const auto& v = values_[builtins + f];
      if (v.present && !v.text.empty()) {
        writer_.flush();
        store_.setPartField(part, fieldKeys_[f], v.text);
      }
    }

    if (!text(vendor).empty()) {
      int64_t vendorID = vendorFor(text(vendor), report);
      // A vendor part number always makes a new pack; without one, only a
      // part that has no live pack at the vendor yet gets one.
      bool known = seen->packs.contains(vendorID);
      bool add = !text(vendor_pn).empty();
      if (!add && !known) {
        if (seen->added) {
          add = true;
        } else {
          writer_.flush();
          add = !store_.packID(part, vendorID).has_value();
        }
      }
      if (add) writer_.addPack(part, vendorID, 1, "", text(vendor_pn));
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
          writer_.addStockRow(part, *placeID, *quantity, about);
        else {
          writer_.flush();
          StoreWrites::addCount(store_, part, *placeID, *quantity, about);
        }
        ++report.counts;
      } else if (!known) {
        // Only an existing row stays as it is.
        if (seen->added) {
          writer_.addStockRow(part, *placeID, std::nullopt, false);
        } else {
          writer_.flush();
          if (!store_.row("stock", "part = ? AND place = ?", {part, *placeID}))
            StoreWrites::setCount(store_, part, *placeID, std::nullopt, false);
        }
      }
      if (!known) seen->stock.insert(*placeID);
    }
  }

  // Writes what the rows left to write.
  void finish() { writer_.flush(); }
  // After the last write of the rows (the indexes built again included).
  void handOver() { writer_.handOver(); }

private:
  const std::string& text(Slot s) const {
    static const std::string empty;
    return values_[s].present ? values_[s].text : empty;
  }

  std::optional<int64_t> matchPart(const std::string& partName, uint64_t nameKey, bool& newName) {
    // Names compare ignoring the case of ASCII letters, as the store's lookup
    // does. A name that no live part carries needs no lookup: the live parts
    // are read once, and the run adds its own.
    if (!namesRead_) {
      store_.db->each("SELECT id, name FROM parts WHERE gone = 0", {}, [&](const SQLCursor& r) {
        auto& last = names_[nameHash(r.text(1))].last;
        added_.push_back({r.int_(0).value_or(0), std::nullopt, last});
        last = uint32_t(added_.size() - 1);
      });
      namesRead_ = true;
    }
    // A name not seen before is kept at once: the part is added next.
    auto [entry, isNew] = names_.tryEmplace(nameKey);
    if (isNew) {
      newName = true;
      return std::nullopt;
    }
    std::string key = Text::asciiLower(partName) + '\0' + text(mpn) + '\0' + text(value) + '\0' + text(package);
    auto& known = matches_[nameKey];
    if (auto it = known.find(key); it != known.end()) return it->second;
    // The store's comparison ends at a zero byte, so names of other numbers
    // may equal a name that holds one: those are all written and read.
    if (partName.find('\0') != std::string::npos) {
      writer_.flush();
      auto found = store_.matchPart(partName, text(mpn), text(value), text(package));
      known.emplace(std::move(key), found);
      return found;
    }
    auto found = matchKnown(entry->last, partName);
    known.emplace(std::move(key), found);
    return found;
  }

  // Store::matchPart of a name without a zero byte, answered from the live
  // parts of its nameHash, which are all that can carry it: the lowest id
  // among the parts whose name is the same but for the case of ASCII letters
  // and whose texts fit the wanted ones, compared as read back. The parts
  // still waiting to be written are compared here, the others are read by
  // id: the rows that wait are no reason to write them yet, and a lookup by
  // id needs no index of names (see DeferredIndexes).
  std::optional<int64_t> matchKnown(uint32_t last, const std::string& partName) {
    const std::string name = Text::asciiLower(partName);
    // Values of a waiting part: id, name, maker, mpn, value, package, ...
    const std::pair<size_t, Slot> criteria[] = {{3, mpn}, {4, value}, {5, package}};
    std::optional<int64_t> best;
    for (uint32_t at = last; at != kEnd; at = added_[at].next) {
      const Added& part = added_[at];
      if (best && part.id > *best) continue;
      const SQLArg* row = part.waiting ? writer_.waitingPart(*part.waiting) : nullptr;
      if (!row) {
        if (writtenPartFits(part.id, partName)) best = part.id;
        continue;
      }
      // Waiting parts were bound as an id and texts (see RowWriter::addPart).
      const std::string_view stored = row[1].text;
      // The store compares names as written, byte for byte but for the case
      // of ASCII letters; this one holds no zero byte, nor does any name equal to it.
      if (stored.size() != name.size() || Text::asciiLower(stored) != name) continue;
      bool fits = true;
      for (const auto& [column, slot] : criteria) {
        if (text(slot).empty()) continue;
        const std::string_view cell = row[column].text;
        if (Text::lower(readBack(cell)) != Text::lower(text(slot))) {
          fits = false;
          break;
        }
      }
      if (fits) best = part.id;
    }
    return best;
  }

  // Whether the written part of that id is live, carries the name as the
  // store compares names, and has the wanted texts, as Store::matchPart
  // compares them.
  bool writtenPartFits(int64_t id, const std::string& partName) {
    const std::pair<int, Slot> criteria[] = {{0, mpn}, {1, value}, {2, package}};
    bool fits = false;
    store_.db->each("SELECT mpn, value, package FROM parts WHERE id = ? AND gone = 0 AND name = ? COLLATE NOCASE",
                    {id, partName}, [&](const SQLCursor& r) {
                      fits = true;
                      for (const auto& [column, slot] : criteria)
                        if (!text(slot).empty() && Text::lower(r.text(column)) != Text::lower(text(slot))) {
                          fits = false;
                          break;
                        }
                    });
    return fits;
  }

  // A text as the store reads it back: up to a zero byte, invalid UTF-8 mended.
  static std::string readBack(std::string_view text) { return Text::validUTF8(text.substr(0, text.find('\0'))); }

  void partAdded(int64_t part, uint64_t nameKey, bool newName) {
    auto& last = names_[nameKey].last;
    added_.push_back({part, writer_.lastPart(), last});
    last = uint32_t(added_.size() - 1);
    if (newName) return;
    // A new part may fit lookups of its name that found nothing before; those
    // that found a part keep it, since that part's id is lower.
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
        writer_.flush();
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
    writer_.flush();
    int64_t id = store_.ensurePlace(path, "");
    // A path looked up for the first time may have added places, and a
    // one-name path finds a new top-level place before one deeper down.
    for (auto it = places_.begin(); it != places_.end();) it = it->first.size() == 1 ? places_.erase(it) : std::next(it);
    places_.emplace(std::move(key), id);
    return id;
  }

  Store& store_;
  RowWriter writer_;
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
  // The entry of a part, made empty when the run meets it first. The parts
  // the run adds have ids one above the other, above every part from before:
  // their entries lie in id order, reached without a lookup; the parts it
  // matches from before are looked up.
  Seen& seenOf(int64_t part) {
    if (part >= firstAdded_ && uint64_t(part) - uint64_t(firstAdded_) < addedRoom_) {
      const size_t at = size_t(uint64_t(part) - uint64_t(firstAdded_));
      if (at >= addedSeen_.size()) addedSeen_.resize(at + 1);
      return addedSeen_[at];
    }
    auto [at, isNew] = seenAt_.tryEmplace(uint64_t(part));
    if (isNew) {
      *at = uint32_t(seen_.size());
      seen_.emplace_back();
    }
    return seen_[*at];
  }

  // Of each nameHash of a live part's name: the last of the live parts that
  // carry one (in added_, each leading to the one before), the parts from
  // before the run first, then this run's.
  static constexpr uint32_t kEnd = std::numeric_limits<uint32_t>::max();
  struct Name {
    uint32_t last = kEnd;
  };
  struct Added {
    int64_t id;
    std::optional<RowWriter::Waiting> waiting;  // absent when written
    uint32_t next;
  };
  bool namesRead_ = false;
  IdMap<Name> names_;
  std::vector<Added> added_;
  std::unordered_map<uint64_t, std::unordered_map<std::string, std::optional<int64_t>>> matches_;
  std::unordered_map<std::string, int64_t> vendors_;
  std::unordered_map<std::string, int64_t> vendorTexts_;
  std::map<std::vector<std::string>, int64_t> places_;
  std::unordered_map<std::string, int64_t> placeTexts_;
  // The entries of the parts from firstAdded_ on (above those from before
  // the run), by id, for as many ids as the run may add; those of other
  // parts in seen_, found through seenAt_ (whose slots stay small).
  int64_t firstAdded_ = 0;
  uint64_t addedRoom_ = 0;
  std::vector<Seen> addedSeen_;
  IdMap<uint32_t> seenAt_;
  std::vector<Seen> seen_;
};

int64_t placeRows(SQLDatabase& db) {
  auto rows = db.query("SELECT COUNT(*) AS n FROM places");
  return rows.empty() ? 0 : rows.front()["n"].int_().value_or(0);
}


} // namespace

ImportReport Store::importRows(const std::vector<std::vector<std::string>>& rows,
                               const std::map<std::string, std::string>& mapping, const std::string& source) {
  const int64_t placesBefore = placeRows(*db);
  ImportReport report;
  StoreOperation op(*this);
  // The import runs inside the caller's level, where its own end(false) only
  // counts. A savepoint makes it all or nothing by itself: a failure undoes
  // every write of the import, so no caller can commit half of one.
  bool inSavepoint = false;
  try {
    db->exec("SAVEPOINT import_rows");
    inSavepoint = true;
    if (!rows.empty()) {
      DeferredIndexes deferred(*db, rows.size() - 1);
      Importer importer(*this, mapping, rows.front(), rows.size() - 1);
      for (size_t i = 1; i < rows.size(); ++i) importer.importRow(rows[i], i + 1, report);
      importer.finish();
      deferred.restore(*db);
      importer.handOver();
    }
    report.placesAdded = placeRows(*db) - placesBefore;

    Json::json columns = Json::json::object();
    for (const auto& [header, target] : mapping) columns[header] = target;
    db->query("INSERT INTO mappings (source, columns) VALUES (?, ?) "
              "ON CONFLICT (source) DO UPDATE SET columns = excluded.columns",
              {source, Json::compactEscapingSlashes(columns)});
    db->exec("RELEASE import_rows");
    inSavepoint = false;
  } catch (...) {
    if (inSavepoint) {
      try {
        db->exec("ROLLBACK TO import_rows");
        db->exec("RELEASE import_rows");
      } catch (...) {
        // The import's writes may still be in the caller's transaction (or
        // the database already rolled it all back): either way the caller's
        // level must not commit. The error passed on stays the first one.
        rollbackOnly = true;
      }
    }
    throw;
  }
  op.commit();
  return report;
}

std::map<std::string, std::string> Store::guessColumns(const std::vector<std::string>& headers) {
  return Table::guessColumns(headers, fields());
}

} // namespace bc
