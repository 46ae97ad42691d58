/*
 * Exercises the client end of a shared store at three depths: the address, key and session it
 * derives from its arguments, the bytes it sends and how it reads canned replies, and its work
 * against a real served store. The middle tests point the client at a raw socket server that
 * records each request and sends one fixed reply, so malformed or missing answers can be staged.
 * The later tests start a served store on a free loopback port and check both the client's view
 * and the rows in the host's own database. Clocks that move on demand stand in for waiting where
 * the lock between sessions matters.
 */
#include "kit/share/RemoteDB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "FixedClock.h"
#include "ShareFixture.h"
#include "TempDir.h"

using namespace bc;
using namespace bc::test;
using nlohmann::json;

// ---- Making the connection ------------------------------------------------------------

TEST(ShareRemote, AddressKeyAndSession) {
  struct Case {
    const char* typed;
    const char* base;
  };
  const Case cases[] = {
      {"192.168.1.5", "http://192.168.1.5:7341"},
      {"  192.168.1.5\t", "http://192.168.1.5:7341"},
      {"\u2003http://192.168.1.5//", "http://192.168.1.5:7341"},
      {"http://http://bench/", "http://bench:7341"},
      {"bench:8080", "http://bench:8080"},
      {"http://bench:8080/", "http://bench:8080"},
      {"fe80::1", "http://fe80::1"},
      {"HTTP://bench", "http://HTTP://bench"},  // only the lower-case prefix goes
  };
  for (const auto& c : cases) EXPECT_EQ(RemoteDB(c.typed, "k").base, c.base) << c.typed;

  // Without a third argument each connection makes up its own session id. Two that shared one
  // would look like the same session to the host, so a and b must differ.
  RemoteDB a("bench", "  ABCD-EFGH \t"), b("bench", "k"), c("bench", "k", "my-session");
  EXPECT_EQ(a.key, "ABCD-EFGH");
  EXPECT_EQ(a.session.size(), 16u);
  EXPECT_NE(a.session, b.session);
  EXPECT_EQ(c.session, "my-session");
  // No statement has run yet, so there is no row id to report.
  EXPECT_EQ(a.lastID(), 0);
}

// ---- Against a plain socket: what goes out, and how answers are read ----------------

