/*
 * Checks Share::readJSON against nlohmann's own parser, used here as the reference. Each text goes
 * through both; the reference value is then cut to the same bounds by bounded() and compared by
 * sameValue(), so the two must agree on refusals as well as on values. Fixed texts cover the edges
 * of the grammar, further tests pin the cuts and the fault messages with written-out results, and
 * a seeded random run compares generated documents before and after a one-byte mutation.
 */
#include "kit/share/ShareJSON.h"

#include <gtest/gtest.h>

#include <random>

using namespace bc;
using nlohmann::json;

namespace {

// The same value of the same kinds all through (the parser's own == takes
// an unsigned 5 for an integer 5).
bool sameValue(const json& a, const json& b) {
  // Two discarded values count as agreement, since both sides refused the text; one alone is a
  // mismatch.
  if (a.is_discarded() || b.is_discarded()) return a.is_discarded() && b.is_discarded();
  if (a.type() != b.type()) return false;
  // Containers are walked by hand because their own == would compare the numbers inside without
  // regard to kind.
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Keys are unique within an object, so equal sizes plus every key of a found in b mean the key
    // sets are the same.
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !sameValue(it.value(), b.at(it.key()))) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// The parser's value cut to the bounds: arrays and objects deeper than they
// reach stand as null, and each array keeps its first values.
json bounded(const json& v, const Share::JSONBounds& bounds, size_t depth = 1) {
  // The outermost value has depth 1, so with a depth bound of 3 "[[[[7]]]]" becomes [[[null]]],
  // while the 7 in "[[[7]]]" stays: only arrays and objects are cut.
  if (v.is_structured() && depth > bounds.depth) return nullptr;
  if (v.is_array()) {
    json out = json::array();
    for (size_t i = 0; i < v.size() && i < bounds.items; ++i) out.push_back(bounded(v[i], bounds, depth + 1));
    return out;
  }
  if (v.is_object()) {
    json out = json::object();
    // The items bound doesn't apply here: an object keeps all its members, however many.
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = bounded(it.value(), bounds, depth + 1);
    return out;
  }
  // A discarded value also passes through unchanged, so a refusal by the parser still reaches
  // sameValue().
  return v;
}

// The parser is told not to throw and returns a discarded value instead. It reads the whole text
// before the cut, so bad JSON beyond the bounds must make readJSON refuse too.
bool readsAsTheParser(const std::string& text, const Share::JSONBounds& bounds = {}) {
  return sameValue(Share::readJSON(text, bounds), bounded(json::parse(text, nullptr, false), bounds));
}

// Bounds that the short texts of these tests reach.
const Share::JSONBounds kTight{3, 2};

} // namespace

TEST(ShareJSON, ReadsAsTheParser) {
  using namespace std::string_literals;
  // The s suffix on the last two texts keeps their NUL byte; a plain literal would end there when
  // turned into a std::string.
  const std::string cases[] = {
      "", " ", "{}", "[]", " {\"a\" : [1, -2, 3.5, true, false, null, \"x\"] } \n",
      R"({"sql":"SELECT ?","args":[{"b64":"AQI="},1,2.5,null],"script":false,"session":"s"})",
      R"("q\"b\\s\/\b\f\n\r\t")", R"("\u0041\u00e9\ud83d\ude00")", R"("\ud800")", R"("\x")",
      "\"\u00e9\u2028\"", "\"\xff\"", "\"\xed\xa0\x80\"", "\"a\x01\"", "\"\x7f\"", "\"open",
      "0", "-0", "1.5", "-1.5e3", "1E+2", "1e-2", "01", "1.", ".5", "-", "+1", "1e", "--1", "0x1",
      "18446744073709551615", "18446744073709551616", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "1e400", "-1e400", "1e-400",
      "true", "tru", "nul", "falsey", "{} x", "{},", "[1,]", "[,1]", "{\"a\":}", "{\"a\" 1}", "{1:2}",
      "\xEF\xBB\xBF{}", R"({"a":1,"a":2})", "[" + std::string(100, '[') + std::string(101, ']'),
      "[" + std::string(100, '[') + std::string(100, ']'), "\t[\r\n1\n]\t", "[1]\0"s, "{\"\0\":1}"s,
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(readsAsTheParser(c)) << c;
    EXPECT_TRUE(readsAsTheParser(c, kTight)) << c;
  }
}

TEST(ShareJSON, WhatLiesBeyondTheBoundsIsCheckedButNotBuilt) {
  // Nesting a million deep costs neither memory nor the stack: deeper than
  // the bounds it stands as null, and if it never ends, it is no JSON.
  const size_t deep = 1'000'000;
  const std::string nested = std::string(deep, '[') + std::string(deep, ']');
  EXPECT_EQ(Share::readJSON(nested, {3}), json::parse("[[[null]]]"));
  std::string fault;
  EXPECT_TRUE(Share::readJSON(std::string(deep, '['), {3}, fault).is_discarded());
  EXPECT_EQ(fault, "the end of the text where a value should come at byte 1000000");
  // One "[" fewer leaves 999999 opening and 1000000 closing brackets, so the surplus "]" is the
  // last byte, at offset 1999998.
  EXPECT_TRUE(Share::readJSON(nested.substr(1), {3}, fault).is_discarded());
  EXPECT_EQ(fault, "more text after the value at byte 1999998");
  // An array keeps its first values; the rest are read, and must be JSON too.
  EXPECT_EQ(Share::readJSON(R"({"a":[1,[2,[3]],{"b":[4]},5,6],"c":{"d":{"e":[]}}})", {3, 3}),
            json::parse(R"({"a":[1,[2,null],{"b":null}],"c":{"d":{"e":null}}})"));
  EXPECT_TRUE(Share::readJSON("[1,2,3,x]", {3, 2}).is_discarded());
  EXPECT_TRUE(Share::readJSON("[1,[[[\"\xff\"]]]]", {2}).is_discarded());
}

