// The example store made from "example-company.json".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/base/Data.h"
#include "kit/base/Json.h"
#include "kit/store/Store.h"
#include "kit/base/Table.h"
#include "RowCount.h"

using namespace bc;
namespace fs = std::filesystem;

namespace {

using test::rows;

// Checks that a store filled from example-company.json holds what the file says, and that a file
// with a fault leaves nothing on disk. Tests that need other contents swap the resource with
// Data::replace before calling Store::example. The replacement is shared by the whole process and
// outlives the store, so TearDown puts the shipped file back after each test of this fixture. The
// plain Example tests depend on that, since they read the shipped company.
struct ExampleData : ::testing::Test {
  void TearDown() override { Data::restore(); }
  // A resource of the given parts (and fields, places, vendors).
  static void use(const std::string& fields, const std::string& places, const std::string& vendors,
                  const std::string& parts) {
    // The arguments are pasted in as JSON text. An empty parts text leaves the key out altogether,
    // which is different from "[]", because a file without "parts" is refused.
    std::string text = R"({"who": "Demo", "company": "Demo Co", "fields": )" + fields + R"(, "places": )" + places +
                       R"(, "vendors": )" + vendors + (parts.empty() ? "" : R"(, "parts": )" + parts) + "}";
    Data::replace("example-company.json", text);
  }
};

} // namespace

TEST(Example, ShippedCompany) {
  auto s = Store::example(":memory:");
  // Filling the store has closed every level it opened.
  EXPECT_EQ(s->depth, 0);
  auto resource = *Json::parse(*Data::file("example-company.json"));
  EXPECT_EQ(s->who, resource["who"].get<std::string>());
  EXPECT_EQ(s->company(), resource["company"].get<std::string>());

  // One "add" by the example's user for every row written, and nothing else.
  std::map<std::string, int64_t> adds;
  // Counts the history records by table, to be compared with the rows really present. A row
  // written without a record, or recorded twice, makes the two maps differ.
  for (const auto& h : s->history()) {
    EXPECT_EQ(h["action"].string(), "add");
    EXPECT_EQ(h["who"].string(), s->who);
    adds[h["tbl"].string()]++;
  }
  std::map<std::string, int64_t> written;
  // The maps must also agree in their keys, so the shipped file needs at least one row for each of
  // these tables: a zero here would have no counterpart among the adds.
  for (const char* table : {"fields", "places", "vendors", "parts", "packs", "part_fields", "stock"})
    written[table] = rows(*s, table);
  EXPECT_EQ(adds, written);
  EXPECT_GE(written["parts"], 30);
  // One part for each entry of the file, so no entry was dropped or merged with another.
  EXPECT_EQ(written["parts"], int64_t(resource["parts"].size()));
  EXPECT_EQ(written["vendors"], int64_t(resource["vendors"].size()));

  // A believable workshop: some parts below their minimum, some counts
  // approximate, some not counted yet; units the import knows.
  EXPECT_GE(s->underMin().size(), 5u);
  EXPECT_FALSE(s->notCounted().empty());
  EXPECT_GE(s->db->query("SELECT COUNT(*) AS n FROM stock WHERE about = 1").front()["n"].int_(), 3);
  // readUnit has to give back the same word, so a stored unit must already be in the spelling an
  // import would settle on.
  for (const auto& row : s->db->query("SELECT DISTINCT unit FROM parts"))
    EXPECT_EQ(Table::readUnit(row["unit"].string()), row["unit"].string());
  for (const char* area : {"Resistor", "Capacitor", "Pin header", "Microcontroller"})
    EXPECT_FALSE(s->partsList(area).empty()) << area;
}

TEST(Example, ExistingFileIsRefused) {
  // The process id keeps test programs running at the same time from using the same file.
  fs::path path = fs::temp_directory_path() / ("bc-example-" + std::to_string(::getpid()) + ".brindlecove");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the example is attempted.
  std::ofstream(path) << "keep me";
  try {
    Store::example(path.string());
    FAIL() << "an existing file was overwritten";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, path.string() + " already exists");
  }
  std::ifstream in(path);
  // The refusal must come before anything is written, so the old content is still whole.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  // The path has to be free again, or the next call would be refused as well.
  fs::remove(path);

  // A file made fresh opens later as an ordinary store.
  auto made = Store::example(path.string());
  // Lets go of the store before the same file is opened again.
  made.reset();
  // The user is given anew on opening, but the company name comes from the file.
  EXPECT_EQ(Store::open(path.string(), "x")->company(), "Example Company");
  fs::remove(path);
}

