#include "kit/share/ShareHost.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/share/Share.h"
#include "kit/share/ShareLike.h"
#include "kit/share/ShareRequest.h"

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

// The hosting program's own connection, which is first in line for the store.
bool isFirstInLine(const std::string& session) { return session == "host"; }

// The SQL functions the engine's own statements call: all that a remote
// statement may call. Everything else (randomblob, zeroblob, printf,
// replace, instr, ...) makes values or work of any size inside one step.
bool engineFunction(const char* name) {
  for (const char* f : {"count", "max", "sum", "coalesce", "typeof", "changes", "like"})
    if (Text::equalsIgnoringASCIICase(name, f)) return true;
  return false;
}

// The function the guard triggers of the layout version ask whether a
// remote statement runs; only they may call it.
constexpr const char* kGuardFunction = "brindlecove_remote_statement";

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

} // namespace

std::shared_ptr<ShareClock> ShareClock::steady() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

// How many steps of the database's machine a remote statement runs between
// looks at the clock. The machine looks only where it loops or hands out a
// row, so with one step it looks at least once a row, however slowly each
// row comes; a look costs a few tens of nanoseconds.
constexpr int kProgressSteps = 1;

const char* const ShareHost::takenOver =
    "This change was rolled back: its write transaction was lost (taken over after more than 15 s of silence, "
    "or ended by an error)";

const char* const ShareHost::stoppedServing = "The sharing host stopped serving this store";

const char* const ShareHost::layoutKept =
    "not authorized: the layout version of a shared store is changed by the sharing host only";

const char* const ShareHost::historyKept = "not authorized: the history of a shared store is only added to";

// What the connection's own functions need of the host, kept apart from it:
// the connection keeps its functions as long as it is open, which may be
// longer than the host lives.
struct ShareHost::Guard {
  ShareHost* host = nullptr;

  bool remoteRuns() const { return host && host->remote_.on; }
  // Past the time of the remote statement that runs (it counts as stopped),
  // or its server stopped serving.
  bool timeUp() const {
    if (!remoteRuns()) return false;
    if (host->interrupted_.load(std::memory_order_relaxed)) return true;
    if (host->clock_->now() < host->deadline_) return false;
    host->stopped_ = true;
    return true;
  }
  std::string stoppedText() const { return ShareHost::stoppedText(host ? host->limitNow_ : Share::statementLimit); }
};

namespace {

using GuardRef = std::shared_ptr<ShareHost::Guard>;

const ShareHost::Guard& guardOf(sqlite3_context* ctx) { return **static_cast<GuardRef*>(sqlite3_user_data(ctx)); }

void dropGuardRef(void* ref) { delete static_cast<GuardRef*>(ref); }

// brindlecove_remote_statement(): 1 while a remote statement runs, else 0.
void remoteStatement(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, guardOf(ctx).remoteRuns()); }

