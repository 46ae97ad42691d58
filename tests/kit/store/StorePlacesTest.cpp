/*
 * Checks how Store keeps places as a tree and how it counts stock at them. Place tests go from
 * adding and listing to paths, lookup by path and renaming; stock tests go from writing single
 * counts to the sums and sorted lists read from them. A rule shared by both halves is what a gone
 * place does: it disappears itself, while places below it drop out of the tree but can still be
 * found by a lone name and still count as stock. States the store's own operations do not make,
 * such as loops or NULL flags, are written by direct SQL.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingDB.h"
#include "kit/base/Clock.h"
#include "kit/base/Json.h"
#include "kit/store/Store.h"
#include "ErrorOf.h"
#include "FixedClock.h"

using namespace bc;
using bc::testing::RecordedStore;
using Path = std::vector<std::string>;

namespace {

using test::FixedClock;

// Adds a place without a parent, in other words at the top level of the tree. The kind is left
// empty by tests that do not look at it.
int64_t top(Store& s, const std::string& name, const std::string& kind = "") {
  return s.addPlace(name, std::nullopt, kind);
}

} // namespace

// ---- Places -------------------------------------------------------------------

TEST(StorePlaces, AddPlacePositionsCountGoneSiblings) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // A, B and C are top-level siblings, with B gone before C is added. The drawer starts a new
  // group of siblings below A.
  int64_t a = top(*s, "A", "room");
  int64_t b = top(*s, "B");
  s->markGone("places", b);
  int64_t c = top(*s, "C");
  int64_t child = s->addPlace("  drawer ", a, "drawer");
  // Reads the column straight from the table, because the tree leaves out gone places and does not
  // return the position. value() throws if the row is missing, which fails the test.
  auto pos = [&](int64_t id) { return s->row("places", "id = ?", {id}).value()["position"].int_(); };
  EXPECT_EQ(pos(a), 0);
  EXPECT_EQ(pos(b), 1);
  EXPECT_EQ(pos(c), 2);  // counts the gone sibling
  // Positions are counted per parent, so the first child starts at 0 again although three
  // top-level places exist.
  EXPECT_EQ(pos(child), 0);
  SQLRow r = *s->row("places", "id = ?", {child});
  EXPECT_EQ(r["name"].string(), "  drawer ");  // stored as given
  EXPECT_EQ(r["parent"].int_(), a);

  auto h = s->history();
  // Four adds and the marking as gone, which is logged too, so the child's record is at index 4.
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[4]["action"].string(), "add");
  EXPECT_EQ(h[4]["tbl"].string(), "places");
  EXPECT_EQ(h[4]["row"].string(), "{\"id\":" + std::to_string(child) + "}");
  EXPECT_EQ(h[4]["before"].string(), "");
  EXPECT_EQ(h[4]["after"].string(), Json::compact(Json::image(r)));
}

TEST(StorePlaces, TreeIsDepthFirstAndSkipsGoneBranches) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t room = top(*s, "Room", "room");
  int64_t shelf = s->addPlace("Shelf", room, "shelf");
  int64_t drawer = s->addPlace("Drawer", shelf, "drawer");
  int64_t bench = s->addPlace("Bench", room, "");
  int64_t store = top(*s, "Store");
  // Equal positions (which addPlace never makes) list by id.
  int64_t twin = s->addPlace("Twin", store, "");
  int64_t twin2 = s->addPlace("Twin", store, "");
  // addPlace gave the twins 0 and 1. With both at 0 the position no longer decides, and the lower
  // id must come first.
  s->db->query("UPDATE places SET position = 0 WHERE id IN (?, ?)", {twin, twin2});

  // After the kind comes the depth, which is one less than the length of the path. Drawer stands
  // before Bench because everything below Shelf is listed before Shelf's next sibling.
  EXPECT_EQ(s->placesTree(), (std::vector<PlaceRow>{
                                 {room, "Room", "room", 0, {"Room"}},
                                 {shelf, "Shelf", "shelf", 1, {"Room", "Shelf"}},
                                 {drawer, "Drawer", "drawer", 2, {"Room", "Shelf", "Drawer"}},
                                 {bench, "Bench", "", 1, {"Room", "Bench"}},
                                 {store, "Store", "", 0, {"Store"}},
                                 {twin, "Twin", "", 1, {"Store", "Twin"}},
                                 {twin2, "Twin", "", 1, {"Store", "Twin"}},
                             }));

  // Hides the Drawer as well, although its own flag is not set: the walk never goes below a gone
  // place.
  s->markGone("places", shelf);
  // Below a missing place, in a loop, or under a text parent that is no number.
  int64_t orphan = s->addPlace("Orphan", 999, "");
  // LoopA is a normal top-level place at first and then gets its own child as parent. After that
  // neither can be reached from the top, so both stay out and the walk still ends.
  int64_t loopA = top(*s, "LoopA");
  int64_t loopB = s->addPlace("LoopB", loopA, "");
  s->db->query("UPDATE places SET parent = ? WHERE id = ?", {loopB, loopA});
  int64_t textParent = top(*s, "Text parent");
  // A parent that cannot be read as an id counts as no parent, so this place is listed at the top
  // level instead of being lost like the orphan.
  s->db->query("UPDATE places SET parent = 'none' WHERE id = ?", {textParent});
  (void)orphan;

  std::vector<int64_t> ids;
  for (const auto& p : s->placesTree()) ids.push_back(p.id);
  // Only the text parent is new compared with the list above. The orphan and the two looped places
  // are missing, and so is everything from Shelf down.
  EXPECT_EQ(ids, (std::vector<int64_t>{room, bench, store, twin, twin2, textParent}));
}

TEST(StorePlaces, DeepChainsDoNotExhaustTheStack) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Every row of the tree carries its whole path, so the tree is kept to a
  // depth whose paths still fit in memory; the path walk goes deeper.
  auto chain = [&](int n) {
    // Empties the table first, so that the ids can run from 1 to n again when the second chain is
    // built.
    s->db->exec("DELETE FROM places");
    // Makes a single line of places in one statement: place i lies in place i - 1, and place 1 has
    // no parent. Thousands of addPlace calls would also write as many history rows.
    s->db->query(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO places (id, name, parent, kind, position) "
        "SELECT i, 'p' || i, CASE WHEN i = 1 THEN NULL ELSE i - 1 END, '', 0 FROM n",
        {n});
  };
  chain(1000);
  auto tree = s->placesTree();
  // 1000 rows with paths of 1 to 1000 names already hold 1000 * 1001 / 2 = 500500 names. At 50000
  // places it would be more than 1.2 billion, so the longer chain is used for one path only.
  ASSERT_EQ(tree.size(), 1000u);
  EXPECT_EQ(tree.back().depth, 999);
  EXPECT_EQ(tree.back().path.front(), "p1");
  chain(50000);
  // Asks for the deepest place, so all 50000 levels are climbed. A walk that called itself once
  // per level could run out of stack here.
  auto path = s->placePath(50000);
  ASSERT_EQ(path.size(), 50000u);
  EXPECT_EQ(path.front(), "p1");
}

TEST(StorePlaces, PlacePathNamesGoneAncestors) {
  RecordedStore s;
  int64_t room = top(*s, "Room");
  int64_t shelf = s->addPlace("Shelf", room, "");
  int64_t drawer = s->addPlace("Drawer", shelf, "");
  s->markGone("places", shelf);
  // A path is a name to show, so the gone shelf still appears in it, unlike in the tree, where the
  // whole branch is left out.
  EXPECT_EQ(s->placePath(drawer), (Path{"Room", "Shelf", "Drawer"}));
  EXPECT_EQ(s->placePath(room), (Path{"Room"}));
  // An unknown id gives an empty path and no error, so the caller has to tell it apart by its
  // length.
  EXPECT_EQ(s->placePath(12345), Path{});

  // A parent naming a missing row ends the path there.
  int64_t orphan = s->addPlace("Orphan", 999, "");
  EXPECT_EQ(s->placePath(orphan), (Path{"Orphan"}));
  // A real parent reads truncated, as an id does.
  s->db->query("UPDATE places SET parent = 1.9 WHERE id = ?", {orphan});
  // 1.9 is cut to 1, the id of Room as the first place of this store. Rounding would give 2 and
  // put the orphan below the shelf.
  EXPECT_EQ(s->placePath(orphan), (Path{"Room", "Orphan"}));
  // A loop made outside the store's operations ends before the repeated place.
  s->db->query("UPDATE places SET parent = ? WHERE id = ?", {drawer, room});
  // The climb goes Drawer, Shelf, Room, and Room's parent is now Drawer, which has been seen
  // already, so it stops there.
  EXPECT_EQ(s->placePath(drawer), (Path{"Room", "Shelf", "Drawer"}));
  // Starting outside the loop, the climb goes Orphan, Room, Drawer, Shelf and would meet Room
  // again. Each place appears once, listed from the last one reached.
  EXPECT_EQ(s->placePath(orphan), (Path{"Shelf", "Drawer", "Room", "Orphan"}));

  s.db->statements.clear();
  s->placePath(drawer);
  // The whole climb is one statement, however deep the place lies, and that holds for a looped
  // path as well.
  EXPECT_EQ(s.db->statements.size(), 1u);
}

TEST(StorePlaces, FindPlaceByPathAndLoneName) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t shelf = top(*s, "Shelf");
  int64_t drawer3 = s->addPlace("Drawer 3", shelf, "");
  int64_t cab = top(*s, "Cabinet");
  // Inner is made first and its id is used at once as the parent, so the Box lies two levels below
  // Cabinet.
  int64_t deep = s->addPlace("Box", s->addPlace("Inner", cab, ""), "");
  int64_t goneRoom = top(*s, "Gone room");
  int64_t underGone = s->addPlace("Hidden", goneRoom, "");
  s->markGone("places", goneRoom);
  int64_t twinA = s->addPlace("Twin", shelf, "");
  int64_t twinB = s->addPlace("Twin", cab, "");
  // Set only after the cases have run. A top-level box added now would change the answer for the
  // lone name "Box", which must find the deep one first.
  int64_t topBox = 0;
  (void)twinA;
  (void)twinB;

  struct Case {
    Path path;
    std::optional<int64_t> found;
  };
  // A path is followed level by level from the top through live places, with ASCII case ignored.
  // Only a path of one name may fall back to a search of all places, and then exactly one live
  // place must fit: "Hidden" is found that way, but not through its gone room.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"shelf"}, shelf},
      {{"SHELF", "drawer 3"}, drawer3},
      {{"drawer 3"}, drawer3},              // one name: the only live one anywhere
      {{"Box"}, deep},                      // at any depth
      {{"Hidden"}, underGone},              // also below a gone place
      {{"Gone room"}, std::nullopt},        // gone itself
      {{"Gone room", "Hidden"}, std::nullopt},
      {{"Twin"}, std::nullopt},             // two places of that name
      {{"Cabinet", "Box"}, std::nullopt},   // a longer path has no fallback
      {{"Shelf", "Drawer 3 "}, std::nullopt},  // no trimming
      {{"Shelf", "Nothing"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Joins the names for the failure message, for example "/Cabinet/Box". An empty path shows as
    // an empty text.
    std::string shown;
    for (const auto& n : c.path) shown += "/" + n;
    EXPECT_EQ(s->findPlace(c.path), c.found) << shown;
  }

  // A top-level place of the name wins over the one-name search.
  topBox = top(*s, "box");
  // Two places now bear this name, which would make the fallback return nothing. The top level is
  // tried first, so it never comes to that.
  EXPECT_EQ(s->findPlace({"BOX"}), topBox);
}

TEST(StorePlaces, NamesFoldOnlyASCIICase) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t upper = top(*s, "Ärmel");
  EXPECT_EQ(s->findPlace({"ärmel"}), std::nullopt);
  // The letters R to L differ only in ASCII case and are folded, while Ä is the same character on
  // both sides. In the line above, ä against Ä is not folded and the lookup fails.
  EXPECT_EQ(s->findPlace({"ÄRMEL"}), upper);
  // Since the lookup does not see the two names as equal, a second place is added and both then
  // exist side by side.
  int64_t lower = s->ensurePlace({"ärmel"}, "");
  EXPECT_NE(lower, upper);
  EXPECT_EQ(s->count("places"), 2);
}

TEST(StorePlaces, EnsurePlaceAddsMissingLevels) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // The kind applies to the last level alone. Levels made on the way there get an empty kind, as
  // the first two rows of the tree show.
  int64_t box = s->ensurePlace({"Room", "Shelf", "Box"}, "box");
  auto tree = s->placesTree();
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].kind, "");
  EXPECT_EQ(tree[1].kind, "");
  EXPECT_EQ(tree[2], (PlaceRow{box, "Box", "box", 2, {"Room", "Shelf", "Box"}}));
  size_t logged = s->history().size();
  EXPECT_EQ(logged, 3u);

  // Returns the existing id despite the different letter case. Neither the names nor the kind are
  // updated, so calling this again with the same path is harmless and adds no history.
  EXPECT_EQ(s->ensurePlace({"room", "shelf", "BOX"}, "tray"), box);  // found: nothing changes, not the kind
  EXPECT_EQ(s->history().size(), logged);
  EXPECT_EQ(s->placesTree()[2].kind, "box");

  // Only the missing tail is added, below the existing levels.
  int64_t tray = s->ensurePlace({"Room", "Shelf", "Tray"}, "tray");
  EXPECT_EQ(s->placePath(tray), (Path{"Room", "Shelf", "Tray"}));
  EXPECT_EQ(s->count("places"), 4);

  // A lone name found anywhere is returned as it is.
  EXPECT_EQ(s->ensurePlace({"tray"}, ""), tray);

  // An empty path names no place that could be returned or made, so it is refused and the number
  // of places stays at 4.
  EXPECT_THROW(s->ensurePlace({}, "x"), SQLError);
  EXPECT_EQ(s->count("places"), 4);
}

TEST(StorePlaces, RenamePlace) {
  RecordedStore s;
  int64_t p = top(*s, "Shelf", "shelf");
  // An absent kind keeps the stored one, whereas the empty kind given in the third call clears it.
  // The two must not be mixed up by a caller.
  s->renamePlace(p, "Shelf 1", std::nullopt);
  s->renamePlace(p, "Shelf 1", std::nullopt);  // logged even when nothing changes
  s->renamePlace(p, "Rack", "");
  SQLRow r = *s->row("places", "id = ?", {p});
  EXPECT_EQ(r["name"].string(), "Rack");
  EXPECT_EQ(r["kind"].string(), "");
  auto h = s->history();
  // The add and three renames. The second rename changed nothing, so its record has equal before
  // and after images.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[1]["action"].string(), "change");
  EXPECT_NE(h[1]["after"].string().find("\"kind\":\"shelf\""), std::string::npos);  // absent kind kept
  EXPECT_EQ(h[2]["before"].string(), h[2]["after"].string());

  // Clears the earlier renames from the recorder, so that a write made for the missing place would
  // be the only one seen.
  s.db->statements.clear();
  EXPECT_THROW(s->renamePlace(p + 100, "Ghost", std::nullopt), SQLError);
  EXPECT_TRUE(s.db->writes().empty());
  EXPECT_EQ(s->history().size(), 4u);
}

// ---- Stock counts -------------------------------------------------------------

TEST(StorePlaces, SetCountWritesAndLogsEveryCall) {
  // The count stores its time in "counted", and the expected JSON below contains it, so the clock
  // must not move.
  FixedClock clock("2024-03-05T14:07:09Z");
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t place = top(*s, "Shelf");
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  s->setCount(part, place, 12.5, true);
  // Repeats the same count on purpose. Unlike updatePart, setCount does not compare: counting
  // again is an event of its own and gets a record.
  s->setCount(part, place, 12.5, true);
  s->setCount(part, place, std::nullopt, true);

  SQLRow r = *s->row("stock", "part = ? AND place = ?", {part, place});
  EXPECT_TRUE(r["qty"].isNull());
  EXPECT_EQ(r["about"].int_(), 1);  // stored even without a quantity
  EXPECT_EQ(r["counted"].string(), "");
  // The stored flag is 1, but without a quantity there is nothing to be approximate about, so
  // onHand reports false.
  EXPECT_EQ(s->onHand(part), (OnHand{std::nullopt, false}));

  auto h = s->history();
  // Place, part, and the three counts. The first count makes the row and is logged as "add", the
  // later two as "change".
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[2]["action"].string(), "add");
  EXPECT_EQ(h[2]["tbl"].string(), "stock");
  EXPECT_EQ(h[2]["row"].string(),
            "{\"part\":" + std::to_string(part) + ",\"place\":" + std::to_string(place) + "}");
  EXPECT_EQ(h[2]["before"].string(), "");
  EXPECT_EQ(h[2]["after"].string(), "{\"about\":1,\"counted\":\"2024-03-05T14:07:09Z\",\"part\":" +
                                        std::to_string(part) + ",\"place\":" + std::to_string(place) +
                                        ",\"qty\":12.5}");
  EXPECT_EQ(h[3]["action"].string(), "change");
  // Each record starts where the one before it ended, so the history can be read as an unbroken
  // chain for this row.
  EXPECT_EQ(h[3]["before"].string(), h[2]["after"].string());
  EXPECT_EQ(h[4]["action"].string(), "change");
}

TEST(StorePlaces, AddCount) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t place = top(*s, "Shelf");
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  int64_t other = top(*s, "Other");
  // Both values are optional, so a NULL in either column stays distinct from 0. The stored flag is
  // read here and not the result of onHand, which treats NULL differently.
  auto stored = [&](int64_t at) {
    SQLRow r = *s->row("stock", "part = ? AND place = ?", {part, at});
    return std::make_pair(r["qty"].double_(), r["about"].int_());
  };

  s->addCount(part, place, 10, false);  // no row: exactly the added quantity
  EXPECT_EQ(stored(place), std::make_pair(std::optional<double>(10), std::optional<int64_t>(0)));
  // A negative quantity takes stock away: 10 - 3 = 7.
  s->addCount(part, place, -3, false);
  EXPECT_EQ(stored(place).first, 7);

  s->setCount(part, other, std::nullopt, false);
  s->addCount(part, other, 4, true);  // NULL quantity: exactly the added quantity
  EXPECT_EQ(stored(other), std::make_pair(std::optional<double>(4), std::optional<int64_t>(1)));
  // The flag is approximate if either the stored count or the added one is. An exact addition to
  // an estimate still leaves an estimate: 4 + 1 = 5, flag 1.
  s->addCount(part, other, 1, false);  // approximate stays approximate
  EXPECT_EQ(stored(other), std::make_pair(std::optional<double>(5), std::optional<int64_t>(1)));

  s->db->query("UPDATE stock SET about = NULL WHERE place = ?", {place});
  // 7 + 1 = 8 with the flag written as 0. Reading is stricter: onHand takes a NULL flag as
  // approximate.
  s->addCount(part, place, 1, false);  // a NULL flag counts as exact here
  EXPECT_EQ(stored(place), std::make_pair(std::optional<double>(8), std::optional<int64_t>(0)));
  EXPECT_EQ(s->history().size(), 1u + 2u + 6u);  // part, places, counts
}

TEST(StorePlaces, CountsRefuseNonFiniteQuantitiesAndMissingRows) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t place = top(*s, "Shelf");
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  int64_t big = s->addPart("Big", "", "", "", "", "", {}, "");
  // Large enough that adding the same again leaves the range of a double: 2e308 is above the
  // largest finite value of about 1.8e308.
  s->setCount(big, place, 1e308, false);
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // Both arguments of the sum can be finite and the result still not be, so addCount checks the
  // quantity before adding and the total afterwards. A missing part or place is refused by name,
  // even when no quantity is given.
  const test::Refusal cases[] = {
      {"setCount NaN", [&] { s->setCount(part, place, nan, false); }, "A count must be a finite number"},
      {"setCount inf", [&] { s->setCount(part, place, inf, false); }, "A count must be a finite number"},
      {"setCount -inf", [&] { s->setCount(part, place, -inf, true); }, "A count must be a finite number"},
      {"addCount NaN", [&] { s->addCount(part, place, nan, false); }, "A quantity to add must be a finite number"},
      {"addCount inf", [&] { s->addCount(part, place, inf, false); }, "A quantity to add must be a finite number"},
      {"addCount past the largest double", [&] { s->addCount(big, place, 1e308, false); },
       "The count after adding must be a finite number"},
      {"setCount of no part", [&] { s->setCount(999, place, 1, false); }, "No part with id 999"},
      {"setCount at no place", [&] { s->setCount(part, 999, 1, false); }, "No place with id 999"},
      {"addCount of no part", [&] { s->addCount(999, place, 1, false); }, "No part with id 999"},
      {"addCount at no place", [&] { s->addCount(part, 998, 1, false); }, "No place with id 998"},
      {"uncounted at no place", [&] { s->setCount(part, 997, std::nullopt, false); }, "No place with id 997"},
  };
  // Taken after the setup, so a record left by any of the refused calls would show as a
  // difference.
  const size_t history = s->history().size();
  for (const auto& c : cases) EXPECT_EQ(test::errorOf(c.call), c.message) << c.what;
  // Nothing written: one stock row (Big's) and no new history.
  EXPECT_EQ(s->db->query("SELECT * FROM stock").size(), 1u);
  EXPECT_EQ(s->history().size(), history);
  EXPECT_EQ(s->onHand(big), (OnHand{1e308, false}));

  // Gone rows are rows: counting at a gone place or of a gone part works.
  s->markGone("places", place);
  s->markGone("parts", part);
  // Creates the row for a gone part at a gone place, and the addition below brings it from 2 to 3.
  // Only a missing row is an error, not a gone one.
  s->setCount(part, place, 2, false);
  s->addCount(part, place, 1, false);
  EXPECT_EQ((*s->row("stock", "part = ? AND place = ?", {part, place}))["qty"].double_(), 3);
}

TEST(StorePlaces, OnHandSumsCountedStockAtLivePlaces) {
  // One stock row of the part under test. The place is a key into the map filled below, which also
  // has "live2" for cases that need two live places.
  struct Row {
    const char* place;  // "live", "gone", or "under" (live, below a gone place)
    std::optional<double> qty;
    const char* about;  // SQL for the stored flag
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    OnHand expected;
  };
  // The sum takes numeric quantities at places that are not gone themselves, and the flag is set
  // if one of those rows is approximate. A row that adds nothing does not touch the flag either: 2
  // exact beside an uncounted approximate row stays exact.
  const Case cases[] = {
      {"no rows", {}, {std::nullopt, false}},
      {"exact and approximate", {{"live", 2, "0"}, {"live2", 3.5, "1"}}, {5.5, true}},
      {"uncounted only", {{"live", std::nullopt, "1"}}, {std::nullopt, false}},
      {"uncounted row adds nothing", {{"live", 2, "0"}, {"live2", std::nullopt, "1"}}, {2.0, false}},
      {"gone place left out of sum and flag", {{"live", 2, "0"}, {"gone", 7, "1"}}, {2.0, false}},
      {"only at a gone place", {{"gone", 7, "0"}}, {std::nullopt, false}},
      {"below a gone place still counts", {{"under", 4, "0"}}, {4.0, false}},
      {"NULL flag is approximate", {{"live", 1, "NULL"}}, {1.0, true}},
      {"text flag is approximate", {{"live", 1, "'no'"}}, {1.0, true}},
      {"zero is counted", {{"live", 0, "0"}}, {0.0, false}},
      {"text quantity is skipped", {{"live", 1, "0"}, {"live2", std::nullopt, "1"}}, {1.0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Store::create(":memory:", "ann", "Acme");
    std::map<std::string, int64_t> places;
    places["live"] = top(*s, "Live");
    places["live2"] = top(*s, "Live 2");
    places["gone"] = top(*s, "Gone");
    places["under"] = s->addPlace("Under", places["gone"], "");
    s->markGone("places", places["gone"]);
    int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
    int64_t other = s->addPart("Other", "", "", "", "", "", {}, "");
    // Large and approximate, so that if it leaked into the other part's result, both the sum and
    // the flag would be wrong.
    s->setCount(other, places["live"], 100, true);  // another part's stock never mixes in
    for (const auto& r : c.rows) {
      // Makes the row with a plain flag first. The SQL after it then puts in the case's flag,
      // since setCount takes a bool and could not store NULL or a text.
      s->setCount(part, places[r.place], r.qty, false);
      s->db->query(std::string("UPDATE stock SET about = ") + r.about + " WHERE part = ? AND place = ?",
                   {part, places[r.place]});
    }
    // This one case needs a text as quantity, which Row cannot express, so its second row starts
    // uncounted and is overwritten here.
    if (std::string(c.what) == "text quantity is skipped")
      s->db->query("UPDATE stock SET qty = 'lots' WHERE part = ? AND place = ?", {part, places["live2"]});
    EXPECT_EQ(s->onHand(part), c.expected);
    // The sum for one part and the one for all parts must follow the same rules. A part with no
    // counted stock is absent from the map, so at() is used only when a quantity is expected.
    auto all = s->onHandAll();
    if (c.expected.first)
      EXPECT_EQ(all.at(part), c.expected);
    else
      EXPECT_EQ(all.count(part), 0u);
  }
}

TEST(StorePlaces, StockForSortsByPath) {
  RecordedStore s;
  // "bench" and "Bench" are different places whose names are equal once lower-cased, so their
  // children sort among each other by the next level of the path.
  int64_t benchLow = top(*s, "bench");
  int64_t benchUp = top(*s, "Bench");
  int64_t box = s->addPlace("Box", benchLow, "");
  int64_t drawerUp = s->addPlace("Drawer", benchUp, "");
  int64_t drawer = s->addPlace("drawer", benchUp, "");
  int64_t tray = s->addPlace("Tray", drawerUp, "");
  int64_t accent = top(*s, "E\u0301tagère");  // decomposed É: compared composed
  int64_t plainE = top(*s, "Zeta");
  // Would sort first by name, so it would be easy to see if gone places were not left out.
  int64_t gone = top(*s, "Attic");
  s->markGone("places", gone);
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  // Written in an order unlike the expected one.
  s->setCount(part, accent, 1, false);
  s->setCount(part, tray, 2, true);
  s->setCount(part, plainE, std::nullopt, false);
  s->setCount(part, drawer, 3, false);
  s->setCount(part, gone, 9, false);
  s->setCount(part, box, 4, false);
  s->setCount(part, drawerUp, 5, false);
  s->db->query("UPDATE stock SET about = NULL WHERE place = ?", {box});
  s->markGone("places", drawerUp);  // its own row drops out, the tray below it stays

  // Only the reading is to be counted, not the setup. Five rows with paths of up to three levels
  // must come from at most two statements.
  s.db->statements.clear();
  auto rows = s->stockFor(part);
  EXPECT_LE(s.db->statements.size(), 2u);  // not one statement per place
  // "Box" comes before "drawer" whatever the case of the bench above it, and "Bench / drawer"
  // before the longer path that goes on to the tray. The accent is composed before comparing, so É
  // sorts after Z; as a plain e with a mark it would come before. The path itself is returned as
  // stored.
  EXPECT_EQ(rows, (std::vector<StockRow>{
                      {box, {"bench", "Box"}, 4.0, true},  // NULL flag reads approximate
                      {drawer, {"Bench", "drawer"}, 3.0, false},
                      {tray, {"Bench", "Drawer", "Tray"}, 2.0, true},
                      {plainE, {"Zeta"}, std::nullopt, false},  // uncounted rows are listed
                      {accent, {"E\u0301tagère"}, 1.0, false},
                  }));
}

TEST(StorePlaces, StockForKeepsQueryOrderForEqualPaths) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t a = top(*s, "Shelf");
  int64_t b = top(*s, "SHELF");
  int64_t c = top(*s, "shelf");
  int64_t part = s->addPart("R", "", "", "", "", "", {}, "");
  // The counts are written in the order c, a, b. The three paths are equal when lower-cased, so a
  // sort that is not stable, or one that kept the order of writing, would be noticed.
  for (int64_t p : {c, a, b}) s->setCount(part, p, 1, false);
  std::vector<int64_t> order;
  for (const auto& r : s->stockFor(part)) order.push_back(r.place);
  EXPECT_EQ(order, (std::vector<int64_t>{a, b, c}));  // the query meets them by place id
  EXPECT_TRUE(s->stockFor(part + 1).empty());
}
