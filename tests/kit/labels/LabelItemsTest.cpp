/*
 * Checks how label layouts are stored and how parts and places are turned into label items. A
 * layout names the lines a label may carry and whether it gets a code; it is kept as JSON in the
 * meta table, with a default when the stored value cannot be used. Labels::items then reads the
 * store for each id and drops lines that have no text. Because of that, the indexes in an item's
 * paths count the lines that remain, not the entries of the layout.
 */
#include <gtest/gtest.h>

#include "kit/labels/Labels.h"

using namespace bc;

namespace {

struct LabelItems : ::testing::Test {
  // The store lives in memory and gtest builds a new fixture for each test, so layouts and rows
  // never carry over from one test to the next.
  std::shared_ptr<Store> store = Store::create(":memory:", "tester", "Workshop");

  int64_t part(const std::string& name, const std::string& value = "") {
    return store->addPart(name, "", "", value, "", "piece", std::nullopt, "");
  }
  // Reads the raw text behind a layout, so the stored form is checked apart from Labels::layout. A
  // missing key gives nullopt, which differs from a stored empty text.
  std::optional<std::string> meta(const std::string& key) {
    auto rows = store->db->query("SELECT value FROM meta WHERE key = ?", {key});
    if (rows.empty()) return std::nullopt;
    return rows.front()["value"].string();
  }
  // Any count but one gives an empty item, so the comparison in the test fails instead of front()
  // being called on an empty list.
  LabelItem one(const std::string& what, int64_t id, const LabelLayout& layout) {
    auto items = Labels::items(*store, what, {id}, layout);
    return items.size() == 1 ? items.front() : LabelItem{};
  }
};

} // namespace

TEST_F(LabelItems, Layouts) {
  const LabelLayout partsDefault{{"name", "value", "place"}, "qr"};
  const LabelLayout placesDefault{{"place", "contents"}, "qr"};
  EXPECT_EQ(Labels::defaults().at("parts"), partsDefault);
  EXPECT_EQ(Labels::defaults().at("places"), placesDefault);
  EXPECT_EQ(Labels::layout(*store, "parts"), partsDefault);
  EXPECT_EQ(Labels::layout(*store, "places"), placesDefault);

  Labels::setLayout(*store, "parts", {{"mpn", "value"}, "none"});
  EXPECT_EQ(meta("labels:parts"), R"({"code":"none","lines":["mpn","value"]})");
  EXPECT_EQ(Labels::layout(*store, "parts"), (LabelLayout{{"mpn", "value"}, "none"}));
  EXPECT_EQ(Labels::layout(*store, "places"), placesDefault);

  Labels::setLayout(*store, "places", {{"field:a/b", "kind"}, "qr"});
  // The JSON writer escapes the slash, and reading the layout back has to undo that. The keys come
  // out in alphabetical order.
  EXPECT_EQ(meta("labels:places"), R"({"code":"qr","lines":["field:a\/b","kind"]})");
  EXPECT_EQ(Labels::layout(*store, "places"), (LabelLayout{{"field:a/b", "kind"}, "qr"}));

  // Stored values that are no layout give the default, without a word.
  for (const char* stored : {R"({"lines":["name"]})", R"({"code":"qr","lines":"name"})", R"({"code":1,"lines":[]})",
                             R"({"code":"qr","lines":["a",2]})", "[]", "not json"}) {
    // An UPDATE needs the row that setLayout made above. Without it nothing would be stored, and
    // the default would come back for the wrong reason.
    store->db->query("UPDATE meta SET value = ? WHERE key = 'labels:parts'", {stored});
    EXPECT_EQ(Labels::layout(*store, "parts"), partsDefault) << stored;
  }
  store->db->query("UPDATE meta SET value = ? WHERE key = 'labels:parts'", {int64_t(5)});
  EXPECT_EQ(Labels::layout(*store, "parts"), partsDefault);
  // An empty list of lines is a valid layout and must not turn into the default. The unknown key
  // "x" is ignored.
  store->db->query("UPDATE meta SET value = ? WHERE key = 'labels:parts'", {R"({"code":"qr","lines":[],"x":1})"});
  EXPECT_EQ(Labels::layout(*store, "parts"), (LabelLayout{{}, "qr"}));
  // A kind that is neither parts nor places gets the default for places.
  EXPECT_EQ(Labels::layout(*store, "bins"), placesDefault);
}

