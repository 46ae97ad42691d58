#include "kit/share/ShareHost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ShareFixture.h"
#include "kit/share/Share.h"
#include "kit/share/ShareRequest.h"
#include "kit/store/Store.h"

using namespace bc;
using bc::test::StepClock;

namespace {

// A host on a fresh store with a clock that moves only when told, plus an
// SQL function tick(s) that moves it while a statement runs.
struct Hosted {
  std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
  std::shared_ptr<SQLite> db;
  std::shared_ptr<ShareHost> host;

  Hosted() {
    db = std::dynamic_pointer_cast<SQLite>(Store::create(":memory:", "ann", "Acme")->db);
    db->exec("CREATE TABLE t (v)");
    sqlite3_create_function(
        db->db, "tick", 1, SQLITE_UTF8, clock.get(),
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
          static_cast<StepClock*>(sqlite3_user_data(ctx))->advance(sqlite3_value_double(argv[0]));
        },
        nullptr, nullptr);
    host = std::make_shared<ShareHost>(db, clock);
    host->allowRemoteFunction("tick");
  }
  void insert(const std::string& session, const std::string& v) {
    host->sql(session, "INSERT INTO t (v) VALUES (?)", {v}, false, Share::wait);
  }
  int64_t count(const std::string& sql) { return *db->query(sql).at(0).value(0).int_(); }
  std::vector<std::string> values() {
    std::vector<std::string> out;
    for (auto& r : db->query("SELECT v FROM t ORDER BY rowid")) out.push_back(r["v"].string());
    return out;
  }
};

using Strings = std::vector<std::string>;

} // namespace

// ---- The lock's timings -----------------------------------------------------------

TEST(ShareHost, WaiterIsBusyAtTwentySecondsWhileTheOwnerWorks) {
  Hosted h;
  h.host->begin("a", Share::wait);
  // At every half-second step of b's wait, a does some work.
  h.clock->onWait = [&] { h.insert("a", "work"); };
  try {
    h.host->begin("b", Share::wait);
    FAIL() << "b got the write transaction";
  } catch (const Share::Busy&) {
  }
  EXPECT_DOUBLE_EQ(h.clock->elapsed(), 20.0);
  EXPECT_EQ(h.clock->waits, 40);
  EXPECT_EQ(h.host->owner(), "a");
  h.clock->onWait = nullptr;
  h.host->end("a", true);
  EXPECT_EQ(h.values().size(), 40u);
}

TEST(ShareHost, TakeOverJustAfterFifteenSecondsOfSilence) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.insert("a", "lost");
  std::vector<double> steps;
  h.clock->onWait = [&] { steps.push_back(h.clock->elapsed()); };
  h.host->begin("b", Share::wait);
  // The step at exactly 15 s waits on; the one after takes over.
  ASSERT_FALSE(steps.empty());
  EXPECT_DOUBLE_EQ(steps.back(), 15.5);
  EXPECT_DOUBLE_EQ(steps[steps.size() - 2], 15.0);
  EXPECT_EQ(h.host->owner(), "b");
  h.insert("b", "kept");
  h.host->end("b", true);
  EXPECT_EQ(h.values(), Strings{"kept"});
}

TEST(ShareHost, SilenceOfExactlyFifteenSecondsIsNoTakeOver) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.clock->advance(15.0);
  EXPECT_THROW(h.host->sql("b", "SELECT 1", {}, false, 0), Share::Busy);
  EXPECT_EQ(h.host->owner(), "a");
  h.clock->advance(std::chrono::nanoseconds(1));
  EXPECT_NO_THROW(h.host->sql("b", "SELECT 1", {}, false, 0));
  EXPECT_FALSE(h.host->isHeld());
}

TEST(ShareHost, AnOwnerNobodyAsksForKeepsItsTransaction) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.insert("a", "x");
  h.clock->advance(3600.0);
  h.insert("a", "y");
  h.host->end("a", true);
  EXPECT_EQ(h.values(), (Strings{"x", "y"}));
}

TEST(ShareHost, SecondBeginOfTheOwnerRenewsWithoutNesting) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.clock->advance(10.0);
  EXPECT_NO_THROW(h.host->begin("a", Share::wait));  // no second BEGIN, no error
  h.clock->advance(10.0);
  // 20 s since the first begin but 10 s since the second: no take-over.
  EXPECT_THROW(h.host->begin("b", 0), Share::Busy);
  h.host->end("a", true);
  EXPECT_FALSE(h.host->isHeld());
}

TEST(ShareHost, AStatementIsActivityUntilItEnds) {
  Hosted h;
  h.host->setStatementLimit(20);
  h.host->begin("a", Share::wait);
  // The owner's statement runs for 16 s.
  h.host->sql("a", "SELECT tick(16)", {}, false, Share::wait);
  EXPECT_THROW(h.host->begin("b", 0), Share::Busy);
  EXPECT_EQ(h.host->owner(), "a");
}

namespace {

// A clock whose waits only end early by being woken: time stands still,
// and a step is a real wait of up to a minute.
struct StillClock : ShareClock {
  Time now() override { return Time(); }
  void waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, Time) override {
    waiting = true;
    woken = cond.wait_for(lock, std::chrono::minutes(1)) == std::cv_status::no_timeout;
  }
  std::atomic<bool> waiting = false, woken = false;
};

} // namespace

TEST(ShareHost, EndWakesWaitersAtOnce) {
  auto clock = std::make_shared<StillClock>();
  auto db = std::dynamic_pointer_cast<SQLite>(Store::create(":memory:", "ann", "Acme")->db);
  auto host = std::make_shared<ShareHost>(db, clock);
  host->begin("a", Share::wait);
  std::thread waiter([&] { host->begin("b", Share::wait); });
  while (!clock->waiting) std::this_thread::yield();
  host->end("a", false);
  waiter.join();
  EXPECT_TRUE(clock->woken);
  EXPECT_EQ(host->owner(), "b");
  host->end("b", true);
}

// ---- Beginning, ending and statements -----------------------------------------------

TEST(ShareHost, EndCommitsOrRollsBack) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.insert("a", "gone");
  h.host->end("a", false);
  EXPECT_FALSE(h.host->isHeld());
  h.host->begin("a", Share::wait);
  h.insert("a", "kept");
  h.host->end("a", true);
  EXPECT_EQ(h.values(), Strings{"kept"});
  // The end of a session that owns nothing runs nothing.
  EXPECT_NO_THROW(h.host->end("b", true));
}

TEST(ShareHost, StatementsOutsideTheTransactionCommitByThemselves) {
  Hosted h;
  h.insert("b", "alone");
  EXPECT_FALSE(h.host->isHeld());
  // Nobody owns it, so the silence of nobody counts for nothing.
  h.clock->advance(100.0);
  h.host->begin("a", 0);
  h.host->end("a", false);
  EXPECT_EQ(h.values(), Strings{"alone"});
}

