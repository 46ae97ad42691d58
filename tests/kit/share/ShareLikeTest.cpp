#include "kit/share/ShareLike.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "kit/share/ShareHost.h"
#include "kit/store/Store.h"

using namespace bc;
using Outcome = ShareLike::Outcome;

TEST(ShareLike, Matches) {
  using namespace std::string_literals;
  struct Case {
    std::string pattern, text;
    uint32_t escape;
    Outcome outcome;
  };
  const auto yes = Outcome::match, no = Outcome::noMatch;
  const Case cases[] = {
      {"doc:%", "doc:Acme", 0, yes},
      {"doc:%", "DOC:", 0, yes},  // ASCII letters in either case
      {"doc:%", "do", 0, no},
      {"%", "", 0, yes},
      {"", "", 0, yes},
      {"", "a", 0, no},
      {"_", "", 0, no},
      {"a_c", "a\u00e9c", 0, yes},  // "_" is one character, not one byte
      {"a__c", "a\u00e9c", 0, no},
      {"\u00c9", "\u00e9", 0, no},  // no case beyond ASCII
      {"%b%b", "abab", 0, yes},
      {"%b%b%", "abca", 0, no},
      {"a\\%", "a%", '\\', yes},
      {"a\\%", "ab", '\\', no},
      {"a\\", "a\\", '\\', no},  // an escape at the end matches nothing
      {"%%", "%", '%', yes},     // the escape wins over the wildcard
      {"%", "", '%', no},
      {"a", "a\0b"s, 0, yes},  // both end at a zero byte
      {"a\0b"s, "a", 0, yes},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShareLike::match(c.pattern, c.text, c.escape), c.outcome) << c.pattern << " / " << c.text;
}

TEST(ShareLike, StopsWhenAsked) {
  // Every position of the text tries the whole pattern: text × pattern steps.
  const std::string text(64 << 10, 'a');
  const std::string pattern = "%" + std::string(62, 'a') + "b";
  int asked = 0;
  EXPECT_EQ(ShareLike::match(pattern, text, 0, [&] { return ++asked < 3; }), Outcome::stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ShareLike::match(pattern, text + "b", 0), Outcome::match);
}

namespace {

// One answer of a statement, or its error.
std::string answerOf(SQLite& db, const std::string& sql, const SQLParams& params) {
  try {
    auto rows = db.rows(sql, params).rows;
    const SQLValue& v = rows.at(0).at(0);
    return v.isNull() ? "null" : std::to_string(*v.int_());
  } catch (const SQLError& e) {
    return e.description;
  }
}

} // namespace

TEST(ShareLike, AnswersAsTheBuiltInLike) {
  // The shared store's connection has its own like(); a fresh one the built-in.
  auto db = std::dynamic_pointer_cast<SQLite>(Store::create(":memory:", "ann", "Acme")->db);
  ShareHost host(db);
  SQLite builtIn(":memory:");

  // Pieces of patterns and texts: wildcards, escapes, letters in both cases,
  // and UTF-8 of every shape (a lone lead byte, a stray continuation byte,
  // an overlong form, a surrogate, U+FFFF, a zero byte).
  const std::vector<std::string> pieces = {"a", "A", "b", "%", "_", "\\", "\u00e9", "\u00c9", "\xC3", "\x80", "\xFF",
                                           "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\x80", "\xEF\xBF\xBF",
                                           std::string(1, '\0')};
  const std::vector<std::optional<std::string>> escapes = {"\\", "%", "_", "a", "\u00e9", "", "ab", "\x80\x80",
                                                           std::nullopt};
  // A few letters and the wildcards alone, in longer texts: more matches,
  // and more ways to reach them.
  const std::vector<std::string> few = {"a", "A", "b", "%", "_"};
  std::mt19937 random(39);
  auto some = [&](const std::vector<std::string>& from, size_t most) {
    std::string s;
    for (size_t n = random() % (most + 1); n > 0; --n) s += from[random() % from.size()];
    return s;
  };
  auto differ = [&](const std::string& sql, const SQLParams& params) {
    std::string ours = answerOf(*db, sql, params), theirs = answerOf(builtIn, sql, params);
    EXPECT_EQ(ours, theirs) << sql;
    return ours != theirs;
  };
  int differences = 0, matches = 0;
  for (int i = 0; i < 12000 && differences < 10; ++i) {
    const bool wide = i % 2 == 0;
    const std::string pattern = wide ? some(pieces, 6) : some(few, 8), text = wide ? some(pieces, 9) : some(few, 16);
    differences += differ("SELECT like(?1, ?2)", {pattern, text});
    differences += differ("SELECT ?2 NOT LIKE ?1", {pattern, text});
    const auto& escape = escapes[random() % escapes.size()];
    differences += differ("SELECT ?2 LIKE ?1 ESCAPE ?3", {pattern, text, escape});
    matches += answerOf(builtIn, "SELECT like(?1, ?2)", {pattern, text}) == "1";
  }
  EXPECT_GT(matches, 600);
  // Values of other kinds, and the pattern limit.
  const SQLParams values = {SQLParam(), 12, 1.5, Bytes{'a'}, "1%", "a"};
  for (const auto& p : values)
    for (const auto& t : values) differ("SELECT like(?1, ?2), like(?1, ?2, '!')", {p, t});
  for (sqlite3* c : {db->db, builtIn.db}) sqlite3_limit(c, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 4);
  for (const char* p : {"abcd", "abcde", "\u00e9\u00e9", "\u00e9\u00e9a"}) differ("SELECT like(?1, 'x')", {p});
  EXPECT_EQ(differences, 0);
}