TEST_F(ExampleData, OptionalValuesAndShapes) {
  // The entries mix good values with ones of the wrong type. An optional value of the wrong type
  // is read as missing and does not fail the example, unlike the required ones in the Faults test.
  use(R"([{"key": "colour", "label": "Colour", "kind": "choice", "choices": ["red", 5]},
          {"key": "size", "label": "Size", "kind": "text", "choices": ["a", "b"]}])",
      R"([{"path": ["Shelf", "Box"], "kind": "box"}, {"path": ["shelf", "box"], "kind": "other"}, {"path": ["Top"]}])",
      R"([{"name": "Voltmere", "by_words": true, "site": 3}])",
      R"([{"name": "Plain", "min": "5", "unit": 7, "fields": {"colour": "red", "size": 2},
           "stock": [{"place": ["Shelf", "Box"]}, {"place": ["Bench", "Tray"], "qty": 4, "about": true}]},
          {"name": "Full", "maker": "M", "mpn": "P-1", "value": "1k", "package": "0603", "unit": "metre", "min": 2,
           "fields": {"colour": "blue"}, "packs": [{"vendor": "VOLTMERE", "size": 100, "label": "reel", "vendor_pn": "V-1"}],
           "stock": [{"place": ["Shelf", "Box"], "qty": 1.5}]},
          {"name": "Odd lists", "packs": [{"vendor": "Voltmere", "size": 1}, 3], "stock": "none"}])");
  auto s = Store::example(":memory:");
  EXPECT_EQ(s->who, "Demo");
  EXPECT_EQ(s->company(), "Demo Co");

  auto fields = s->fieldList();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields[0].choices.empty());  // a list holding a number counts as missing
  EXPECT_EQ(fields[1].choices, (std::vector<std::string>{"a", "b"}));

  // A path listed twice is one place, its first kind kept; a stock path not
  // listed is created without a kind.
  EXPECT_EQ(rows(*s, "places"), 5);
  // The five places are Shelf with its Box, Top, and Bench with its Tray. "shelf" and "box" match
  // the first path despite their letter case, so the kind "other" is not used.
  auto box = *s->findPlace({"Shelf", "Box"});
  EXPECT_EQ(s->row("places", "id = ?", {box}).value()["kind"].string(), "box");
  auto tray = *s->findPlace({"Bench", "Tray"});
  EXPECT_EQ(s->row("places", "id = ?", {tray}).value()["kind"].string(), "");

  // The site was given as a number, so it is stored empty.
  auto vendor = s->row("vendors", "id = ?", {*s->vendorID("voltmere")}).value();
  EXPECT_EQ(vendor["by_words"].int_(), 1);
  EXPECT_EQ(vendor["site"].string(), "");

  auto plain = *s->partID("Plain");
  SQLRow p = s->part(plain);
  // The unit 7 is not a text, so the default "piece" is used. Likewise the minimum "5" is a text,
  // not a number, and stays null.
  EXPECT_EQ(p["unit"].string(), "piece");
  EXPECT_TRUE(p["min"].isNull());
  EXPECT_EQ(p["note"].string(), "");
  EXPECT_TRUE(p["floor_life"].isNull());
  EXPECT_TRUE(s->partFields(plain).empty());  // a number among the values: none at all
  auto plainStock = s->stockFor(plain);
  ASSERT_EQ(plainStock.size(), 2u);
  // Bench comes before Shelf although the file lists them the other way round.
  EXPECT_EQ(plainStock[0].path, (std::vector<std::string>{"Bench", "Tray"}));
  EXPECT_EQ(plainStock[0].qty, 4);
  EXPECT_TRUE(plainStock[0].about);
  // An entry with a place but no quantity still makes a stock row, one that is not counted yet.
  EXPECT_EQ(plainStock[1].qty, std::nullopt);
  EXPECT_FALSE(plainStock[1].about);

  auto full = *s->partID("Full");
  SQLRow f = s->part(full);
  EXPECT_EQ(f["unit"].string(), "metre");
  EXPECT_EQ(f["min"].double_(), 2);
  EXPECT_EQ(f["mpn"].string(), "P-1");
  EXPECT_EQ(s->partFields(full), (std::map<std::string, std::string>{{"colour", "blue"}}));
  // The file spells the vendor "VOLTMERE", and the pack still belongs to the listed "Voltmere".
  auto pack = s->packID(full, *s->vendorID("Voltmere"));
  ASSERT_TRUE(pack.has_value());
  // Two packs of 100 make 200 pieces.
  EXPECT_EQ(s->pieces(*pack, 2), 200);
  // "about" is missing in this entry, so the count is exact.
  EXPECT_EQ(s->onHand(full), (OnHand{1.5, false}));

  // The 3 in the list of packs makes the whole list count as missing, the good pack before it
  // included, and a "stock" that is no list gives no rows.
  auto odd = *s->partID("Odd lists");
  EXPECT_FALSE(s->packID(odd, *s->vendorID("Voltmere")).has_value());
  EXPECT_TRUE(s->stockFor(odd).empty());
}

