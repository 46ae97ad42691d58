#include "kit/share/ShareServer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <random>
#include <thread>

#include "ShareFixture.h"
#include "TempDir.h"
#include "kit/base/Number.h"
#include "kit/buy/Docs.h"
#include "kit/buy/Receive.h"
#include "kit/labels/Labels.h"
#include "kit/stock/Counting.h"

using namespace bc;
using namespace bc::test;
using nlohmann::json;

namespace {

struct Reply {
  std::string statusLine;
  std::vector<std::string> headers;
  std::string body;
};

Reply split(const std::string& bytes) {
  Reply r;
  size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  r.body = bytes.substr(end + 4);
  size_t start = 0;
  for (;;) {
    size_t eol = bytes.find("\r\n", start);
    std::string line = bytes.substr(start, std::min(eol, end) - start);
    if (start == 0)
      r.statusLine = line;
    else
      r.headers.push_back(line);
    if (eol >= end) break;
    start = eol + 2;
  }
  return r;
}

std::string post(const std::string& path, const std::string& body, const std::string& key = kKey) {
  return "POST " + path + " HTTP/1.1\r\nX-Brindlecove-Key: " + key +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(ShareServer, RequestsAndTheirReplies) {
  Served served;
  const std::string key = "X-Brindlecove-Key: " + kKey + "\r\n";
  const std::string sqlOne = R"({"sql":"SELECT 1 AS one"})";
  const std::string args =
      R"({"sql":"SELECT typeof(?1), ?1 = x'', typeof(?2), ?2, typeof(?3), ?4, ?5","args":[{"b64":"!!"},true,[1],2.0,{"b64":"AQI="}]})";
  const json last = served.db->lastID();
  const json hello = {{"app", "Brindlecove"}, {"company", "Acme"}, {"schema", 6}};
  const json path = {{"error", "path"}}, wrongKey = {{"error", "key"}};
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    int status;  // 0: closed without a reply
    json body;
  };
  const Case cases[] = {
      {"hello", {"GET /bc/hello HTTP/1.1\r\n" + key + "\r\n"}, 200, hello},
      {"key header name in capitals", {"GET /bc/hello HTTP/1.1\r\nX-BRINDLECOVE-KEY: " + kKey + "\r\n\r\n"}, 200, hello},
      {"blank before the colon", {"GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key : " + kKey + "\r\n\r\n"}, 401, wrongKey},
      {"no key", {"GET /bc/hello HTTP/1.1\r\n\r\n"}, 401, wrongKey},
      {"key in other letter case", {"GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: abcd-efgh-jklm-npqr\r\n\r\n"}, 401,
       wrongKey},
      {"wrong key on no route", {"GET /nothing HTTP/1.1\r\nX-Brindlecove-Key: WRONG\r\n\r\n"}, 401, wrongKey},
      {"GET of the statement route", {"GET /bc/sql HTTP/1.1\r\n" + key + "\r\n"}, 404, path},
      {"POST of hello", {post("/bc/hello", "{}")}, 404, path},
      {"query string in the path", {"GET /bc/hello?x=1 HTTP/1.1\r\n" + key + "\r\n"}, 404, path},
      {"lower-case method", {"get /bc/hello HTTP/1.1\r\n" + key + "\r\n"}, 404, path},
      {"one statement", {post("/bc/sql", sqlOne)}, 200, {{"cols", {"one"}}, {"rows", {{1}}}, {"lastid", last}}},
      {"two length headers, the first that reads counts",
       {"POST /bc/sql HTTP/1.1\r\n" + key + "Content-Length: x\r\nContent-Length: " +
        std::to_string(sqlOne.size()) + "\r\nContent-Length: 3\r\n\r\n" + sqlOne},
       200,
       {{"cols", {"one"}}, {"rows", {{1}}}, {"lastid", last}}},
      {"head and body in pieces",
       {"POST /bc/sql HTTP/1.1\r\n", key, "Content-Length: " + std::to_string(sqlOne.size()) + "\r\n\r", "\n",
        sqlOne.substr(0, 5), sqlOne.substr(5, 9), sqlOne.substr(14)},
       200,
       {{"cols", {"one"}}, {"rows", {{1}}}, {"lastid", last}}},
      {"body beyond the length is dropped", {post("/bc/sql", sqlOne) + "garbage"}, 200,
       {{"cols", {"one"}}, {"rows", {{1}}}, {"lastid", last}}},
      {"body without a length is ignored", {"POST /bc/sql HTTP/1.1\r\n" + key + "\r\n" + sqlOne}, 200,
       {{"cols", json::array()}, {"rows", json::array()}, {"lastid", last}}},
      {"missing body", {"POST /bc/sql HTTP/1.1\r\n" + key + "Content-Length: 30\r\n\r\n{\"sql\""}, 0, nullptr},
      {"head never finished", {"GET /bc/hello HTTP/1.1\r\n" + key}, 0, nullptr},
      {"negative length reads as none", {"POST /bc/end HTTP/1.1\r\n" + key + "Content-Length: -3\r\n\r\n{}"}, 200,
       json::object()},
      {"script", {post("/bc/sql", R"({"sql":"SELECT 1; SELECT 2","script":true})")}, 200,
       {{"cols", json::array()}, {"rows", json::array()}, {"lastid", nullptr}}},
      {"values both ways",
       {post("/bc/sql", args)},
       200,
       {{"cols", {"typeof(?1)", "?1 = x''", "typeof(?2)", "?2", "typeof(?3)", "?4", "?5"}},
        {"rows", {{"blob", 1, "integer", 1, "null", 2.0, {{"b64", "AQI="}}}}},
        {"lastid", last}}},
      {"statement error", {post("/bc/sql", R"({"sql":"SELECT * FROM missing"})")}, 400,
       {{"error", "no such table: missing in SELECT * FROM missing"}}},
      {"infinities JSON has no number for", {post("/bc/sql", R"({"sql":"SELECT 1e999 AS a, -1e999 AS b"})")}, 200,
       {{"cols", {"a", "b"}}, {"rows", {{{{"real", "inf"}}, {{"real", "-inf"}}}}}, {"lastid", last}}},
      {"a function the engine does not call", {post("/bc/sql", R"j({"sql":"SELECT randomblob(8)"})j")}, 400,
       {{"error", "not authorized to use function: randomblob in SELECT randomblob(8)"}}},
      {"no speaking as the host's own session",
       {post("/bc/sql", R"({"session":"host","sql":"PRAGMA user_version = 3"})")}, 400,
       {{"error", "not authorized in PRAGMA user_version = 3"}}},
      {"body over the limit", {"POST /bc/sql HTTP/1.1\r\n" + key + "Content-Length: 999999999999\r\n\r\n{}"}, 413,
       {{"error", "too large"}}},
      {"head over the limit", {"GET /bc/hello HTTP/1.1\r\n" + key + "X: " + std::string(70000, 'a') + "\r\n\r\n"}, 413,
       {{"error", "too large"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = exchange(served.server->port(), c.pieces);
    if (c.status == 0) {
      EXPECT_EQ(bytes, "");
      continue;
    }
    Reply r = split(bytes);
    EXPECT_EQ(r.statusLine.substr(0, 13), "HTTP/1.1 " + std::to_string(c.status) + " ");
    EXPECT_EQ(r.headers, (std::vector<std::string>{"Content-Type: application/json",
                                                   "Content-Length: " + std::to_string(r.body.size()),
                                                   "Connection: close"}));
    EXPECT_EQ(json::parse(r.body, nullptr, false), c.body) << r.body;
  }
  EXPECT_EQ(served.db->query("PRAGMA user_version")[0].value(0), SQLValue::integer(0));
}

TEST(ShareServer, SessionsOfBeginAndEnd) {
  Served served;
  const uint16_t port = served.server->port();
  // Without a body the empty session begins.
  EXPECT_EQ(split(exchange(port, {post("/bc/begin", "")})).body, "{}");
  EXPECT_TRUE(served.host->isHeld());
  // Another session's end runs nothing.
  EXPECT_EQ(split(exchange(port, {post("/bc/end", R"({"session":"other"})")})).body, "{}");
  EXPECT_TRUE(served.host->isHeld());
  exchange(port, {post("/bc/sql", R"j({"sql":"INSERT INTO meta (key, value) VALUES ('k', 'v')"})j")});
  // A body that is JSON but no object counts as the empty object, and a
  // field of another type as missing: so does a second begin of the empty
  // session, and an end without "ok" commits.
  EXPECT_EQ(split(exchange(port, {post("/bc/begin", R"(["session", "other"])")})).body, "{}");
  EXPECT_EQ(served.host->owner(), "remote:");
  EXPECT_EQ(split(exchange(port, {post("/bc/end", R"({"session": 5, "ok": "false"})")})).body, "{}");
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k'"), 1);
}

TEST(ShareServer, ACutShortBodyNeitherEndsNorBeginsATransaction) {
  Served served;
  const uint16_t port = served.server->port();
  EXPECT_EQ(split(exchange(port, {post("/bc/begin", R"({"session":"abc"})")})).body, "{}");
  const std::string insert = R"j({"session":"abc","sql":"INSERT INTO meta (key, value) VALUES ('k', 'v')"})j";
  EXPECT_EQ(split(exchange(port, {post("/bc/sql", insert)})).statusLine, "HTTP/1.1 200 OK");
  // Cut short, the end and a begin are refused, naming the fault; session
  // "abc" still owns its transaction, with its change in it.
  const std::string cut = R"({"session":"abc","ok":true)";
  const json fault = {
      {"error", "The request's body is not JSON: a character where \",\" or \"}\" should come at byte 26"}};
  for (const char* route : {"/bc/end", "/bc/begin"}) {
    SCOPED_TRACE(route);
    Reply r = split(exchange(port, {post(route, cut)}));
    EXPECT_EQ(r.statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(json::parse(r.body, nullptr, false), fault) << r.body;
    EXPECT_EQ(served.host->owner(), "remote:abc");
  }
  // Ended with a good body, its change is committed.
  EXPECT_EQ(split(exchange(port, {post("/bc/end", cut + "}")})).body, "{}");
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k' AND value = 'v'"), 1);
}

TEST(ShareServer, SessionNamesHoldTwoHundredFiftySixBytesAtMost) {
  Served served;
  const uint16_t port = served.server->port();
  // The name's bytes once decoded: "\u00e9" is two bytes of UTF-8, not six.
  auto repeat = [](const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Name {
    const char* name;
    std::string json;  // as the body writes it
    bool accepted;
  };
  const Name names[] = {
      {"256 letters", repeat("a", 256), true},
      {"257 letters", repeat("a", 257), false},
      {"128 escaped two-byte letters", repeat("\\u00e9", 128), true},
      {"128 two-byte letters and one more byte", repeat("\xC3\xA9", 128) + "a", false},
  };
  const std::string refused =
      R"({"error":"The request was refused: a session name may hold 256 bytes at most"})";
  for (const Name& n : names) {
    for (const char* route : {"/bc/begin", "/bc/sql", "/bc/end"}) {
      SCOPED_TRACE(std::string(n.name) + " on " + route);
      const std::string body = R"({"session":")" + n.json +
                               R"j(","sql":"INSERT INTO meta (key, value) VALUES ('k', 'v')","ok":false})j";
      Reply r = split(exchange(port, {post(route, body)}));
      if (!n.accepted) {
        EXPECT_EQ(r.statusLine, "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(r.body, refused);
        EXPECT_FALSE(served.host->isHeld());
        EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k'"), 0);
        continue;
      }
      EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK") << r.body;
      // Begun, run inside its transaction, rolled back at its end.
      EXPECT_EQ(served.host->isHeld(), std::string(route) != "/bc/end");
    }
    EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k'"), 0);
  }
}

TEST(ShareServer, TakenPortFails) {
  RawServer holder;  // listening on a port of its own
  try {
    Served served;
    ShareServer second(served.host, kKey, holder.port);
    FAIL() << "listened on a taken port";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, "Could not listen on port " + std::to_string(holder.port));
  }
}

TEST(ShareServer, RestartsOnTheSamePortAtOnce) {
  Served served;
  const uint16_t port = served.server->port();
  // Answered connections leave the server's side waiting to time out.
  for (int i = 0; i < 3; ++i) exchange(port, {"GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n"});
  served.server.reset();
  ShareServer again(served.host, kKey, port);
  EXPECT_EQ(again.port(), port);
  EXPECT_EQ(split(exchange(port, {"GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n"})).statusLine,
            "HTTP/1.1 200 OK");
}

TEST(ShareServer, StopTakesNoNewConnections) {
  Served served;
  const uint16_t port = served.server->port();
  Socket early(port);  // accepted before the stop, and still served after it
  // Connections are taken in order: once a later one is answered, the early one is in.
  exchange(port, {"GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n"});
  served.server->stop();
  EXPECT_FALSE(Socket(port).connected);
  early.send("GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n");
  EXPECT_EQ(split(early.receiveAll()).statusLine, "HTTP/1.1 200 OK");
}

TEST(ShareServer, AnEmptyKeyAcceptsNothing) {
  Served served;
  ShareServer open(served.host, "", 0);
  for (const char* header : {"X-Brindlecove-Key: \r\n", "X-Brindlecove-Key:   \r\n", ""})
    EXPECT_EQ(split(exchange(open.port(), {std::string("GET /bc/hello HTTP/1.1\r\n") + header + "\r\n"})).statusLine,
              "HTTP/1.1 401 Unauthorized");
}

TEST(ShareServer, SlowConnectionsAreClosed) {
  ShareServer::Limits limits;
  limits.headTime = std::chrono::milliseconds(200);
  limits.idleTime = std::chrono::milliseconds(200);
  Served served(limits);
  const uint16_t port = served.server->port();
  // A head that never ends, and a body that stops coming.
  Socket head(port), body(port);
  head.send("GET /bc/hello HTTP/1.1\r\n");
  body.send("POST /bc/sql HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\nContent-Length: 10\r\n\r\n{}");
  EXPECT_EQ(head.receiveAll(), "");
  EXPECT_EQ(body.receiveAll(), "");
  // A wrong key is answered as soon as the head is there, body or not.
  Socket stranger(port);
  stranger.send("POST /bc/sql HTTP/1.1\r\nX-Brindlecove-Key: guess\r\nContent-Length: 1000\r\n\r\n{");
  EXPECT_EQ(split(stranger.receiveAll()).statusLine, "HTTP/1.1 401 Unauthorized");
}

TEST(ShareServer, ConnectionsAreBounded) {
  ShareServer::Limits limits;
  limits.connections = 2;
  limits.headTime = std::chrono::milliseconds(300);
  Served served(limits);
  const uint16_t port = served.server->port();
  Socket a(port), b(port);
  a.send("G");
  b.send("G");
  // The third waits for a free place: its answer can only come once the
  // server has given up on one of the silent two.
  Socket c(port);
  c.send("GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n");
  EXPECT_EQ(split(c.receiveAll()).statusLine, "HTTP/1.1 200 OK");
  EXPECT_TRUE(a.peerClosed() || b.peerClosed());
}

TEST(ShareServer, AWaitingBeginLeavesTheOwnerAThread) {
  ShareServer::Limits limits;
  limits.connections = 2;
  limits.workers = 1;  // raised to one more than the connections
  Served served(limits);
  auto owner = served.remote(), waiter = served.remote();
  owner->beginOp();
  std::thread t([&] { waiter->beginOp(); });
  // Give the waiter time to be waiting; the test holds either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The waiter holds one connection and one thread; the owner still gets
  // its statements and its end answered.
  for (int i = 0; i < 5; ++i) owner->query("INSERT INTO meta (key, value) VALUES (?, 'v')", {"k" + std::to_string(i)});
  owner->endOp(true);
  t.join();
  EXPECT_EQ(served.host->owner(), "remote:" + waiter->session);
  waiter->endOp(true);
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key LIKE 'k_'"), 5);
}

TEST(ShareServer, ALongStatementIsStoppedAndTheHostServedAtOnce) {
  Served served;
  served.host->setStatementLimit(0.3);
  auto remote = served.remote();
  HostDB host(served.host, "host");
  const std::string endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";
  try {
    remote->query(endless);
    FAIL() << "ran to its end";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, ShareHost::stoppedText(0.3));
  }
  // The lock is free: the host and the next remote request go on.
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(host.query("SELECT value FROM meta WHERE key = 'company'").at(0)["value"].string(), "Acme");
  EXPECT_EQ(remote->hello()["company"], "Acme");

  // A write stopped inside the session's transaction takes the transaction with it.
  remote->beginOp();
  remote->query("INSERT INTO meta (key, value) VALUES ('first', '1')");
  EXPECT_THROW(remote->query("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                             "INSERT INTO meta (key, value) SELECT 'k' || n, n FROM r"),
               Share::Failed);
  EXPECT_FALSE(served.host->isHeld());
  try {
    remote->endOp(true);
    FAIL() << "the end of a rolled-back transaction passed";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, ShareHost::takenOver);
  }
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'first' OR key LIKE 'k%'"), 0);
  host.query("INSERT INTO meta (key, value) VALUES ('host', '1')");
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'host'"), 1);
}

TEST(ShareServer, AHugeBadStatementGetsAShortAnswer) {
  Served served;
  // 60 KB (under the longest text a remote statement may have), mostly
  // two-byte characters, with a syntax error at its end.
  std::string text;
  for (int i = 0; i < 30'000; ++i) text += "\u00e9";
  const std::string sql = "SELECT '" + text + "' x x";
  const std::string body = nlohmann::json{{"sql", sql}}.dump();
  const std::string reply = exchange(served.server->port(), {post("/bc/sql", body)});
  EXPECT_LT(reply.size(), 10'000u);
  Reply r = split(reply);
  EXPECT_EQ(r.statusLine, "HTTP/1.1 400 Bad Request");
  // The database's message and the start of the statement, 300 characters in all.
  const std::string start = "near \"x\": syntax error in SELECT '";
  std::string expected = start;
  for (size_t i = start.size(); i < 300; ++i) expected += "\u00e9";
  EXPECT_EQ(json::parse(r.body, nullptr, false), (json{{"error", expected + "\u2026"}}));
}

TEST(ShareServer, AFloodFromOneAddressLeavesOthersServed) {
  ShareServer::Limits limits;
  // Long enough that, if they kept the others out, nobody else would be
  // served for the length of the test.
  limits.headTime = std::chrono::seconds(60);
  Served served(limits);
  const uint16_t port = served.server->port();
  std::vector<std::unique_ptr<Socket>> flood;
  for (int i = 0; i < 200; ++i) {
    flood.push_back(std::make_unique<Socket>(port, "127.0.0.2"));
    ASSERT_TRUE(flood.back()->connected);
    flood.back()->send("G");  // and never more
  }
  const auto start = std::chrono::steady_clock::now();
  Socket good(port, "127.0.0.1");
  good.receiveTimeout(std::chrono::seconds(5));
  good.send("GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n");
  ASSERT_EQ(split(good.receiveAll()).statusLine, "HTTP/1.1 200 OK");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The first sixteen are held as any connection is; the rest were closed at once.
  size_t held = 0;
  for (auto& s : flood)
    if (!s->peerClosesWithin(std::chrono::milliseconds(held < 16 ? 50 : 2000))) ++held;
  EXPECT_EQ(held, limits.perAddress);
  EXPECT_FALSE(flood.front()->peerClosed());
}

TEST(ShareServer, AnsweredConnectionsMakeRoomForTheirAddress) {
  Served served;
  const uint16_t port = served.server->port();
  // A client that reads each answer but closes its side late: its answered
  // connections wait for that, and must not count against its next request.
  std::vector<std::unique_ptr<Socket>> late;
  for (size_t i = 0; i < 3 * ShareServer::Limits().perAddress; ++i) {
    late.push_back(std::make_unique<Socket>(port));
    late.back()->send("GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n");
    ASSERT_EQ(split(late.back()->receiveAll()).statusLine, "HTTP/1.1 200 OK") << i;
  }
}

TEST(ShareServer, AJoinedStoreKeepsItsLayoutVersion) {
  TempDir dir;
  const std::string path = dir.file("shop.brindlecove");
  {
    Served served({}, ShareClock::steady(), path);
    auto db = served.remote();
    for (const char* sql : {"UPDATE meta SET value = '5' WHERE key = 'schema'", "DELETE FROM meta",
                            "INSERT OR REPLACE INTO meta (key, value) VALUES ('schema', '5')",
                            "INSERT INTO meta (key, value) VALUES ('schema', '5') "
                            "ON CONFLICT (key) DO UPDATE SET value = excluded.value"}) {
      for (bool script : {false, true}) {
        try {
          db->sqlCall(sql, {}, script);
          ADD_FAILURE() << sql << " ran remotely";
        } catch (const Share::Failed& e) {
          EXPECT_EQ(e.description.rfind(ShareHost::layoutKept, 0), 0u) << e.description;
        }
      }
    }
    // The settings the engine keeps in `meta` are the joined machine's to write.
    auto store = Store::on(served.remote(), "bob");
    store->renameCompany("Other Co");
    Counting::setPerWeek(*store, 9);
    Labels::setLayout(*store, "parts", {{"name", "mpn"}, "part"});
    Labels::setLayout(*store, "places", {{"path"}, "place"});
    Docs::saveSettings(*store, "Gone Parts", {{{"Qty", "qty"}}, "packs"});
    Docs::saveSettings(*store, "Kept Parts", {{{"Qty", "qty"}}, "pieces"});
    Docs::saveSettings(*store, "Kept Parts", {{{"Amount", "qty"}}, "pieces"});  // the upsert's update
    store->forget("doc", "Gone Parts");
  }
  // The store opens as before, with what the joined machine wrote.
  auto store = Store::open(path, "ann");
  EXPECT_EQ(store->schema(), 6);
  EXPECT_EQ(store->company(), "Other Co");
  EXPECT_EQ(Counting::perWeek(*store), 9);
  EXPECT_EQ(Labels::layout(*store, "parts"), (LabelLayout{{"name", "mpn"}, "part"}));
  EXPECT_EQ(Labels::layout(*store, "places"), (LabelLayout{{"path"}, "place"}));
  EXPECT_EQ(Docs::settings(*store, "Gone Parts"), std::nullopt);
  EXPECT_EQ(Docs::settings(*store, "Kept Parts"), (DocSettings{{{"Amount", "qty"}}, "pieces"}));
}

TEST(ShareServer, AnAnswerOverTheBoundIsRefusedAndTheHostStaysUp) {
  Served served;
  auto db = served.remote();
  // Nothing but a parameter and no function at all: forty copies of a blob
  // of 8 MiB, more than 400 MB of JSON.
  const Bytes blob(8 << 20, 0x5a);
  std::string sql = "SELECT ?1";
  for (int i = 1; i < 40; ++i) sql += ", ?1";
  try {
    db->query(sql, {blob});
    FAIL() << "answered";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, Share::answerTooLarge());
  }
  EXPECT_EQ(db->hello()["company"], "Acme");
  EXPECT_EQ(db->query("SELECT typeof(?1) AS t", {blob}).at(0)["t"], SQLValue::text("blob"));
}

TEST(ShareServer, AReceiptOfNinetyMegabytesTravelsWhole) {
  // (Of a tenth of that under the sanitizers: kLargePayload.)
  Served served;
  auto store = Store::on(served.remote(), "bob");
  const int64_t vendor = store->addVendor("Acme Parts", "", "", true);
  store->db->query("INSERT INTO orders (vendor, made) VALUES (?, '2024-01-01T00:00:00Z')", {vendor});
  const int64_t order = store->db->lastID();
  Bytes file(kLargePayload);
  std::mt19937_64 random(39);
  for (size_t i = 0; i + 8 <= file.size(); i += 8) {
    const uint64_t v = random();
    std::memcpy(&file[i], &v, 8);
  }
  const int64_t receipt = Receive::attach(*store, order, "invoice.pdf", file);
  EXPECT_TRUE(Receive::receiptData(*store, receipt) == file);
  EXPECT_EQ(Receive::receipts(*store, order).size(), 1u);
}

TEST(ShareServer, IdleConnectionsFromManyAddressesGiveWay) {
  // 64 machines with 16 idle connections each: four times what the server
  // takes in all, and each within what one machine may hold.
  const size_t machines = 64, each = ShareServer::Limits().perAddress;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2 * machines * each) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * machines * each);
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2 * machines * each) GTEST_SKIP() << "not enough file descriptors";
  }
  Served served;
  const uint16_t port = served.server->port();
  const std::string hello = "GET /bc/hello HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\n\r\n";
  // A request whose key was accepted and whose body is still arriving is
  // never closed to make room.
  const std::string body = R"({"sql":"SELECT 1 AS one"})";
  Socket arriving(port, "127.0.1.1");
  arriving.send("POST /bc/sql HTTP/1.1\r\nX-Brindlecove-Key: " + kKey +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5));
  // Connections are taken in order: once a later one is answered, its head has been read.
  ASSERT_EQ(split(exchange(port, {hello})).statusLine, "HTTP/1.1 200 OK");

  std::vector<std::unique_ptr<Socket>> idle;
  for (size_t m = 0; m < machines; ++m) {
    const std::string from = "127.0.0." + std::to_string(2 + m);
    for (size_t i = 0; i < each; ++i) {
      idle.push_back(std::make_unique<Socket>(port, from.c_str()));
      ASSERT_TRUE(idle.back()->connected) << from;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  Socket good(port, "127.0.1.2");
  good.receiveTimeout(std::chrono::seconds(5));
  good.send(hello);
  EXPECT_EQ(split(good.receiveAll()).statusLine, "HTTP/1.1 200 OK");
  EXPECT_LT(std::chrono::steady_clock::now() - start, answeredWithin(std::chrono::seconds(1)));

  arriving.send(body.substr(5));
  arriving.receiveTimeout(std::chrono::seconds(5));
  Reply r = split(arriving.receiveAll());
  EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(json::parse(r.body, nullptr, false).at("rows"), (json{{1}}));
  // The oldest idle ones were closed for the newer.
  EXPECT_TRUE(idle.front()->peerClosesWithin(answeredWithin(std::chrono::seconds(1))));
}

TEST(ShareServer, ABodyMustArriveWithinItsTime) {
  // The limits: 30 s and 1 s more per 256 KiB. A receipt of 90 MB at 2 MB/s
  // takes 45 s, far within its time.
  const ShareServer::Limits standard;
  EXPECT_EQ(ShareServer::bodyTime(standard, 0), std::chrono::seconds(30));
  EXPECT_EQ(ShareServer::bodyTime(standard, 256 * 1024), std::chrono::seconds(31));
  EXPECT_GT(ShareServer::bodyTime(standard, 90'000'000), std::chrono::seconds(45 * 4));

  // The same limits with time running 30 times as fast.
  ShareServer::Limits limits;
  limits.idleTime = std::chrono::seconds(1);
  limits.bodyTime = std::chrono::seconds(1);
  limits.bodyRate = 30 * 256 * 1024;
  Served served(limits);
  const uint16_t port = served.server->port();
  const auto head = [](size_t length) {
    return "POST /bc/sql HTTP/1.1\r\nX-Brindlecove-Key: " + kKey + "\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
  };

  // One byte every 20 s (here 2/3 s): never silent for the idle time, and
  // still closed at the bound of its body.
  Socket trickle(port);
  trickle.send(head(100));
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    closed = trickle.peerClosesWithin(std::chrono::milliseconds(667));
    if (!closed) trickle.send("x");
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(closed);
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2500));

  // A body of 90 MB at 2 MB/s (here 60 MB/s; under the sanitizers a tenth
  // of both) arrives, though it takes longer than the bound of an empty body.
  const Bytes blob(kLargePayload / 4 * 3, 0x17);
  const std::string body = json{{"sql", "SELECT typeof(?1) AS t"}, {"args", {Share::argToJSON(blob)}}}.dump();
  ASSERT_GT(body.size(), kLargePayload);
  Socket big(port);
  const std::string message = head(body.size()) + body;
  const size_t piece = kLargePayload / 90;
  const double bytesPerMicrosecond = double(kLargePayload) / 1.5e6;
  const auto begun = std::chrono::steady_clock::now();
  for (size_t sent = 0; sent < message.size(); sent += piece) {
    ASSERT_TRUE(big.send(std::string_view(message).substr(sent, piece)));
    std::this_thread::sleep_until(begun + std::chrono::microseconds(int64_t(double(sent) / bytesPerMicrosecond)));
  }
  EXPECT_GT(std::chrono::steady_clock::now() - begun, limits.bodyTime);
  big.receiveTimeout(std::chrono::seconds(30));
  Reply r = split(big.receiveAll());
  EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(json::parse(r.body, nullptr, false).at("rows"), (json{{"blob"}}));
}