TEST(ShareRemote, RequestsCarryKeyAndTypeAndGoDirectly) {
  // The same reply answers all four calls. It has no cols, rows or lastid, so the query also shows
  // that an answer without them is accepted.
  RawServer raw(httpReply(200, R"({"app":"Brindlecove","schema":6,"company":"Acme"})"));
  raw.serve();
  // A proxy in the environment is not used: the key would pass through it.
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  RemoteDB db("127.0.0.1:" + std::to_string(raw.port), kKey, "s1");
  EXPECT_EQ(db.hello()["company"], "Acme");
  // A large body goes at once, without asking whether it may.
  const std::string big(2 << 20, 'x');
  db.query("INSERT INTO t (v) VALUES (?)", {big});
  db.beginOp();
  db.endOp(false);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");

  // The server records a request before it replies, so once the calls have returned all four are
  // in the list and no waiting is needed.
  auto requests = raw.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The key and content type are wanted on the GET as well as on the POSTs. An Expect header would
  // mean the client pauses for permission before the 2 MiB body.
  for (const auto& r : requests) {
    EXPECT_NE(r.find("\r\nX-Brindlecove-Key: " + kKey + "\r\n"), std::string::npos);
    EXPECT_NE(r.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    EXPECT_EQ(r.find("Expect:"), std::string::npos);
  }
  EXPECT_EQ(requests[0].rfind("GET /bc/hello HTTP/1.1\r\n", 0), 0u);
  // The body starts four characters after the start of the blank line that ends the head, past
  // both line breaks.
  auto body = [&](size_t i) { return json::parse(requests[i].substr(requests[i].find("\r\n\r\n") + 4)); };
  EXPECT_EQ(requests[1].rfind("POST /bc/sql HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(body(1), (json{{"session", "s1"}, {"sql", "INSERT INTO t (v) VALUES (?)"}, {"args", {big}}, {"script", false}}));
  EXPECT_EQ(body(2), (json{{"session", "s1"}}));
  EXPECT_EQ(body(3), (json{{"session", "s1"}, {"ok", false}}));
}

// The status decides the kind of outcome before the body is looked at: 423 is busy even with an
// error text, and 401 needs no body. Other error statuses give the error text if it is a string,
// else the number, so {"error":5} with 400 reads as HTTP 400. A 200 whose body is not a JSON
// object counts as an empty object.
TEST(ShareRemote, OutcomesInOrder) {
  enum class Kind { ok, busy, keyWrong, failed };
  struct Case {
    std::string reply;
    Kind kind;
    std::string message;  // of a failure
  };
  const Case cases[] = {
      {httpReply(404, R"({"error":"path"})"), Kind::failed, "path"},
      {httpReply(500, ""), Kind::failed, "HTTP 500"},
      {httpReply(400, R"({"error":5})"), Kind::failed, "HTTP 400"},
      {httpReply(400, R"({"error":"no such table: x"})"), Kind::failed, "no such table: x"},
      {httpReply(423, R"({"error":"other"})"), Kind::busy, ""},
      {httpReply(401, ""), Kind::keyWrong, ""},
      {httpReply(200, "not json"), Kind::ok, ""},
      {httpReply(200, "[1]"), Kind::ok, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    RawServer raw(c.reply);
    raw.serve();
    RemoteDB db("127.0.0.1:" + std::to_string(raw.port), kKey);
    try {
      // Reached past the call only when nothing was thrown, so a failure case that wrongly
      // succeeds is caught by the check of the kind below.
      EXPECT_EQ(db.call("/bc/begin", json::object()), json::object());
      EXPECT_EQ(c.kind, Kind::ok);
    } catch (const Share::Busy&) {
      EXPECT_EQ(c.kind, Kind::busy);
    } catch (const Share::KeyWrong&) {
      EXPECT_EQ(c.kind, Kind::keyWrong);
    } catch (const Share::Failed& e) {
      EXPECT_EQ(c.kind, Kind::failed);
      EXPECT_EQ(e.description, c.message);
    }
  }
}

// The cases run in order and depend on each other: the first sets the row id to 7, the next three
// carry no usable lastid and must leave it at 7, and the last moves it to 9.
TEST(ShareRemote, AnswersReadLeniently) {
  struct Case {
    std::string answer;
    SQLRows rows;
    int64_t lastID;
  };
  const auto one = SQLValue::integer(1);
  const Case cases[] = {
      {R"({"cols":["a","b"],"rows":[[1,"x"],[2.0,null]],"lastid":7})",
       {{"a", "b"}, {{one, SQLValue::text("x")}, {SQLValue::real(2.0), SQLValue()}}},
       7},
      {R"({"cols":["a"],"rows":[[1],5],"lastid":null})", {{"a"}, {}}, 7},  // one row that is no array: no rows
      {R"({"rows":[[1]]})", {{}, {{one}}}, 7},                           // no columns
      {R"({"cols":["a",1],"rows":[]})", {{}, {}}, 7},                    // a column that is no text: none
      {R"({"cols":["a"],"rows":[[{"b64":"AQI="}]],"lastid":9})", {{"a"}, {{SQLValue::blob({1, 2})}}}, 9},
  };
  std::vector<std::string> replies;
  for (const auto& c : cases) replies.push_back(httpReply(200, c.answer));
  // One connection, one raw server per answer, so the kept row id carries over.
  RemoteDB db("", kKey);
  for (size_t i = 0; i < std::size(cases); ++i) {
    RawServer raw(replies[i]);
    raw.serve();
    // Only the address changes between answers; the connection object stays, and with it the row
    // id under test.
    db.base = "http://127.0.0.1:" + std::to_string(raw.port);
    EXPECT_EQ(db.sqlCall("SELECT", {}, false), cases[i].rows) << cases[i].answer;
    EXPECT_EQ(db.lastID(), cases[i].lastID) << cases[i].answer;
  }
}

TEST(ShareRemote, BlobOnlyForABlob) {
  RawServer raw(httpReply(200, R"({"cols":["a"],"rows":[["text"]],"lastid":1})"));
  raw.serve();
  RemoteDB db("127.0.0.1:" + std::to_string(raw.port), kKey);
  // The cell holds text, which is not converted to bytes.
  EXPECT_EQ(db.blob("SELECT a", {}), std::nullopt);
}

TEST(ShareRemote, FailuresBeforeAnythingIsSent) {
  RawServer raw(httpReply(200, "{}"));
  raw.serve();
  RemoteDB db("127.0.0.1:" + std::to_string(raw.port), kKey);
  try {
    // JSON has no form for infinity, so the statement has to fail before a request is built.
    db.query("SELECT ?", {std::numeric_limits<double>::infinity()});
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, "A number that is not finite cannot be sent");
  }
  // The line break in the key would end its header and start another one, so the key is refused
  // instead of sent.
  RemoteDB badKey("127.0.0.1:" + std::to_string(raw.port), "KEY\r\nX-Other: 1");
  EXPECT_THROW(badKey.hello(), Share::KeyWrong);
  try {
    RemoteDB("a b", kKey).hello();
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, "Not a valid address: http://a b:7341/bc/hello");
  }
  // Covers all three failures above: none of them reached the server.
  EXPECT_TRUE(raw.requests().empty());
}

TEST(ShareRemote, TransportFailures) {
  uint16_t closed;
  {
    // Binding picks a free port and the end of the block closes it, which leaves a port number
    // where nothing listens.
    RawServer gone;
    closed = gone.port;
  }
  try {
    RemoteDB("127.0.0.1:" + std::to_string(closed), kKey).hello();
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_NE(e.description.find(std::to_string(closed)), std::string::npos) << e.description;
  }
  // A host that takes the request and never answers: the idle limit ends it.
  RawServer silent;
  silent.serve();
  // Declared after the silent server so that it is destroyed first: the server's destructor joins
  // a thread that keeps reading until this side closes.
  RemoteDB db("127.0.0.1:" + std::to_string(silent.port), kKey);
  db.idleLimit = 1;
  try {
    db.hello();
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_NE(e.description.find("too slow"), std::string::npos) << e.description;
  }
}

// ---- Against a served store -----------------------------------------------------------

TEST(ShareRemote, RowIDsAndValues) {
  Served served;
  served.db->exec("CREATE TABLE b (x)");  // the schema is the host's to make
  auto db = served.remote();
  db->query("INSERT INTO b (x) VALUES (?)", {Bytes{1, 2}});
  const int64_t id = db->lastID();
  // The table is new, so its first row gets row id 1.
  EXPECT_EQ(id, 1);
  db->query("INSERT INTO b (x) VALUES (2.0)");
  EXPECT_EQ(db->lastID(), 2);
  db->exec("INSERT INTO b (x) VALUES ('script')");
  EXPECT_EQ(db->lastID(), 2);  // exec leaves it
  EXPECT_EQ(db->blob("SELECT x FROM b WHERE rowid = 1", {}), (Bytes{1, 2}));
  EXPECT_EQ(db->lastID(), 3);  // any statement takes the connection's last row id
  auto rows = db->query("SELECT x FROM b ORDER BY rowid");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]["x"], SQLValue::real(2.0));  // a real stays a real
  EXPECT_EQ(rows[2]["x"], SQLValue::text("script"));
}

