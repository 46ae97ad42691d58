#include "kit/share/Share.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace bc;
using nlohmann::json;

TEST(ShareKeys, NewKeyShapeAndAlphabet) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 500; ++i) {
    std::string key = Share::newKey();
    ASSERT_EQ(key.size(), 19u);
    for (size_t j = 0; j < key.size(); ++j) {
      if (j == 4 || j == 9 || j == 14) {
        EXPECT_EQ(key[j], '-');
      } else {
        EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(key[j]), std::string_view::npos) << key;
        used.insert(key[j]);
      }
    }
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 500u);
  // 8,000 draws reach every one of the 32 characters.
  EXPECT_EQ(used.size(), 32u);
}

TEST(ShareKeys, SessionsAreSixteenHexDigits) {
  std::string a = Share::newSession(), b = Share::newSession();
  EXPECT_NE(a, b);
  for (const auto& s : {a, b}) {
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    EXPECT_EQ(s[12], '4');  // the UUID's version digit
  }
}

TEST(ShareKeys, KeysCompareExactly) {
  EXPECT_TRUE(Share::sameKey("ABCD-EFGH", "ABCD-EFGH"));
  EXPECT_FALSE(Share::sameKey("ABCD-EFGH", "abcd-efgh"));
  EXPECT_FALSE(Share::sameKey("ABCD-EFGH", "ABCD-EFG"));
  EXPECT_FALSE(Share::sameKey("ABCD-EFG", "ABCD-EFGH"));
  EXPECT_FALSE(Share::sameKey("", "A"));
  EXPECT_TRUE(Share::sameKey("", ""));
}

TEST(ShareAddresses, NumericIPv4WithoutLoopbackEachOnce) {
  auto list = Share::addresses();
  std::set<std::string> unique(list.begin(), list.end());
  EXPECT_EQ(unique.size(), list.size());
  for (const auto& a : list) {
    EXPECT_NE(a.rfind("127.", 0), 0u) << a;
    int dots = 0;
    for (char c : a) {
      EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9')) << a;
      dots += c == '.';
    }
    EXPECT_EQ(dots, 3) << a;
  }
}

TEST(ShareRows, DictRows) {
  using Row = std::map<std::string, SQLValue>;
  auto one = SQLValue::integer(1), two = SQLValue::integer(2), three = SQLValue::integer(3);
  // The later of two columns of the same name wins.
  auto rows = Share::dictRows({"a", "a"}, {{one, two}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].toMap(), (Row{{"a", two}}));
  // A short row gives the pairs present; a long one drops what has no name.
  rows = Share::dictRows({"a", "b", "c"}, {{one}, {one, two, three}, {one, two, three, three}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].toMap(), (Row{{"a", one}}));
  EXPECT_EQ(rows[1].toMap(), (Row{{"a", one}, {"b", two}, {"c", three}}));
  EXPECT_EQ(rows[2].toMap(), rows[1].toMap());
  EXPECT_TRUE(Share::dictRows({"a"}, {}).empty());
}

TEST(ShareCoding, Base64) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  const Case cases[] = {{{}, ""},
                        {{'f'}, "Zg=="},
                        {{'f', 'o'}, "Zm8="},
                        {{'f', 'o', 'o'}, "Zm9v"},
                        {{0xFF, 0xFE, 0x00, 0x3E, 0x3F}, "//4APj8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Share::base64(c.bytes), c.text);
    EXPECT_EQ(Share::fromBase64(c.text), c.bytes) << c.text;
  }
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v ", " Zm9v", "Zm9v\n", "Zg==Zg==", "Zm=v", "Zm9-", "====", "Z"})
    EXPECT_EQ(Share::fromBase64(bad), std::nullopt) << bad;
}

