#include "kit/store/Store.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "kit/base/Clock.h"
#include "kit/base/Data.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/store/StoreWrites.h"

namespace bc {

std::shared_ptr<Store> Store::on(std::shared_ptr<SQLDatabase> db, const std::string& who) {
  return std::make_shared<Store>(std::move(db), who);
}

namespace {

namespace fs = std::filesystem;

// The whole newest layout and the company's meta rows, in one transaction.
void fill(SQLite& db, const std::string& company) {
  // Pages of 16 KiB in place of SQLite's 4 KiB: the long writes and reads
  // (a large import, the parts list, the count queues, a backup) step
  // through a quarter of the pages, and took a sixth to a third less time.
  // Set while the file is still empty; stores made before keep their size.
  db.exec("PRAGMA page_size = 16384");
  db.exec("BEGIN IMMEDIATE");
  try {
    db.exec(Store::dataText("schema", "sql"));
    db.query("INSERT INTO meta (key, value) VALUES ('company', ?), ('made', ?)", {company, Store::now()});
    db.exec("COMMIT");
  } catch (...) {
    try {
      db.endOp(false);
    } catch (...) {
    }
    throw;
  }
}

// A new, empty file beside path under a name of its own (this process's,
// taken with O_EXCL), with the permissions SQLite gives the files it makes.
std::string freshSibling(const std::string& path) {
  try {
    Files::Temporary temp = Files::makeTemporary(path, "new", 0644);
    ::close(temp.fd);
    return temp.path.string();
  } catch (const fs::filesystem_error&) {
    throw SQLError("Could not open " + path);
  }
}

// Adds every index of the newest layout that a store at that layout lacks
// (one made before the index was), each in a transaction of its own. A
// store that cannot take one now (a read-only file, another writer) is used
// as it is; the next open tries again.
void addIndexes(SQLDatabase& db) {
  const std::string schema = Store::dataText("schema", "sql");
  constexpr std::string_view head = "CREATE INDEX ";
  size_t start = 0;
  while (start < schema.size()) {
    size_t end = schema.find('\n', start);
    if (end == std::string::npos) end = schema.size();
    std::string_view line(schema.data() + start, end - start);
    if (line.starts_with(head)) {
      try {
        db.exec("CREATE INDEX IF NOT EXISTS " + std::string(line.substr(head.size())));
      } catch (const SQLError&) {
      }
    }
    start = end + 1;
  }
}

// Writes content into a store just made, as one operation.
void addContent(const std::shared_ptr<SQLite>& db, const std::string& who,
                const std::function<void(Store&)>& content) {
  if (!content) return;
  Store store(db, who);
  StoreOperation op(store);
  content(store);
  op.commit();
}

} // namespace

std::shared_ptr<Store> Store::create(const std::string& path, const std::string& who, const std::string& company) {
  return create(path, who, company, {});
}

std::shared_ptr<Store> Store::create(const std::string& path, const std::string& who, const std::string& company,
                                     const std::function<void(Store&)>& content) {
  if (path == ":memory:") {
    auto db = std::make_shared<SQLite>(path);
    fill(*db, company);
    addContent(db, who, content);
    return std::make_shared<Store>(db, who);
  }
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) throw SQLError(path + " already exists");

  // The store is made whole under a name of its own and only then moved to
  // the path, so a crash at any moment leaves the path free or holding a
  // complete store, never half of one or a journal without its file. What
  // a create killed on the way left is cleared here.
  Files::sweepLeftovers(path, "new", {"-journal"});
  const std::string temp = freshSibling(path);
  try {
    std::shared_ptr<SQLite> db;
    try {
      db = std::make_shared<SQLite>(temp);
    } catch (const SQLError&) {
      throw SQLError("Could not open " + path);
    }
    fill(*db, company);  // its commit syncs the file
    addContent(db, who, content);
    db.reset();
    bool moved;
    try {
      moved = Files::moveNoReplace(temp, path);
    } catch (const fs::filesystem_error&) {
      throw SQLError("Could not open " + path);
    }
    if (!moved) throw SQLError(path + " already exists");
  } catch (...) {
    for (const char* suffix : {"", "-journal"}) fs::remove(temp + suffix, ec);
    throw;
  }
  Files::syncFolder(fs::path(path).parent_path());
  return std::make_shared<Store>(std::make_shared<SQLite>(path, SQLite::OpenMode::existingOnly), who);
}

std::shared_ptr<Store> Store::open(const std::string& path, const std::string& who) {
  std::error_code ec;
  // Only create() makes files: opening a path that is not there is an error.
  if (path != ":memory:" && !fs::exists(path, ec)) throw SQLError("Could not open " + path + ": no such file");
  auto store = std::make_shared<Store>(std::make_shared<SQLite>(path, SQLite::OpenMode::existingOnly), who);
  store->migrate();
  if (store->schema() == 6) addIndexes(*store->db);
  return store;
}

void Store::begin() {
  if (depth == 0) db->beginOp();
  ++depth;
}

void Store::end(bool ok) {
  if (depth <= 0) return;
  --depth;
  if (depth > 0) return;
  if (rollbackOnly) {
    rollbackOnly = false;
    db->endOp(false);
    if (ok) throw SQLError("Nothing was saved: an import failed and could not undo its own changes");
    return;
  }
  db->endOp(ok);
}

