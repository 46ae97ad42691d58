// The parts list and its search give what the plain steps give
// (reference/): the same parts in the same order, on mixed stores with
// texts beyond ASCII, and after the parts change between two searches,
// through the store's own connection or another one.

#include <gtest/gtest.h>

#include "HostConnection.h"
#include "TempDir.h"
#include "kit/store/Store.h"
#include "reference/MixedStore.h"
#include "reference/Reference.h"

using namespace bc;

namespace {

// Parts whose texts differ in case beyond ASCII, and which match a search
// through one column only.
void addSearchParts(Store& s) {
  s.addPart("Über Kabel", "", "", "", "", "m", std::nullopt, "");
  s.addPart("über kabel", "", "", "", "", "m", std::nullopt, "");
  s.addPart("KABELÜBERGANG", "", "", "", "", "", std::nullopt, "");
  s.addPart("ΟΔΟΣ Schild", "", "", "", "", "", std::nullopt, "");  // lower-cased with a final ς
  s.addPart("σίγμα", "", "", "", "", "", std::nullopt, "");
  s.addPart("İstanbul Relais", "", "", "", "", "", std::nullopt, "");  // İ lowers to i and a dot above
  s.addPart("Plain widget", "Zebratronics", "", "", "", "", std::nullopt, "");
  s.addPart("Other widget", "", "QX-7781", "", "", "", std::nullopt, "");
  int64_t gone = s.addPart("Vanished Relais", "Zebratronics", "", "", "", "", std::nullopt, "");
  s.markGone("parts", gone);
}

const std::vector<std::string> kSearches = {
    "", "   ", "\t \u3000", "ü", "Ü", "über", "ÜBER", "kabel", "σ", "Σ", "ς", "οδος", "ΟΔΟΣ", "i\u0307", "İ", "i",
    "istanbul", "zebra", "qx-77", "relais", "vanished", "widget", "10k", "a", "e", " 0603 ", "no such part",
    std::string("a\0b", 3)};

// A store file with the search parts, and a second connection to it.
struct TwoConnections {
  test::TempDir dir;
  const std::string path = dir.file("parts.brindlecove");
  std::shared_ptr<Store> s = [this] {
    auto made = Store::create(path, "ann", "Acme");
    addSearchParts(*made);
    return made;
  }();
  std::shared_ptr<Store> other = Store::open(path, "bob");
  const int64_t widget = *s->partID("Plain widget");
};

} // namespace

TEST(PartsListSameAsBefore, SearchesOnMixedStores) {
  for (unsigned seed = 1; seed <= (test::servedStores() ? 1u : 3u); ++seed) {
    auto s = Store::create(":memory:", "ann", "Acme");
    test::fillMixed(*s, seed);
    addSearchParts(*s);
    // Each search twice and in turn, so later ones meet what earlier ones kept.
    for (int round = 0; round < 2; ++round)
      for (const auto& search : kSearches)
        EXPECT_EQ(s->partsList(search), reference::partsList(*s, search)) << "seed " << seed << " '" << search << "'";
  }
}

// A rename between two searches shows in the second, whichever connection
// made it: the store's own, in a level that is then undone or kept, or a
// second connection to the same file.
TEST(PartsListSameAsBefore, ChangesBetweenSearchesShow) {
  TwoConnections both;
  auto& s = both.s;
  auto& other = both.other;
  const int64_t widget = both.widget;
  auto same = [&](const std::string& search) {
    EXPECT_EQ(s->partsList(search), reference::partsList(*s, search)) << search;
  };
  auto names = [&](const std::string& search) {
    std::vector<std::string> out;
    for (const auto& p : s->partsList(search)) out.push_back(p.name);
    return out;
  };

  ASSERT_EQ(names("widget"), (std::vector<std::string>{"Other widget", "Plain widget"}));
  other->updatePart(widget, {{"name", std::string("Plain gadget")}});
  EXPECT_EQ(names("widget"), (std::vector<std::string>{"Other widget"}));
  EXPECT_EQ(names("gadget"), (std::vector<std::string>{"Plain gadget"}));
  same("widget");

  other->updatePart(widget, {{"maker", std::string("Yakworks")}});  // a column searched but not shown
  EXPECT_TRUE(names("zebra").empty());
  EXPECT_EQ(names("yak"), (std::vector<std::string>{"Plain gadget"}));

  s->begin();
  s->updatePart(widget, {{"name", std::string("Plain gizmo")}});
  EXPECT_EQ(names("gizmo"), (std::vector<std::string>{"Plain gizmo"}));
  s->end(false);
  EXPECT_TRUE(names("gizmo").empty());
  EXPECT_EQ(names("gadget"), (std::vector<std::string>{"Plain gadget"}));

  s->updatePart(widget, {{"name", std::string("Plain ÄRGERNIS")}});
  EXPECT_EQ(names("ärger"), (std::vector<std::string>{"Plain ÄRGERNIS"}));
  other->markGone("parts", widget);
  EXPECT_TRUE(names("ärger").empty());
  other->addPart("Fresh widget", "", "", "", "", "", std::nullopt, "");
  EXPECT_EQ(names("widget"), (std::vector<std::string>{"Fresh widget", "Other widget"}));
  for (const auto& search : kSearches) same(search);
}