TEST(ShareCoding, ParametersToJSON) {
  EXPECT_EQ(Share::argToJSON(SQLParam()), json(nullptr));
  EXPECT_EQ(Share::argToJSON(SQLParam(42)), json(42));
  EXPECT_EQ(Share::argToJSON(SQLParam(-7LL)), json(-7));
  EXPECT_EQ(Share::argToJSON(SQLParam(2.5)), json(2.5));
  EXPECT_EQ(Share::argToJSON(SQLParam(true)), json(1));
  EXPECT_EQ(Share::argToJSON(SQLParam(false)), json(0));
  EXPECT_EQ(Share::argToJSON(SQLParam("a/b")), json("a/b"));
  EXPECT_EQ(Share::argToJSON(SQLParam(Bytes{1, 2, 3})), (json{{"b64", "AQID"}}));
  // Reals keep a fraction on the wire, so they come back as reals.
  EXPECT_EQ(Share::writeJSON(Share::argToJSON(SQLParam(2.0))), "2.0");
  EXPECT_EQ(Share::writeJSON(Share::valueToJSON(SQLValue::real(-3.0))), "-3.0");
  EXPECT_EQ(Share::writeJSON(json::array({1, "x"})), "[1,\"x\"]");
  // JSON has no number for these.
  for (double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_EQ(Share::writeJSON(json{{"rows", json::array({json::array({d})})}}), std::nullopt);
}

TEST(ShareCoding, JSONToValues) {
  struct Case {
    const char* json;
    SQLValue value;
  };
  const Case cases[] = {
      {"null", SQLValue()},
      {"\"text\"", SQLValue::text("text")},
      {"{\"b64\":\"AQID\"}", SQLValue::blob({1, 2, 3})},
      {"{\"b64\":\"AQ ID\"}", SQLValue::blob({})},  // not Base64: empty bytes
      {"{\"b64\":\"!!\"}", SQLValue::blob({})},
      {"{\"b64\":5}", SQLValue()},
      {"{\"other\":\"AQID\"}", SQLValue()},
      {"2.0", SQLValue::real(2.0)},
      {"1e3", SQLValue::real(1000.0)},
      {"-0.5", SQLValue::real(-0.5)},
      {"7", SQLValue::integer(7)},
      {"-9223372036854775808", SQLValue::integer(std::numeric_limits<int64_t>::min())},
      {"true", SQLValue::integer(1)},
      {"false", SQLValue::integer(0)},
      {"[1,2]", SQLValue()},
  };
  for (const auto& c : cases) EXPECT_EQ(Share::fromJSON(json::parse(c.json)), c.value) << c.json;
  // Every kind goes out and back unchanged.
  for (const auto& v : {SQLValue(), SQLValue::integer(-3), SQLValue::real(2.0), SQLValue::real(0.1),
                        SQLValue::text("ü/\""), SQLValue::blob({0, 255})})
    EXPECT_EQ(Share::fromJSON(json::parse(*Share::writeJSON(Share::valueToJSON(v)))), v);
}

TEST(ShareCoding, StatementAnswers) {
  const std::string tricky = "q\" b\\ \n\t\x01\x1f/\u00e9\u2028";
  std::vector<std::vector<SQLValue>> rows = {
      {SQLValue::integer(-7), SQLValue::real(2.0), SQLValue::real(0.1), SQLValue::text(tricky)},
      {SQLValue::blob({1, 2, 3, 4}), SQLValue(), SQLValue::real(1e300), SQLValue::blob({})},
  };
  // Column names straight from the database may be invalid UTF-8.
  const std::vector<std::string> cols = {"a", "b", "\xff", "d"};
  size_t values = 0;
  for (const auto& row : rows)
    for (const auto& v : row) values += Share::jsonLength(v);
  const std::string text = Share::sqlAnswer(cols, std::vector(rows), 42);
  EXPECT_EQ(json::parse(text), (json{{"cols", {"a", "b", "\ufffd", "d"}},
                                    {"rows",
                                     {{-7, 2.0, 0.1, tricky},
                                      {{{"b64", "AQIDBA=="}}, nullptr, 1e300, {{"b64", ""}}}}},
                                    {"lastid", 42}}));
  // Reals keep a fraction, so they read back as reals; what is no text in
  // JSON is escaped, the rest written as it is.
  EXPECT_NE(text.find("[-7,2.0,0.1,\"q\\\" b\\\\ \\n\\t\\u0001\\u001f/\u00e9\u2028\"]"), std::string::npos) << text;
  // Each value's length is what it takes in the text.
  EXPECT_EQ(text.size(), values + std::string(R"({"cols":["a","b","�","d"],"rows":[[,,,],[,,,]],"lastid":42})").size());
  EXPECT_EQ(json::parse(Share::sqlAnswer({}, {}, std::nullopt)), (json{{"cols", json::array()},
                                                                     {"rows", json::array()},
                                                                     {"lastid", nullptr}}));
  // Over the limit, or not JSON at all: an error, and no text made.
  const size_t limit = text.size();
  EXPECT_NO_THROW(Share::sqlAnswer(cols, std::vector(rows), 42, limit + 16));  // its count keeps a few bytes spare
  try {
    Share::sqlAnswer(cols, std::vector(rows), 42, limit / 2);
    ADD_FAILURE() << "written";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, Share::answerTooLarge(limit / 2));
  }
  EXPECT_EQ(Share::answerTooLarge(), "The answer was not sent: on a shared store an answer may hold 256 MB at most");
  EXPECT_THROW(Share::sqlAnswer({"x"}, {{SQLValue::real(std::nan(""))}}, 1), SQLError);
}

// A stored infinity (older copies could store one) travels back as an object
// this program reads as the same infinity, and a program that knows only
// numbers, texts and {"b64"} reads as null; arguments keep their coding.
TEST(ShareCoding, InfiniteRealsInAnswers) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<SQLValue> row = {SQLValue::real(inf), SQLValue::real(-inf), SQLValue::real(1e308)};
  size_t values = 0;
  for (const auto& v : row) values += Share::jsonLength(v);
  const std::string text = Share::sqlAnswer({"a", "b", "c"}, {row}, 1);
  EXPECT_EQ(text, R"({"cols":["a","b","c"],"rows":[[{"real":"inf"},{"real":"-inf"},1e+308]],"lastid":1})");
  EXPECT_EQ(text.size(), values + std::string(R"({"cols":["a","b","c"],"rows":[[,,]],"lastid":1})").size());
  const json answer = json::parse(text);
  for (size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(Share::rowValueFromJSON(answer["rows"][0][i]), row[i]) << i;
    EXPECT_EQ(Share::valueToJSON(row[i]), answer["rows"][0][i]) << i;
  }
  // The reading of a program that does not know the coding.
  EXPECT_EQ(Share::fromJSON(answer["rows"][0][0]), SQLValue());
  EXPECT_EQ(Share::fromJSON(answer["rows"][0][1]), SQLValue());
  // Only the coding itself: anything else reads as fromJSON reads it.
  for (const char* other : {R"({"real":"nan"})", R"({"real":"Infinity"})", R"({"real":1})",
                            R"({"real":"inf","b64":"AQ=="})", R"("inf")"})
    EXPECT_EQ(Share::rowValueFromJSON(json::parse(other)), Share::fromJSON(json::parse(other))) << other;
  // Arguments have no such coding: an infinite one is not sent, and the
  // object is no infinity as a parameter.
  EXPECT_EQ(Share::sqlRequest("s", "SELECT ?", {SQLParam(inf)}, false), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Share::paramFromJSON(json::parse(R"({"real":"inf"})")).value()));
}
