#pragma once
// One open stock store: a connection, the user whose changes are recorded,
// and the nesting depth of the current write operation. Every domain
// operation of the engine is a member here; they are defined in several
// Store*.cpp files by area.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/base/SQLite.h"

namespace bc {

// ---- Records of parts and custom fields -------------------------------------

// One line of the parts list.
struct PartRow {
  int64_t id = 0;
  std::string name;
  std::string value;
  std::string package;
  std::string unit;
  std::optional<double> min;  // absent: no minimum
  std::optional<double> qty;  // on hand; absent: not counted (differs from 0)
  bool about = false;         // the quantity is approximate
  bool low = false;           // qty and min both present and qty < min
  bool operator==(const PartRow&) const = default;
};

// One live part as names() lists it.
struct PartName {
  int64_t id = 0;
  std::string name;
  std::optional<double> min;
  bool operator==(const PartName&) const = default;
};

// The live parts' ids and names as namesByName() lists them, the names one
// after another in one text. Shared and never changed once read, so every
// part picker shows one read without copying a name.
struct PartNameList {
  struct Row {
    int64_t id;
    size_t at, size; // where its name lies in `names`
  };
  std::vector<Row> rows; // in picker order
  std::string names;

  size_t size() const { return rows.size(); }
  int64_t id(size_t row) const { return rows[row].id; }
  std::string_view name(size_t row) const { return std::string_view(names).substr(rows[row].at, rows[row].size); }
};

// One custom field definition.
struct FieldRow {
  std::string key;
  std::string label;
  std::string kind;
  std::vector<std::string> choices;
  bool operator==(const FieldRow&) const = default;
};

// ---- Records of places and stock --------------------------------------------

// One place of the tree list.
struct PlaceRow {
  int64_t id = 0;
  std::string name;
  std::string kind;
  int64_t depth = 0;              // number of ancestors
  std::vector<std::string> path;  // names from the top level down to the place itself
  bool operator==(const PlaceRow&) const = default;
};

// The stock of one part at one place.
struct StockRow {
  int64_t place = 0;
  std::vector<std::string> path;
  std::optional<double> qty;  // absent: not counted
  bool about = false;
  bool operator==(const StockRow&) const = default;
};

// A part's on-hand quantity (absent when nothing is counted) and whether it is approximate.
using OnHand = std::pair<std::optional<double>, bool>;

// ---- Records of import --------------------------------------------------------

// What one import added and matched, with one note per row problem.
struct ImportReport {
  int64_t partsAdded = 0;
  int64_t partsMatched = 0;
  int64_t placesAdded = 0;
  int64_t vendorsAdded = 0;
  int64_t counts = 0;
  std::vector<std::string> notes;
  bool operator==(const ImportReport&) const = default;
};

// ---- Records of nicknames, substitutes and list mappings ---------------------

// One live nickname of a part.
struct NicknameEntry {
  int64_t id = 0;
  std::string text;
  bool operator==(const NicknameEntry&) const = default;
};

// One live substitute part.
struct SubstituteEntry {
  int64_t id = 0;
  std::string name;
  bool operator==(const SubstituteEntry&) const = default;
};

// ---- Records of vendors and packs (purchasing) --------------------------------

// One live vendor.
struct VendorRow {
  int64_t id = 0;
  std::string name;
  std::string site;
  std::string search;   // search link template with "{q}"
  bool byWords = true;  // searched by the part's name and package, else by part number
  bool operator==(const VendorRow&) const = default;
};

// One live pack of a live vendor.
struct PackRow {
  int64_t id = 0;
  int64_t vendor = 0;
  std::string vendorName;
  std::string label;
  double size = 0;  // pieces per pack
  std::string vendorPN;
  bool operator==(const PackRow&) const = default;
};

class Store {
public:
  // A history key value: an id or a text key.
  using KeyValue = std::variant<int64_t, std::string>;
  using Key = std::map<std::string, KeyValue>;

  Store(std::shared_ptr<SQLDatabase> db, std::string who) : db(std::move(db)), who(std::move(who)) {}

  // ---- Opening, write operations and history (kit/store/Store.cpp) ------------

