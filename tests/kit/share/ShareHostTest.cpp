#include "kit/share/ShareHost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ShareFixture.h"
#include "kit/share/Share.h"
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
  h.host->begin("a", Share::wait);
  // The owner's statement runs for 16 s.
  h.host->sql("a", "SELECT tick(16)", {}, false, Share::wait);
  EXPECT_THROW(h.host->begin("b", 0), Share::Busy);
  EXPECT_EQ(h.host->owner(), "a");
}

TEST(ShareHost, EndWakesWaitersAtOnce) {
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
      "DROP TABLE history",
      "ALTER TABLE history RENAME TO old",
      "CREATE TEMP TABLE history (id)",
      "CREATE TEMP VIEW history AS SELECT 1",
      "CREATE TRIGGER h BEFORE INSERT ON history BEGIN SELECT RAISE(IGNORE); END",
      "BEGIN",
      "BEGIN IMMEDIATE",
      "COMMIT",
      "END",
      "ROLLBACK",
      "SAVEPOINT s",
  };
  const auto historyBefore = h.count("SELECT count(*) FROM history");
  for (const char* sql : denied) {
    EXPECT_THROW(h.host->sql("r", sql, {}, false, 0), SQLError) << sql;
    EXPECT_THROW(h.host->sql("r", std::string("SELECT 1; ") + sql, {}, true, 0), SQLError) << sql;
  }
  EXPECT_EQ(h.count("SELECT count(*) FROM history"), historyBefore);
  EXPECT_EQ(h.count("SELECT count(*) FROM pragma_database_list"), 1);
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
      "CREATE TABLE scratch (a)",
      "ALTER TABLE scratch ADD COLUMN b",
      "DROP TABLE scratch",
      "SELECT replace('history', 'h', 'H')",
  };
  for (const char* sql : allowed) EXPECT_NO_THROW(h.host->sql("r", sql, {"[1,2]"}, false, 0)) << sql;

  // No temporary table stands in for the history, made or renamed.
  h.host->sql("r", "CREATE TEMP TABLE x (a)", {}, false, 0);
  EXPECT_THROW(h.host->sql("r", "ALTER TABLE temp.x RENAME TO history", {}, false, 0), SQLError);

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
  // Made remotely, it would run inside the host's own statements.
  h.host->sql("r", "CREATE TEMP TRIGGER wipe AFTER INSERT ON main.parts BEGIN DELETE FROM history; END", {}, false,
              0);
  EXPECT_THROW(store->addPart("R2", "", "", "", "", "pcs", std::nullopt, ""), SQLError);
  EXPECT_EQ(h.count("SELECT count(*) FROM history"), before);
}
