// The sharing server under load and under bad traffic, on loopback, for a
// bounded time: BC_SHARE_LOAD_SECONDS (30 unless set) for the long run.
// What is asserted is correctness; the rates are printed for the record
// (the speed targets live in the benchmarks).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "ShareFixture.h"
#include "kit/base/Number.h"

using namespace bc;
using namespace bc::test;
using Steady = std::chrono::steady_clock;

namespace {

double loadSeconds() {
  const char* text = std::getenv("BC_SHARE_LOAD_SECONDS");
  auto v = text ? Number::readDouble(text) : std::nullopt;
  return v && *v > 0 ? *v : 30;
}

std::string keyHeader() { return "X-Brindlecove-Key: " + kKey + "\r\n"; }

std::string statusOf(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

} // namespace

TEST(ShareLoad, EightSessionsCommitWhatTheyAcknowledge) {
  Served served;
  served.db->exec("CREATE TABLE load (session TEXT, n INTEGER)");
  const auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(loadSeconds()));

  struct Tally {
    std::string session;
    int64_t acknowledged = 0;
    int64_t failed = 0;
  };
  std::vector<Tally> tallies(8);
  std::vector<std::thread> threads;
  for (auto& tally : tallies) {
    threads.emplace_back([&] {
      auto db = served.remote();
      tally.session = db->session;
      for (int64_t n = 0; Steady::now() < end;) {
        try {
          db->beginOp();
          for (int i = 0; i < 5; ++i) db->query("INSERT INTO load (session, n) VALUES (?, ?)", {db->session, ++n});
          db->endOp(true);
          tally.acknowledged += 5;
        } catch (const SQLError&) {
          ++tally.failed;
          try {
            db->endOp(false);
          } catch (const SQLError&) {
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  int64_t acknowledged = 0, failed = 0;
  for (const auto& t : tallies) {
    EXPECT_EQ(served.count("SELECT count(*) FROM load WHERE session = '" + t.session + "'"), t.acknowledged);
    acknowledged += t.acknowledged;
    failed += t.failed;
  }
  EXPECT_GT(acknowledged, 0);
  EXPECT_EQ(served.count("SELECT count(*) FROM load"), acknowledged);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(served.host->isHeld());
  std::printf("8 sessions, %.0f s: %lld rows in %lld transactions (%.0f transactions/s, %.0f requests/s)\n",
              loadSeconds(), static_cast<long long>(acknowledged), static_cast<long long>(acknowledged / 5),
              double(acknowledged / 5) / loadSeconds(), double(acknowledged / 5 * 7) / loadSeconds());
}

TEST(ShareLoad, KilledClientIsRolledBackByTheTakeOver) {
  auto clock = std::make_shared<JumpClock>();
  Served served({}, clock);
  auto killed = served.remote(), next = served.remote();
  killed->beginOp();
  killed->query("INSERT INTO meta (key, value) VALUES ('killed:1', '1')");
  killed->query("INSERT INTO meta (key, value) VALUES ('killed:2', '2')");
  {
    // It dies in the middle of sending its next statement.
    Socket dying(served.server->port());
    dying.send("POST /bc/sql HTTP/1.1\r\n" + keyHeader() + "Content-Length: 200\r\n\r\n{\"session\":\"" +
               killed->session + "\",\"sql\":\"INSERT");
  }
  EXPECT_TRUE(served.host->isHeld());
  clock->jump(Share::idle + 1);  // its silence, without the wait
  next->beginOp();
  next->query("INSERT INTO meta (key, value) VALUES ('next', '1')");
  next->endOp(true);
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key LIKE 'killed:%'"), 0);
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'next'"), 1);
}

TEST(ShareLoad, BadRequestsAreAnsweredWhileAGoodClientIsServed) {
  ShareServer::Limits limits;
  limits.headTime = std::chrono::milliseconds(300);
  limits.idleTime = std::chrono::milliseconds(300);
  limits.body = 1 << 20;
  Served served(limits);
  served.db->exec("CREATE TABLE good (n INTEGER)");
  const uint16_t port = served.server->port();

  std::atomic<bool> stop = false;
  std::atomic<int64_t> served_ = 0, failures = 0;
  std::thread good([&] {
    auto db = served.remote();
    for (int64_t n = 0; !stop; ++n) {
      try {
        db->beginOp();
        db->query("INSERT INTO good (n) VALUES (?)", {n});
        db->endOp(true);
        db->query("SELECT count(*) FROM good");
        served_ += 4;
      } catch (const SQLError&) {
        ++failures;
      }
    }
  });

  const auto limit = limits.headTime + std::chrono::seconds(5);  // generous, for slow sanitizer builds
  for (int round = 0; round < 5; ++round) {
    // Malformed: not HTTP at all, a broken body, a head cut short.
    const char junk[] = "\x00\x01\xff garbage\r\n\r\n";
    EXPECT_EQ(statusOf(exchange(port, {std::string(junk, sizeof junk - 1)})), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(statusOf(exchange(port, {"PUT / HTTP/1.1\r\n" + keyHeader() + "\r\n"})), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(statusOf(exchange(port, {"POST /bc/sql HTTP/1.1\r\n" + keyHeader() + "Content-Length: 3\r\n\r\n{{{"})),
              "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(statusOf(exchange(port, {"POST /bc/sql HTTP/1.1\r\n" + keyHeader() +
                                           "Content-Length: 22\r\n\r\n{\"sql\":\"DROP TABLE x\"}"})),
              "HTTP/1.1 400 Bad Request");
    // Oversized: a body above the limit and a head without end.
    EXPECT_EQ(statusOf(exchange(port, {"POST /bc/sql HTTP/1.1\r\n" + keyHeader() + "Content-Length: 2000000\r\n\r\n" +
                                           std::string(100000, 'x')})),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(statusOf(exchange(port, {"GET /bc/hello HTTP/1.1\r\n" + std::string(100000, 'h')})),
              "HTTP/1.1 413 Payload Too Large");
    // Slow: a head that dribbles, and a body that stops; both are closed in time.
    auto start = Steady::now();
    Socket dribble(port), stalled(port);
    dribble.send("GET /bc/he");
    stalled.send("POST /bc/sql HTTP/1.1\r\n" + keyHeader() + "Content-Length: 100\r\n\r\n{");
    EXPECT_EQ(dribble.receiveAll(), "");
    EXPECT_EQ(stalled.receiveAll(), "");
    EXPECT_LT(Steady::now() - start, limit);
  }
  const int64_t during = served_;
  stop = true;
  good.join();
  EXPECT_GT(during, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(served.count("SELECT count(*) FROM good"), served_ / 4);
}

TEST(ShareLoad, LongStatementsStopInTimeWhileTheHostReads) {
  // A limit shorter than the 5 s the program uses, to keep the test short;
  // the bound is the same: the limit and 1 s more.
  const double limit = 2;
  const auto bound = std::chrono::duration<double>(limit + 1);
  Served served;
  served.addNaps();
  served.host->setStatementLimit(limit);
  HostDB host(served.host, "host");
  struct Case {
    const char* name;
    std::string sql;
    SQLParams params;
  };
  // A LIKE over a long parameter runs inside one step of the statement
  // (unstopped, tens of seconds, also over the tenth of the text the
  // sanitizers get); nap(0) shows it has begun, and keeps it from being
  // worked out once before anything else.
  const Case cases[] = {
      {"rows of 0.2 s each", napRows(0.2), {}},
      {"a LIKE over a large parameter",
       "SELECT (?1 || coalesce(nap(0), '')) LIKE ?2",
       {std::string(kLargePayload / 90 * 64, 'a'), "%" + std::string(Share::likePatternLimit - 2, 'a') + "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = served.naps;
    std::string outcome;
    Steady::time_point ended;
    std::thread remote([&] {
      auto db = served.remote();
      try {
        db->query(c.sql, c.params);
        outcome = "ran to its end";
      } catch (const SQLError& e) {
        outcome = e.description;
      }
      ended = Steady::now();
    });
    // Once the remote statement runs (its parameter has arrived), the host's
    // own read waits for it alone.
    while (served.naps == before) std::this_thread::yield();
    const auto begun = Steady::now();
    EXPECT_EQ(host.query("SELECT value FROM meta WHERE key = 'company'").at(0)["value"].string(), "Acme");
    EXPECT_LT(Steady::now() - begun, bound);
    remote.join();
    EXPECT_EQ(outcome, ShareHost::stoppedText(limit));
    EXPECT_LT(ended - begun, bound);
  }
}

// Preparing a statement is outside the time limit (the clock is looked at
// only while it runs), so a remote statement's text is bounded: a CASE of
// 200,000 constants (4.6 MB) would hold the store for minutes.
TEST(ShareLoad, LongStatementTextsAreRefusedAtOnceWhileTheHostReads) {
  Served served;
  HostDB host(served.host, "host");
  const std::string huge = caseOfConstants(4'600'000);
  std::atomic<bool> done = false;
  std::string outcome;
  Steady::duration took{};
  std::thread remote([&] {
    auto db = served.remote();
    const auto start = Steady::now();
    try {
      db->query(huge);
      outcome = "ran";
    } catch (const SQLError& e) {
      outcome = e.description;
    }
    took = Steady::now() - start;
    done = true;
  });
  // The host reads on all the while, each read at once.
  Steady::duration longest{};
  int reads = 0;
  while (!done) {
    const auto start = Steady::now();
    EXPECT_EQ(host.query("SELECT value FROM meta WHERE key = 'company'").at(0)["value"].string(), "Acme");
    longest = std::max(longest, Steady::now() - start);
    ++reads;
  }
  remote.join();
  EXPECT_EQ(outcome, ShareHost::textTooLong());
  // The 4.6 MB are coded, sent and read within the time; under the
  // sanitizers, whose checks of every byte make that alone take seconds,
  // within a time still well short of the joined side's 30 s.
  EXPECT_LT(took, kSanitized ? std::chrono::milliseconds(20'000) : std::chrono::milliseconds(1000));
  EXPECT_LT(longest, answeredWithin(std::chrono::milliseconds(1000)));
  EXPECT_GT(reads, 0);
  std::printf("refused in %.0f ms; the host's reads waited %.0f ms at most\n",
              std::chrono::duration<double, std::milli>(took).count(),
              std::chrono::duration<double, std::milli>(longest).count());

  // The same form just under the limit is prepared and answered quickly.
  const std::string under = caseOfConstants(Share::statementTextLimit);
  ASSERT_GT(under.size(), size_t(Share::statementTextLimit) - 32);
  const auto start = Steady::now();
  EXPECT_EQ(served.remote()->query(under).at(0).value(0), SQLValue::integer(0));
  const auto answered = Steady::now() - start;
  EXPECT_LT(answered, answeredWithin(std::chrono::milliseconds(500)));
  std::printf("%zu bytes of CASE answered in %.0f ms\n", under.size(),
              std::chrono::duration<double, std::milli>(answered).count());
}

TEST(ShareLoad, TheHostWaitsForOneRemoteStatementAtMost) {
  Served served;
  served.addNaps();
  HostDB host(served.host, "host");
  // Eight sessions keep the store busy with statements outside any
  // transaction, one after the other.
  std::atomic<bool> stop = false;
  std::vector<std::thread> sessions;
  for (int i = 0; i < 8; ++i) {
    sessions.emplace_back([&] {
      auto db = served.remote();
      while (!stop) db->query("SELECT nap(0.02)");
    });
  }
  while (served.host->waiting() < 4) std::this_thread::yield();
  // naps() in the host's read tells how many naps began before it: at most
  // the one that ran when the host asked, and one that began just before
  // the host lined up.
  int64_t mostBetween = 0;
  Steady::duration longest{};
  for (int i = 0; i < 20; ++i) {
    const int64_t asked = served.naps;
    const auto start = Steady::now();
    const int64_t seen = *host.query("SELECT naps() AS n").at(0)["n"].int_();
    longest = std::max(longest, Steady::now() - start);
    mostBetween = std::max(mostBetween, seen - asked);
  }
  stop = true;
  for (auto& t : sessions) t.join();
  EXPECT_LE(mostBetween, 1);
  std::printf("the host's read waited %.0f ms at most beside 8 busy sessions\n",
              std::chrono::duration<double, std::milli>(longest).count());
}

TEST(ShareLoad, StoppingTheServerEndsTheWaitsAtOnce) {
  const double limit = 2;
  Served served;
  served.addNaps();
  served.host->setStatementLimit(limit);
  // One session owns the write transaction and runs a long statement; it has
  // another waiting for its turn. Eight sessions' long statements and one
  // session's begin wait for the write transaction.
  auto owner = served.remote();
  owner->beginOp();
  std::vector<std::thread> clients;
  std::atomic<int> failed = 0;
  auto client = [&](std::function<void(RemoteDB&)> call, std::optional<std::string> session) {
    clients.emplace_back([&, call, session] {
      auto db = served.remote(session);
      try {
        call(*db);
      } catch (const SQLError&) {
        ++failed;
      }
    });
  };
  client([](RemoteDB& db) { db.query(napRows(0.1)); }, owner->session);
  while (served.naps == 0) std::this_thread::yield();
  client([](RemoteDB& db) { db.query(napRows(0.1)); }, owner->session);
  for (int i = 0; i < 8; ++i) client([](RemoteDB& db) { db.query(napRows(0.1)); }, std::nullopt);
  client([](RemoteDB& db) { db.beginOp(); }, std::nullopt);
  while (served.host->waiting() < 10) std::this_thread::yield();

  const auto start = Steady::now();
  served.server.reset();
  EXPECT_LT(Steady::now() - start, std::chrono::duration<double>(limit + 1));
  for (auto& t : clients) t.join();
  EXPECT_LT(Steady::now() - start, std::chrono::duration<double>(limit + 2));
  EXPECT_EQ(failed, 11);
  // Nothing of them ran but the statement that ran when the server stopped.
  EXPECT_EQ(served.host->owner(), "remote:" + owner->session);
}