  static std::shared_ptr<Store> on(std::shared_ptr<SQLDatabase> db, const std::string& who);
  // A new store file at path (":memory:" for a private one) at the newest
  // layout. Made whole under another name in the same folder and then moved
  // into place, so the path never holds half a store; never replaces a file.
  static std::shared_ptr<Store> create(const std::string& path, const std::string& who, const std::string& company);
  // The same, with content written (as one operation, under who) before the
  // store appears at path: a crash while it is written leaves the path free.
  static std::shared_ptr<Store> create(const std::string& path, const std::string& who, const std::string& company,
                                       const std::function<void(Store&)>& content);
  // An existing store file, its layout brought up to date.
  static std::shared_ptr<Store> open(const std::string& path, const std::string& who);

  // Nested write operations: only the outermost level reaches the database.
  // The outermost end rolls back, and end(true) then throws, once
  // rollbackOnly is set.
  void begin();
  void end(bool ok);

  // The first row of "SELECT * FROM table WHERE condition", or absent.
  std::optional<SQLRow> row(const std::string& table, const std::string& condition, const SQLParams& params);
  // Writes one history record.
  void log(const std::string& action, const std::string& table, const Key& key, const std::optional<SQLRow>& before,
           const std::optional<SQLRow>& after);
  // Marks a row of one of the soft-deleted tables gone, with its history.
  void markGone(const std::string& table, int64_t id);
  // Every history record in writing order.
  std::vector<SQLRow> history();

  std::string company();
  void renameCompany(const std::string& name);

  // The layout version in meta "schema"; 0 when it does not read.
  int64_t schema();
  // Runs the upgrade scripts from the store's layout to the newest.
  void migrate();

  // The current moment as "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC.
  static std::string now();
  // The text of a compiled-in data file, name plus "." plus extension.
  static std::string dataText(const std::string& name, const std::string& extension);

  // ---- Parts and custom fields (kit/store/StoreParts.cpp) ---------------------

  // The part's whole row, gone or not; throws when the id has no row.
  SQLRow part(int64_t id);
  // Adds a part as given (nothing trimmed or checked) and returns its id.
  int64_t addPart(const std::string& name, const std::string& maker, const std::string& mpn, const std::string& value,
                  const std::string& package, const std::string& unit, std::optional<double> min,
                  const std::string& note);
  // Changes the columns name, maker, mpn, value, package, unit, min, note and
  // floor_life found in changes (an absent value writes NULL); other keys are
  // ignored. Writes and logs only when some value really differs.
  void updatePart(int64_t id, const std::map<std::string, SQLParam>& changes);
  // A live part of that name (ASCII case ignored), the first the database returns.
  std::optional<int64_t> partID(const std::string& name);
  // The live part of that name with the lowest id whose mpn, value and package
  // fit the non-empty criteria (compared lower-cased).
  std::optional<int64_t> matchPart(const std::string& name, const std::string& mpn, const std::string& value,
                                   const std::string& package);
  // Live parts whose name, maker, mpn, value or package contains the search,
  // with their stock on hand, sorted by lower-cased name.
  std::vector<PartRow> partsList(const std::string& search);
  // Every live part, in the database's order.
  std::vector<PartName> names();
  // The same parts in the order of partsList(""): stably by lower-cased
  // name. What a picker of parts lists: ids and names only, without any
  // stock (`min` is left empty). Kept while the data stays as it was, so
  // screens shown in turn read it once.
  std::vector<PartName> namesByName();
  // The same list, shared: the one kept while the data stays as it was.
  std::shared_ptr<const PartNameList> sharedNamesByName();
  // Names of the counted parts below their minimum, sorted.
  std::vector<std::string> underMin();
  // Names of the parts without counted stock at a live place, sorted.
  std::vector<std::string> notCounted();
  // Live rows of "parts", "places", "vendors" or "fields"; throws for any other table.
  int64_t count(const std::string& table);