std::string_view textOf(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// like(pattern, text [, escape]) as the built-in one answers it, with the
// same errors, but stopped when a remote statement runs out of time.
void like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  static const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS");
  if (blobsNeverMatch && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  sqlite3* db = sqlite3_context_db_handle(ctx);
  if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  uint32_t escape = 0;
  if (argc == 3) {
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL) return;
    const std::string_view e = textOf(argv[2]);
    if (ShareLike::characters(e) != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(e.data());
    escape = ShareLike::readChar(p, p + e.size());
  }
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
  const std::string_view pattern = textOf(argv[0]);
  const std::string_view text = textOf(argv[1]);
  const ShareHost::Guard& guard = guardOf(ctx);
  switch (ShareLike::match(pattern, text, escape, [&] { return !guard.timeUp(); })) {
    case ShareLike::Outcome::match: sqlite3_result_int(ctx, 1); break;
    case ShareLike::Outcome::noMatch: sqlite3_result_int(ctx, 0); break;
    case ShareLike::Outcome::stopped:
      // Stopped as the progress handler stops a statement: a write is undone
      // with the whole transaction it belongs to.
      sqlite3_result_error(ctx, guard.stoppedText().c_str(), -1);
      sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
      break;
  }
}

// A temporary trigger that raises the error when a remote statement runs
// and the condition (if any) holds. Triggers see the rows a statement
// touches, whatever its form (an upsert, INSERT OR REPLACE, a script); the
// recursive triggers of the connection make the rows a REPLACE removes fire
// the delete triggers too.
std::string guardTrigger(const char* name, const char* event, const char* condition, const char* error) {
  std::string when = condition ? std::string("(") + condition + ") AND " : std::string();
  return std::string("CREATE TEMP TRIGGER IF NOT EXISTS ") + name + " " + event + " WHEN " + when + kGuardFunction +
         "() BEGIN SELECT RAISE(ABORT, '" + error + "'); END;\n";
}

// The layout version (the "schema" row of `meta`) tells which upgrade
// scripts the store still needs; a remote write to it would make the store
// unopenable.
std::string layoutTriggers() {
  const char* error = ShareHost::layoutKept;
  return guardTrigger("brindlecove_layout_insert", "BEFORE INSERT ON main.meta", "NEW.key = 'schema'", error) +
         guardTrigger("brindlecove_layout_update", "BEFORE UPDATE ON main.meta",
                      "OLD.key = 'schema' OR NEW.key = 'schema'", error) +
         guardTrigger("brindlecove_layout_delete", "BEFORE DELETE ON main.meta", "OLD.key = 'schema'", error);
}

// The history is only added to. The authorizer refuses a remote UPDATE or
// DELETE of it, but sees an INSERT OR REPLACE (or REPLACE INTO) as a plain
// insert; the record such a statement would overwrite is deleted first, and
// that deletion fires this trigger, however the statement is written. A
// REPLACE that collides with no record deletes none and adds its own.
std::string historyTrigger() {
  return guardTrigger("brindlecove_history_delete", "BEFORE DELETE ON main.history", nullptr, ShareHost::historyKept);
}

constexpr const char* kDropGuardTriggers = "DROP TRIGGER IF EXISTS temp.brindlecove_layout_insert; "
                                           "DROP TRIGGER IF EXISTS temp.brindlecove_layout_update; "
                                           "DROP TRIGGER IF EXISTS temp.brindlecove_layout_delete; "
                                           "DROP TRIGGER IF EXISTS temp.brindlecove_history_delete";

// The database's limits while a remote statement runs, and back after. Its
// parameters are as many as the server keeps of a request's arguments.
class RemoteLimits {
public:
  explicit RemoteLimits(sqlite3* db)
      : db_(db), length_(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(Share::requestLimit))),
        pattern_(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, Share::likePatternLimit)),
        text_(sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, Share::statementTextLimit)),
        variables_(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, int(ShareBody::kArgumentLimit))) {}
  ~RemoteLimits() {
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, length_);
    sqlite3_limit(db_, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, pattern_);
    sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, text_);
    sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, variables_);
  }
  RemoteLimits(const RemoteLimits&) = delete;
  RemoteLimits& operator=(const RemoteLimits&) = delete;

private:
  sqlite3* db_;
  int length_, pattern_, text_, variables_;
};

} // namespace

ShareHost::ShareHost(const std::string& path, std::shared_ptr<ShareClock> clock)
    : ShareHost(std::make_shared<SQLite>(path), std::move(clock)) {}

std::string ShareHost::memoryText(int64_t bytes) {
  return "The statement was stopped: on a shared store a statement may take " + Number::integer(bytes >> 20) +
         " MB of memory at most";
}

std::string ShareHost::transactionMemoryText(int64_t bytes) {
  return "The statement was stopped: on a shared store a write transaction may keep " + Number::integer(bytes >> 20) +
         " MB of memory at most";
}

std::string ShareHost::savepointText() {
  return "The statement was refused: on a shared store a write transaction may begin " +
         Number::integer(Share::savepointLimit) + " savepoints at most";
}

std::string ShareHost::textTooLong() {
  return "The statement was refused: on a shared store a statement's text may hold " +
         Number::integer(Share::statementTextLimit >> 10) + " KiB at most";
}

std::string ShareHost::stoppedText(double limit) {
  return "The statement was stopped: on a shared store a statement may run " + Number::shortest(limit) +
         " s at most";
}