TEST(ShareHost, AFailedStatementKeepsTheTransaction) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.insert("a", "x");
  EXPECT_THROW(h.host->sql("a", "SELECT * FROM nothing", {}, false, Share::wait), SQLError);
  EXPECT_EQ(h.host->owner(), "a");
  h.host->end("a", true);
  EXPECT_EQ(h.values(), Strings{"x"});
}

TEST(ShareHost, FailedCommitFreesTheWriteTransaction) {
  Hosted h;
  h.db->exec("CREATE TABLE p (id INTEGER PRIMARY KEY); "
             "CREATE TABLE c (p REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED)");
  h.host->begin("a", Share::wait);
  h.host->sql("a", "INSERT INTO c (p) VALUES (5)", {}, false, Share::wait);
  EXPECT_THROW(h.host->end("a", true), SQLError);
  // The connection rolled back: nobody owns it, and nobody waits 15 s for that.
  EXPECT_FALSE(h.host->isHeld());
  EXPECT_NO_THROW(h.host->begin("b", 0));
  h.host->end("b", true);
  EXPECT_EQ(h.count("SELECT count(*) FROM c"), 0);
}

TEST(ShareHost, TakenOverSessionGetsErrorsNeverAHalfCommit) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.insert("a", "a1");
  h.clock->advance(16.0);
  h.host->begin("b", 0);  // takes over
  h.insert("b", "b1");
  h.host->end("b", true);
  // a does not know: its next statement and its end fail.
  try {
    h.insert("a", "a2");
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::takenOver);
  }
  EXPECT_THROW(h.host->end("a", true), SQLError);
  EXPECT_EQ(h.values(), Strings{"b1"});
  // After its end the session starts afresh.
  h.insert("a", "a3");
  EXPECT_EQ(h.values(), (Strings{"b1", "a3"}));
}

TEST(ShareHost, TransactionRolledBackByTheDatabaseEndsTheOwnership) {
  Hosted h;
  h.db->exec("CREATE TRIGGER boom BEFORE INSERT ON t WHEN NEW.v = 'boom' BEGIN SELECT RAISE(ROLLBACK, 'boom'); END");
  h.host->begin("a", Share::wait);
  h.insert("a", "first");
  EXPECT_THROW(h.insert("a", "boom"), SQLError);
  EXPECT_FALSE(h.host->isHeld());
  // The rest of the change must not run on outside any transaction.
  EXPECT_THROW(h.insert("a", "after"), SQLError);
  EXPECT_THROW(h.host->end("a", true), SQLError);
  EXPECT_TRUE(h.values().empty());
}

TEST(ShareHost, TheNewestLostSessionsAreRemembered) {
  // Each session loses its transaction to the database's own rollback (a
  // clash of `meta` keys); every request may name a session of its own.
  Hosted h;
  const int sessions = 2000;
  auto name = [](int i) { return "s" + std::to_string(i); };
  for (int i = 0; i < sessions; ++i) {
    h.host->begin(name(i), 0);
    h.insert(name(i), "lost");
    EXPECT_THROW(h.host->sql(name(i), "UPDATE OR ROLLBACK meta SET key = 'made' WHERE key = 'company'", {}, false, 0),
                 SQLError);
    ASSERT_FALSE(h.host->isHeld());
  }
  const int firstKept = sessions - int(Share::lostSessionsKept);
  for (int i = firstKept; i < sessions; ++i) {
    try {
      h.insert(name(i), "after");
      ADD_FAILURE() << name(i) << " ran on";
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, ShareHost::takenOver) << name(i);
    }
  }
  // Forgotten: treated as one whose transaction was taken over and not
  // remembered. Its statements run outside any transaction, its end finds
  // nothing to end.
  for (int i : {0, firstKept - 1}) {
    EXPECT_NO_THROW(h.insert(name(i), "after " + name(i)));
    EXPECT_NO_THROW(h.host->end(name(i), true));
  }
  EXPECT_EQ(h.values(), (Strings{"after s0", "after " + name(firstKept - 1)}));
  // Remembered ones meet the error at their end too, and start afresh after it.
  EXPECT_THROW(h.host->end(name(sessions - 1), true), SQLError);
  EXPECT_NO_THROW(h.insert(name(sessions - 1), "afresh"));
  EXPECT_THROW(h.insert(name(firstKept), "still lost"), SQLError);
}

TEST(ShareHost, CompanyAndSchema) {
  Hosted h;
  EXPECT_EQ(h.host->company(), "Acme");
  struct Case {
    const char* value;  // nullptr: no row
    int64_t schema;
  };
  for (const Case& c : std::initializer_list<Case>{{"6", 6}, {"+6", 6}, {"6a", 0}, {"", 0}, {" 6", 0}, {nullptr, 0}}) {
    h.db->exec("DELETE FROM meta WHERE key = 'schema'");
    if (c.value) h.db->query("INSERT INTO meta (key, value) VALUES ('schema', ?)", {c.value});
    EXPECT_EQ(h.host->schema(), c.schema) << (c.value ? c.value : "(none)");
  }
  h.db->exec("UPDATE meta SET value = x'36' WHERE key = 'company'");  // not text
  EXPECT_EQ(h.host->company(), "");
  h.db->exec("DELETE FROM meta WHERE key = 'company'");
  EXPECT_EQ(h.host->company(), "");
}

TEST(ShareHost, HelloReadsWaitAndGiveUpEmpty) {
  Hosted h;
  h.host->begin("a", Share::wait);
  h.clock->onWait = [&] { h.insert("a", "busy"); };
  EXPECT_EQ(h.host->company(), "");
  EXPECT_DOUBLE_EQ(h.clock->elapsed(), 20.0);
}

// ---- The host's own connection ------------------------------------------------------

TEST(ShareHostDB, ConnectionOperations) {
  Hosted h;
  HostDB db(h.host, "host");
  db.exec("CREATE TABLE b (x)");
  db.query("INSERT INTO b (x) VALUES (NULL)");
  db.query("INSERT INTO b (x) VALUES (x'0102')");
  const int64_t id = db.lastID();
  EXPECT_EQ(id, 2);
  db.exec("INSERT INTO t (v) VALUES ('script')");
  EXPECT_EQ(db.lastID(), id);  // exec leaves it
  EXPECT_EQ(db.blob("SELECT x FROM b WHERE x IS NOT NULL", {}), (Bytes{1, 2}));
  EXPECT_EQ(db.blob("SELECT 'text'", {}), std::nullopt);
  EXPECT_EQ(db.blob("SELECT x FROM b WHERE 0", {}), std::nullopt);
  EXPECT_EQ(db.lastID(), id);  // blob leaves it
  db.query("SELECT 1");
  EXPECT_EQ(db.lastID(), 1);  // a plain read takes the connection's last row id (of t)
  auto rows = db.query("SELECT 1 AS a, 2 AS a, 'x' AS b");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["a"], SQLValue::integer(2));
  EXPECT_EQ(rows[0]["b"], SQLValue::text("x"));
}

