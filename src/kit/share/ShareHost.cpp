#include "kit/share/ShareHost.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/share/Share.h"

namespace bc {

namespace {

class SteadyClock : public ShareClock {
public:
  Time now() override { return std::chrono::steady_clock::now(); }
  void waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, Time until) override {
    cond.wait_until(lock, until);
  }
};

ShareClock::Time::duration seconds(double s) {
  return std::chrono::duration_cast<ShareClock::Time::duration>(std::chrono::duration<double>(s));
}

// The hosting program's own sessions; every other session is remote.
bool isRemote(const std::string& session) { return session != "host" && session != "hello"; }

bool named(const char* name, std::string_view expected) {
  return name && Text::equalsIgnoringASCIICase(name, expected);
}

// Pragmas that change the file or the connection without a value given.
bool changesWithoutValue(const char* pragma) {
  for (const char* p : {"wal_checkpoint", "incremental_vacuum", "optimize", "shrink_memory"})
    if (named(pragma, p)) return true;
  return false;
}

// Pragmas that take a table or index name and only read.
bool readsWithArgument(const char* pragma) {
  for (const char* p : {"table_info", "table_xinfo", "index_info", "index_xinfo", "index_list", "foreign_key_list",
                        "foreign_key_check", "integrity_check", "quick_check"})
    if (named(pragma, p)) return true;
  return false;
}

// The planner's statistics tables (sqlite_stat1, sqlite_stat4).
bool isStatistics(const char* table) {
  return table && std::string_view(table).size() >= 11 &&
         Text::equalsIgnoringASCIICase(std::string_view(table).substr(0, 11), "sqlite_stat");
}

// Whether the statement text holds the word REPLACE outside quotes and
// comments: an INSERT OR REPLACE (or REPLACE INTO) overwrites the row it
// collides with, and the authorizer reports it as a plain insert.
bool mentionsReplace(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = sql.find(close, i + 1);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.compare(i, 2, "--") == 0) {
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      size_t start = i;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                                static_cast<unsigned char>(sql[i]) >= 0x80))
        ++i;
      if (Text::equalsIgnoringASCIICase(sql.substr(start, i - start), "replace")) return true;
    } else {
      ++i;
    }
  }
  return false;
}

} // namespace

std::shared_ptr<ShareClock> ShareClock::steady() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

// How many steps of the database's machine a remote statement runs between
// looks at the clock: often enough to stop it within a millisecond or so of
// its time, seldom enough to cost nothing measurable.
constexpr int kProgressSteps = 1000;

const char* const ShareHost::takenOver =
    "This change was rolled back: its write transaction was lost (taken over after more than 15 s of silence, "
    "or ended by an error)";

ShareHost::ShareHost(const std::string& path, std::shared_ptr<ShareClock> clock)
    : ShareHost(std::make_shared<SQLite>(path), std::move(clock)) {}

std::string ShareHost::stoppedText(double limit) {
  return "The statement was stopped: on a shared store a statement may run " + Number::shortest(limit) +
         " s at most";
}

ShareHost::ShareHost(std::shared_ptr<SQLite> db, std::shared_ptr<ShareClock> clock)
    : db_(std::move(db)), clock_(std::move(clock)), statementLimit_(Share::statementLimit) {
  touched_ = clock_->now();
  sqlite3_set_authorizer(db_->db, &ShareHost::authorize, this);
}

ShareHost::~ShareHost() { sqlite3_set_authorizer(db_->db, nullptr, nullptr); }

void ShareHost::setStatementLimit(double seconds) {
  std::lock_guard lock(mutex_);
  statementLimit_ = seconds;
}