ShareHost::ShareHost(std::shared_ptr<SQLite> db, std::shared_ptr<ShareClock> clock)
    : db_(std::move(db)), clock_(std::move(clock)), statementLimit_(Share::statementLimit),
      guard_(std::make_shared<Guard>()) {
  touched_ = clock_->now();
  guard_->host = this;
  sqlite3* c = db_->db;
  // The connection's functions hold the guard, not the host: the host may go
  // before the connection does. The guard triggers of the layout version
  // need a store's `meta` table; a file without one has no version to keep.
  auto add = [&](const char* name, int args, int flags, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    auto* ref = new GuardRef(guard_);
    if (sqlite3_create_function_v2(c, name, args, SQLITE_UTF8 | flags, ref, fn, nullptr, nullptr, dropGuardRef) !=
        SQLITE_OK)
      throw SQLError(sqlite3_errmsg(c));  // the function's reference is let go by the database
  };
  add(kGuardFunction, 0, 0, remoteStatement);
  add("like", 2, SQLITE_DETERMINISTIC, like);
  add("like", 3, SQLITE_DETERMINISTIC, like);
  recursiveTriggers_ = db_->rows("PRAGMA recursive_triggers", {}).rows.at(0).at(0).int_().value_or(0);
  db_->exec("PRAGMA recursive_triggers = ON");
  auto hasTable = [&](const char* name) {
    return !db_->rows("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?", {name}).rows.empty();
  };
  if (hasTable("meta")) db_->exec(layoutTriggers());
  if (hasTable("history")) db_->exec(historyTrigger());
  sqlite3_set_authorizer(c, &ShareHost::authorize, this);
}

ShareHost::~ShareHost() {
  guard_->host = nullptr;
  sqlite3_set_authorizer(db_->db, nullptr, nullptr);
  // A connection that outlives its host goes on as a plain one.
  sqlite3_exec(db_->db, kDropGuardTriggers, nullptr, nullptr, nullptr);
  sqlite3_exec(db_->db, recursiveTriggers_ ? "PRAGMA recursive_triggers = ON" : "PRAGMA recursive_triggers = OFF",
               nullptr, nullptr, nullptr);
}

void ShareHost::setStatementLimit(double seconds) {
  std::lock_guard lock(mutex_);
  statementLimit_ = seconds;
}

void ShareHost::setStatementMemory(int64_t bytes) {
  std::lock_guard lock(mutex_);
  statementMemory_ = bytes;
}

void ShareHost::setTransactionMemory(int64_t bytes) {
  std::lock_guard lock(mutex_);
  transactionMemory_ = bytes;
}

void ShareHost::allowRemoteFunction(const std::string& name) {
  std::lock_guard lock(mutex_);
  allowedFunctions_.insert(Text::asciiLower(name));
}