TEST_F(ExampleData, Faults) {
  struct Case {
    std::string text;
    std::string message;
  };
  // These faults are found before any file is made, so the path must not exist afterwards.
  const Case beforeCreate[] = {
      {"not json", "example-company.json: the file is not JSON"},
      {"[]", "example-company.json: the file is not a JSON object"},
      {R"({"company": "C"})", "example-company.json: \"who\" is missing"},
      {R"({"who": "W", "company": 5})", "example-company.json: \"company\" is not a text"},
  };
  fs::path path = fs::temp_directory_path() / ("bc-example-fault-" + std::to_string(::getpid()) + ".brindlecove");
  // Making the example from the case's file fails with the case's message.
  auto expectFailure = [&](const Case& c) {
    // The fixture's TearDown undoes this, so the cases need not restore the file themselves.
    Data::replace("example-company.json", c.text);
    try {
      Store::example(path.string());
      // FAIL returns from the lambda only, so the loops go on to their next case.
      FAIL() << c.text;
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, c.message);
    }
  };
  for (const auto& c : beforeCreate) {
    expectFailure(c);
    EXPECT_FALSE(fs::exists(path)) << c.text;
  }
  // With no text the resource itself is missing, which is an error too.
  Data::replace("example-company.json", std::nullopt);
  EXPECT_THROW(Store::example(":memory:"), SQLError);

  // Found while filling: the store was being made under another name, so
  // nothing is left at the path (a half example would be opened from then on).
  const Case whileFilling[] = {
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [{"name": "V"}]})",
       "example-company.json: \"parts\" is missing"},
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [{"name": "V"}],
           "parts": [{"name": "P", "packs": [{"vendor": "Elsewhere", "size": 1}]}]})",
       "example-company.json: part \"P\": the vendor \"Elsewhere\" of a pack is not listed"},
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [], "parts": [{"name": "P"}, 4]})",
       "example-company.json: entry 1 of \"parts\" is not an object"},
      {R"({"who": "W", "company": "C", "fields": [{"key": "k", "label": "K"}], "places": [], "vendors": [],
           "parts": []})",
       "example-company.json: a field: \"kind\" is missing"},
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [],
           "parts": [{"name": "P", "packs": [{"size": 1}]}]})",
       "example-company.json: part \"P\": a pack: \"vendor\" is missing"},
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [{"name": "V"}],
           "parts": [{"name": "P", "packs": [{"vendor": "v", "size": "10"}]}]})",
       "example-company.json: part \"P\": a pack: \"size\" is not a number"},
      {R"({"who": "W", "company": "C", "fields": [], "places": [], "vendors": [],
           "parts": [{"name": "P", "stock": [{"place": ["A", 1]}]}]})",
       "example-company.json: part \"P\": a stock entry: \"place\" holds a value that is not a text"},
  };
  // Entries are numbered from zero, so "entry 1" is the second part. The pack with size "10" names
  // "v" for the listed "V", which is accepted, so it is the size that is refused.
  for (const auto& c : whileFilling) {
    expectFailure(c);
    EXPECT_FALSE(fs::exists(path)) << c.text;
    // Looks for any file whose name begins with the path, since the unfinished store or a file
    // beside it could be left under a longer name. Searching backwards from position 0 matches at
    // the start only.
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
      EXPECT_EQ(entry.path().string().rfind(path.string(), 0), std::string::npos) << entry.path();
  }

  // An empty place path fails as ensurePlace does.
  use("[]", R"([{"path": []}])", "[]", "[]");
  // The rest of this file is valid, and a place needs no kind, so the empty path alone causes the
  // error.
  EXPECT_THROW(Store::example(":memory:"), SQLError);
}
