// The logged writes and the checks that the engine's operations share.
#include "kit/store/StoreWrites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ErrorOf.h"
#include "FixedClock.h"

using namespace bc;

// Takes one kit through an insert, a change and a gone mark, and checks that the three history
// entries form a chain: the before image of each is the after image of the one preceding it.
TEST(StoreWrites, LoggedWritesRecordTheRowsAsStored) {
  test::FixedClock clock("2024-03-05T14:07:09Z");
  auto s = Store::create(":memory:", "ann", "Acme");
  // Entries are counted from here, so the test does not depend on what creating the store logs.
  size_t first = s->history().size();

  // The image is the row as read back, so the schema's defaults are in it.
  int64_t id = StoreWrites::insertLogged(*s, "kits", "INSERT INTO kits (name) VALUES (?)", {"Lamp"});
  // The caller supplies the before image, so the row must be read ahead of the update.
  auto before = s->row("kits", "id = ?", {id});
  StoreWrites::updateLogged(*s, "kits", id, before, "UPDATE kits SET name = ? WHERE id = ?", {"Lamp 2", id});
  // The row is read again because the earlier copy still says "Lamp". The last argument sets the
  // logged action; the call above leaves it out and gets "change".
  StoreWrites::updateLogged(*s, "kits", id, s->row("kits", "id = ?", {id}), "UPDATE kits SET gone = 1 WHERE id = ?",
                            {id}, "gone");

  auto history = s->history();
  ASSERT_EQ(history.size(), first + 3);
  struct Expected {
    const char* action;
    const char* before;
    const char* after;
  };
  // Images list their keys in alphabetical order, whatever the order of the columns. The id is 1
  // because this is the first kit in a new store.
  const Expected expected[] = {
      {"add", "", R"({"gone":0,"id":1,"name":"Lamp"})"},
      {"change", R"({"gone":0,"id":1,"name":"Lamp"})", R"({"gone":0,"id":1,"name":"Lamp 2"})"},
      {"gone", R"({"gone":0,"id":1,"name":"Lamp 2"})", R"({"gone":1,"id":1,"name":"Lamp 2"})"},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const SQLRow& h = history[first + i];
    SCOPED_TRACE(expected[i].action);
    EXPECT_EQ(h["action"].string(), expected[i].action);
    EXPECT_EQ(h["tbl"].string(), "kits");
    EXPECT_EQ(h["row"].string(), R"({"id":1})");
    EXPECT_EQ(h["before"].string(), expected[i].before);
    EXPECT_EQ(h["after"].string(), expected[i].after);
    EXPECT_EQ(h["who"].string(), "ann");
  }
}

TEST(StoreWrites, ChecksRefuseWithTheirMessages) {
  auto s = Store::create(":memory:", "ann", "Acme");
  const double inf = std::numeric_limits<double>::infinity();
  // A refusal's message is built from the words passed in: "kit" and 41 give "No kit with id 41",
  // while "kits" is just the table. An optional that holds a value is checked like a plain double,
  // and an empty one passes. "no error" is the expected text for a call that returns normally.
  const test::Refusal refusals[] = {
      {"no row", [&] { StoreWrites::requireRow(*s, "kits", 41, "kit"); }, "No kit with id 41"},
      {"NaN", [] { StoreWrites::requireFinite(std::nan(""), "A count"); }, "A count must be a finite number"},
      {"infinity", [&] { StoreWrites::requireFinite(-inf, "A price"); }, "A price must be a finite number"},
      {"absent infinity",
       [&] { StoreWrites::requireFinite(std::optional<double>(inf), "A price"); },
       "A price must be a finite number"},
      {"absent", [] { StoreWrites::requireFinite(std::optional<double>(), "A price"); }, "no error"},
      {"finite", [] { StoreWrites::requireFinite(std::optional<double>(2.5), "A price"); }, "no error"},
  };
  for (const test::Refusal& r : refusals) EXPECT_EQ(test::errorOf(r.call), r.message) << r.what;
}