size_t ShareHost::waiting() {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void ShareHost::stopWaits(Stop& stop) {
  std::lock_guard lock(mutex_);
  stop.stopped = true;
  if (runningStop_ == &stop) interrupted_ = true;
  cond_.notify_all();
}

const char* const ShareNoRoom::text =
    "The sharing host has no room for this answer now, while it sends other large answers: try again shortly";

bool ShareBudget::take(size_t n, bool always) {
  std::lock_guard lock(mutex_);
  if (!always && (n > limit_ || taken_ > limit_ - n)) return false;
  taken_ += n;
  peak_ = std::max(peak_, taken_);
  return true;
}

void ShareBudget::give(size_t n) {
  std::lock_guard lock(mutex_);
  // More given back than was taken means a charge counts wrong: going on
  // would hide memory that is still held.
  if (n > taken_) {
    std::fputs("ShareBudget: more given back than was taken\n", stderr);
    std::abort();
  }
  taken_ -= n;
}

size_t ShareBudget::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

size_t ShareBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

bool ShareBudget::Charge::growTo(size_t n) {
  if (!budget_ || n <= held_) return true;
  // In steps of at least 64 KiB, so a long answer asks the lock seldom.
  // Near the limit, where the step no longer fits, the exact amount.
  const size_t more = n - held_, step = std::max<size_t>(more, 64 * 1024);
  if (budget_->take(step)) {
    held_ += step;
    return true;
  }
  if (budget_->take(more)) {
    held_ = n;
    return true;
  }
  return false;
}

void ShareBudget::Charge::shrinkTo(size_t n) {
  if (!budget_ || held_ <= n) return;
  budget_->give(held_ - n);
  held_ = n;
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
      // Each savepoint keeps its records (and the pager's, of the pages
      // written after it) until the transaction ends.
      if (!host.remote_.owns) return SQLITE_DENY;
      if (named(a, "BEGIN")) {
        if (host.savepoints_ >= Share::savepointLimit) {
          host.remote_.savepointRefused = true;
          return SQLITE_DENY;
        }
        ++host.savepoints_;
      }
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      // Only the engine's own functions: the others make values or work of
      // any size inside one step, where no time limit sees them.
      if (trigger && named(b, kGuardFunction)) return SQLITE_OK;
      if (b && (engineFunction(b) || host.allowedFunctions_.count(Text::asciiLower(b)))) return SQLITE_OK;
      return SQLITE_DENY;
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
      return isStatistics(a) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// Stops a remote statement once it has run out of time, or once its server
// stops serving.
int ShareHost::progress(void* self) {
  auto& host = *static_cast<ShareHost*>(self);
  if (host.interrupted_.load(std::memory_order_relaxed)) return 1;
  if (host.clock_->now() < host.deadline_) return 0;
  host.stopped_ = true;
  return 1;
}

// One session waiting for the connection.
struct ShareHost::Waiter {
  const std::string& session;
  bool firstInLine;  // the hosting program's own session
  bool ownerMatters;  // it may not go on while another session owns the write transaction
};

// The connection, held by one session from the end of its wait until it is
// done with the connection; the next waiter is woken then.
class ShareHost::Turn {
public:
  Turn(ShareHost& host, std::unique_lock<std::mutex>& lock, const std::string& session, double wait, Stop* stop,
       bool ownerMatters)
      : host_(host), lock_(lock) {
    host.waitForTurn(lock, session, wait, stop, ownerMatters);
  }
  ~Turn() {
    if (!lock_.owns_lock()) lock_.lock();
    host_.busy_ = false;
    host_.cond_.notify_all();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

private:
  ShareHost& host_;
  std::unique_lock<std::mutex>& lock_;
};

// Whether the waiter could go on now: no other session owns the write
// transaction, or its owner has been silent for more than 15 s (exactly
// 15 s is not more) and the waiter would take it over.
bool ShareHost::ready(const Waiter& w, ShareClock::Time now) const {
  return !w.ownerMatters || !owner_ || *owner_ == w.session || now - touched_ > seconds(Share::idle);
}

// Whose turn is next: the hosting program's own session when it is ready,
// else the ready session that asked first. One that waits for another's
// write transaction keeps its place, but lets the ready ones behind it go.
const ShareHost::Waiter* ShareHost::next(ShareClock::Time now) const {
  const Waiter* best = nullptr;
  for (const Waiter* w : waiters_) {
    if (!ready(*w, now)) continue;
    if (!best || (w->firstInLine && !best->firstInLine)) best = w;
    if (best->firstInLine) break;
  }
  return best;
}

void ShareHost::waitForTurn(std::unique_lock<std::mutex>& lock, const std::string& session, double wait, Stop* stop,
                            bool ownerMatters) {
  const Waiter me{session, isFirstInLine(session), ownerMatters};
  waiters_.push_back(&me);
  struct Leave {
    ShareHost& host;
    const Waiter* me;
    ~Leave() {
      host.waiters_.erase(std::find(host.waiters_.begin(), host.waiters_.end(), me));
      host.cond_.notify_all();  // one that gives up may have stood in front of the next
    }
  } leave{*this, &me};

  const auto deadline = clock_->now() + seconds(wait);
  for (;;) {
    if (stop && stop->stopped) throw Share::Failed(stoppedServing);
    const auto now = clock_->now();
    if (!busy_ && next(now) == &me) {
      busy_ = true;
      if (ownerMatters && owner_ && *owner_ != session) {
        // The owner fell silent: its transaction goes, and it will hear so on
        // its next statement or at its end.
        try {
          db_->exec("ROLLBACK");
        } catch (const SQLError&) {
        }
        lose(*owner_);
        transactionGone();
      }
      return;
    }
    if (ready(me, now)) {
      // Only the turn of another is in the way: its end wakes this one.
      cond_.wait(lock);
      continue;
    }
    if (now >= deadline) throw Share::Busy();
    clock_->waitUntil(cond_, lock, std::min(now + seconds(0.5), deadline));
  }
}

void ShareHost::failIfTakenOver(const std::string& session) {
  if (lost_.count(session)) throw SQLError(takenOver);
}

// Remembers that the session lost its transaction. Only the newest are
// kept: every request may name a session of its own.
void ShareHost::lose(const std::string& session) {
  if (lost_.insert(session).second) lostOrder_.push_back(session);
  while (lostOrder_.size() > Share::lostSessionsKept) {
    lost_.erase(lostOrder_.front());
    lostOrder_.pop_front();
  }
}

// Forgets that the session lost its transaction; whether it had.
bool ShareHost::forgetLoss(const std::string& session) {
  if (!lost_.erase(session)) return false;
  lostOrder_.erase(std::find(lostOrder_.begin(), lostOrder_.end(), session));
  return true;
}

// The write transaction is free; what its owner kept goes with it.
void ShareHost::transactionGone() {
  owner_.reset();
  savepoints_ = 0;
  kept_ = 0;
}

void ShareHost::afterStatement(const std::string& session) {
  // A long statement is activity up to its end, not only from its start.
  if (owner_ == session) touched_ = clock_->now();
  // SQLite rolls a transaction back by itself after some errors; its owner
  // must not go on outside it as if nothing happened.
  if (owner_ && sqlite3_get_autocommit(db_->db)) {
    lose(*owner_);
    transactionGone();
    cond_.notify_all();
  }
}

void ShareHost::begin(const std::string& session, double wait, Stop* stop) {
  std::unique_lock lock(mutex_);
  forgetLoss(session);  // a new transaction starts with a clean slate
  Turn turn(*this, lock, session, wait, stop, true);
  if (!owner_) {
    db_->beginOp();
    owner_ = session;
    savepoints_ = 0;
    kept_ = 0;
  }
  touched_ = clock_->now();
}

void ShareHost::end(const std::string& session, bool ok, Stop* stop) {
  std::unique_lock lock(mutex_);
  if (forgetLoss(session)) throw SQLError(takenOver);
  if (owner_ != session) return;
  Turn turn(*this, lock, session, 0, stop, false);
  if (owner_ != session) {
    // Taken over while it waited for the statement before it.
    forgetLoss(session);
    throw SQLError(takenOver);
  }
  try {
    db_->endOp(ok);
  } catch (const SQLError&) {
    // The connection rolls back after a failed COMMIT; once it is out of the
    // transaction nobody owns it any more, and the others need not wait.
    if (sqlite3_get_autocommit(db_->db)) {
      transactionGone();
      cond_.notify_all();
    }
    throw;
  }
  transactionGone();
  cond_.notify_all();
}

// What a remote statement may take: its time, and the database's memory for
// it and, when it runs in its session's write transaction, for what that
// transaction keeps.
struct ShareHost::Bounds {
  double seconds;
  int64_t statementMemory;
  bool inTransaction;
  int64_t transactionMemory;
  // What the transaction keeps: before the statement, then after it.
  int64_t kept;
};

ShareRows ShareHost::sql(const std::string& session, const std::string& text, const SQLParams& params, bool script,
                         double wait, Stop* stop, ShareBudget::Charge* charge) {
  const bool remote = isRemote(session);
  // A text over the limit is refused before it waits for anything; the
  // database's own limit, set while a remote statement runs, stands behind
  // this.
  if (remote && text.size() > size_t(Share::statementTextLimit)) throw SQLError(textTooLong());
  std::unique_lock lock(mutex_);
  failIfTakenOver(session);
  Turn turn(*this, lock, session, wait, stop, true);
  const bool owns = owner_ == session;
  if (owns) touched_ = clock_->now();
  remote_ = {remote, owns, false};
  Bounds bounds{statementLimit_, statementMemory_, remote && owns, transactionMemory_, kept_};
  runningStop_ = remote ? stop : nullptr;
  interrupted_ = false;
  // The statement runs on the connection this session holds now, with the
  // lock free for the others to line up, be stopped or ask who owns what.
  lock.unlock();
  auto done = [&] {
    remote_ = {};
    lock.lock();
    runningStop_ = nullptr;
    if (bounds.inTransaction) kept_ = bounds.kept;
    afterStatement(session);
  };
  ShareRows answer;
  try {
    answer = run(text, params, script, remote, bounds, charge);
  } catch (...) {
    done();
    throw;
  }
  done();
  return answer;
}

// Runs the statement or script; a remote one under the clock from its
// start, its time counted once for a whole script, with the database's
// limits for remote statements and a bound on the memory it takes (and its
// write transaction keeps), and with its answer weighed as it is read.
// The host's own statements run without a limit.
ShareRows ShareHost::run(const std::string& text, const SQLParams& params, bool script, bool remote, Bounds& bounds,
                         ShareBudget::Charge* charge) {
  const double limit = bounds.seconds;
  std::optional<RemoteLimits> limits;
  std::optional<SQLMemoryLimit> memory;
  // The statement may take what its transaction has left, when that is less
  // than a statement may take; what it does not give back stays counted.
  const int64_t transactionLeft = std::max<int64_t>(0, bounds.transactionMemory - bounds.kept);
  const bool transactionBinds = bounds.inTransaction && transactionLeft < bounds.statementMemory;
  struct Keep {
    Bounds& bounds;
    std::optional<SQLMemoryLimit>& memory;
    ~Keep() {
      if (bounds.inTransaction && memory) bounds.kept = std::max<int64_t>(0, bounds.kept + memory->held);
    }
  } keep{bounds, memory};
  if (remote) {
    limits.emplace(db_->db);
    memory.emplace(transactionBinds ? transactionLeft : bounds.statementMemory);
    deadline_ = clock_->now() + seconds(limit);
    limitNow_ = limit;
    stopped_ = false;
    sqlite3_progress_handler(db_->db, kProgressSteps, &ShareHost::progress, this);
  }
  struct NoProgress {
    sqlite3* db;
    bool on;
    ~NoProgress() {
      if (on) sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
  } noProgress{db_->db, remote};

  // The answer's JSON, counted value by value: the read ends before it holds
  // more than any answer may.
  // Until the answer is written as JSON it is held twice: as rows (a value,
  // its place in a row, its bytes) and as the JSON written so far.
  size_t answerLength = 0, held = 0;
  auto weigh = [&](const SQLValue& v) {
    const size_t length = Share::jsonLength(v) + 1;
    answerLength += length;
    if (answerLength > Share::answerLimit) throw SQLError(Share::answerTooLarge());
    if (!charge) return;
    held += length + 2 * sizeof(SQLValue) + (v.kind() == SQLValue::Kind::blob ? v.bytes().size() : v.textView().size());
    if (!charge->growTo(held)) {
      // Waiting for the other answers to be sent would not help.
      if (held > charge->budgetLimit()) throw SQLError(Share::answerOverBudget(charge->budgetLimit()));
      throw ShareNoRoom();
    }
  };
  ShareRows answer;
  try {
    if (script) {
      db_->exec(text);
    } else {
      SQLRows rows = remote ? db_->rowsOnce(text, params, weigh) : db_->rows(text, params);
      answer.cols = std::move(rows.cols);
      answer.rows = std::move(rows.rows);
      answer.lastID = db_->lastID();
    }
  } catch (const SQLError&) {
    // The database undoes a write it stops; inside a transaction it rolls the
    // whole transaction back, which the owner hears of from afterStatement.
    if (remote && interrupted_) throw Share::Failed(stoppedServing);
    if (remote && stopped_) throw SQLError(stoppedText(limit));
    if (remote && remote_.savepointRefused) throw SQLError(savepointText());
    if (memory && memory->reached())
      throw SQLError(transactionBinds ? transactionMemoryText(bounds.transactionMemory)
                                      : memoryText(bounds.statementMemory));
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

std::string ShareHost::helloValue(const char* key, Stop* stop) {
  try {
    auto answer =
        sql("hello", std::string("SELECT value FROM meta WHERE key = '") + key + "'", {}, false, Share::wait, stop);
    if (answer.rows.empty() || answer.rows.front().empty()) return "";
    return answer.rows.front().front().string();
  } catch (...) {
    return "";
  }
}

std::string ShareHost::company(Stop* stop) { return helloValue("company", stop); }

int64_t ShareHost::schema(Stop* stop) { return Number::readInteger(helloValue("schema", stop)).value_or(0); }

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