TEST(ShareRemote, ErrorsOfTheHost) {
  Served served;
  auto db = served.remote();
  try {
    db->query("SELECT * FROM missing");
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, "no such table: missing in SELECT * FROM missing");
  }
  // The connection stays usable, and every failure is a database error too.
  EXPECT_EQ(db->query("SELECT 1 AS one")[0]["one"], SQLValue::integer(1));
  // The host refuses this statement to a remote session. Catching it as SQLError shows that code
  // written for a local database handles remote failures unchanged.
  EXPECT_THROW(db->exec("VACUUM"), SQLError);
  RemoteDB wrong(served.address(), "WRONG");
  EXPECT_THROW(wrong.hello(), Share::KeyWrong);
  EXPECT_EQ(db->hello(), (json{{"app", "Brindlecove"}, {"company", "Acme"}, {"schema", 6}}));
}

TEST(ShareRemote, BusyHostAnswersLocked) {
  auto clock = std::make_shared<StepClock>();
  Served served({}, clock);
  HostDB host(served.host, "host");
  // The host's own session now holds the lock, so the remote beginOp below has to wait for it.
  host.beginOp();
  // Runs at each step of the wait, with the lock released, so the call can enter the host without
  // deadlock. Each query renews the owner's activity; without it the stepped clock would make the
  // owner look silent and its lock could be taken over.
  clock->onWait = [&] { host.query("SELECT 1"); };  // the owner stays busy throughout
  auto db = served.remote();
  EXPECT_THROW(db->beginOp(), Share::Busy);
  clock->onWait = nullptr;
  host.endOp(true);
  EXPECT_NO_THROW(db->beginOp());
  db->endOp(true);
}

