#include "kit/base/SQLite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>

#include "kit/base/Text.h"

namespace bc {

// ---- SQLValue ---------------------------------------------------------------

int64_t SQLValue::truncate(double d) {
  // Out-of-range and non-finite reals have no integer; clamp rather than
  // invoke undefined behaviour.
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

std::optional<int64_t> SQLValue::int_() const {
  if (auto i = std::get_if<int64_t>(&storage_)) return *i;
  if (auto d = std::get_if<double>(&storage_)) return truncate(*d);
  return std::nullopt;
}

std::optional<double> SQLValue::double_() const {
  if (auto d = std::get_if<double>(&storage_)) return *d;
  if (auto i = std::get_if<int64_t>(&storage_)) return static_cast<double>(*i);
  return std::nullopt;
}

std::string SQLValue::string() const { return std::string(textView()); }

std::string_view SQLValue::textView() const {
  if (auto s = std::get_if<std::string>(&storage_)) return *s;
  return {};
}

const Bytes& SQLValue::bytes() const {
  static const Bytes none;
  if (auto b = std::get_if<Bytes>(&storage_)) return *b;
  return none;
}

bool SQLValue::operator==(const SQLValue& other) const {
  if (storage_.index() != other.storage_.index()) return false;
  // variant's own == compares doubles with ==, so NaN already equals nothing.
  return storage_ == other.storage_;
}

// ---- SQLArg -----------------------------------------------------------------

SQLParam SQLArg::param() const {
  switch (kind) {
    case Kind::integer: return SQLParam(integer);
    case Kind::real: return SQLParam(real);
    case Kind::text: return SQLParam(text);
    default: return SQLParam();
  }
}

// ---- SQLRow -----------------------------------------------------------------

SQLRow::SQLRow(const std::map<std::string, SQLValue>& map) {
  auto names = std::make_shared<std::vector<std::string>>();
  for (const auto& [k, v] : map) {
    names->push_back(k);
    values_.push_back(v);
  }
  names_ = std::move(names);
}

const SQLValue* SQLRow::find(std::string_view name) const {
  for (size_t i = 0; i < values_.size(); ++i)
    if ((*names_)[i] == name) return &values_[i];
  return nullptr;
}

const SQLValue& SQLRow::operator[](std::string_view name) const {
  static const SQLValue null;
  const SQLValue* v = find(name);
  return v ? *v : null;
}

std::map<std::string, SQLValue> SQLRow::toMap() const {
  std::map<std::string, SQLValue> m;
  for (size_t i = 0; i < values_.size(); ++i) m[(*names_)[i]] = values_[i];
  return m;
}

// ---- SQLDatabase ------------------------------------------------------------

namespace {

// Whether every byte of a text lies between 1 and 0x7f, eight at a time: a
// zero byte borrows and a byte above 0x7f carries its own top bit.
bool plainASCII(std::string_view s) {
  constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if ((word | (word - ones)) & tops) return false;
  }
  for (; i < s.size(); ++i)
    if (s[i] == 0 || static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

} // namespace

void SQLCursor::check(const Cell& c) const {
  c.checked = true;
  if (plainASCII(c.text)) return;  // most texts: nothing to cut or mend
  std::string_view raw = c.text.substr(0, c.text.find('\0'));
  if (Text::isASCII(raw) || Text::isValidUTF8(raw)) {
    c.text = raw;
    return;
  }
  mended_.push_back(Text::validUTF8(raw));
  c.text = mended_.back();
}

void SQLCursor::startRow(size_t columns) {
  cells.resize(columns);
  mended_.clear();
}

void SQLCursor::startRow(sqlite3_stmt* statement, size_t columns) {
  startRow(columns);
  statement_ = statement;
  for (Cell& c : cells) c.pending = true;
}

void SQLCursor::read(const Cell& cell, int column) const {
  // The value read where SQLite keeps it, through the column's own value
  // (the connection is used by one thread at a time, which is what reading
  // it so requires); a text is checked only when asked for.
  Cell& c = const_cast<Cell&>(cell);
  c = Cell{};
  sqlite3_value* v = sqlite3_column_value(statement_, column);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      c.kind = SQLValue::Kind::int_;
      c.integer = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      c.kind = SQLValue::Kind::real;
      c.real = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT: {
      c.kind = SQLValue::Kind::text;
      auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      c.text = p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
      c.checked = false;
      break;
    }
    case SQLITE_BLOB: c.kind = SQLValue::Kind::blob; break;
    default: c.kind = SQLValue::Kind::null; break;
  }
}

void SQLDatabase::each(const std::string& sql, const SQLParams& params,
                       const std::function<void(const SQLCursor&)>& visit) {
  SQLCursor cursor;
  for (const SQLRow& row : query(sql, params)) {
    cursor.startRow(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
      const SQLValue& v = row.value(i);
      SQLCursor::Cell& c = cursor.cells[i];
      c = {};
      c.kind = v.kind();
      if (c.kind == SQLValue::Kind::int_) c.integer = *v.int_();
      if (c.kind == SQLValue::Kind::real) c.real = *v.double_();
      if (c.kind == SQLValue::Kind::text) c.text = v.textView();
    }
    visit(cursor);
  }
}

// ---- SQLite -----------------------------------------------------------------

namespace {


// Binds the parameters by position; the first result code of a parameter
// the database refused, or SQLITE_OK. Parameters beyond the statement's
// placeholders fall away (that refusal is not counted); missing ones stay
// NULL. A value it refuses (longer than the connection's length limit, or
// no memory for it) must fail the statement: bound as nothing, it would be
// stored as NULL in its place.
// Texts and bytes are not copied: the caller's parameters outlive the
// statement's run, and every placeholder is bound again (or cleared)
// before the statement runs again.
int bind(sqlite3_stmt* stmt, const SQLParam* params, size_t count) {
  const int placeholders = sqlite3_bind_parameter_count(stmt);
  if (count < size_t(placeholders)) sqlite3_clear_bindings(stmt);
  int n = 1;
  for (const SQLParam* at = params; at != params + count; ++at) {
    const SQLParam& p = *at;
    if (n > placeholders) break;
    int rc = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return sqlite3_bind_null(stmt, n);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return sqlite3_bind_int64(stmt, n, v);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(stmt, n, v);
          } else if constexpr (std::is_same_v<T, bool>) {
            return sqlite3_bind_int64(stmt, n, v ? 1 : 0);
          } else if constexpr (std::is_same_v<T, std::string>) {
            return sqlite3_bind_text64(stmt, n, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
          } else {
            // An empty byte sequence is a zero-length blob, never NULL.
            return sqlite3_bind_blob64(stmt, n, v.empty() ? "" : static_cast<const void*>(v.data()), v.size(),
                                       SQLITE_STATIC);
          }
        },
        p.value());
    if (rc != SQLITE_OK) return rc;
    ++n;
  }
  return SQLITE_OK;
}

int bind(sqlite3_stmt* stmt, const SQLParams& params) { return bind(stmt, params.data(), params.size()); }

// The same for values whose texts are views. An empty text is bound as a
// text, never NULL (which a null pointer would give).
int bind(sqlite3_stmt* stmt, const SQLArg* args, size_t count) {
  const int placeholders = sqlite3_bind_parameter_count(stmt);
  if (count < size_t(placeholders)) sqlite3_clear_bindings(stmt);
  const size_t bound = std::min(count, size_t(placeholders));
  for (size_t i = 0; i < bound; ++i) {
    const SQLArg& a = args[i];
    const int n = int(i + 1);
    int rc;
    switch (a.kind) {
      case SQLArg::Kind::integer: rc = sqlite3_bind_int64(stmt, n, a.integer); break;
      case SQLArg::Kind::real: rc = sqlite3_bind_double(stmt, n, a.real); break;
      case SQLArg::Kind::text:
        rc = sqlite3_bind_text64(stmt, n, a.text.empty() ? "" : a.text.data(), a.text.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
      default: rc = sqlite3_bind_null(stmt, n); break;
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

SQLValue column(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return SQLValue::integer(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return SQLValue::real(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      int n = sqlite3_column_bytes(stmt, i);
      std::string_view raw(p ? p : "", p ? size_t(n) : 0);
      raw = raw.substr(0, raw.find('\0'));
      return SQLValue::text(Text::validUTF8(raw));
    }
    case SQLITE_BLOB: {
      auto p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, i));
      int n = sqlite3_column_bytes(stmt, i);
      return SQLValue::blob(p ? Bytes(p, p + n) : Bytes());
    }
    default:
      return SQLValue();
  }
}

} // namespace

// ---- The allocator's limit -----------------------------------------------------

namespace {

// The database's own allocator, and the limit on this thread, if any.
sqlite3_mem_methods plainMemory{};
thread_local SQLMemoryLimit* memoryLimit = nullptr;

void* limitedMalloc(int n) {
  SQLMemoryLimit* limit = memoryLimit;
  if (limit && limit->held + n > limit->most) {
    limit->reached_ = true;
    return nullptr;
  }
  void* p = plainMemory.xMalloc(n);
  if (limit && p) limit->held += plainMemory.xSize(p);
  return p;
}

void limitedFree(void* p) {
  if (SQLMemoryLimit* limit = memoryLimit; limit && p) limit->held -= plainMemory.xSize(p);
  plainMemory.xFree(p);
}

void* limitedRealloc(void* p, int n) {
  SQLMemoryLimit* limit = memoryLimit;
  if (!limit) return plainMemory.xRealloc(p, n);
  const int before = p ? plainMemory.xSize(p) : 0;
  if (limit->held - before + n > limit->most) {
    limit->reached_ = true;
    return nullptr;
  }
  void* q = plainMemory.xRealloc(p, n);
  if (q) limit->held += plainMemory.xSize(q) - before;
  return q;
}

int limitedSize(void* p) { return plainMemory.xSize(p); }
int limitedRoundup(int n) { return plainMemory.xRoundup(n); }
int limitedInit(void* data) { return plainMemory.xInit(data); }
void limitedShutdown(void* data) { plainMemory.xShutdown(data); }

// Put around the database's allocator once, before the library starts.
void limitAllocations() {
  if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &plainMemory) != SQLITE_OK || !plainMemory.xMalloc) return;
  static sqlite3_mem_methods limited{limitedMalloc, limitedFree,   limitedRealloc,        limitedSize,
                                     limitedRoundup, limitedInit, limitedShutdown, plainMemory.pAppData};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &limited);
}

} // namespace