TEST(ShareJSON, FaultsAreNamed) {
  // Offsets count from 0. An unended string or one with bad UTF-8 is reported at its opening
  // quote, a bad escape at its backslash and a control character at its own byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "the end of the text where a value should come at byte 0"},
      {"SELECT 1", "a character no value starts with at byte 0"},
      {"{\"sql\":\"\xff\"}", "bytes that are not UTF-8 in a string at byte 7"},
      {R"({"sql":"\udc00"})", "a \\u escape of half a character (a lone low surrogate) at byte 8"},
      {R"(["\ud800x"])", "a \\u escape of half a character (a high surrogate without its low one) at byte 2"},
      {"[1e999]", "a number beyond the range of a double at byte 1"},
      {"[" + std::string(400, '7') + "]", "a number beyond the range of a double at byte 1"},
      {"{\"a\":1,}", "an object member without a name in quotes at byte 7"},
      {"[1 2]", "a character where \",\" or \"]\" should come at byte 3"},
      {"\"a\tb\"", "a control character in a string at byte 2"},
      {"\"open", "a string that does not end at byte 0"},
      {"[nul]", "a word that is not true, false or null at byte 1"},
      {"-", "a \"-\" without digits after it at byte 0"},
      {"1.e5", "a number without digits after its point at byte 0"},
  };
  for (const auto& [text, expected] : cases) {
    // Fresh for each case, so a message left by an earlier text can't satisfy the comparison.
    std::string fault;
    EXPECT_TRUE(Share::readJSON(text, {}, fault).is_discarded()) << text;
    EXPECT_EQ(fault, expected) << text;
    EXPECT_TRUE(json::parse(text, nullptr, false).is_discarded()) << text;
  }
  // Numbers too small for a double are zero, as with the parser.
  EXPECT_EQ(Share::readJSON("[1e-400,-1e-999,0.0001e-320]"), json::parse("[0.0,-0.0,0.0]"));
  // Unlike EXPECT_EQ, this also requires the zeros to stay floating-point. The last two numbers
  // are the smallest and largest positive doubles, which must not be taken for underflow or
  // overflow.
  EXPECT_TRUE(readsAsTheParser("[1e-400,-1e-999,0.0001e-320,4.9e-324,1.7976931348623157e308]"));
}

TEST(ShareJSON, ReadsRandomDocumentsAndTheirMutationsAsTheParser) {
  std::mt19937 random(39);
  // All are valid UTF-8, which dump() needs: by default it throws on anything else.
  const std::vector<std::string> texts = {"", "a", "\u00e9", "\"", "\\", "\n", "\x01", "/", "b64", "\ud7ff"};
  std::function<json(int)> make = [&](int depth) -> json {
    // Beyond depth 3 only scalars are made, which ends the recursion. Containers can thus nest
    // four deep and arrays hold three values, each one more than kTight allows.
    switch (random() % (depth > 3 ? 6 : 8)) {
      case 0: return nullptr;
      case 1: return random() % 2 == 0;
      // Widened before subtracting, so the difference can be negative instead of wrapping.
      case 2: return int64_t(random()) - int64_t(random());
      case 3: return double(random()) / 1000.0;
      // Multiples of 2^32, which pass the int64_t maximum once the random number reaches 2^31.
      case 4: return uint64_t(random()) << 32;
      case 5: return texts[random() % texts.size()] + texts[random() % texts.size()];
      case 6: {
        json a = json::array();
        for (size_t n = random() % 4; n > 0; --n) a.push_back(make(depth + 1));
        return a;
      }
      default: {
        json o = json::object();
        // A repeated key overwrites the earlier member, so the object may end up with fewer than
        // n.
        for (size_t n = random() % 4; n > 0; --n) o[texts[random() % texts.size()]] = make(depth + 1);
        return o;
      }
    }
  };
  const std::string bytes = "{}[],:\"\\0123456789.-+eEtrufalsn \u00e9\xff\x01";
  int differences = 0;
  for (int i = 0; i < 3000 && differences < 10; ++i) {
    const json value = make(0);
    std::string text = value.dump(random() % 2 == 0 ? -1 : 1);
    // Both sides read the dumped text; value itself is not compared, as a positive int64_t would
    // come back as unsigned.
    ASSERT_TRUE(readsAsTheParser(text)) << text;
    ASSERT_TRUE(readsAsTheParser(text, kTight)) << text;
    // A byte put in, taken out or changed.
    const size_t at = random() % (text.size() + 1);
    // The position may equal the size: an insertion then appends, while the other two leave the
    // text as it is.
    switch (random() % 3) {
      case 0: text.insert(at, 1, bytes[random() % bytes.size()]); break;
      case 1: if (at < text.size()) text.erase(at, 1); break;
      default: if (at < text.size()) text[at] = bytes[random() % bytes.size()]; break;
    }
    // The mutated text may still be valid JSON or not; what counts is that both readers agree.
    // Mismatches are logged without stopping, until ten have been seen.
    if (!readsAsTheParser(text) || !readsAsTheParser(text, kTight)) {
      ADD_FAILURE() << text;
      ++differences;
    }
  }
}
