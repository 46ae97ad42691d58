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
              "HTTP/1.1 200 OK");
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
