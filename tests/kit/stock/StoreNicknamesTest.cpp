// Nicknames, substitutes and the remembered mappings of parts lists.
#include <gtest/gtest.h>

#include "kit/store/Store.h"

using namespace bc;

namespace {

// Each test builds a fresh in-memory store, puts bare parts in with plain SQL, then drives the
// nickname, substitute and mapping calls on it. Outcomes are read two ways: through the store's
// own lists, which leave out gone rows, and through raw rows and history, where gone rows and
// every logged step still show. History is filtered by table name, so records about other tables
// never disturb the counts and indexes the tests rely on.
int64_t rawPart(Store& s, const std::string& name) {
  s.db->query("INSERT INTO parts (name, unit) VALUES (?, 'piece')", {name});
  return s.db->lastID();
}

struct HistoryLine {
  std::string action, tbl, row, before, after;
};

// Keeps the order in which history() gives its records, which the tests read as call order: index
// 0 is the first call's record and back() the latest. A record without an earlier or later row has
// empty text on that side.
std::vector<HistoryLine> historyOf(Store& s, const std::string& table) {
  std::vector<HistoryLine> out;
  for (const auto& r : s.history())
    if (r["tbl"].string() == table)
      out.push_back({r["action"].string(), r["tbl"].string(), r["row"].string(), r["before"].string(),
                     r["after"].string()});
  return out;
}

} // namespace

TEST(StoreNicknames, AddKeepsOneLiveTextPerSquashedForm) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t a = rawPart(*s, "A"), b = rawPart(*s, "B");

  // The outer spaces go from the stored text, while the squashed form also loses the hyphen and
  // capitals: "R1-10k" becomes "r110k". "r1 10K" below squashes to the same form, so it counts as
  // the same nickname.
  auto id = s->addNickname(a, "  R1-10k  ");
  ASSERT_TRUE(id);
  auto stored = s->row("nicknames", "id = ?", {*id});
  EXPECT_EQ((*stored)["text"].string(), "R1-10k");
  EXPECT_EQ((*stored)["squashed"].string(), "r110k");
  EXPECT_EQ((*stored)["part"].int_(), a);
  auto added = historyOf(*s, "nicknames");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].action, "add");
  EXPECT_EQ(added[0].row, "{\"id\":" + std::to_string(*id) + "}");
  EXPECT_EQ(added[0].before, "");

  // The same squashed form: same id, nothing written, the first text stays.
  EXPECT_EQ(s->addNickname(a, "r1 10K"), id);
  EXPECT_EQ(historyOf(*s, "nicknames").size(), 1u);
  EXPECT_EQ(s->nicknames(a), (std::vector<NicknameEntry>{{*id, "R1-10k"}}));

  // No letter or digit: refused, nothing stored.
  EXPECT_EQ(s->addNickname(a, "--"), std::nullopt);
  EXPECT_EQ(s->addNickname(a, ""), std::nullopt);
  EXPECT_EQ(s->addNickname(a, "\t\n"), std::nullopt);

  // The same nickname on another part is a row of its own.
  auto onB = s->addNickname(b, "R1-10k");
  ASSERT_TRUE(onB);
  EXPECT_NE(*onB, *id);

  // Removed and added again: a new row; the old one stays gone.
  s->markGone("nicknames", *id);
  EXPECT_TRUE(s->nicknames(a).empty());
  auto again = s->addNickname(a, "R1-10k\n");
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *id);
  EXPECT_EQ((*s->row("nicknames", "id = ?", {*id}))["gone"].int_(), 1);
  // Only spaces and tabs are trimmed, not line breaks.
  EXPECT_EQ(s->nicknames(a), (std::vector<NicknameEntry>{{*again, "R1-10k\n"}}));

  auto c = s->addNickname(a, "Zed");
  EXPECT_EQ(s->nicknames(a), (std::vector<NicknameEntry>{{*again, "R1-10k\n"}, {*c, "Zed"}}));
}

