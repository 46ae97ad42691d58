#pragma once
// The host of a shared store: one SQLite connection used by the hosting
// program and by every remote session, one lock that serialises all of them,
// and the write transaction given to one session at a time. HostDB is the
// hosting program's own connection through it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/base/SQLite.h"
#include "kit/share/Share.h"

namespace bc {

// The time the host's lock measures waits and silences with, and the way it
// sleeps. Replaceable, so tests step through a 20 s wait without waiting.
class ShareClock {
public:
  using Time = std::chrono::steady_clock::time_point;
  virtual ~ShareClock() = default;
  virtual Time now() = 0;
  // Sleeps on cond (lock held on entry and on return) until woken or until
  // the clock reaches the given time.
  virtual void waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, Time until) = 0;
  // The monotonic clock of the machine.
  static std::shared_ptr<ShareClock> steady();
};

// Memory shared out among requests (their bodies, or their answers): taken
// as it is needed, up to a limit, and given back when it is free again.
// Used from any thread.
class ShareBudget {
public:
  explicit ShareBudget(size_t limit) : limit_(limit) {}
  ShareBudget(const ShareBudget&) = delete;
  ShareBudget& operator=(const ShareBudget&) = delete;

  // Takes n bytes when they fit under the limit, or whatever is taken when
  // always is set; else takes nothing.
  bool take(size_t n, bool always = false);
  // Gives back n bytes of what is taken; more than that stops the program.
  void give(size_t n);
  size_t limit() const { return limit_; }
  // What is taken now, and the most that was ever taken at once.
  size_t taken() const;
  size_t peak() const;

  // What one request holds of a budget, given back when it goes.
  class Charge {
  public:
    explicit Charge(ShareBudget* budget = nullptr) : budget_(budget) {}
    ~Charge() { release(); }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;
    // Holds at least n bytes; false (holding what it held) when they do not fit.
    bool growTo(size_t n);
    // Gives back what it holds beyond n bytes.
    void shrinkTo(size_t n);
    void release() { shrinkTo(0); }
    // Lets go of what it holds without giving it back, and tells how much
    // that is: the caller gives it back later.
    size_t handOver() {
      const size_t n = held_;
      held_ = 0;
      return n;
    }
    size_t held() const { return held_; }
    // The whole budget, which no charge ever grows past.
    size_t budgetLimit() const { return budget_ ? budget_->limit() : SIZE_MAX; }

  private:
    ShareBudget* budget_;
    size_t held_ = 0;
  };

private:
  const size_t limit_;
  mutable std::mutex mutex_;
  size_t taken_ = 0;
  size_t peak_ = 0;
};

// The error of a remote statement whose answer does not fit in the memory
// left for answers while others are being sent: it is worth trying again.
struct ShareNoRoom : Share::Failed {
  ShareNoRoom() : Share::Failed(text) {}
  static const char* const text;
};

// One statement's answer: column names, rows of values in column order, and
// the connection's last inserted row id (absent for a script).
struct ShareRows {
  std::vector<std::string> cols;
  std::vector<std::vector<SQLValue>> rows;
  std::optional<int64_t> lastID;
  bool operator==(const ShareRows&) const = default;
};

// Sessions are names: "host" is the hosting program's own connection,
// "hello" its reads for the server's greeting; every other session is a
// remote one, whose statements run under a deny-list (nothing that reaches
// outside the file or changes its settings, no schema made, changed or
// dropped, no transaction control but the owner's savepoints, the history
// only added to, the layout version in `meta` left alone, only the SQL
// functions the engine's own statements call), for a limited time each and
// with a text of limited length. A remote session's write transaction
// begins Share::savepointLimit savepoints at most and keeps a bounded
// amount of the database's memory.
// A session whose write transaction was lost (taken over after more than
// 15 s of silence, or rolled back by the database) meets an error on its
// next statement and on its end, never a commit of half a change, as long
// as the host remembers it: it remembers the newest Share::lostSessionsKept
// such sessions. One it has forgotten is treated as one whose transaction
// was taken over and not remembered: its later statements run outside any
// transaction and commit by themselves, and its end finds nothing to end,
// so the rest of its change may be committed without its first half.
//
// The connection is used by one session at a time, in turns: the hosting
// program's own session ("host") has the next turn whenever it asks, the
// others take theirs in the order they asked, and a session that waits for
// another's write transaction lets those behind it go first.
class ShareHost {
public:
  // A server's hold on the waits of its requests: once stopped (stopWaits),
  // every request that carries it and still waits for its turn or for the
  // write transaction gives up at once with Share::Failed, and so does one
  // that comes later. Its state is kept under the host's lock.
  struct Stop {
    bool stopped = false;
  };