SQLMemoryLimit::SQLMemoryLimit(int64_t bytes) : most(bytes), outer_(memoryLimit) { memoryLimit = this; }

SQLMemoryLimit::~SQLMemoryLimit() { memoryLimit = outer_; }

// One statement borrowed from the connection's cache, or prepared afresh,
// and left reset when it goes out of scope.
class CachedStatement {
public:
  CachedStatement(SQLite& owner, const std::string& sql, bool keep = true)
      : owner_(owner), sql_(sql), keep_(keep) {
    auto it = keep ? owner.statements_.find(sql) : owner.statements_.end();
    if (it != owner.statements_.end() && !it->second.busy) {
      kept = &it->second;
      kept->busy = true;
      stmt = kept->stmt;
    } else {
      rc = sqlite3_prepare_v2(owner.db, sql.c_str(), int(sql.size()), &stmt, nullptr);
    }
  }
  ~CachedStatement() {
    if (!stmt) return;
    sqlite3_reset(stmt);
    if (kept) {
      kept->busy = false;
      return;
    }
    if (!keep_) {
      sqlite3_finalize(stmt);
      return;
    }
    // A bounded cache: the engine's statement texts are fixed, but a caller
    // may still run many distinct ones.
    if (owner_.statements_.size() >= 200) {
      for (auto it = owner_.statements_.begin(); it != owner_.statements_.end();) {
        if (it->second.busy) {
          ++it;
          continue;
        }
        sqlite3_finalize(it->second.stmt);
        it = owner_.statements_.erase(it);
      }
    }
    auto [it, added] = owner_.statements_.try_emplace(sql_);
    if (added)
      it->second.stmt = stmt;
    else
      sqlite3_finalize(stmt);
  }
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;

