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

// (end of import records)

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

  // (end of import)

  // ---- Nicknames, substitutes and list mappings -------------------------------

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

  // (end of nicknames)

  std::shared_ptr<SQLDatabase> db;
  std::string who;
  int depth = 0;
};

} // namespace bc