  // Opens the store file; throws the SQLError of opening it.
  explicit ShareHost(const std::string& path, std::shared_ptr<ShareClock> clock = ShareClock::steady());
  // Hosts a connection that is already open.
  explicit ShareHost(std::shared_ptr<SQLite> db, std::shared_ptr<ShareClock> clock = ShareClock::steady());
  ~ShareHost();
  ShareHost(const ShareHost&) = delete;
  ShareHost& operator=(const ShareHost&) = delete;

  // Gives the write transaction to the session, waiting up to wait seconds
  // for its owner; a second begin of the owner only renews its activity.
  // Throws Share::Busy or the SQLError of "BEGIN IMMEDIATE".
  void begin(const std::string& session, double wait, Stop* stop = nullptr);
  // Commits (ok) or rolls back the session's write transaction; nothing for a
  // session that owns none. Throws the SQLError of "COMMIT" or "ROLLBACK", or
  // an SQLError when the transaction was taken over.
  void end(const std::string& session, bool ok, Stop* stop = nullptr);
  // Runs one statement (the first of the text) with parameters, or a whole
  // script without them, once no other session owns the write transaction;
  // outside the session's own transaction it commits by itself. Throws
  // Share::Busy or the statement's SQLError.
  // A remote statement's answer is charged to `answer` as its rows are read
  // (its JSON, and the rows until they are written as JSON); one that does
  // not fit is stopped with ShareNoRoom, one that needs more than the whole
  // budget with an SQLError (Share::answerOverBudget).
  ShareRows sql(const std::string& session, const std::string& text, const SQLParams& params, bool script,
                double wait, Stop* stop = nullptr, ShareBudget::Charge* answer = nullptr);
  // Whether some session owns the write transaction.
  bool isHeld();
  // The session that owns the write transaction, if any.
  std::optional<std::string> owner();
  // The store's company name and layout version, read as the session
  // "hello"; the empty text and 0 on any failure.
  std::string company(Stop* stop = nullptr);
  int64_t schema(Stop* stop = nullptr);

  // Stops the waits of the requests that carry stop, now and later, and
  // the remote statement of such a request that runs now.
  void stopWaits(Stop& stop);
  // How many calls wait for their turn at the connection or for the write
  // transaction (for tests that need requests queued before they act).
  size_t waiting();

  // How long one statement of a remote session may run, in seconds
  // (Share::statementLimit unless changed), and how much memory the database
  // may take for it (Share::statementMemory unless changed).
  void setStatementLimit(double seconds);
  void setStatementMemory(int64_t bytes);
  // How much memory the database may keep for a remote session's write
  // transaction (Share::transactionMemory unless changed).
  void setTransactionMemory(int64_t bytes);
  // Lets remote statements call a function of the connection besides the
  // engine's own (for tests that add functions of their own).
  void allowRemoteFunction(const std::string& name);