  sqlite3_stmt* stmt = nullptr;
  SQLite::Kept* kept = nullptr;  // the cache's entry, when borrowed from it
  int rc = SQLITE_OK;

private:
  SQLite& owner_;
  const std::string& sql_;
  bool keep_;
};

SQLite::SQLite(const std::string& path, OpenMode mode) {
  // The engine asks SQLite nothing about its memory use; without the count
  // kept, allocations inside SQLite take no lock. Its allocator is wrapped
  // for SQLMemoryLimit, which costs a look at one thread-local pointer. This
  // must come before the library starts, so it is done before the first
  // connection opens (a library already started keeps its settings and says
  // so, which is fine).
  static std::once_flag configured;
  std::call_once(configured, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    limitAllocations();
  });
  // One connection is used by one thread at a time (the sharing host serialises
  // its sessions itself), so the library's per-call connection mutex is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::createIfMissing) flags |= SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    db = nullptr;
    throw SQLError("Could not open " + path);
  }
  // A 16 MiB page cache in place of the default 2 MB: a large import or
  // receipt writes far more than 2 MB in one transaction, and with the small
  // cache the pages of its indexes are spilled to the file and read back again.
  if (sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -16384", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    std::string message = errorMessage();
    sqlite3_close_v2(db);
    db = nullptr;
    throw SQLError(message);
  }
}