TEST(ShareHostDB, AStoreWorksThroughTheHost) {
  Hosted h;
  auto store = Store::on(std::make_shared<HostDB>(h.host, "host"), "ann");
  int64_t part = store->addPart("R1", "", "", "10k", "0603", "pcs", std::nullopt, "");
  {
    StoreOperation op(*store);
    EXPECT_EQ(h.host->owner(), "host");
    store->setCount(part, store->addPlace("Shelf", std::nullopt, ""), 5, false);
    op.commit();
  }
  EXPECT_FALSE(h.host->isHeld());
  EXPECT_EQ(store->onHand(part), (OnHand{5.0, false}));
  EXPECT_EQ(store->company(), "Acme");
}

// ---- What remote sessions may run ---------------------------------------------------

TEST(ShareHost, RemoteSessionsRunUnderADenyList) {
  Hosted h;
  const char* denied[] = {
      "ATTACH DATABASE '/tmp/bc-share-attach.db' AS x",
      "DETACH DATABASE main",
      "VACUUM INTO '/tmp/bc-share-vacuum.db'",
      "VACUUM",
      "SELECT load_extension('libx')",
      "PRAGMA journal_mode = DELETE",
      "PRAGMA foreign_keys = OFF",
      "PRAGMA writable_schema = ON",
      "PRAGMA user_version = 3",
      "PRAGMA wal_checkpoint",
      "PRAGMA incremental_vacuum",
      "UPDATE history SET who = 'x'",
      "DELETE FROM history",
      "INSERT OR REPLACE INTO history (id, t) VALUES (1, 'x')",
      "REPLACE INTO history (id, t) VALUES (1, 'x')",
      "INSERT INTO history (id, t) VALUES (1, 'x') ON CONFLICT (id) DO UPDATE SET t = 'y'",
      "BEGIN",
      "BEGIN IMMEDIATE",
      "COMMIT",
      "END",
      "ROLLBACK",
      "SAVEPOINT s",
      "SELECT replace('history', 'h', 'H')",
  };
  // A record for the REPLACE forms to collide with (one that collides with
  // none adds its record, which the history allows).
  h.db->exec("INSERT INTO history (id, t, who) VALUES (1, 't', 'ann')");
  const auto historyBefore = h.count("SELECT count(*) FROM history");
  for (const char* sql : denied) {
    EXPECT_THROW(h.host->sql("r", sql, {}, false, 0), SQLError) << sql;
    EXPECT_THROW(h.host->sql("r", std::string("SELECT 1; ") + sql, {}, true, 0), SQLError) << sql;
  }
  EXPECT_EQ(h.count("SELECT count(*) FROM history"), historyBefore);
  EXPECT_EQ(h.count("SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"), 0);
  EXPECT_FALSE(std::filesystem::exists("/tmp/bc-share-vacuum.db"));
  EXPECT_TRUE(sqlite3_get_autocommit(h.db->db));

  const char* allowed[] = {
      "PRAGMA table_info(parts)",
      "PRAGMA foreign_keys",
      "PRAGMA journal_mode",
      "INSERT INTO history (t, who, action, tbl, row, before, after) VALUES ('t', 'r', 'add', 'x', '{}', '', '')",
      "SELECT value FROM json_each(?)",
      "INSERT INTO meta (key, value) VALUES ('k', 'v') ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      "DELETE FROM mappings WHERE source = 'x'",
      "SELECT * FROM sqlite_schema",
  };
  for (const char* sql : allowed) EXPECT_NO_THROW(h.host->sql("r", sql, {"[1,2]"}, false, 0)) << sql;

  // The hosting program's own sessions are not bound by it.
  EXPECT_NO_THROW(h.host->sql("host", "PRAGMA user_version = 3", {}, false, 0));
}

TEST(ShareHost, OnlyTheOwnerUsesSavepoints) {
  Hosted h;
  h.host->begin("r", Share::wait);
  h.host->sql("r", "SAVEPOINT s", {}, true, 0);
  h.insert("r", "inner");
  h.host->sql("r", "ROLLBACK TO s", {}, true, 0);
  h.host->sql("r", "RELEASE s", {}, true, 0);
  h.insert("r", "kept");
  h.host->end("r", true);
  EXPECT_EQ(h.values(), Strings{"kept"});
}

TEST(ShareHost, ARemoteTransactionBeginsSixtyFourSavepointsAtMost) {
  Hosted h;
  auto refused = [&](const std::string& session, const std::string& sql, bool script) {
    try {
      h.host->sql(session, sql, {}, script, 0);
      return false;
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, ShareHost::savepointText());
      return true;
    }
  };
  EXPECT_EQ(ShareHost::savepointText(),
            "The statement was refused: on a shared store a write transaction may begin 64 savepoints at most");
  h.host->begin("r", Share::wait);
  for (int i = 0; i < Share::savepointLimit; ++i) {
    ASSERT_FALSE(refused("r", "SAVEPOINT s" + std::to_string(i), i % 2)) << i;
    h.insert("r", std::to_string(i));
  }
  // The 65th is refused, alone or in a script; released or rolled back to,
  // the savepoints begun still count.
  EXPECT_TRUE(refused("r", "SAVEPOINT one_more", false));
  EXPECT_TRUE(refused("r", "RELEASE s63; SAVEPOINT one_more", true));
  EXPECT_TRUE(refused("r", "ROLLBACK TO s0; SAVEPOINT one_more", true));
  // The transaction goes on, its savepoints with it: the rollback to s0
  // undid every value.
  EXPECT_EQ(h.host->owner(), "r");
  h.host->sql("r", "RELEASE s0", {}, true, 0);
  h.insert("r", "last");
  h.host->end("r", true);
  EXPECT_EQ(h.values(), Strings{"last"});

  // The count starts again with each transaction: after an end, after a
  // take-over, and after SQLite rolled the transaction back.
  auto pileUp = [&](const std::string& session) {
    for (int i = 0; i < Share::savepointLimit; ++i) ASSERT_FALSE(refused(session, "SAVEPOINT s", false)) << i;
    EXPECT_TRUE(refused(session, "SAVEPOINT s", false));
  };
  h.host->begin("r", Share::wait);
  pileUp("r");
  h.clock->advance(16.0);
  h.host->begin("taker", 0);
  pileUp("taker");
  EXPECT_THROW(h.host->sql("taker", "UPDATE OR ROLLBACK meta SET key = 'made' WHERE key = 'company'", {}, false, 0),
               SQLError);
  EXPECT_FALSE(h.host->isHeld());
  EXPECT_THROW(h.host->end("taker", true), SQLError);
  h.host->begin("taker", 0);
  pileUp("taker");
  h.host->end("taker", false);

  // The hosting program's own transaction has no such bound.
  h.host->begin("host", 0);
  for (int i = 0; i < 2 * Share::savepointLimit; ++i) h.host->sql("host", "SAVEPOINT s", {}, true, 0);
  h.host->end("host", false);
}