TEST(ShareServer, AReplyMustBeReadWithinItsTime) {
  // A reply far larger than what the sockets hold, and a time of 1 s and 1 s
  // more per 32 MiB for it: 1.7 s here. The idle time is longer than the
  // test, as a peer that reads a little now and then never lets it pass.
  ShareServer::Limits limits;
  limits.idleTime = std::chrono::seconds(10);
  limits.bodyTime = std::chrono::seconds(1);
  limits.bodyRate = 32 << 20;
  Served served(limits);
  const std::string body = json{{"sql", "SELECT ?1"}, {"args", {Share::argToJSON(Bytes(18'000'000, 1))}}}.dump();
  const size_t whole = body.size();  // less than the reply, which carries the same bytes back
  Socket reader(served.server->port());
  reader.send(post("/bc/sql", body));
  // Once the reply has begun to arrive, 3 s of no reading and the server has
  // given up on it...
  pollfd arriving{reader.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&arriving, 1, 60'000), 1);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // ... so what is left in the sockets is all that comes.
  reader.receiveTimeout(std::chrono::seconds(5));
  const size_t received = reader.receiveAll().size();
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, whole);
}

namespace {

// Waits (up to a minute) until the server's counts pass the test.
bool countsReach(ShareServer& server, const std::function<bool(const ShareServer::Counts&)>& test) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!test(server.counts())) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace

