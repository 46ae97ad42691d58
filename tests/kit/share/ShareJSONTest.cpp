#include "kit/share/ShareJSON.h"

#include <gtest/gtest.h>

#include <random>

using namespace bc;
using nlohmann::json;

namespace {

// The same value of the same kinds all through (the parser's own == takes
// an unsigned 5 for an integer 5).
bool sameValue(const json& a, const json& b) {
  if (a.is_discarded() || b.is_discarded()) return a.is_discarded() && b.is_discarded();
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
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

bool readsAsTheParser(const std::string& text) {
  return sameValue(Share::readJSON(text), json::parse(text, nullptr, false));
}

} // namespace

TEST(ShareJSON, ReadsAsTheParser) {
  using namespace std::string_literals;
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
  for (const auto& c : cases) EXPECT_TRUE(readsAsTheParser(c)) << c;
}

TEST(ShareJSON, ReadsRandomDocumentsAndTheirMutationsAsTheParser) {
  std::mt19937 random(39);
  const std::vector<std::string> texts = {"", "a", "\u00e9", "\"", "\\", "\n", "\x01", "/", "b64", "\ud7ff"};
  std::function<json(int)> make = [&](int depth) -> json {
    switch (random() % (depth > 3 ? 6 : 8)) {
      case 0: return nullptr;
      case 1: return random() % 2 == 0;
      case 2: return int64_t(random()) - int64_t(random());
      case 3: return double(random()) / 1000.0;
      case 4: return uint64_t(random()) << 32;
      case 5: return texts[random() % texts.size()] + texts[random() % texts.size()];
      case 6: {
        json a = json::array();
        for (size_t n = random() % 4; n > 0; --n) a.push_back(make(depth + 1));
        return a;
      }
      default: {
        json o = json::object();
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
    ASSERT_TRUE(readsAsTheParser(text)) << text;
    // A byte put in, taken out or changed.
    const size_t at = random() % (text.size() + 1);
    switch (random() % 3) {
      case 0: text.insert(at, 1, bytes[random() % bytes.size()]); break;
      case 1: if (at < text.size()) text.erase(at, 1); break;
      default: if (at < text.size()) text[at] = bytes[random() % bytes.size()]; break;
    }
    if (!readsAsTheParser(text)) {
      ADD_FAILURE() << text;
      ++differences;
    }
  }
}