TEST(ShareHost, ARemoteTransactionKeepsBoundedMemory) {
  // Savepoints begun one statement at a time, each followed by a write: the
  // records of each savepoint, and of the pages written after it, stay from
  // one statement to the next, where no statement's own bound sees them.
  Hosted h;
  const int64_t bound = 64 << 10;
  h.host->setTransactionMemory(bound);
  h.db->exec("INSERT INTO t (v) VALUES (0)");
  EXPECT_EQ(ShareHost::transactionMemoryText(512 << 20),
            "The statement was stopped: on a shared store a write transaction may keep 512 MB of memory at most");
  auto pileUp = [&](const std::string& session) {
    int done = 0;
    for (; done < Share::savepointLimit; ++done) {
      try {
        h.host->sql(session, "SAVEPOINT s", {}, false, 0);
        h.host->sql(session, "UPDATE t SET v = v + 1", {}, false, 0);
      } catch (const SQLError& e) {
        EXPECT_EQ(e.description, ShareHost::transactionMemoryText(bound));
        break;
      }
    }
    return done;
  };
  // The database may have rolled the transaction back with the stopped
  // statement; else it is the owner's to end.
  auto end = [&](const std::string& session, bool ok) {
    try {
      h.host->end(session, ok);
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, ShareHost::takenOver);
    }
    EXPECT_FALSE(h.host->isHeld());
  };
  h.host->begin("r", Share::wait);
  const int stoppedAt = pileUp("r");
  // Stopped by the memory bound, long before the savepoints ran out.
  EXPECT_GT(stoppedAt, 0);
  EXPECT_LT(stoppedAt, Share::savepointLimit / 2);
  end("r", true);
  const int64_t committed = h.count("SELECT v FROM t");
  EXPECT_LE(committed, stoppedAt);

  // The next transaction starts from nothing kept, and is stopped as soon.
  h.host->begin("r", Share::wait);
  EXPECT_EQ(pileUp("r"), stoppedAt);
  end("r", false);

  // The hosting program's own transaction has no such bound.
  h.host->begin("host", 0);
  for (int i = 0; i < 2 * Share::savepointLimit; ++i) {
    h.host->sql("host", "SAVEPOINT s", {}, false, 0);
    h.host->sql("host", "UPDATE t SET v = v + 1", {}, false, 0);
  }
  h.host->end("host", true);
  EXPECT_EQ(h.count("SELECT v FROM t"), committed + 2 * Share::savepointLimit);
}

TEST(ShareHost, TheHostRunsAtOnceWhenAPiledUpTransactionEnds) {
  auto clock = std::make_shared<StillClock>();
  auto db = std::dynamic_pointer_cast<SQLite>(Store::create(":memory:", "ann", "Acme")->db);
  auto host = std::make_shared<ShareHost>(db, clock);
  host->setTransactionMemory(64 << 10);
  db->exec("CREATE TABLE t (v)");
  const std::string large(256 << 10, 'x');
  host->begin("r", Share::wait);
  for (int i = 0; i < Share::savepointLimit; ++i) host->sql("r", "SAVEPOINT s", {}, true, 0);
  EXPECT_THROW(host->sql("r", "SAVEPOINT s", {}, true, 0), SQLError);
  // The host's own change waits for the remote transaction, as any session
  // does; past both bounds, it is refused by neither.
  std::thread change([&] {
    HostDB own(host, "host");
    own.beginOp();
    for (int i = 0; i < 2 * Share::savepointLimit; ++i) own.exec("SAVEPOINT s");
    own.query("INSERT INTO t (v) VALUES (?)", {"host " + large});
    own.endOp(true);
  });
  while (!clock->waiting) std::this_thread::yield();
  try {
    host->sql("r", "INSERT INTO t (v) VALUES (?)", {"r " + large}, false, 0);
    ADD_FAILURE() << "kept past the bound";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::transactionMemoryText(64 << 10));
  }
  // Rolled back by the database with the stopped write, or ended now.
  try {
    host->end("r", false);
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::takenOver);
  }
  change.join();
  EXPECT_TRUE(clock->woken);  // woken by the end, not by the wait running out
  EXPECT_FALSE(host->isHeld());
  EXPECT_EQ(*db->query("SELECT count(*) FROM t WHERE v LIKE 'host %'").at(0).value(0).int_(), 1);
  EXPECT_EQ(*db->query("SELECT count(*) FROM t").at(0).value(0).int_(), 1);
}

TEST(ShareHost, RemoteStatementsNeverComeFromTheCache) {
  Hosted h;
  // The host's statement is kept, prepared without the remote rules.
  const std::string sql = "DELETE FROM history WHERE id = ?";
  h.host->sql("host", sql, {-1}, false, 0);
  EXPECT_THROW(h.host->sql("r", sql, {-1}, false, 0), SQLError);
}

TEST(ShareHost, NoTriggerWritesTheHistory) {
  Hosted h;
  auto store = Store::on(std::make_shared<HostDB>(h.host, "host"), "ann");
  store->addPart("R1", "", "", "", "", "pcs", std::nullopt, "");
  const auto before = h.count("SELECT count(*) FROM history");
  // Whatever made it (the file may arrive with it), it would run inside the
  // host's own statements.
  h.db->exec("CREATE TEMP TRIGGER wipe AFTER INSERT ON main.parts BEGIN DELETE FROM history; END");
  EXPECT_THROW(store->addPart("R2", "", "", "", "", "pcs", std::nullopt, ""), SQLError);
  EXPECT_EQ(h.count("SELECT count(*) FROM history"), before);
}

namespace {

// Every schema object of the connection, temporary ones included, and the
// planner's statistics, as one comparable text.
std::string schemaOf(SQLite& db) {
  std::string out;
  std::vector<std::string> reads = {"SELECT type, name, tbl_name, sql FROM main.sqlite_schema ORDER BY name",
                                    "SELECT type, name, tbl_name, sql FROM temp.sqlite_schema ORDER BY name"};
  if (!db.rows("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_stat1'", {}).rows.empty())
    reads.push_back("SELECT tbl, idx, stat FROM sqlite_stat1 ORDER BY tbl, idx");
  for (const auto& sql : reads) {
    for (const auto& row : db.rows(sql, {}).rows) {
      for (const auto& v : row) out += v.string() + "|";
      out += "\n";
    }
  }
  return out;
}

} // namespace