std::optional<SQLRow> Store::row(const std::string& table, const std::string& condition, const SQLParams& params) {
  auto rows = db->query("SELECT * FROM " + table + " WHERE " + condition, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

SQLParams StoreWrites::historyRecord(Store& store, const std::string& action, const std::string& table,
                                     const Store::Key& key, const std::optional<SQLRow>& before,
                                     const std::optional<SQLRow>& after) {
  return historyRecord(store, action, table, key, before ? Json::compactImage(*before) : "",
                       after ? Json::compactImage(*after) : "");
}

SQLParams StoreWrites::historyRecord(Store& store, const std::string& action, const std::string& table,
                                     const Store::Key& key, std::string beforeText, std::string afterText) {
  // The key map is ordered by byte like every JSON object the engine writes.
  std::string keyText = "{";
  for (const auto& [name, value] : key) {
    if (keyText.size() > 1) keyText += ',';
    Json::appendString(keyText, name);
    keyText += ':';
    if (auto id = std::get_if<int64_t>(&value))
      Json::appendInteger(keyText, *id);
    else
      Json::appendString(keyText, std::get<std::string>(value));
  }
  keyText += '}';
  SQLParams params;
  params.reserve(7);
  appendHistoryRecord(params, store, action, table, std::move(keyText), std::move(beforeText), std::move(afterText));
  return params;
}

std::string StoreWrites::keyText(std::initializer_list<std::pair<std::string_view, int64_t>> key) {
  std::string text;
  text.reserve(48);
  text += '{';
  for (const auto& [name, id] : key) {
    if (text.size() > 1) text += ',';
    Json::appendString(text, name);
    text += ':';
    Json::appendInteger(text, id);
  }
  text += '}';
  return text;
}

void StoreWrites::appendHistoryRecord(SQLParams& out, Store& store, std::string_view action, std::string_view table,
                                      std::string keyText, std::string beforeText, std::string afterText) {
  // Built in place: a braced list would copy every text once more.
  out.emplace_back(Store::now());
  out.emplace_back(store.who);
  out.emplace_back(action);
  out.emplace_back(table);
  out.emplace_back(std::move(keyText));
  out.emplace_back(std::move(beforeText));
  out.emplace_back(std::move(afterText));
}

void Store::log(const std::string& action, const std::string& table, const Key& key,
                const std::optional<SQLRow>& before, const std::optional<SQLRow>& after) {
  db->query("INSERT INTO history (t, who, action, tbl, row, before, after) VALUES (?,?,?,?,?,?,?)",
            StoreWrites::historyRecord(*this, action, table, key, before, after));
}

void Store::markGone(const std::string& table, int64_t id) {
  static const char* const tables[] = {"parts",       "places", "vendors",  "packs", "nicknames", "orders",
                                       "order_lines", "lots",   "receipts", "kits",  "kit_lines"};
  bool known = false;
  for (const char* t : tables) known = known || table == t;
  if (!known) throw SQLError("Rows of " + table + " cannot be marked gone");

  StoreOperation op(*this);
  auto before = row(table, "id = ?", {id});
  if (!before) throw SQLError("No row " + Number::integer(id) + " in " + table);
  StoreWrites::updateLogged(*this, table, id, before, "UPDATE " + table + " SET gone = 1 WHERE id = ?", {id}, "gone");
  op.commit();
}

std::vector<SQLRow> Store::history() {
  return db->query("SELECT t, who, action, tbl, row, before, after FROM history ORDER BY id");
}

std::string Store::company() {
  auto rows = db->query("SELECT value FROM meta WHERE key = 'company'");
  if (rows.empty()) return "";
  return rows.front()["value"].string();
}

void Store::renameCompany(const std::string& name) {
  // Blanks are the tab and every Unicode space separator; line breaks stay.
  db->query("UPDATE meta SET value = ? WHERE key = 'company'", {Text::trimSpaces(name)});
}

int64_t Store::schema() {
  auto rows = db->query("SELECT value FROM meta WHERE key = 'schema'");
  if (rows.empty()) return 0;
  const SQLValue& v = rows.front()["value"];
  if (v.kind() != SQLValue::Kind::text) return 0;
  return Number::readInteger(v.textView()).value_or(0);
}

void Store::migrate() {
  for (int64_t v = 1; v <= 5; ++v) {
    if (schema() != v) continue;
    std::string script = dataText("migrate-" + Number::integer(v + 1), "sql");
    // Each step runs in one transaction with its version update, so a failing
    // script leaves the store at its old, intact layout.
    StoreOperation op(*this);
    db->exec(script);
    op.commit();
  }
}

std::string Store::now() { return Clock::utcText(Clock::now()); }

std::string Store::dataText(const std::string& name, const std::string& extension) {
  std::string file = name + "." + extension;
  auto text = Data::file(file);
  if (!text) throw SQLError("Missing data file " + file);
  if (!Text::isValidUTF8(*text)) throw SQLError("Data file " + file + " is not UTF-8 text");
  return *text;
}

} // namespace bc