// Session a goes silent inside a transaction and loses the lock to b. Its next statement must fail
// rather than run on its own outside the lost transaction.
TEST(ShareRemote, TakenOverSessionHearsOfIt) {
  auto clock = std::make_shared<JumpClock>();
  Served served({}, clock);
  auto a = served.remote(), b = served.remote();
  a->beginOp();
  a->query("INSERT INTO meta (key, value) VALUES ('a', '1')");
  // Makes a's silence 16 seconds long without sleeping, enough for b to take the lock.
  clock->jump(16);
  b->beginOp();
  b->query("INSERT INTO meta (key, value) VALUES ('b', '1')");
  b->endOp(true);
  try {
    a->query("INSERT INTO meta (key, value) VALUES ('a', '2')");
    FAIL();
  } catch (const Share::Failed& e) {
    EXPECT_EQ(e.description, ShareHost::takenOver);
  }
  EXPECT_THROW(a->endOp(true), Share::Failed);
  // One row in total, and the next check finds it is b's: the insert a made before the takeover
  // was rolled back.
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key IN ('a', 'b')"), 1);
  EXPECT_EQ(served.count("SELECT count(*) FROM meta WHERE key = 'b'"), 1);
}

TEST(ShareRemote, EngineStatementsWorkRemotely) {
  // Both stores stamp the same time, without which their histories could not compare equal.
  test::FixedClock fixed("2024-05-06T07:08:09Z");
  Served served;
  auto local = Store::create(":memory:", "ann", "Acme");
  auto remote = Store::on(served.remote(), "ann");
  // The same changes on a local store and on the remote one.
  for (auto& s : {local, remote}) {
    // Both stores start empty and run the same steps, so they hand out the same ids and the
    // results can be compared whole.
    int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
    int64_t part = s->addPart("R1", "", "", "10k", "0603", "pcs", 2.0, "");
    s->setCount(part, shelf, 5, false);      // an upsert
    s->addCount(part, shelf, 2.5, true);
    s->saveMapping("check:list.csv", {{"Qty", "qty"}});
    s->forget("check", "list.csv");         // DELETE of a mapping
    // A savepoint inside the owner's transaction.
    auto report = s->importRows({{"Name", "Qty", "Place"}, {"C1", "3", "Shelf"}, {"C2", "x", "Shelf"}},
                                {{"Name", "name"}, {"Qty", "qty"}, {"Place", "place"}}, "parts.csv");
    // The quantity x is no number, yet C2 still counts as an added part.
    EXPECT_EQ(report.partsAdded, 2);
  }
  EXPECT_EQ(remote->partsList(""), local->partsList(""));
  EXPECT_EQ(remote->onHandOf({1, 2, 3}), local->onHandOf({1, 2, 3}));  // json_each
  EXPECT_EQ(remote->history(), local->history());
  EXPECT_EQ(remote->part(1), local->part(1));
  EXPECT_EQ(remote->remembered(), local->remembered());
}