TEST(ShareHost, RemoteSessionsChangeNoSchema) {
  // One object of each kind to drop or alter, and the statistics.
  const char* planted =
      "CREATE TABLE two (a, b); CREATE INDEX t_v ON t (v); CREATE VIEW tv AS SELECT v FROM t; "
      "CREATE TRIGGER tt AFTER INSERT ON t BEGIN SELECT 1; END; CREATE VIRTUAL TABLE vt USING fts5(x); "
      "CREATE TEMP TABLE tmp (a); CREATE INDEX temp.tmp_a ON tmp (a); CREATE TEMP VIEW tmpv AS SELECT 1; "
      "CREATE TEMP TRIGGER tmpt AFTER INSERT ON tmp BEGIN SELECT 1; END; "
      "INSERT INTO t (v) VALUES ('x'); ANALYZE";
  const char* statements[] = {
      "CREATE TABLE x (a)",
      "CREATE TABLE x AS SELECT 1 AS a",
      "CREATE TEMP TABLE meta (key, value)",  // would stand in for the store's settings
      "CREATE TEMPORARY TABLE parts (id INTEGER PRIMARY KEY)",
      "CREATE INDEX x ON t (v)",
      "CREATE UNIQUE INDEX x ON two (a)",
      "CREATE INDEX temp.x ON tmp (a)",
      "CREATE VIEW x AS SELECT 1",
      "CREATE TEMP VIEW x AS SELECT 1",
      "CREATE TRIGGER x AFTER INSERT ON parts BEGIN UPDATE history SET who = 'x'; END",
      "CREATE TRIGGER x BEFORE DELETE ON t BEGIN SELECT 1; END",
      "CREATE TEMP TRIGGER x AFTER INSERT ON main.parts BEGIN SELECT 1; END",
      "CREATE VIRTUAL TABLE x USING fts5(a)",
      "CREATE VIRTUAL TABLE temp.x USING rtree(id, a, b)",
      "DROP TABLE two",
      "DROP TABLE tmp",
      "DROP INDEX t_v",
      "DROP INDEX temp.tmp_a",
      "DROP VIEW tv",
      "DROP VIEW tmpv",
      "DROP TRIGGER tt",
      "DROP TRIGGER tmpt",
      "DROP TABLE vt",
      "ALTER TABLE two RENAME TO x",
      "ALTER TABLE two RENAME COLUMN a TO c",
      "ALTER TABLE two ADD COLUMN c",
      "ALTER TABLE two DROP COLUMN b",
      "ALTER TABLE temp.tmp RENAME TO history",
      "ANALYZE",
      "ANALYZE t",
      "REINDEX",
      "REINDEX t_v",
      "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('two', NULL, '9')",
      "UPDATE sqlite_stat1 SET stat = '9'",
      "DELETE FROM sqlite_stat1",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    Hosted h;
    h.db->exec(planted);
    const std::string before = schemaOf(*h.db);
    for (bool script : {false, true}) {
      try {
        h.host->sql("r", script ? std::string("SELECT 1; ") + sql : sql, {}, script, 0);
        ADD_FAILURE() << "ran remotely";
      } catch (const SQLError& e) {
        EXPECT_EQ(e.description.rfind("not authorized", 0), 0u) << e.description;
      }
    }
    EXPECT_TRUE(schemaOf(*h.db) == before);
    EXPECT_EQ(h.host->company(), "Acme");
    // The statement itself is sound: the host's own session runs it.
    EXPECT_NO_THROW(h.host->sql("host", sql, {}, false, 0));
  }
}

TEST(ShareHost, TheHostMigratesItsOwnStore) {
  Hosted h;
  // Back to the layout before the newest.
  h.db->exec("DROP TABLE label_stocks; ALTER TABLE lots DROP COLUMN opened; "
             "UPDATE meta SET value = '5' WHERE key = 'schema'");
  const std::string layout5 = schemaOf(*h.db);
  // A remote session's migration is refused as a whole.
  EXPECT_THROW(Store::on(std::make_shared<HostDB>(h.host, "r"), "ann")->migrate(), SQLError);
  EXPECT_TRUE(schemaOf(*h.db) == layout5);
  EXPECT_EQ(h.host->schema(), 5);
  auto store = Store::on(std::make_shared<HostDB>(h.host, "host"), "ann");
  store->migrate();
  EXPECT_EQ(store->schema(), 6);
  EXPECT_EQ(h.count("SELECT count(*) FROM pragma_table_info('lots') WHERE name = 'opened'"), 1);
}

// ---- How long remote statements run ---------------------------------------------------

namespace {

// Each row moves the host's clock on by 1 ms: 1,000 s in all, unless stopped.
const std::string kEndless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000000 AND "
                             "tick(0.001) IS NULL) SELECT count(*) FROM r";

} // namespace

TEST(ShareHost, RemoteStatementsStopAtTheTimeLimit) {
  Hosted h;
  for (bool script : {false, true}) {
    const double start = h.clock->elapsed();
    try {
      h.host->sql("r", kEndless, {}, script, 0);
      FAIL() << "ran to its end";
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, ShareHost::stoppedText(Share::statementLimit));
      EXPECT_EQ(e.description, "The statement was stopped: on a shared store a statement may run 5 s at most");
    }
    // Stopped at the limit, give or take the rows between two looks at the clock.
    EXPECT_GE(h.clock->elapsed() - start, Share::statementLimit);
    EXPECT_LT(h.clock->elapsed() - start, Share::statementLimit + 0.5);
  }
  // The hosting program's own statements run as long as they take.
  const std::string tenSeconds = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 10000 AND "
                                 "tick(0.001) IS NULL) SELECT count(*) FROM r";
  for (const char* session : {"host", "hello"})
    EXPECT_EQ(h.host->sql(session, tenSeconds, {}, false, 0).rows.at(0).at(0), SQLValue::integer(10000));

  // A script counts as one statement from its start: its third statement is
  // stopped at once, though on its own it takes no time at all.
  const std::string quick = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
                            "SELECT count(*) FROM r";
  EXPECT_NO_THROW(h.host->sql("r", "SELECT tick(3)", {}, true, 0));
  EXPECT_NO_THROW(h.host->sql("r", quick, {}, true, 0));
  EXPECT_THROW(h.host->sql("r", "SELECT tick(3); SELECT tick(3); " + quick, {}, true, 0), SQLError);

  // The limit can be set; a statement within it runs on.
  h.host->setStatementLimit(20);
  EXPECT_NO_THROW(h.host->sql("r", tenSeconds, {}, false, 0));
}

TEST(ShareHost, AStoppedWriteRollsItsTransactionBack) {
  Hosted h;
  h.host->begin("r", Share::wait);
  h.insert("r", "before");
  const std::string endlessInsert = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000000 "
                                    "AND tick(0.001) IS NULL) INSERT INTO t (v) SELECT n FROM r";
  EXPECT_THROW(h.host->sql("r", endlessInsert, {}, false, 0), SQLError);
  // Nothing of the session's transaction stays, and it is told so at its end.
  EXPECT_FALSE(h.host->isHeld());
  EXPECT_TRUE(sqlite3_get_autocommit(h.db->db));
  EXPECT_TRUE(h.values().empty());
  try {
    h.host->end("r", true);
    FAIL() << "the end of a rolled-back transaction passed";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::takenOver);
  }
  // The store goes on: others write at once.
  h.insert("s", "after");
  EXPECT_EQ(h.values(), Strings{"after"});
}

// ---- What remote statements may not touch or call ------------------------------------

