#pragma once
// One open stock store: a connection, the user whose changes are recorded,
// and the nesting depth of the current write operation. Every domain
// operation of the engine is a member here; they are defined in several
// Store*.cpp files by area.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/SQLite.h"

namespace bc {

// ---- Records of parts and custom fields -------------------------------------

// (end of parts records)

// ---- Records of places and stock --------------------------------------------

// (end of places records)

// ---- Records of vendors and packs -------------------------------------------

// (end of vendors records)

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

// (end of import records)

// ---- Records of nicknames, substitutes and list mappings ---------------------

// (end of nickname records)

class Store {
public:
  // A history key value: an id or a text key.
  using KeyValue = std::variant<int64_t, std::string>;
  using Key = std::map<std::string, KeyValue>;

  Store(std::shared_ptr<SQLDatabase> db, std::string who) : db(std::move(db)), who(std::move(who)) {}
  static std::shared_ptr<Store> on(std::shared_ptr<SQLDatabase> db, const std::string& who);
  // A new store file at path (":memory:" for a private one) at the newest layout.
  static std::shared_ptr<Store> create(const std::string& path, const std::string& who, const std::string& company);
  // An existing store file, its layout brought up to date.
  static std::shared_ptr<Store> open(const std::string& path, const std::string& who);

  // Nested write operations: only the outermost level reaches the database.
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

  // ---- Parts and custom fields ----------------------------------------------

  // (end of parts)

  // ---- Places and stock -------------------------------------------------------

  // (end of places)

  // ---- Vendors and packs ------------------------------------------------------

  // (end of vendors)

  // ---- Import, remembered mappings and the example store ----------------------

  // Imports a table whose first row holds the headers into parts, field
  // values, vendors, packs, places and counts, by a mapping from header text
  // to target, and remembers the mapping under source. All or nothing: a
  // failure undoes the import's own writes (even when the caller's level
  // goes on to commit) and is passed on.
  ImportReport importRows(const std::vector<std::vector<std::string>>& rows,
                          const std::map<std::string, std::string>& mapping, const std::string& source);
  // The mapping remembered for an import source (or "check:" + file name);
  // absent when there is none or it is not an object of texts. Throws when
  // the stored text is not JSON.
  std::optional<std::map<std::string, std::string>> savedMapping(const std::string& source);
  // A proposed mapping for the headers, with the store's custom fields.
  std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers);
  // The remembered items by kind: "import", "check" and "doc", each a list of names.
  std::map<std::string, std::vector<std::string>> remembered();
  // Drops one remembered item; a name that is not stored is no error.
  void forget(const std::string& kind, const std::string& name);

  // A new store at path (":memory:" for a private one) filled with the
  // example company from "example-company.json", every row with its history.
  static std::shared_ptr<Store> example(const std::string& path);

  // (end of import)

  // ---- Nicknames, substitutes and list mappings -------------------------------

  // (end of nicknames)

  std::shared_ptr<SQLDatabase> db;
  std::string who;
  int depth = 0;
};

} // namespace bc