// The deny-list of remote statements: nothing that reaches outside the
// store file (attaching, VACUUM INTO, extensions), nothing that changes the
// file's settings or its schema, no transaction control but the owner's
// savepoints, and no change to the history but new records. It acts when a
// statement is prepared, which is why remote statements never come from
// the cache; the statements of triggers are prepared with the statement that
// fires them, and pass here too.
int ShareHost::authorize(void* self, int action, const char* a, const char* b, const char*, const char* trigger) {
  auto& host = *static_cast<ShareHost*>(self);
  const bool write = action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
  // The store has no triggers of its own, so one that writes the history was
  // made from outside, and it would run inside the host's own statements.
  if (trigger && write && named(a, "history")) return SQLITE_DENY;
  if (!host.remote_.on) return SQLITE_OK;
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:  // VACUUM, with or without INTO, attaches its target
    case SQLITE_TRANSACTION:
      return SQLITE_DENY;
    case SQLITE_SAVEPOINT:
      return host.remote_.owns ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
      return named(b, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      if (b ? !readsWithArgument(a) : changesWithoutValue(a)) return SQLITE_DENY;
      return SQLITE_OK;
    // The schema belongs to the hosting program. A remote table, view or
    // trigger, temporary or not, would stand in for the store's own tables
    // or act inside the host's statements; the planner's statistics would
    // change how every statement runs.
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_ANALYZE:
    case SQLITE_REINDEX:
      return SQLITE_DENY;
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return named(a, "history") || isStatistics(a) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_INSERT:
      return isStatistics(a) || (named(a, "history") && mentionsReplace(host.remote_.text)) ? SQLITE_DENY
                                                                                             : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// Stops a remote statement once it has run out of time.
int ShareHost::progress(void* self) {
  auto& host = *static_cast<ShareHost*>(self);
  if (host.clock_->now() < host.deadline_) return 0;
  host.stopped_ = true;
  return 1;
}

void ShareHost::waitFree(std::unique_lock<std::mutex>& lock, const std::string& session, double wait) {
  const auto deadline = clock_->now() + seconds(wait);
  for (;;) {
    if (!owner_ || *owner_ == session) return;
    const auto now = clock_->now();
    if (now - touched_ > seconds(Share::idle)) {
      // The owner fell silent: its transaction goes, and it will hear so on
      // its next statement or at its end.
      try {
        db_->exec("ROLLBACK");
      } catch (const SQLError&) {
      }
      lost_.insert(*owner_);
      owner_.reset();
      return;
    }
    if (now >= deadline) throw Share::Busy();
    clock_->waitUntil(cond_, lock, std::min(now + seconds(0.5), deadline));
  }
}

void ShareHost::failIfTakenOver(const std::string& session) {
  if (lost_.count(session)) throw SQLError(takenOver);
}

void ShareHost::afterStatement(const std::string& session) {
  // A long statement is activity up to its end, not only from its start.
  if (owner_ == session) touched_ = clock_->now();
  // SQLite rolls a transaction back by itself after some errors; its owner
  // must not go on outside it as if nothing happened.
  if (owner_ && sqlite3_get_autocommit(db_->db)) {
    lost_.insert(*owner_);
    owner_.reset();
    cond_.notify_all();
  }
}

void ShareHost::begin(const std::string& session, double wait) {
  std::unique_lock lock(mutex_);
  lost_.erase(session);  // a new transaction starts with a clean slate
  waitFree(lock, session, wait);
  if (!owner_) {
    db_->beginOp();
    owner_ = session;
  }
  touched_ = clock_->now();
}

void ShareHost::end(const std::string& session, bool ok) {
  std::unique_lock lock(mutex_);
  if (lost_.erase(session)) throw SQLError(takenOver);
  if (owner_ != session) return;
  try {
    db_->endOp(ok);
  } catch (const SQLError&) {
    // The connection rolls back after a failed COMMIT; once it is out of the
    // transaction nobody owns it any more, and the others need not wait.
    if (sqlite3_get_autocommit(db_->db)) {
      owner_.reset();
      cond_.notify_all();
    }
    throw;
  }
  owner_.reset();
  cond_.notify_all();
}

ShareRows ShareHost::sql(const std::string& session, const std::string& text, const SQLParams& params, bool script,
                         double wait) {
  std::unique_lock lock(mutex_);
  failIfTakenOver(session);
  waitFree(lock, session, wait);
  if (owner_ == session) touched_ = clock_->now();

  const bool remote = isRemote(session);
  remote_ = {remote, owner_ == session, text};
  struct Reset {
    ShareHost& host;
    ~Reset() {
      host.remote_ = {};
      sqlite3_progress_handler(host.db_->db, 0, nullptr, nullptr);
    }
  } reset{*this};

  ShareRows answer;
  try {
    answer = run(text, params, script, remote);
  } catch (...) {
    afterStatement(session);
    throw;
  }
  afterStatement(session);
  return answer;
}

// Runs the statement or script; a remote one under the clock from its
// start, its time counted once for a whole script. The host's own
// statements run without a limit.
ShareRows ShareHost::run(const std::string& text, const SQLParams& params, bool script, bool remote) {
  if (remote) {
    deadline_ = clock_->now() + seconds(statementLimit_);
    stopped_ = false;
    sqlite3_progress_handler(db_->db, kProgressSteps, &ShareHost::progress, this);
  }
  ShareRows answer;
  try {
    if (script) {
      db_->exec(text);
    } else {
      SQLRows rows = remote ? db_->rowsOnce(text, params) : db_->rows(text, params);
      answer.cols = std::move(rows.cols);
      answer.rows = std::move(rows.rows);
      answer.lastID = db_->lastID();
    }
  } catch (const SQLError&) {
    // The database undoes a write it stops; inside a transaction it rolls the
    // whole transaction back, which the owner hears of from afterStatement.
    if (remote && stopped_) throw SQLError(stoppedText(statementLimit_));
    throw;
  }
  return answer;
}

bool ShareHost::isHeld() {
  std::lock_guard lock(mutex_);
  return owner_.has_value();
}

std::optional<std::string> ShareHost::owner() {
  std::lock_guard lock(mutex_);
  return owner_;
}

std::string ShareHost::helloValue(const char* key) {
  try {
    auto answer = sql("hello", std::string("SELECT value FROM meta WHERE key = '") + key + "'", {}, false, Share::wait);
    if (answer.rows.empty() || answer.rows.front().empty()) return "";
    return answer.rows.front().front().string();
  } catch (...) {
    return "";
  }
}

std::string ShareHost::company() { return helloValue("company"); }

int64_t ShareHost::schema() { return Number::readInteger(helloValue("schema")).value_or(0); }

// ---- HostDB -------------------------------------------------------------------

void HostDB::exec(const std::string& script) { host->sql(session, script, {}, true, Share::wait); }

std::vector<SQLRow> HostDB::query(const std::string& sql, const SQLParams& params) {
  ShareRows answer = host->sql(session, sql, params, false, Share::wait);
  if (answer.lastID) lastID_ = *answer.lastID;
  return Share::dictRows(answer.cols, answer.rows);
}

std::optional<Bytes> HostDB::blob(const std::string& sql, const SQLParams& params) {
  return Share::firstBlob(host->sql(session, sql, params, false, Share::wait).rows);
}

void HostDB::beginOp() { host->begin(session, Share::wait); }

void HostDB::endOp(bool ok) { host->end(session, ok); }

} // namespace bc