  // The text of the error a session meets after its write transaction was
  // taken over.
  static const char* const takenOver;
  // The text of the error a request meets when its server stops serving.
  static const char* const stoppedServing;
  // The text of the error of a remote write to the layout version.
  static const char* const layoutKept;
  // The text of the error of a remote statement (or script) whose text is
  // longer than Share::statementTextLimit.
  static std::string textTooLong();
  // The text of the error of a remote statement stopped at the time limit.
  static std::string stoppedText(double limit);
  // The text of the error of a remote statement that needed more memory than
  // it may take.
  static std::string memoryText(int64_t bytes);
  // The text of the error of a remote statement stopped because its write
  // transaction would keep more memory than it may.
  static std::string transactionMemoryText(int64_t bytes);
  // The text of the error of a remote savepoint beyond Share::savepointLimit.
  static std::string savepointText();
  // The text of the error of a remote statement that would remove or
  // overwrite a record of the history.
  static const char* const historyKept;

  // What the connection's functions of its own (the guard of the layout
  // version, LIKE) read: whether a remote statement runs, and its clock.
  struct Guard;

private:
  struct Waiter;
  class Turn;
  void waitForTurn(std::unique_lock<std::mutex>& lock, const std::string& session, double wait, Stop* stop,
                   bool ownerMatters);
  bool ready(const Waiter& w, ShareClock::Time now) const;
  const Waiter* next(ShareClock::Time now) const;
  void failIfTakenOver(const std::string& session);
  void lose(const std::string& session);
  bool forgetLoss(const std::string& session);
  void afterStatement(const std::string& session);
  void transactionGone();
  std::string helloValue(const char* key, Stop* stop);
  static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  static int progress(void* self);
  struct Bounds;
  ShareRows run(const std::string& text, const SQLParams& params, bool script, bool remote, Bounds& bounds,
                ShareBudget::Charge* answer);

  std::shared_ptr<SQLite> db_;
  std::shared_ptr<ShareClock> clock_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::optional<std::string> owner_;
  ShareClock::Time touched_;
  // Sessions whose write transaction was lost and that have not yet ended
  // or begun again: the newest Share::lostSessionsKept, oldest first in
  // lostOrder_.
  std::set<std::string, std::less<>> lost_;
  std::deque<std::string> lostOrder_;
  // Of the write transaction while a remote session owns it: the savepoints
  // its statements began, and the memory they took and did not give back.
  int savepoints_ = 0;
  int64_t kept_ = 0;
  int64_t transactionMemory_ = Share::transactionMemory;
  // The sessions waiting for the connection, in the order they asked, and
  // whether one of them has it now.
  std::vector<const Waiter*> waiters_;
  bool busy_ = false;
  double statementLimit_;
  int64_t statementMemory_ = Share::statementMemory;
  std::set<std::string, std::less<>> allowedFunctions_;

  // Used by the session whose turn it is only, while it runs its statement:
  // what the statement being prepared may do (read by the authorizer), when
  // a remote statement must stop, and whether it was stopped.
  struct Remote {
    bool on = false;               // a remote session's statement
    bool owns = false;             // its session owns the write transaction
    bool savepointRefused = false; // it would begin one savepoint too many
  } remote_;
  ShareClock::Time deadline_;
  double limitNow_ = 0;
  bool stopped_ = false;
  // The stop of the request whose remote statement runs (set and cleared
  // under the lock), and whether that stop was used while it ran.
  Stop* runningStop_ = nullptr;
  std::atomic<bool> interrupted_ = false;
  std::shared_ptr<Guard> guard_;
  int64_t recursiveTriggers_ = 0;  // the connection's setting before the host
};

// The hosting program's connection: every operation goes through the host
// under one session name ("host" in the program), waiting up to 20 s.
class HostDB : public SQLDatabase {
public:
  HostDB(std::shared_ptr<ShareHost> host, std::string session)
      : host(std::move(host)), session(std::move(session)) {}

  void exec(const std::string& script) override;
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override;
  using SQLDatabase::query;
  std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) override;
  int64_t lastID() const override { return lastID_; }
  void beginOp() override;
  void endOp(bool ok) override;

  const std::shared_ptr<ShareHost> host;
  const std::string session;

private:
  int64_t lastID_ = 0;
};

} // namespace bc