TEST(ShareServer, ABodyThatIsNoJSONRunsNothingOnAnyRoute) {
  Served served;
  const uint16_t port = served.server->port();
  const std::string insert = R"j({"sql":"INSERT INTO meta (key, value) VALUES ('k', ?)")j";
  const size_t arg = insert.size() + std::string_view(R"(,"args":[)").size();  // where the argument starts
  const std::string at = " at byte " + std::to_string(arg);
  struct Case {
    const char* name;
    std::string body;
    std::string fault;
  };
  const Case cases[] = {
      {"not JSON", "INSERT INTO meta (key, value) VALUES ('k', 'v')", "a character no value starts with at byte 0"},
      {"invalid UTF-8", insert + R"(,"args":[")" + "\xff" + R"("]})", "bytes that are not UTF-8 in a string" + at},
      {"a lone \\udc00", insert + R"(,"args":["\udc00"]})",
       "a \\u escape of half a character (a lone low surrogate) at byte " + std::to_string(arg + 1)},
      {"1e999", insert + R"(,"args":[1e999]})", "a number beyond the range of a double" + at},
      {"a 400-digit integer", insert + R"(,"args":[)" + std::string(400, '9') + "]}",
       "a number beyond the range of a double" + at},
      {"cut short", insert.substr(0, 20), "a string that does not end at byte 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nor does it begin or end the empty session's write transaction in
    // place of the sender's.
    for (const char* route : {"/bc/sql", "/bc/begin", "/bc/end"}) {
      SCOPED_TRACE(route);
      Reply r = split(exchange(port, {post(route, c.body)}));
      EXPECT_EQ(r.statusLine, "HTTP/1.1 400 Bad Request");
      EXPECT_EQ(json::parse(r.body, nullptr, false), (json{{"error", "The request's body is not JSON: " + c.fault}}));
      EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k'"), 0);
      EXPECT_FALSE(served.host->isHeld());
    }
  }
  // The same statement in a body that is JSON runs.
  EXPECT_EQ(split(exchange(port, {post("/bc/sql", insert + R"(,"args":["v"]})")})).statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'k'"), 1);
}

TEST(ShareServer, BodiesAreChargedAndWaitForRoom) {
  // Bodies of up to 2 MiB, each charged four times that; the budget is
  // raised to what two of the largest are charged.
  ShareServer::Limits limits;
  limits.body = 2 << 20;
  limits.roomTime = answeredWithin(std::chrono::seconds(2));
  Served served(limits);
  ShareServer& server = *served.server;
  const uint16_t port = server.port();
  const size_t largest = ShareServer::bodyCharge(limits.body);
  EXPECT_EQ(largest, size_t(8) << 20);
  EXPECT_EQ(server.counts().bodiesLimit, 2 * largest);

  // A statement with a text of 2 MiB in all: its head and a first piece go
  // now, the rest later.
  const std::string start = R"({"sql":"SELECT typeof(?1) AS t","args":[")", end = R"("]})";
  const std::string body = start + std::string(limits.body - start.size() - end.size(), 'a') + end;
  ASSERT_EQ(body.size(), limits.body);
  const std::string request = post("/bc/sql", body);
  const size_t first = request.size() - body.size() + 1000;
  auto begin = [&] {
    auto s = std::make_unique<Socket>(port);
    s->send(request.substr(0, first));
    s->receiveTimeout(std::chrono::seconds(60));
    return s;
  };
  auto finish = [&](Socket& s) {
    s.send(request.substr(first));
    return split(s.receiveAll());
  };
  const json answered = {{"cols", {"t"}}, {"rows", {{"text"}}}, {"lastid", served.db->lastID()}};

  // Two are charged at once and fill the budget; two more wait in line.
  auto a = begin(), b = begin();
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.bodies == 2 * largest; }));
  auto c = begin(), d = begin();
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.waiting == 2; }));
  // A body under a mebibyte is never refused for want of room.
  auto db = served.remote();
  EXPECT_EQ(db->query("SELECT 1 AS one").at(0)["one"], SQLValue::integer(1));
  // "[" after "[": only checked, never built, and no JSON.
  Reply bracket = split(exchange(port, {post("/bc/sql", std::string(500'000, '['))}));
  EXPECT_EQ(bracket.statusLine, "HTTP/1.1 400 Bad Request");
  // The first one answered makes room for the next in line.
  Reply r = finish(*a);
  EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(json::parse(r.body, nullptr, false), answered);
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.waiting == 1; }));
  EXPECT_EQ(json::parse(finish(*c).body, nullptr, false), answered);
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.waiting == 0; }));
  // With b and d holding the budget, one more waits its time, then hears
  // that it may try again.
  auto e = begin();
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.waiting == 1; }));
  Reply refused = split(e->receiveAll());
  EXPECT_EQ(refused.statusLine, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(json::parse(refused.body, nullptr, false), (json{{"error", ShareServer::noRoomForBody}}));
  EXPECT_EQ(json::parse(finish(*b).body, nullptr, false), answered);
  EXPECT_EQ(json::parse(finish(*d).body, nullptr, false), answered);

  // The charges never passed the budget but for the small bodies, which
  // are taken whatever is charged; all is given back.
  EXPECT_LE(server.counts().bodiesPeak, 2 * largest + 3 * ShareServer::bodyCharge(500'000));
  EXPECT_TRUE(countsReach(server, [&](const auto& n) { return n.bodies == 0 && n.waiting == 0; }));
}

TEST(ShareServer, RepliesForReadersThatStopReadingAreBounded) {
  // Room for one answer of 16 MiB (4 MiB under the sanitizers) while it is
  // made (as rows and as JSON), and for less than two once they are made.
  const size_t size = kSanitized ? 4 << 20 : 16 << 20;
  ShareServer::Limits limits;
  limits.replies = size * 5 / 2;
  limits.idleTime = std::chrono::seconds(600);
  Served served(limits);
  served.addNaps();
  // Statements are stopped by the server's stop below, not by their time.
  served.host->setStatementLimit(600);
  ShareServer& server = *served.server;
  const uint16_t port = server.port();
  const std::string text(size, 'r');
  const std::string request = post("/bc/sql", json{{"sql", "SELECT ?1 AS t"}, {"args", {text}}}.dump());
  // A reader that reads nothing of its answer, through a small window.
  auto silent = [&] {
    auto s = std::make_unique<Socket>(port);
    int size = 4096;
    ::setsockopt(s->fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    s->send(request);
    return s;
  };
  auto first = silent();
  ASSERT_TRUE(countsReach(server, [&](const auto& n) { return n.replies >= text.size(); }));
  // The second answer would pass the budget: it is stopped and refused.
  auto second = silent();
  second->receiveTimeout(std::chrono::seconds(60));
  Reply refused = split(second->receiveAll());
  EXPECT_EQ(refused.statusLine, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(json::parse(refused.body, nullptr, false), (json{{"error", ShareNoRoom::text}}));
  EXPECT_LE(server.counts().repliesPeak, limits.replies);
  // Answers that fit go on.
  auto db = served.remote();
  EXPECT_EQ(db->query("SELECT 1 AS one").at(0)["one"], SQLValue::integer(1));

  // Stopping the server while a remote statement runs and the first reader
  // still reads nothing (its answer is still held): the statement is
  // stopped, and the stop does not wait for the reader.
  EXPECT_GE(server.counts().replies, text.size());
  std::string outcome;
  std::thread running([&] {
    try {
      served.remote()->query(napRows(0.05));
      outcome = "ran to its end";
    } catch (const SQLError& e) {
      outcome = e.description;
    }
  });
  while (served.naps == 0) std::this_thread::yield();
  const auto stopping = std::chrono::steady_clock::now();
  served.server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, answeredWithin(std::chrono::seconds(1)));
  running.join();
  EXPECT_NE(outcome, "ran to its end");
  // The store is free for the host.
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'company'"), 1);
}

TEST(ShareServer, AnAnswerLargerThanTheWholeReplyBudgetIsRefusedForGood) {
  // A budget of 1 MiB for answers; with nothing else being sent, rows of one
  // small integer each, charged far more than their JSON, need more than
  // all of it: no wait would make room, so it is no 503 "try again".
  ShareServer::Limits limits;
  limits.replies = 1 << 20;
  Served served(limits);
  ShareServer& server = *served.server;
  const uint16_t port = server.port();
  auto numbers = [](int n) {
    return json{{"sql", "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                            std::to_string(n) + ") SELECT x FROM n"}}
        .dump();
  };
  Reply refused = split(exchange(port, {post("/bc/sql", numbers(100'000))}));
  EXPECT_EQ(refused.statusLine, "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(json::parse(refused.body, nullptr, false), (json{{"error", Share::answerOverBudget(limits.replies)}}));
  EXPECT_EQ(Share::answerOverBudget(limits.replies),
            "The answer was not sent: its rows need more than the 1 MB of memory the sharing host keeps for answers");
  EXPECT_LE(server.counts().repliesPeak, limits.replies);
  // Through the client the same words; an answer that fits is sent.
  auto db = served.remote();
  try {
    db->query(json::parse(numbers(100'000))["sql"].get<std::string>());
    ADD_FAILURE() << "answered";
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, Share::answerOverBudget(limits.replies));
  }
  EXPECT_EQ(db->query(json::parse(numbers(1'000))["sql"].get<std::string>()).size(), 1000u);
  EXPECT_TRUE(countsReach(server, [&](const auto& n) { return n.replies == 0; }));
}