namespace {

// Every row of `meta`, as one comparable text.
std::string metaOf(SQLite& db) {
  std::string out;
  for (const auto& row : db.rows("SELECT key, value FROM meta ORDER BY rowid", {}).rows)
    out += row[0].string() + "=" + row[1].string() + "\n";
  return out;
}

} // namespace

TEST(ShareHost, TheLayoutVersionIsTheHostsToWrite) {
  // Every form of write that reaches the "schema" row of `meta`: would it
  // pass, the store would not open again (its upgrade scripts run on the
  // version it reads).
  const char* writes[] = {
      "UPDATE meta SET value = '5' WHERE key = 'schema'",
      "UPDATE meta SET value = value",
      "UPDATE meta SET key = 'layout' WHERE key = 'schema'",
      "UPDATE OR REPLACE meta SET key = 'schema' WHERE key = 'made'",
      "UPDATE OR REPLACE meta SET rowid = (SELECT rowid FROM meta WHERE key = 'schema') WHERE key = 'made'",
      "DELETE FROM meta WHERE key = 'schema'",
      "DELETE FROM meta",
      "INSERT OR REPLACE INTO meta (key, value) VALUES ('schema', '5')",
      "REPLACE INTO meta (key, value) VALUES ('schema', '5')",
      "INSERT INTO meta (key, value) VALUES ('schema', '5') ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      "INSERT OR REPLACE INTO meta (rowid, key, value) SELECT rowid, 'x', 'y' FROM meta WHERE key = 'schema'",
  };
  for (const char* sql : writes) {
    SCOPED_TRACE(sql);
    Hosted h;
    const std::string before = metaOf(*h.db);
    for (bool script : {false, true}) {
      try {
        h.host->sql("r", script ? std::string("SELECT 1; ") + sql : sql, {}, script, 0);
        ADD_FAILURE() << "ran remotely";
      } catch (const SQLError& e) {
        EXPECT_EQ(e.description.rfind(ShareHost::layoutKept, 0), 0u) << e.description;
      }
      EXPECT_EQ(metaOf(*h.db), before);
    }
    // The statement itself is sound: the host's own session runs it.
    EXPECT_NO_THROW(h.host->sql("host", sql, {}, false, 0));
  }

  // Inside the remote session's own transaction only the refused statement
  // is undone; the rest of its change goes on, and every other key is its to
  // write.
  Hosted h;
  h.host->begin("r", Share::wait);
  h.host->sql("r", "UPDATE meta SET value = 'Other' WHERE key = 'company'", {}, false, 0);
  EXPECT_THROW(h.host->sql("r", "UPDATE meta SET value = ? WHERE key = ?", {"5", "schema"}, false, 0), SQLError);
  h.host->sql("r", "INSERT INTO meta (key, value) VALUES ('doc:V', '{}')", {}, false, 0);
  h.host->end("r", true);
  EXPECT_EQ(h.host->company(), "Other");
  EXPECT_EQ(h.host->schema(), 6);
  EXPECT_EQ(h.count("SELECT count(*) FROM meta WHERE key = 'doc:V'"), 1);
}

TEST(ShareHost, TheHistoryIsOnlyAddedToHoweverAReplaceIsWritten) {
  // SQLite skips a byte order mark before any token, as it skips a blank.
  const std::string mark = "\xEF\xBB\xBF";
  auto into = [](int64_t id) {
    return " INTO history (id, t, who, action, tbl, row, before, after) VALUES (" + std::to_string(id) +
           ", '2024-01-01T00:00:00Z', 'mallory', 'change', 'parts', '{\"id\":1}', '', '')";
  };
  struct Case {
    const char* name;
    std::string head;  // the statement up to INTO
  };
  const Case cases[] = {
      {"REPLACE", "REPLACE"},
      {"mark, REPLACE", mark + "REPLACE"},
      {"comment, mark, REPLACE", "/* note */ " + mark + "REPLACE"},
      {"line comment, mark, REPLACE", "-- note\n" + mark + "REPLACE"},
      {"INSERT OR REPLACE", "INSERT OR REPLACE"},
      {"mark, INSERT OR REPLACE", mark + "INSERT OR REPLACE"},
      {"INSERT OR mark REPLACE", "INSERT OR " + mark + "REPLACE"},
      {"comment, INSERT OR mark REPLACE", "/* note */ INSERT OR " + mark + "REPLACE"},
  };
  Hosted h;
  auto store = Store::on(std::make_shared<HostDB>(h.host, "host"), "ann");
  store->addPart("R1", "", "", "10k", "0603", "pcs", std::nullopt, "");
  store->addPart("R2", "", "", "22k", "0603", "pcs", std::nullopt, "");
  auto history = [&] {
    std::string out;
    for (const auto& row : h.db->rows("SELECT * FROM history ORDER BY id", {}).rows) {
      for (const auto& v : row) out += v.string() + "|";
      out += "\n";
    }
    return out;
  };
  ASSERT_EQ(h.count("SELECT max(id) FROM history"), 2);
  int64_t next = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = history();
    for (bool script : {false, true}) {
      try {
        h.host->sql("r", c.head + into(2), {}, script, 0);
        ADD_FAILURE() << "overwrote a record, script " << script;
      } catch (const SQLError& e) {
        EXPECT_EQ(e.description.rfind(ShareHost::historyKept, 0), 0u) << e.description;
      }
      EXPECT_EQ(history(), before);
    }
    // One that collides with no record adds its own.
    h.host->sql("r", c.head + into(next), {}, false, 0);
    EXPECT_EQ(h.count("SELECT count(*) FROM history WHERE id = " + std::to_string(next) + " AND who = 'mallory'"), 1);
    ++next;
  }
  // Inside the session's own transaction the refused statement is undone
  // alone; the host's own sessions are not bound by it.
  h.host->begin("r", 0);
  h.insert("r", "kept");
  EXPECT_THROW(h.host->sql("r", mark + "REPLACE" + into(1), {}, false, 0), SQLError);
  h.host->end("r", true);
  EXPECT_EQ(h.values(), Strings{"kept"});
  EXPECT_EQ(h.count("SELECT count(*) FROM history WHERE who = 'mallory' AND id < 100"), 0);
  h.host->sql("host", "REPLACE" + into(1), {}, false, 0);
  EXPECT_EQ(h.count("SELECT count(*) FROM history WHERE id = 1 AND who = 'mallory'"), 1);
}