TEST_F(LabelItems, PartLabels) {
  const int64_t r1 = part("R1");
  // The value and the place have no text here, so of the three default lines only the name is
  // left.
  EXPECT_EQ(one("parts", r1, Labels::defaults().at("parts")), (LabelItem{{"R1"}, "BC1:P" + std::to_string(r1)}));

  const int64_t c = part("100n", "100 nF");
  store->updatePart(c, {{"mpn", SQLParam("GRM155")}, {"min", SQLParam(5.0)}});
  const int64_t shelf = store->addPlace("Shelf", std::nullopt, "");
  const int64_t bin = store->addPlace("Bin 3", shelf, "bin");
  const int64_t attic = store->addPlace("Attic", std::nullopt, "");
  store->setCount(c, bin, 4, false);
  // The Attic has no count, but it still is a place of the part. "Attic" sorts before "Shelf", so
  // it is the one printed.
  store->setCount(c, attic, std::nullopt, false);
  const std::string key = store->addField("tol", "Tolerance", "text", {});
  store->setPartField(c, key, "10 %");

  // Nine entries give five lines. The unknown field, "gone" and "nothing" have no text to give,
  // and "min" prints nothing although it was set to 5. The place is the third line left, hence
  // index 2 in paths.
  const LabelLayout layout{{"name", "value", "place", "field:" + key, "field:none", "min", "gone", "nothing", "mpn"},
                           "qr"};
  EXPECT_EQ(one("parts", c, layout),
            (LabelItem{{"100n", "100 nF", "Attic", "10 %", "GRM155"}, "BC1:P" + std::to_string(c), {{2, {"Attic"}}}}));

  // Only live places count for the path; the first by path order.
  store->db->query("UPDATE places SET gone = 1 WHERE id = ?", {attic});
  EXPECT_EQ(one("parts", c, {{"place"}, "qr"}).lines, std::vector<std::string>{"Shelf \u203A Bin 3"});
  EXPECT_EQ(one("parts", c, {{"name", "place"}, "qr"}).paths,
            (std::map<size_t, std::vector<std::string>>{{1, {"Shelf", "Bin 3"}}}));

  // Any code but exactly "qr" means none.
  for (const char* code : {"none", "QR", ""}) EXPECT_EQ(one("parts", c, {{"name"}, code}).code, std::nullopt) << code;
  // A gone part still gets its label; a part that never existed is an error.
  store->markGone("parts", r1);
  EXPECT_EQ(one("parts", r1, {{"name"}, "qr"}).lines, std::vector<std::string>{"R1"});
  // One unknown id makes the whole call throw, although the part before it would get its label.
  EXPECT_THROW(Labels::items(*store, "parts", {r1, 999}, {{"name"}, "qr"}), SQLError);
}

TEST_F(LabelItems, PlaceLabels) {
  const int64_t shelf = store->addPlace("Shelf", std::nullopt, "rack");
  const int64_t bin = store->addPlace("Bin 3", shelf, "");
  const int64_t b1 = part("b"), a = part("A"), b2 = part("b"), gone = part("0 gone"), uncounted = part("C");
  for (int64_t p : {b1, a, b2, gone}) store->setCount(p, shelf, 1, false);
  store->setCount(uncounted, shelf, std::nullopt, false);
  store->markGone("parts", gone);

  const LabelLayout layout{{"place", "kind", "contents", "name"}, "qr"};
  // Contents come to "A, b, C": sorted without regard to case, the name "b" once although two
  // parts have it, the uncounted part included and the gone one left out. The "name" entry gives
  // no line for a place.
  EXPECT_EQ(one("places", shelf, layout),
            (LabelItem{{"Shelf", "rack", "A, b, C"}, "BC1:L" + std::to_string(shelf), {{0, {"Shelf"}}}}));
  EXPECT_EQ(one("places", bin, layout),
            (LabelItem{{"Shelf \u203A Bin 3"}, "BC1:L" + std::to_string(bin), {{0, {"Shelf", "Bin 3"}}}}));
  // The item says which lines are paths, name by name: a name that holds the
  // separator stays one name, and a line that reads like a path is none.
  const int64_t odd = store->addPlace("A \u203A B", bin, "");
  // This place has no kind, so that line drops out and the two path lines get the indexes 0 and 1
  // instead of 1 and 2.
  EXPECT_EQ(one("places", odd, {{"kind", "place", "place"}, "qr"}).paths,
            (std::map<size_t, std::vector<std::string>>{{0, {"Shelf", "Bin 3", "A \u203A B"}},
                                                        {1, {"Shelf", "Bin 3", "A \u203A B"}}}));
  const int64_t named = part("Shelf \u203A Bin 3");
  EXPECT_TRUE(one("parts", named, {{"name"}, "qr"}).paths.empty());
  // Any kind but "parts" makes place labels; a place without a row has only its code.
  EXPECT_EQ(one("bins", 404, layout), (LabelItem{{}, "BC1:L404"}));

  // In the order given; none for no ids.
  auto items = Labels::items(*store, "places", {bin, shelf}, {{"place"}, "none"});
  // The bin comes first as asked, although the shelf was added before it.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (LabelItem{{"Shelf \u203A Bin 3"}, std::nullopt, {{0, {"Shelf", "Bin 3"}}}}));
  EXPECT_EQ(items[1], (LabelItem{{"Shelf"}, std::nullopt, {{0, {"Shelf"}}}}));
  EXPECT_TRUE(Labels::items(*store, "parts", {}, {{"name"}, "qr"}).empty());
}