SQLite::~SQLite() {
  for (auto& [text, kept] : statements_) sqlite3_finalize(kept.stmt);
  sqlite3_close_v2(db);
}

std::string SQLite::errorMessage() const { return db ? sqlite3_errmsg(db) : "no database"; }

namespace {

// Past what SQLite's tokenizer skips before a token: blanks, comments and
// byte order marks (a mark counts as a blank wherever a token may start).
const char* pastBlanks(const char* c) {
  for (;;) {
    const auto byte = [&](int i) { return static_cast<unsigned char>(c[i]); };
    if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\f' || *c == '\r') {
      // A vertical tab starts no blank, but goes on one.
      while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    } else if (c[0] == '-' && c[1] == '-') {
      while (*c && *c != '\n') ++c;
    } else if (c[0] == '/' && c[1] == '*' && c[2]) {
      const char* end = std::strstr(c + 2, "*/");
      c = end ? end + 2 : c + std::strlen(c);
    } else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
      c += 3;
    } else {
      return c;
    }
  }
}

// A character of a word (a keyword or a plain name), as SQLite reads one.
bool inWord(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view wordAt(const char*& c) {
  const char* start = c;
  while (inWord(*c)) ++c;
  return {start, size_t(c - start)};
}

// The first word of a statement's text: past blanks, comments, marks and
// empty statements (";"), which SQLite passes over to the statement that
// follows and keeps in the statement's text.
std::string_view firstWord(const char*& c) {
  for (c = pastBlanks(c); *c == ';'; c = pastBlanks(c + 1)) {
  }
  return wordAt(c);
}

// A name as SQLite reads one at c: a word, or a text in "", '', `` or []
// (in the first three a doubled quote stands for one); empty when none is there.
std::string nameAt(const char*& c) {
  const char open = *c;
  if (open != '"' && open != '\'' && open != '`' && open != '[') return std::string(wordAt(c));
  const char close = open == '[' ? ']' : open;
  std::string name;
  for (++c; *c; ++c) {
    if (*c != close) {
      name += *c;
    } else if (close != ']' && c[1] == close) {
      name += *c++;
    } else {
      ++c;
      break;
    }
  }
  return name;
}

bool isWord(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return Text::equalsIgnoringASCIICase(word, w); });
}