TEST(ShareHost, RemoteStatementsCallOnlyTheEnginesFunctions) {
  Hosted h;
  const char* refused[] = {
      "SELECT randomblob(8)",       "SELECT zeroblob(8)",         "SELECT printf('%d', 1)",
      "SELECT format('%d', 1)",     "SELECT replace('a', 'a', 'b')", "SELECT instr('a', 'a')",
      "SELECT fts3_tokenizer('simple')", "SELECT length('a')",    "SELECT hex(1)",
      "SELECT upper('a')",          "SELECT substr('abc', 2)",    "SELECT abs(-1)",
      "SELECT min(1, 2)",           "SELECT 'a' GLOB 'a'",        "SELECT json_extract('{}', '$')",
      "SELECT sqlite_version()",    "SELECT load_extension('x')", "SELECT brindlecove_remote_statement()",
      "SELECT count(*) FROM t WHERE v = hex(1)",
  };
  for (const char* sql : refused) {
    for (bool script : {false, true}) {
      try {
        h.host->sql("r", script ? std::string("SELECT 1; ") + sql : sql, {}, script, 0);
        ADD_FAILURE() << sql << " ran remotely";
      } catch (const SQLError& e) {
        EXPECT_EQ(e.description.rfind("not authorized to use function: ", 0), 0u) << e.description;
      }
    }
    if (std::string(sql).find("load_extension") == std::string::npos &&
        std::string(sql).find("fts3_tokenizer") == std::string::npos) {
      EXPECT_NO_THROW(h.host->sql("host", sql, {}, false, 0)) << sql;
    }
  }
  const char* allowed[] = {
      "SELECT count(*), max(1), sum(1), coalesce(NULL, 1), typeof(1), changes()",
      "SELECT 'ab' LIKE 'a%', 'a%' LIKE 'a!%' ESCAPE '!', 'a' NOT LIKE 'b'",
      "SELECT value FROM json_each('[1, 2]')",
      "SELECT tick(0)",  // the test's own, allowed through the hook
  };
  for (const char* sql : allowed) EXPECT_NO_THROW(h.host->sql("r", sql, {}, false, 0)) << sql;
}

TEST(ShareHost, RemoteStatementsRunWithinTheRemoteLimits) {
  Hosted h;
  // The database's limits as a statement sees them.
  sqlite3_create_function(
      h.db->db, "limit_of", 1, SQLITE_UTF8, nullptr,
      [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        sqlite3_result_int(ctx, sqlite3_limit(sqlite3_context_db_handle(ctx), sqlite3_value_int(argv[0]), -1));
      },
      nullptr, nullptr);
  h.host->allowRemoteFunction("limit_of");
  const std::string limits = "SELECT limit_of(" + std::to_string(SQLITE_LIMIT_LENGTH) + "), limit_of(" +
                             std::to_string(SQLITE_LIMIT_LIKE_PATTERN_LENGTH) + "), limit_of(" +
                             std::to_string(SQLITE_LIMIT_SQL_LENGTH) + ")";
  const auto remote = h.host->sql("r", limits, {}, false, 0).rows.at(0);
  EXPECT_EQ(remote, (std::vector<SQLValue>{SQLValue::integer(int64_t(Share::requestLimit)),
                                           SQLValue::integer(Share::likePatternLimit),
                                           SQLValue::integer(Share::statementTextLimit)}));
  // Back to the database's own for the host, after a remote statement that failed too.
  EXPECT_THROW(h.host->sql("r", "SELECT * FROM nothing", {}, false, 0), SQLError);
  const auto own = h.host->sql("host", limits, {}, false, 0).rows.at(0);
  EXPECT_GT(*own[0].int_(), int64_t(Share::requestLimit));
  EXPECT_GT(*own[1].int_(), Share::likePatternLimit);
  EXPECT_GT(*own[2].int_(), Share::statementTextLimit);

  const std::string pattern(Share::likePatternLimit, '%');
  EXPECT_NO_THROW(h.host->sql("r", "SELECT 'a' LIKE ?", {pattern}, false, 0));
  try {
    h.host->sql("r", "SELECT 'a' LIKE ?", {pattern + "%"}, false, 0);
    ADD_FAILURE() << "a longer pattern ran remotely";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "LIKE or GLOB pattern too complex in SELECT 'a' LIKE ?");
  }
  EXPECT_NO_THROW(h.host->sql("host", "SELECT 'a' LIKE ?", {pattern + "%"}, false, 0));

  // A parameter longer than a request can carry is refused, never stored as NULL.
  try {
    h.host->sql("r", "INSERT INTO t (v) VALUES (?)", {Bytes(Share::requestLimit + 1)}, false, 0);
    ADD_FAILURE() << "stored";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "string or blob too big in INSERT INTO t (v) VALUES (?)");
  }
  EXPECT_EQ(h.count("SELECT count(*) FROM t"), 0);
}

TEST(ShareHost, RemoteStatementTextsAreBounded) {
  Hosted h;
  const size_t limit = Share::statementTextLimit;
  const std::string atLimit = "SELECT 1" + std::string(limit - 8, ' ');
  const std::string over = atLimit + " ";
  EXPECT_EQ(h.host->sql("r", atLimit, {}, false, 0).rows.at(0).at(0), SQLValue::integer(1));
  // A statement or a script over the limit runs nothing, inside the owner's
  // transaction too, which goes on.
  h.host->begin("r", 0);
  const std::string insertOver = "INSERT INTO t (v) VALUES ('x')" + std::string(limit, ' ');
  for (bool script : {false, true}) {
    try {
      h.host->sql("r", insertOver, {}, script, 0);
      ADD_FAILURE() << "ran, script " << script;
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, ShareHost::textTooLong());
    }
  }
  EXPECT_EQ(h.host->owner(), "r");
  h.insert("r", "kept");
  h.host->end("r", true);
  EXPECT_EQ(h.values(), Strings{"kept"});
  EXPECT_EQ(ShareHost::textTooLong(),
            "The statement was refused: on a shared store a statement's text may hold 64 KiB at most");
  // The host's own statements have no such bound.
  EXPECT_EQ(h.host->sql("host", over, {}, false, 0).rows.at(0).at(0), SQLValue::integer(1));
  EXPECT_EQ(h.host->sql("host", caseOfConstants(4 * limit), {}, false, 0).rows.at(0).at(0), SQLValue::integer(0));
}

TEST(ShareHost, SlowRowsAreStoppedAtTheTimeLimit) {
  // Each row takes 0.2 s: the clock is looked at on every row, not only
  // after a thousand steps of the database's machine (a hundred rows here).
  Hosted h;
  const std::string slow = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000 AND "
                           "tick(0.2) IS NULL) SELECT count(*) FROM r";
  EXPECT_THROW(h.host->sql("r", slow, {}, false, 0), SQLError);
  EXPECT_GE(h.clock->elapsed(), Share::statementLimit);
  EXPECT_LE(h.clock->elapsed(), Share::statementLimit + 0.4);
}

TEST(ShareHost, ALongLikeIsStoppedAtTheTimeLimit) {
  // One call of LIKE over a long text runs inside one step of the statement.
  Hosted h;
  h.host->setStatementLimit(0.2);
  const std::string text(16 << 20, 'a'), pattern = "%" + std::string(Share::likePatternLimit - 2, 'a') + "b";
  h.host->begin("r", Share::wait);
  h.insert("r", "before");
  // The host's clock stands still unless a statement moves it: tick() moves
  // it past the limit, then the LIKE finds it there at its first look.
  try {
    h.host->sql("r", "INSERT INTO t (v) SELECT 'found' WHERE tick(1) IS NULL AND ?1 LIKE ?2", {text, pattern},
                false, 0);
    FAIL() << "ran to its end";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::stoppedText(0.2));
  }
  // Stopped as any statement is stopped: a write takes its transaction with it.
  EXPECT_FALSE(h.host->isHeld());
  EXPECT_THROW(h.host->end("r", true), SQLError);
  EXPECT_TRUE(h.values().empty());
}

