/*
 * Turns the bytes of a request into a head, a body and the body's fields, and an answer back into
 * bytes, and checks each step with no socket or server running. ShareRequestReader gathers pieces
 * until a request is complete or too large, ShareRequest splits the head, ShareBody reads the JSON
 * fields and ShareReply writes the answer. The tests build their own input and share no state, so
 * their order does not matter. For bodies there is also a second reading through the general JSON
 * parser, and a helper that compares the fields of both.
 */
#include "kit/share/ShareRequest.h"

#include <gtest/gtest.h>

#include <limits>

#include "kit/share/Share.h"

using namespace bc;
using State = ShareRequestReader::State;

TEST(ShareRequest, GatheringPieceByPiece) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    State state;     // after the last piece
    // With the blank line split as "\r", "\n\r", "\n", the first two pieces leave it unfinished
    // and the third completes it, so this is 2.
    size_t more;     // pieces after which it was still incomplete
    std::string body;
  };
  const Case cases[] = {
      {"head and body at once", {"POST /bc/sql HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"}, State::complete, 0, "{}"},
      {"blank line split over three pieces",
       {"GET /bc/hello HTTP/1.1\r\nX: y\r", "\n\r", "\n"},
       State::complete,
       2,
       ""},
      {"body split over several reads",
       {"POST /bc/sql HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "a", "bc", "de"},
       State::complete,
       3,
       "abcde"},
      {"body longer than its length is cut", {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef"}, State::complete, 0,
       "abc"},
      {"no length: no body", {"POST / HTTP/1.1\r\n\r\nabc"}, State::complete, 0, ""},
      {"missing body waits", {"POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"}, State::more, 1, ""},
      {"no blank line yet", {"GET /bc/hello HTTP/1.1\r\n"}, State::more, 1, ""},
      {"first length that reads counts",
       {"POST / HTTP/1.1\r\nContent-Length: x\r\ncontent-length: 2\r\nContent-Length: 4\r\n\r\nabcd"},
       State::complete,
       0,
       "ab"},
      {"a blank before the colon is another name", {"POST / HTTP/1.1\r\nContent-Length : 2\r\n\r\nab"}, State::complete,
       0, ""},
      {"negative length reads as none", {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nab"}, State::complete, 0, ""},
      {"signed length", {"POST / HTTP/1.1\r\nContent-Length: +2\r\n\r\nab"}, State::complete, 0, "ab"},
      {"length beyond 64 bits is no length", {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\nab"},
       State::complete, 0, ""},
      {"body over the limit", {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n"}, State::tooLarge, 0, ""},
      {"head over the limit", {"GET / HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n"}, State::tooLarge, 0, ""},
      {"endless head", {"GET / HTTP/1.1\r\n", std::string(300, 'a')}, State::tooLarge, 1, ""},
  };
  for (const auto& c : cases) {
    // The reader keeps what it was given, so each case needs a new one. The head may have 200
    // bytes and the body 100: a Content-Length of 101 is too large by its head alone, before a
    // byte of the body has come.
    ShareRequestReader reader(200, 100);
    size_t more = 0;
    State state = State::more;
    for (const auto& p : c.pieces) {
      state = reader.add(p);
      if (state == State::more) ++more;
    }
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(more, c.more) << c.name;
    // The body has a meaning only once the request is complete; in the other cases the table's
    // empty body is not compared.
    if (state == State::complete) {
      EXPECT_EQ(reader.body(), c.body) << c.name;
    }
  }
}

TEST(ShareRequest, HeadLines) {
  // The head is passed without the blank line that ends it. The blank line in the middle is
  // stepped over, and the headers after it still count.
  auto r = ShareRequest::parse(
      "POST   /bc/sql?x=1  HTTP/1.1 extra\r\n"
      "X-Brindlecove-KEY:  \tABC \r\n"
      "\r\n"
      "Host: a:b:c\r\n"
      "Empty:\r\n"
      "Blank: \r\n"
      ": novalue\r\n"
      "no colon\r\n"
      "Dup: 1\r\n"
      "DUP: 2\r\n"
      "Spaced : v");
  EXPECT_EQ(r.method, "POST");
  // Several blanks between the words count as one, the query string stays part of the path, and
  // words after the path do not get into it.
  EXPECT_EQ(r.path, "/bc/sql?x=1");
  // Comparing the whole map also shows what is left out: "Empty:" with nothing after the colon, a
  // line without a name and a line without a colon. "Blank: " has one space after its colon and is
  // kept with an empty value. Dup and DUP are one name once lower-cased, and the later value wins.
  EXPECT_EQ(r.headers, (std::map<std::string, std::string>{
                           {"x-brindlecove-key", "ABC"},
                           {"host", "a:b:c"},
                           {"blank", ""},
                           {"dup", "2"},
                           {"spaced ", "v"},
                       }));
  EXPECT_EQ(ShareRequest::parse("GET\r\n").path, "");
  EXPECT_EQ(ShareRequest::parse("").method, "");
  // Names are lower-cased beyond ASCII too; invalid bytes are replaced.
  EXPECT_EQ(ShareRequest::parse("GET / HTTP/1.1\r\nÄ\xff: v").headers.count("ä\xEF\xBF\xBD"), 1u);
}

TEST(ShareRequest, BodyFields) {
  auto b = ShareBody::parse(
      R"({"session":"s1","ok":false,"sql":"SELECT ?","args":[null,1,2.5,"t",{"b64":"AQ=="},true,[1]],"script":true})");
  EXPECT_EQ(b.session, "s1");
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.sql, "SELECT ?");
  EXPECT_TRUE(b.script);
  // Arguments bind by position, so one that cannot be bound, such as the array at the end, must
  // become NULL and keep its place; dropping it would shift those after it.
  ASSERT_EQ(b.args.size(), 7u);
  EXPECT_EQ(b.args[0].value(), SQLParam::Storage());
  EXPECT_EQ(b.args[1].value(), SQLParam::Storage(int64_t(1)));
  EXPECT_EQ(b.args[2].value(), SQLParam::Storage(2.5));
  EXPECT_EQ(b.args[3].value(), SQLParam::Storage(std::string("t")));
  EXPECT_EQ(b.args[4].value(), SQLParam::Storage(Bytes{1}));
  // SQLite has no boolean type, so true travels as the integer 1.
  EXPECT_EQ(b.args[5].value(), SQLParam::Storage(int64_t(1)));
  EXPECT_EQ(b.args[6].value(), SQLParam::Storage());

  // Missing fields, fields of another type, and bodies that are no object.
  for (const char* text : {"", "{", "[]", "7", R"({"session":5,"ok":"no","sql":[],"args":{},"script":1})"}) {
    auto d = ShareBody::parse(text);
    EXPECT_EQ(d.session, "") << text;
    // "ok" is true unless the body holds a real boolean false; the string "no" does not change it.
    EXPECT_TRUE(d.ok) << text;
    EXPECT_EQ(d.sql, "") << text;
    EXPECT_TRUE(d.args.empty()) << text;
    EXPECT_FALSE(d.script) << text;
  }
}

TEST(ShareRequest, Replies) {
  // The keys come out sorted, and 2.0 keeps its decimal point, so it does not turn into an integer
  // on the way. The length counts the bytes of the JSON: {"a":2.0,"b":1} has 15.
  EXPECT_EQ(ShareReply::json(200, {{"b", 1}, {"a", 2.0}}).bytes(),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
            "Connection: close\r\n\r\n{\"a\":2.0,\"b\":1}");
  EXPECT_EQ(ShareReply::error(423, "busy").bytes(),
            "HTTP/1.1 423 Locked\r\nContent-Type: application/json\r\nContent-Length: 16\r\n"
            "Connection: close\r\n\r\n{\"error\":\"busy\"}");
  for (auto [status, reason] : std::initializer_list<std::pair<int, const char*>>{
           {400, "Bad Request"}, {401, "Unauthorized"}, {404, "Not Found"}, {413, "Payload Too Large"}})
    EXPECT_EQ(ShareReply::error(status, "x").bytes().rfind("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n", 0),
              0u);
  // An answer JSON cannot carry is a failure, not an empty success.
  auto inf = ShareReply::json(200, {{"rows", {{std::numeric_limits<double>::infinity()}}}});
  // The status passed in was 200; the reply replaces it when its JSON cannot be written.
  EXPECT_EQ(inf.status, 400);
  EXPECT_NE(inf.body.find("not finite"), std::string::npos);
}

TEST(ShareRequest, ErrorTextsOfBadRequestsAreCut) {
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // The ellipsis comes on top of the 300 characters: 301 letters are sent as 300 and this one. In
  // the four-byte case "ab" takes two places, which leaves 298 for the others.
  const std::string more = "\u2026";
  struct Case {
    const char* name;
    std::string text;
    std::string sent;
  };
  const Case cases[] = {
      {"short", "no such table: x", "no such table: x"},
      {"exactly the limit", repeat("a", 300), repeat("a", 300)},
      {"one over", repeat("a", 301), repeat("a", 300) + more},
      // Characters, not bytes, and never half of one.
      {"two-byte characters", repeat("\u00e9", 400), repeat("\u00e9", 300) + more},
      {"four-byte characters", "ab" + repeat("\U0001F600", 400), "ab" + repeat("\U0001F600", 298) + more},
      {"three hundred characters of three bytes", repeat("\u20ac", 300), repeat("\u20ac", 300)},
  };
  for (const auto& c : cases) {
    ShareReply reply = ShareReply::error(400, c.text);
    EXPECT_EQ(nlohmann::json::parse(reply.body).at("error"), c.sent) << c.name;
  }
  // Only the bad request's text is cut.
  EXPECT_EQ(nlohmann::json::parse(ShareReply::error(423, repeat("b", 400)).body).at("error"), repeat("b", 400));
}

namespace {

// The fields as they were read before bodies were read within bounds: the
// general parser's value, field by field.
ShareBody throughTheParser(std::string_view text) {
  ShareBody body;
  // The last two arguments mean no callback and no exceptions: a text that is not JSON gives a
  // discarded value, which is no object, so the defaults are returned.
  auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!json.is_object()) return body;
  if (auto it = json.find("session"); it != json.end() && it->is_string()) body.session = it->get<std::string>();
  if (auto it = json.find("ok"); it != json.end() && it->is_boolean()) body.ok = it->get<bool>();
  if (auto it = json.find("args"); it != json.end() && it->is_array())
    for (const auto& arg : *it) body.args.push_back(Share::paramFromJSON(arg));
  if (auto it = json.find("sql"); it != json.end() && it->is_string()) body.sql = it->get<std::string>();
  if (auto it = json.find("script"); it != json.end() && it->is_boolean()) body.script = it->get<bool>();
  return body;
}

// The fault is not compared, as the general parser gives none; callers check it themselves.
void expectSameFields(const ShareBody& a, const ShareBody& b, const std::string& text) {
  EXPECT_EQ(a.session, b.session) << text;
  EXPECT_EQ(a.ok, b.ok) << text;
  EXPECT_EQ(a.sql, b.sql) << text;
  EXPECT_EQ(a.script, b.script) << text;
  // Stops this helper before the loop could index past the shorter list; the calling test goes on.
  ASSERT_EQ(a.args.size(), b.args.size()) << text;
  for (size_t i = 0; i < a.args.size(); ++i) EXPECT_EQ(a.args[i].value(), b.args[i].value()) << text << " #" << i;
}

} // namespace

TEST(ShareRequest, BodyFieldsReadAsTheParserReadsThem) {
  using namespace std::string_literals;
  for (const std::string& text : std::vector<std::string>{
           R"({"session":"a","session":"b","ok":false,"ok":null,"sql":"x","sql":7,"script":true,"script":false})",
           R"({"args":[1],"args":[2,"\u00e9\n",-3.5e2,18446744073709551615,false,null]})",
           R"({"args":[{"b64":"AQ==","b64":5},{"x":[1],"b64":"AQI="},{"b64":"!"},{"b64":"A\u0051=="},{},[]]})",
           R"({"args":7,"sql":"SELECT ?","other":{"deep":[[[[1]]]]},"session":"s"})",
           R"( {"sql" : "q\"\\\/\b\f\r\t\u0041\ud83d\ude00" } )",
           "{\"sql\":\"1\"}\0trailing"s,
       }) {
    const ShareBody body = ShareBody::parse(text);
    EXPECT_EQ(body.fault, "") << text;
    expectSameFields(body, throughTheParser(text), text);
  }
}

TEST(ShareRequest, ABodyThatIsNoJSONNamesItsFault) {
  // It counts as the empty object, as before, and says why.
  for (const std::string& text : std::vector<std::string>{"{", "not json", "{\"sql\":\"\xff\"}", R"({"sql":"SELECT ?","args":["\udc00"]})",
                                 R"({"sql":"SELECT ?","args":[1e999]})",
                                 R"({"args":[)" + std::string(400, '9') + "]}", R"({"sql":"SELECT 1"} x)",
                                 "{\"args\":[" + std::string(100'000, '[')}) {
    const ShareBody body = ShareBody::parse(text);
    EXPECT_NE(body.fault, "") << text;
    // Fields read before the fault must not survive: {"sql":"SELECT 1"} followed by x has a good
    // statement, yet "sql" comes back empty.
    expectSameFields(body, ShareBody(), text);
  }
  // Bytes count from 0 and the place named is the string's opening quote, at 7; the bad byte
  // itself is at 8.
  EXPECT_EQ(ShareBody::parse("{\"sql\":\"\xff\"}").fault, "bytes that are not UTF-8 in a string at byte 7");
  // An empty text and JSON that is no object have no fault, so the fault is what tells a broken
  // body from one without fields.
  for (const char* text : {"", "[]", "7", "{}", "\"x\""}) EXPECT_EQ(ShareBody::parse(text).fault, "") << text;
}

TEST(ShareRequest, ABodyKeepsOnlyWhatTheWireNests) {
  // An argument nested a million deep is read as the NULL it binds as,
  // without being built; a blob's object keeps its "b64" alone.
  const size_t deep = 1'000'000;
  // Two million bytes, used once as an argument and once as a member of a blob's object that is
  // not kept. A reader that called itself for each level could run out of stack here.
  const std::string nested = std::string(deep, '[') + std::string(deep, ']');
  ShareBody body = ShareBody::parse(R"({"sql":"SELECT ?","args":[)" + nested + R"(,{"b64":"AQ==","x":)" + nested +
                                    R"(}],"script":true})");
  EXPECT_EQ(body.fault, "");
  ASSERT_EQ(body.args.size(), 2u);
  EXPECT_EQ(body.args[0].value(), SQLParam::Storage());
  EXPECT_EQ(body.args[1].value(), SQLParam::Storage(Bytes{1}));
  // "script" stands after both nested values, so finding it shows that the reader met the right
  // closing brackets.
  EXPECT_TRUE(body.script);

  // Arguments beyond the most a statement has are read but not kept.
  std::string many = R"({"args":[)";
  // The list is 1,001 arguments too long: sevens up to the limit, then 1,000 strings, then an 8. A
  // last kept value of 7 therefore shows that the first ones stay and the surplus is dropped.
  for (size_t i = 0; i < ShareBody::kArgumentLimit + 1000; ++i) many += i < ShareBody::kArgumentLimit ? "7," : "\"x\",";
  many += R"(8],"sql":"SELECT 1"})";
  body = ShareBody::parse(many);
  EXPECT_EQ(body.args.size(), ShareBody::kArgumentLimit);
  EXPECT_EQ(body.args.back().value(), SQLParam::Storage(int64_t(7)));
  // The statement comes after the surplus arguments, so reading has to go on past the limit to
  // find it.
  EXPECT_EQ(body.sql, "SELECT 1");
  EXPECT_EQ(ShareBody::parse(many, 3).args.size(), 3u);
}