// Statements that SQLite counts as read-only and that still must not run
// while kept rows wait: those that begin, end or split a transaction (a
// COMMIT would commit what was written before the kept rows without them),
// attach or detach a database, and PRAGMA optimize, which may analyze the
// tables and write the planner's statistics.
bool refusedThoughReadOnly(sqlite3_stmt* stmt) {
  const char* c = sqlite3_sql(stmt);
  if (!c) return false;
  const std::string_view word = firstWord(c);
  if (isWord(word, {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE", "ATTACH", "DETACH"})) return true;
  if (!isWord(word, {"PRAGMA"})) return false;
  // PRAGMA [schema.]name: the name is the last of the two.
  std::string name = nameAt(c = pastBlanks(c));
  if (*(c = pastBlanks(c)) == '.') name = nameAt(c = pastBlanks(c + 1));
  return Text::equalsIgnoringASCIICase(name, "optimize");
}

} // namespace

void SQLite::refuseUnlessReadOnly(sqlite3_stmt* stmt, const std::string& sql) const {
  if (!stmt || !sqlite3_stmt_readonly(stmt) || refusedThoughReadOnly(stmt))
    throw SQLError("Writes are refused while kept rows wait to be written, in " + sql);
}

void SQLite::exec(const std::string& script) {
  // A script may hold any statement; none runs while writes are held.
  requireAllowed(nullptr, script);
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throw SQLError(errorMessage());
}

template <typename Value>
void SQLite::runBound(const std::string& sql, const Value* values, size_t count) {
  CachedStatement s(*this, sql);
  if (s.rc != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  if (!s.stmt) return;  // only blanks or comments
  requireAllowed(s.stmt, sql);
  if (bind(s.stmt, values, count) != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw SQLError(errorMessage() + " in " + sql);
}

void SQLite::run(const std::string& sql, const SQLParam* params, size_t count) { runBound(sql, params, count); }

void SQLite::run(const std::string& sql, const SQLArg* args, size_t count) { runBound(sql, args, count); }

std::vector<SQLRow> SQLite::query(const std::string& sql, const SQLParams& params) {
  CachedStatement s(*this, sql);
  if (s.rc != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  if (!s.stmt) return {};  // only blanks or comments
  requireAllowed(s.stmt, sql);
  if (bind(s.stmt, params) != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);

  // The names are read after the first step: a kept statement is compiled
  // again there when the tables changed, and "*" may then name other columns.
  int rc = sqlite3_step(s.stmt);
  int n = sqlite3_column_count(s.stmt);
  // Columns that share a name share one slot; the later column's value wins.
  // A kept statement's names are made again only when its columns changed.
  SQLite::Kept scratch;
  SQLite::Kept& cols = s.kept ? *s.kept : scratch;
  bool same = cols.names && cols.columns.size() == size_t(n);
  for (int i = 0; same && i < n; ++i) {
    const char* c = sqlite3_column_name(s.stmt, i);
    same = cols.columns[size_t(i)] == (c ? c : "");
  }
  if (!same) {
    auto names = std::make_shared<std::vector<std::string>>();
    cols.columns.assign(size_t(n), std::string());
    cols.slots.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
      const char* c = sqlite3_column_name(s.stmt, i);
      std::string name = c ? c : "";
      size_t j = 0;
      while (j < names->size() && (*names)[j] != name) ++j;
      if (j == names->size()) names->push_back(name);
      cols.columns[size_t(i)] = std::move(name);
      cols.slots[size_t(i)] = j;
    }
    cols.names = std::move(names);
  }
  const auto& names = cols.names;
  const auto& slot = cols.slots;

  std::vector<SQLRow> result;
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s.stmt)) {
    std::vector<SQLValue> values(names->size());
    for (int i = 0; i < n; ++i) values[slot[i]] = column(s.stmt, i);
    result.emplace_back(names, std::move(values));
  }
  if (rc != SQLITE_DONE) throw SQLError(errorMessage() + " in " + sql);
  return result;
}

SQLRows SQLite::rows(const std::string& sql, const SQLParams& params) { return rowsFrom(sql, params, true, {}); }

SQLRows SQLite::rowsOnce(const std::string& sql, const SQLParams& params,
                         const std::function<void(const SQLValue&)>& weigh) {
  return rowsFrom(sql, params, false, weigh);
}

SQLRows SQLite::rowsFrom(const std::string& sql, const SQLParams& params, bool keep,
                         const std::function<void(const SQLValue&)>& weigh) {
  CachedStatement s(*this, sql, keep);
  if (s.rc != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  SQLRows result;
  if (!s.stmt) return result;
  requireAllowed(s.stmt, sql);
  if (bind(s.stmt, params) != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  int rc = sqlite3_step(s.stmt);  // names after the first step, as in query()
  int n = sqlite3_column_count(s.stmt);
  for (int i = 0; i < n; ++i) {
    const char* c = sqlite3_column_name(s.stmt, i);
    result.cols.push_back(c ? c : "");
  }
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s.stmt)) {
    std::vector<SQLValue> row;
    row.reserve(n);
    for (int i = 0; i < n; ++i) {
      row.push_back(column(s.stmt, i));
      if (weigh) weigh(row.back());
    }
    result.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw SQLError(errorMessage() + " in " + sql);
  return result;
}

std::optional<Bytes> SQLite::blob(const std::string& sql, const SQLParams& params) {
  CachedStatement s(*this, sql);
  if (s.rc != SQLITE_OK) throw SQLError(errorMessage());
  if (!s.stmt) return std::nullopt;
  requireAllowed(s.stmt, sql);
  if (bind(s.stmt, params) != SQLITE_OK) throw SQLError(errorMessage());
  if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
  auto p = static_cast<const uint8_t*>(sqlite3_column_blob(s.stmt, 0));
  int n = sqlite3_column_bytes(s.stmt, 0);
  if (!p || n <= 0) return std::nullopt;
  return Bytes(p, p + n);
}

void SQLite::each(const std::string& sql, const SQLParams& params,
                  const std::function<void(const SQLCursor&)>& visit) {
  CachedStatement s(*this, sql);
  if (s.rc != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  if (!s.stmt) return;
  requireAllowed(s.stmt, sql);
  if (bind(s.stmt, params) != SQLITE_OK) throw SQLError(errorMessage() + " in " + sql);
  int rc = sqlite3_step(s.stmt);
  SQLCursor cursor;
  const size_t columns = size_t(sqlite3_column_count(s.stmt));
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s.stmt)) {
    // Each value is read when the visit first asks for it: a column it
    // does not look at in a row costs nothing there.
    cursor.startRow(s.stmt, columns);
    visit(cursor);
  }
  if (rc != SQLITE_DONE) throw SQLError(errorMessage() + " in " + sql);
}

std::optional<DataVersion> SQLite::dataVersion() {
  if (!sqlite3_get_autocommit(db)) return std::nullopt;
  DataVersion version;
  each("PRAGMA data_version", {}, [&](const SQLCursor& r) { version.others = r.int_(0).value_or(0); });
#if SQLITE_VERSION_NUMBER >= 3037000
  version.own = sqlite3_total_changes64(db);
#else
  version.own = sqlite3_total_changes(db);
#endif
  return version;
}

int64_t SQLite::lastID() const { return sqlite3_last_insert_rowid(db); }

void SQLite::beginOp() { exec("BEGIN IMMEDIATE"); }

void SQLite::endOp(bool ok) {
  if (ok) {
    try {
      exec("COMMIT");
    } catch (const SQLError&) {
      // A COMMIT that failed (a busy file, a deferred constraint) leaves the
      // transaction open; close it so the next begin can work.
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } else {
    // After some errors (a full disk, out of memory) SQLite has already
    // rolled the transaction back; a second ROLLBACK would fail and hide the
    // error that caused it.
    if (sqlite3_get_autocommit(db)) return;
    exec("ROLLBACK");
  }
}

} // namespace bc