TEST(StoreNicknames, SubstitutesAreOneWayAndRevived) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t a = rawPart(*s, "A"), b = rawPart(*s, "B");

  s->addSubstitute(a, a);  // nothing at all
  EXPECT_TRUE(s->db->query("SELECT * FROM substitutes").empty());
  EXPECT_TRUE(historyOf(*s, "substitutes").empty());

  s->addSubstitute(a, b);
  s->addSubstitute(a, b);
  EXPECT_EQ(s->substitutes(a), (std::vector<SubstituteEntry>{{b, "B"}}));
  EXPECT_TRUE(s->substitutes(b).empty());
  s->removeSubstitute(a, b);
  EXPECT_TRUE(s->substitutes(a).empty());
  s->addSubstitute(a, b);
  EXPECT_EQ(s->substitutes(a).size(), 1u);
  EXPECT_EQ(s->db->query("SELECT * FROM substitutes").size(), 1u);  // the same row came back

  // One record per call, in order: add, repeated add, removal, revival. The repeated add changes
  // nothing yet is logged as a change whose before and after are equal.
  auto h = historyOf(*s, "substitutes");
  ASSERT_EQ(h.size(), 4u);
  // A substitute has no id of its own, so the pair is its key. These texts are compared exactly,
  // so their keys must stand in sorted order without spaces.
  const std::string key = "{\"part\":" + std::to_string(a) + ",\"sub\":" + std::to_string(b) + "}";
  const std::string live = "{\"gone\":0,\"part\":" + std::to_string(a) + ",\"sub\":" + std::to_string(b) + "}";
  const std::string gone = "{\"gone\":1,\"part\":" + std::to_string(a) + ",\"sub\":" + std::to_string(b) + "}";
  EXPECT_EQ(h[0].action, "add");
  EXPECT_EQ(h[0].row, key);
  EXPECT_EQ(h[0].before, "");
  EXPECT_EQ(h[0].after, live);
  EXPECT_EQ(h[1].action, "change");
  EXPECT_EQ(h[1].before, live);
  EXPECT_EQ(h[1].after, live);
  EXPECT_EQ(h[2].action, "gone");
  EXPECT_EQ(h[2].after, gone);
  EXPECT_EQ(h[3].action, "change");
  EXPECT_EQ(h[3].before, gone);

  // Removing a pair that never was still leaves its record.
  s->removeSubstitute(b, a);
  auto last = historyOf(*s, "substitutes").back();
  EXPECT_EQ(last.action, "gone");
  EXPECT_EQ(last.before, "");
  EXPECT_EQ(last.after, "");

  // A gone substitute part drops out while its pair stays live.
  s->markGone("parts", b);
  // The list looks at the gone mark of the substitute part as well as that of the pair, so marking
  // a part gone needs no update of its pairs.
  EXPECT_TRUE(s->substitutes(a).empty());
  EXPECT_EQ((*s->row("substitutes", "part = ? AND sub = ?", {a, b}))["gone"].int_(), 0);
}

TEST(StoreNicknames, SubstitutesSortByLowerCasedName) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t a = rawPart(*s, "A");
  int64_t rb = rawPart(*s, "resistor b"), ra = rawPart(*s, "Resistor A"), relay = rawPart(*s, "relay");
  int64_t twin1 = rawPart(*s, "TWIN"), twin2 = rawPart(*s, "twin");
  // Added out of order on purpose. Plain byte order would put "Resistor A" and "TWIN" before
  // "relay"; the lower-cased names give relay, resistor a, resistor b. The twins tie, and the one
  // with the lower id, also added first, leads.
  for (int64_t sub : {rb, ra, relay, twin1, twin2}) s->addSubstitute(a, sub);
  std::vector<SubstituteEntry> expected = {
      {relay, "relay"}, {ra, "Resistor A"}, {rb, "resistor b"}, {twin1, "TWIN"}, {twin2, "twin"}};
  EXPECT_EQ(s->substitutes(a), expected);
}

TEST(StoreNicknames, SaveMappingReplacesTheWholeMapping) {
  auto s = Store::create(":memory:", "ann", "Acme");
  s->saveMapping("check:amp-board.csv", {{"Qty/Board", "qty"}, {"Designator", "reference"}});
  s->saveMapping("check:amp-board.csv", {{"Part", "name"}, {"Comment", "skip"}});
  auto rows = s->db->query("SELECT source, columns FROM mappings");
  ASSERT_EQ(rows.size(), 1u);
  // Nothing of the first save is merged in: "Qty/Board" and "Designator" are gone. The keys are
  // stored sorted, Comment before Part, though the call lists Part first.
  EXPECT_EQ(rows[0]["columns"].string(), R"({"Comment":"skip","Part":"name"})");
  s->saveMapping("check:x.csv", {{"Qty/Board", "qty"}});
  EXPECT_EQ(s->db->query("SELECT columns FROM mappings WHERE source = 'check:x.csv'")[0]["columns"].string(),
            R"({"Qty\/Board":"qty"})");
  // Unlike nicknames and substitutes, mappings are saved without any history record.
  EXPECT_TRUE(historyOf(*s, "mappings").empty());
}