// On a shared store the host's own connection changes what a remote store
// reads; in the local program that connection is the store's own.
TEST(PartsListSameAsBefore, ChangesThroughTheHostShow) {
  auto s = Store::create(":memory:", "ann", "Acme");
  addSearchParts(*s);
  ASSERT_EQ(s->partsList("kabel").size(), 3u);
  test::hostConnection(*s).exec("UPDATE parts SET name = 'Über Leitung' WHERE name = 'über kabel'");
  EXPECT_EQ(s->partsList("kabel").size(), 2u);
  EXPECT_EQ(s->partsList("leitung"), reference::partsList(*s, "leitung"));
}

// A part picker's names are those of the parts list, in its order, read
// again after every change, whichever connection made it.
TEST(PartsListSameAsBefore, PickerNamesFollowEveryChange) {
  TwoConnections both;
  auto& s = both.s;
  auto& other = both.other;
  const int64_t widget = both.widget;
  auto same = [&](const char* after) {
    std::vector<std::pair<int64_t, std::string>> picked, listed;
    for (const auto& p : s->namesByName()) picked.emplace_back(p.id, p.name);
    for (const auto& p : s->partsList("")) listed.emplace_back(p.id, p.name);
    EXPECT_EQ(picked, listed) << after;
  };

  same("first read");
  same("read again, nothing changed");
  // One list is shared while nothing changes, and a list held stays as it
  // was read whatever is read after it.
  const auto held = s->sharedNamesByName();
  EXPECT_EQ(s->sharedNamesByName(), held);
  const auto heldNames = s->namesByName();
  other->updatePart(widget, {{"name", std::string("Aardvark widget")}});
  same("renamed through another connection");
  EXPECT_NE(s->sharedNamesByName(), held);
  ASSERT_EQ(held->size(), heldNames.size());
  for (size_t row = 0; row < held->size(); ++row) {
    EXPECT_EQ(held->id(row), heldNames[row].id);
    EXPECT_EQ(held->name(row), heldNames[row].name);
  }
  s->begin();
  s->updatePart(widget, {{"name", std::string("Zz widget")}});
  same("renamed inside a level");
  s->end(false);
  same("the level undone");
  s->updatePart(widget, {{"name", std::string("über widget")}});
  same("renamed through the store's own connection");
  other->markGone("parts", widget);
  same("gone through another connection");
  s->addPart("Äpfel", "", "", "", "", "", std::nullopt, "");
  same("added");
  test::hostConnection(*s).exec("UPDATE parts SET name = 'Über Leitung' WHERE name = 'über kabel'");
  same("renamed through the sharing host's connection");
}

// The picker's names come in the order of the index on names where that is
// the order wanted, and are sorted where it is not: either way the order
// of partsList(""), equal names by the table's order.
TEST(PartsListSameAsBefore, PickerNamesInEveryKindOfOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> inserts; // rows for `INSERT INTO parts (id, name, gone) VALUES ...`
  };
  const std::vector<Case> cases = {
      {"ASCII names equal but for case, in no order of ids",
       {"(7, 'beta', 0)", "(3, 'Alpha', 0)", "(5, 'BETA', 0)", "(2, 'alpha', 0)", "(9, 'Beta', 0)"}},
      {"names alike for many bytes",
       {"(1, 'JST XH 9 pin v10', 0)", "(2, 'JST XH 9 pin v1', 0)", "(3, 'jst xh 9 pin V2', 0)",
        "(4, 'JST XH 9 pin v1 ', 0)"}},
      {"names stored as numbers, empty or missing",
       {"(1, '9', 0)", "(2, 42, 0)", "(3, '', 0)", "(4, NULL, 0)", "(5, '10k', 0)", "(6, 4.5, 0)"}},
      {"names beyond ASCII", {"(1, 'Zebra', 0)", "(2, 'über', 0)", "(3, 'Über', 0)", "(4, 'äpfel', 0)", "(5, 'Apfel', 0)"}},
      {"gone parts among live ones",
       {"(1, 'b', 1)", "(2, 'a', 0)", "(3, 'B', 0)", "(4, 'A', 1)", "(5, 'c', 0)", "(6, 'a', 1)"}},
      {"ids far apart", {"(1000000, 'relay', 0)", "(5, 'Relay', 0)", "(1, 'resistor', 0)", "(99999, 'RELAY', 0)"}},
      {"no live parts", {"(1, 'only', 1)"}},
  };
  for (const Case& c : cases) {
    auto s = Store::create(":memory:", "ann", "Acme");
    for (const char* row : c.inserts) s->db->exec(std::string("INSERT INTO parts (id, name, gone) VALUES ") + row);
    std::vector<std::pair<int64_t, std::string>> picked, listed;
    for (const auto& p : s->namesByName()) picked.emplace_back(p.id, p.name);
    for (const auto& p : s->partsList("")) listed.emplace_back(p.id, p.name);
    EXPECT_EQ(picked, listed) << c.what;
  }
}