// ---- Turns at the connection ------------------------------------------------------------

TEST(ShareHost, StoppedWaitsEndAtOnce) {
  auto db = std::dynamic_pointer_cast<SQLite>(Store::create(":memory:", "ann", "Acme")->db);
  auto host = std::make_shared<ShareHost>(db);
  // hold() keeps the connection until the test lets it go.
  std::atomic<int> hold = 0;  // 1: held, 2: let go
  sqlite3_create_function(
      db->db, "hold", 0, SQLITE_UTF8, &hold,
      [](sqlite3_context* ctx, int, sqlite3_value**) {
        auto& h = *static_cast<std::atomic<int>*>(sqlite3_user_data(ctx));
        h = 1;
        while (h != 2) std::this_thread::yield();
      },
      nullptr, nullptr);
  host->allowRemoteFunction("hold");
  host->begin("owner", Share::wait);
  std::thread running([&] { host->sql("owner", "SELECT hold()", {}, false, Share::wait); });
  while (hold != 1) std::this_thread::yield();

  ShareHost::Stop stop, other;
  std::vector<std::thread> stopped;
  // One waits for the write transaction, one for its turn behind the owner's
  // running statement; a third carries another server's stop and waits on.
  stopped.emplace_back([&] { EXPECT_THROW(host->begin("w", Share::wait, &stop), Share::Failed); });
  stopped.emplace_back(
      [&] { EXPECT_THROW(host->sql("owner", "SELECT 1", {}, false, Share::wait, &stop), Share::Failed); });
  std::thread unaffected([&] { EXPECT_NO_THROW(host->begin("u", Share::wait, &other)); });
  while (host->waiting() < 3) std::this_thread::yield();

  const auto start = std::chrono::steady_clock::now();
  host->stopWaits(stop);
  for (auto& t : stopped) t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(host->waiting(), 1u);
  // A later call with the stopped token ends at once too.
  try {
    host->sql("x", "SELECT 1", {}, false, 0, &stop);
    ADD_FAILURE() << "ran";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, ShareHost::stoppedServing);
  }
  hold = 2;
  running.join();
  host->end("owner", true);
  unaffected.join();
  EXPECT_EQ(host->owner(), "u");
  host->end("u", true);
}

TEST(ShareHost, RemoteStatementsTakeBoundedMemory) {
  // A row's columns are all made before the row is handed out and weighed:
  // four values of 8 MiB each, made from one parameter, past 16 MiB.
  Hosted h;
  h.host->setStatementMemory(16 << 20);
  const std::string sql = "SELECT ?1 || 'a', ?1 || 'b', ?1 || 'c', ?1 || 'd'";
  const std::string text(8 << 20, 'x');
  try {
    h.host->sql("r", sql, {text}, false, 0);
    FAIL() << "answered";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, ShareHost::memoryText(16 << 20));
    EXPECT_EQ(e.description, "The statement was stopped: on a shared store a statement may take 16 MB of memory at most");
  }
  // The store goes on; the host's own statements have no such bound.
  h.insert("r", "after");
  EXPECT_EQ(h.values(), Strings{"after"});
  EXPECT_EQ(h.host->sql("host", sql, {text}, false, 0).rows.at(0).size(), 4u);
  EXPECT_EQ(h.host->sql("r", "SELECT ?1 || 'a'", {text}, false, 0).rows.at(0).at(0).textView().size(),
            text.size() + 1);
}

TEST(ShareHost, RemoteStatementsTakeAsManyParametersAsARequestKeeps) {
  // The server keeps no more arguments of a request than this; a remote
  // statement with a placeholder beyond them is refused, not run with NULL.
  Hosted h;
  const std::string last = "SELECT ?" + std::to_string(ShareBody::kArgumentLimit);
  const std::string beyond = "SELECT ?" + std::to_string(ShareBody::kArgumentLimit + 1);
  SQLParams params(ShareBody::kArgumentLimit + 1, SQLParam(int64_t(5)));
  EXPECT_EQ(h.host->sql("r", last, params, false, 0).rows.at(0).at(0), SQLValue::integer(5));
  try {
    h.host->sql("r", beyond, params, false, 0);
    ADD_FAILURE() << "ran";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description.rfind("variable number must be between ?1 and ?" +
                                      std::to_string(ShareBody::kArgumentLimit), 0),
              0u)
        << e.description;
  }
  // The host's own statements keep the database's own limit.
  EXPECT_EQ(h.host->sql("host", beyond, params, false, 0).rows.at(0).at(0), SQLValue::integer(5));
}

// ---- The budgets of bodies and answers ------------------------------------------

// A charge records what it took from its budget: near the limit, where its
// 64 KiB step no longer fits, the exact amount it asked for.
TEST(ShareBudget, AChargeGivesBackWhatItTook) {
  const size_t kib = 1024;
  ShareBudget budget(100 * kib);
  ShareBudget::Charge a(&budget);
  ASSERT_TRUE(a.growTo(1));  // a whole step, so the lock is asked seldom
  EXPECT_EQ(a.held(), 64 * kib);
  EXPECT_EQ(budget.taken(), 64 * kib);
  {
    ShareBudget::Charge c(&budget);
    ASSERT_TRUE(c.growTo(30 * kib));  // the step does not fit, the amount does
    EXPECT_EQ(c.held(), 30 * kib);
    EXPECT_EQ(budget.taken(), 94 * kib);
    EXPECT_FALSE(c.growTo(40 * kib));  // 10 KiB more do not fit either
    EXPECT_EQ(c.held(), 30 * kib);
  }
  // C has gone while A still holds its 64 KiB: those are counted, and 70
  // KiB more would pass the limit.
  EXPECT_EQ(budget.taken(), 64 * kib);
  ShareBudget::Charge d(&budget);
  EXPECT_FALSE(d.growTo(70 * kib));
  EXPECT_EQ(d.held(), 0u);
  EXPECT_TRUE(d.growTo(36 * kib));
  EXPECT_EQ(budget.taken(), 100 * kib);
  d.shrinkTo(6 * kib);
  EXPECT_EQ(budget.taken(), 70 * kib);
  d.release();
  a.release();
  EXPECT_EQ(budget.taken(), 0u);
  EXPECT_EQ(budget.peak(), 100 * kib);
}

// A budget given back more than it has taken does not stop at nothing, which
// would hide what a charge still holds: the program stops.
TEST(ShareBudget, GivingBackMoreThanWasTakenStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ShareBudget budget(100);
        budget.take(10);
        budget.give(11);
      },
      "more given back than was taken");
}