TEST(ShareRemote, TheBenchmarksImportRunsThroughAJoinedStore) {
  // The benchmark's import table of 100,000 rows (its columns, a part per
  // row, every 50th row naming an earlier part again, 3,000 drawers and 20
  // vendors), imported through a joined store as the import screen runs it:
  // one write transaction with the import's savepoint in it, under the
  // host's bounds on what a remote transaction keeps and begins. (A tenth
  // of it under the sanitizers, which make each request slow and find
  // nothing the tenth would not.)
  const int count = kSanitized ? 10'000 : 100'000;
  std::vector<std::vector<std::string>> rows = {{"Name", "Manufacturer", "MPN", "Value", "Package", "Unit", "Min",
                                                 "Location", "Qty", "Supplier", "Supplier PN", "Note"}};
  const char* packages[] = {"0402", "0603", "0805", "1206", "SOIC-8", "TO-220"};
  for (int i = 0; i < count; ++i) {
    // Row 49 names part 42 again, row 99 names part 92, and so on. The part seven rows back is
    // never itself a repeat, so each repeat matches a part the import has already added.
    const int part = i % 50 == 49 ? i - 7 : i;
    const std::string mpn = "PN-" + std::to_string(part);
    rows.push_back({"Part " + mpn, "Maker " + std::to_string(part % 10), mpn, std::to_string(part % 1000) + "k",
                    packages[part % 6], "pcs", i % 5 == 0 ? "20" : "",
                    "Store " + std::to_string(1 + i % 3) + "/Rack " + std::to_string(1 + i % 20) + "/Drawer " +
                        std::to_string(1 + i % 50),
                    i % 17 == 0 ? "~" + std::to_string(i % 300) : std::to_string(i % 1000),
                    "Vendor " + std::to_string(1 + i % 20), "V-" + mpn, "imported"});
  }
  const std::map<std::string, std::string> mapping = {
      {"Name", "name"},       {"Manufacturer", "maker"}, {"MPN", "mpn"},   {"Value", "value"},
      {"Package", "package"}, {"Unit", "unit"},          {"Min", "min"},   {"Location", "place"},
      {"Qty", "qty"},         {"Supplier", "vendor"},    {"Supplier PN", "vendor_pn"}, {"Note", "note"}};

  TempDir dir;
  Served served({}, ShareClock::steady(), dir.file("shop.brindlecove"));
  auto store = Store::on(served.remote(), "bob");
  store->begin();
  // Rows 0, 17, 34 and so on carry a quantity with a leading ~, so both forms of quantity pass
  // through the import.
  const ImportReport report = store->importRows(rows, mapping, "import.csv");
  store->end(true);
  EXPECT_EQ(report.partsAdded + report.partsMatched, count);
  // One row in fifty is a repeat: 2,000 of 100,000 rows, or 200 of 10,000.
  EXPECT_EQ(report.partsMatched, count / 50);
  EXPECT_TRUE(report.notes.empty());
  // Ending the transaction must also give up the host's lock, or other sessions would be kept
  // waiting.
  EXPECT_FALSE(served.host->isHeld());
  EXPECT_EQ(served.count("SELECT count(*) FROM parts"), report.partsAdded);
  // One stock row per table row, repeats included: seven rows apart the Store number differs, as 7
  // is not a multiple of 3, so a repeated part lands in another place and is not merged with its
  // first count.
  EXPECT_EQ(served.count("SELECT count(*) FROM stock"), count);
}