  // A free key for a new custom field, made from its label. Writes nothing.
  std::string fieldKey(const std::string& label);
  // Adds a custom field definition at the next position and returns its key.
  std::string addField(const std::string& key, const std::string& label, const std::string& kind,
                       const std::vector<std::string>& choices);
  // Live custom fields: key to label.
  std::map<std::string, std::string> fields();
  // Live custom fields in the order they were added.
  std::vector<FieldRow> fieldList();
  // Stores a part's value of a custom field (logged on every call).
  void setPartField(int64_t part, const std::string& field, const std::string& value);
  // A part's custom field values: field key to value, gone fields included.
  std::map<std::string, std::string> partFields(int64_t part);

  // ---- Places and stock (kit/store/StorePlaces.cpp) ---------------------------

  // Every live place reachable from the top level, depth first.
  std::vector<PlaceRow> placesTree();
  // The names from the top level down to the place, gone places included;
  // empty when the id has no row.
  std::vector<std::string> placePath(int64_t id);
  // Adds a place as the last child of parent (absent: top level) and returns its id.
  int64_t addPlace(const std::string& name, std::optional<int64_t> parent, const std::string& kind);
  // The live place at a path of names (ASCII case ignored); a one-name path
  // also finds the only live place of that name anywhere in the tree.
  std::optional<int64_t> findPlace(const std::vector<std::string>& path);
  // The place at the path, adding the missing levels; the kind is given to
  // the last level only when it is added.
  int64_t ensurePlace(const std::vector<std::string>& path, const std::string& kind);
  // Renames a place; an absent kind keeps the stored one.
  void renamePlace(int64_t id, const std::string& name, std::optional<std::string> kind);

  // Sets a part's count at a place; an absent qty makes it not counted.
  // Refuses a qty that is not finite, and a part or place without a row.
  void setCount(int64_t part, int64_t place, std::optional<double> qty, bool about);
  // Adds qty (which may be negative) to the stored count; refuses as
  // setCount does, and a sum that is not finite.
  void addCount(int64_t part, int64_t place, double qty, bool about);
  // The part's counted stock summed over the places that are not gone
  // themselves (a place below a gone one still counts).
  OnHand onHand(int64_t part);
  // onHand of every part at once, in two statements whatever the number of
  // parts; parts without counted stock are missing from the map.
  std::map<int64_t, OnHand> onHandAll();
  // onHand of the given parts in one statement; as onHandAll otherwise.
  std::map<int64_t, OnHand> onHandOf(const std::vector<int64_t>& parts);
  // The part's stock rows at live places, sorted by path.
  std::vector<StockRow> stockFor(int64_t part);

  // ---- Vendors and packs (kit/store/StoreVendors.cpp) -------------------------

  // Adds a vendor as given and returns its id.
  int64_t addVendor(const std::string& name, const std::string& site, const std::string& search, bool byWords);
  // A live vendor of that name (ASCII case ignored), the first the database returns.
  std::optional<int64_t> vendorID(const std::string& name);
  // Adds a pack of size pieces of a part at a vendor; the size must be a
  // finite number above 0.
  int64_t addPack(int64_t part, int64_t vendor, double size, const std::string& label, const std::string& vendorPN);
  // The part's live pack at the vendor with the lowest id.
  std::optional<int64_t> packID(int64_t part, int64_t vendor);
  // The pieces in a number of packs (gone packs included).
  double pieces(int64_t pack, double packs);

  // ---- Import (kit/store/StoreImport.cpp) -------------------------------------

  // Imports a table whose first row holds the headers into parts, field
  // values, vendors, packs, places and counts, by a mapping from header text
  // to target, and remembers the mapping under source. All or nothing: a
  // failure undoes the import's own writes (even when the caller's level
  // goes on to commit) and is passed on; when that undo fails, the store is
  // marked rollbackOnly and the caller's level cannot commit.
  ImportReport importRows(const std::vector<std::vector<std::string>>& rows,
                          const std::map<std::string, std::string>& mapping, const std::string& source);
  // A proposed mapping for the headers, with the store's custom fields.
  std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers);

  // ---- Remembered mappings (kit/store/Settings.cpp) ---------------------------

  // The mapping remembered for an import source (or "check:" + file name);
  // absent when there is none or it is not an object of texts. Throws when
  // the stored text is not JSON.
  std::optional<std::map<std::string, std::string>> savedMapping(const std::string& source);
  // The remembered items by kind: "import", "check" and "doc", each a list of names.
  std::map<std::string, std::vector<std::string>> remembered();
  // Drops one remembered item; a name that is not stored is no error.
  void forget(const std::string& kind, const std::string& name);

  // ---- The example store (kit/store/StoreExample.cpp) -------------------------

  // A new store at path (":memory:" for a private one) filled with the
  // example company from "example-company.json", every row with its history.
  static std::shared_ptr<Store> example(const std::string& path);

  // ---- Nicknames, substitutes and list mappings (kit/stock/StoreNicknames.cpp) ---

  // Adds a nickname to a part and returns its id; the id of the part's live
  // nickname of the same squashed form when there is one; absent (nothing
  // written) when the text has no letter or digit.
  std::optional<int64_t> addNickname(int64_t part, const std::string& text);
  // The part's live nicknames, oldest first.
  std::vector<NicknameEntry> nicknames(int64_t part);
  // Makes sub a substitute of part (one way); the same id twice does nothing.
  void addSubstitute(int64_t part, int64_t sub);
  // Marks the pair gone; recorded also when there was no live pair.
  void removeSubstitute(int64_t part, int64_t sub);
  // The part's live substitute parts, sorted by lower-cased name.
  std::vector<SubstituteEntry> substitutes(int64_t part);
  // Remembers the column roles of a parts list read from a table under source
  // ("check:" + file name), replacing what was saved before.
  void saveMapping(const std::string& source, const std::map<std::string, std::string>& mapping);

  // ---- Vendor listings and editing (kit/buy/StoreBuy.cpp) ---------------------

  // Live vendors by lower-cased name (NFC, by code point, stable).
  std::vector<VendorRow> vendorList();
  // The part's live packs of live vendors, ascending by id.
  std::vector<PackRow> packsFor(int64_t part);
  // packsFor of each of these parts in one read; a part without packs has
  // no entry.
  std::map<int64_t, std::vector<PackRow>> packsForParts(const std::vector<int64_t>& parts);
  // Writes the keys "name", "site", "search" (texts) and "by_words" (true
  // stores 1, any other value 0) found in changes, all of them in one
  // statement, when any differs from the stored row; other keys are ignored.
  // Throws for a vendor id without a row.
  void updateVendor(int64_t id, const std::map<std::string, SQLParam>& changes);

  std::shared_ptr<SQLDatabase> db;
  std::string who;
  int depth = 0;
  // Set inside a level when a step could not undo its own writes (the
  // import's savepoint); the level can then only end by rolling back.
  bool rollbackOnly = false;

private:
  // The lower-cased texts of the parts search, kept from one search to the
  // next while the data stays as it was (StoreParts.cpp).
  struct SearchTexts;
  std::shared_ptr<SearchTexts> searchTexts_;
  // The last namesByName(), kept the same way (StoreParts.cpp).
  struct SortedNames;
  std::shared_ptr<SortedNames> sortedNames_;
  void readNamesByScan(PartNameList& into);
  void readNamesByIndex(PartNameList& into);
};

// One level of a store operation for the length of a scope: it begins when
// made; commit() ends it as a success; leaving the scope any other way (an
// exception on its way out) ends it as a failure. Outside any level that is
// one transaction; inside a caller's level it only counts. The destructor
// never throws, so the error under way is the one the caller sees.
class StoreOperation {
public:
  explicit StoreOperation(Store& store) : store_(store) { store_.begin(); }
  StoreOperation(const StoreOperation&) = delete;
  StoreOperation& operator=(const StoreOperation&) = delete;
  ~StoreOperation() {
    if (open_) {
      try {
        store_.end(false);
      } catch (...) {
      }
    }
  }
  // Ends the level as a success; a failing COMMIT throws from here (the
  // connection has already rolled back by then).
  void commit() {
    open_ = false;
    store_.end(true);
  }

private:
  Store& store_;
  bool open_ = true;
};

} // namespace bc
