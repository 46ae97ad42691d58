/*
 * These tests drive Store through creating, opening, upgrading, nested transactions, the history
 * log and the settings kept in its meta table. Tests that need no file use ":memory:"; the others
 * work in a TempDir and often look at the same file through a second connection, so what they
 * check is what reached the disk. Clock and Data are replaced for the whole process, so a test
 * that swaps a data file has to call Data::restore() before it reads the real one again.
 * Statements that plant a layout version in an open store, or add a table to it, go through
 * test::hostConnection rather than through the store's own db.
 */
#include "kit/store/Store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/base/Clock.h"
#include "kit/base/Data.h"
#include "ErrorOf.h"
#include "FixedClock.h"
#include "HostConnection.h"
#include "Leftovers.h"
#include "TempDir.h"

using namespace bc;
namespace fs = std::filesystem;

namespace {

using test::FixedClock;
using test::TempDir;

// Reads the first column of the first row and dereferences it unchecked, so the SQL must yield a
// row that starts with an integer, as count(*) does even for an empty table.
int64_t count(Store& s, const std::string& sql) { return *s.db->query(sql)[0].value(0).int_(); }

} // namespace

TEST(Store, CreateMakesThreeMetaRows) {
  // The clock has to be fixed before the store is made, because create writes the time into meta.
  FixedClock clock("2024-03-05T14:07:09Z");
  auto s = Store::create(":memory:", "ann", "  Acme ");
  // Sorting by key fixes the positions used below: 0 is company, 1 the time of making, 2 the
  // schema version.
  auto meta = s->db->query("SELECT key, value FROM meta ORDER BY key");
  ASSERT_EQ(meta.size(), 3u);
  EXPECT_EQ(meta[0]["key"].string(), "company");
  EXPECT_EQ(meta[0]["value"].string(), "  Acme ");  // unchanged, not trimmed
  EXPECT_EQ(meta[1]["value"].string(), "2024-03-05T14:07:09Z");
  EXPECT_EQ(meta[2]["value"].string(), "6");
  EXPECT_EQ(s->schema(), 6);
  EXPECT_EQ(s->depth, 0);
  EXPECT_EQ(s->who, "ann");
  // ":memory:" twice in a row works both times.
  EXPECT_NO_THROW(Store::create(":memory:", "ann", "Acme"));
}

TEST(Store, CreateHasEveryTable) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Adding a table to the layout changes this number, here and in MigrateLeavesOtherVersionsAlone.
  EXPECT_EQ(count(*s, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 22);
}

TEST(Store, LayoutKeepsTextsAndDefaults) {
  auto s = Store::create(":memory:", "ann", "Acme");
  auto& db = *s->db;
  // The column types matter here: with a numeric affinity SQLite would turn '100' into a number
  // and '0603' into 603, losing the leading zero of the package name.
  db.query("INSERT INTO parts (name, value, package) VALUES ('R', '100', '0603')");
  auto part = s->row("parts", "id = ?", {db.lastID()});
  EXPECT_EQ((*part)["value"], SQLValue::text("100"));
  EXPECT_EQ((*part)["package"], SQLValue::text("0603"));
  EXPECT_EQ((*part)["gone"], SQLValue::integer(0));
  EXPECT_TRUE((*part)["floor_life"].isNull());

  // SQLite accepts ON CONFLICT (part, place) only if a unique constraint or index covers exactly
  // that pair, so this statement also proves that the layout has one.
  const char* upsert =
      "INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?) ON CONFLICT (part, place) DO UPDATE "
      "SET qty = excluded.qty, about = excluded.about, counted = excluded.counted";
  db.query(upsert, {1, 2, 5.0, 0, "a"});
  db.query(upsert, {1, 2, 7.0, 1, "b"});
  // Both upserts name part 1 and place 2, so the second overwrites the first: one row with 7.0, 1
  // and "b" instead of two rows.
  auto stock = db.query("SELECT qty, about, counted FROM stock");
  ASSERT_EQ(stock.size(), 1u);
  EXPECT_EQ(stock[0]["qty"], SQLValue::real(7.0));
  EXPECT_EQ(stock[0]["about"], SQLValue::integer(1));
  EXPECT_EQ(stock[0]["counted"], SQLValue::text("b"));

  db.query("INSERT INTO substitutes (part, sub) VALUES (1, 2)");
  db.query("UPDATE substitutes SET gone = 1");
  // The row marked gone still occupies the pair (1, 2), so a plain INSERT would fail; the upsert
  // brings that row back by clearing gone.
  db.query("INSERT INTO substitutes (part, sub) VALUES (?, ?) ON CONFLICT (part, sub) DO UPDATE SET gone = 0", {1, 2});
  EXPECT_EQ(count(*s, "SELECT count(*) FROM substitutes WHERE gone = 0"), 1);

  db.query("INSERT INTO wants (part, qty, project, made) VALUES (1, 2, 'x', 't')");
  auto want = db.query("SELECT pack, order_id, gone FROM wants")[0];
  EXPECT_TRUE(want["pack"].isNull());
  EXPECT_TRUE(want["order_id"].isNull());
  EXPECT_EQ(want["gone"], SQLValue::integer(0));

  // used is left out, so its default has to be 0: 3 - 0 > 0 counts the lot, whereas 3 - NULL is
  // NULL and the row would drop out of the count.
  db.query("INSERT INTO lots (part, place, qty) VALUES (1, 2, 3)");
  EXPECT_EQ(count(*s, "SELECT count(*) FROM lots WHERE qty - used > 0"), 1);

  // Saving a label stock leaves its row live, also when it existed and was gone.
  const char* saveStock =
      "INSERT INTO label_stocks (id, name, kind, page_w, page_h, label_w, label_h, cols, rows, top, left, gap_x, "
      "gap_y) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, kind = "
      "excluded.kind, page_w = excluded.page_w, page_h = excluded.page_h, label_w = excluded.label_w, label_h = "
      "excluded.label_h, cols = excluded.cols, rows = excluded.rows, top = excluded.top, left = excluded.left, "
      "gap_x = excluded.gap_x, gap_y = excluded.gap_y, gone = 0";
  // Thirteen values, one for each placeholder in order; the last, gap_y, is NULL, which the table
  // has to accept.
  const SQLParams stockRow = {"own-1", "Mine", "sheet", 8.5, 11.0, 2.0, 1.0, 4, 10, 0.5, 0.25, 0.1, std::nullopt};
  db.query(saveStock, stockRow);
  EXPECT_EQ(count(*s, "SELECT count(*) FROM label_stocks WHERE gone = 0"), 1);
  db.query("UPDATE label_stocks SET gone = 1");
  db.query(saveStock, stockRow);
  // The conflict on id reuses the row that was gone, so the table still holds one row and not a
  // live one beside a dead one.
  EXPECT_EQ(count(*s, "SELECT count(*) FROM label_stocks"), 1);
  EXPECT_EQ(count(*s, "SELECT count(*) FROM label_stocks WHERE gone = 0"), 1);
}

TEST(Store, CreateRefusesAnExistingFile) {
  TempDir dir;
  std::string path = dir.file("a.brindlecove");
  // The returned store is dropped at once, so it is the file on disk, not an open store, that
  // makes the second create fail.
  Store::create(path, "ann", "Acme");
  try {
    Store::create(path, "ann", "Acme");
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, path + " already exists");
  }
}

TEST(Store, FailedCreateLeavesNoFile) {
  TempDir dir;
  std::string path = dir.file("broken.brindlecove");
  // The first statement is valid and the second is not, so create fails when part of the layout
  // has already been run.
  Data::replace("schema.sql", std::string("CREATE TABLE meta (key TEXT UNIQUE, value TEXT); CREATE TABLE ("));
  // EXPECT rather than ASSERT: a failed ASSERT would leave the test before Data::restore() and the
  // tests after it would get the broken schema.
  EXPECT_THROW(Store::create(path, "ann", "Acme"), SQLError);
  Data::restore();
  EXPECT_TRUE(fs::is_empty(dir.path));  // nor one under another name
  // Needs the restored schema, and shows that the failed attempt does not block the path.
  EXPECT_NO_THROW(Store::create(path, "ann", "Acme"));
}

TEST(Store, CreateLeavesOnlyTheStoreAndNamesTheUsersPath) {
  TempDir dir;
  std::string path = dir.file("a.brindlecove");
  auto s = Store::create(path, "ann", "Acme");
  // Listed while the store is still open, and compared whole, so a journal or a working file left
  // beside the store would fail the test.
  std::vector<fs::path> files(fs::directory_iterator(dir.path), fs::directory_iterator{});
  EXPECT_EQ(files, std::vector<fs::path>{fs::path(path)});
  // The store works at its path: a change lands in that file.
  s->addPart("R1", "", "", "", "", "piece", std::nullopt, "");
  // A second connection finds the part by the path alone; its id is 1 because it is the first part
  // of a new store.
  EXPECT_EQ(Store::open(path, "bob")->partID("R1"), 1);

  // A folder that is not there: the user's path in the message, no other name.
  std::string nowhere = dir.file("missing/b.brindlecove");
  EXPECT_EQ(test::errorOf([&] { Store::create(nowhere, "ann", "Acme"); }), "Could not open " + nowhere);
  // A dangling link is a name taken all the same: nothing is made through it.
  std::string link = dir.file("link.brindlecove");
  // The target is never made, so an existence check that follows the link would report the name as
  // free.
  fs::create_symlink(dir.file("target.brindlecove"), link);
  EXPECT_THROW(Store::create(link, "ann", "Acme"), SQLError);
  EXPECT_FALSE(fs::exists(dir.file("target.brindlecove")));
}

TEST(Store, NewStoresHavePagesOf16KiBAndOlderOnesKeepTheirs) {
  TempDir dir;
  // Asks through a connection of its own. With existingOnly a wrong path is an error instead of a
  // new, empty database with a default page size.
  auto pageSize = [](const std::string& path) {
    return *SQLite(path, SQLite::OpenMode::existingOnly).query("PRAGMA page_size")[0].value(0).int_();
  };
  std::string path = dir.file("new.brindlecove");
  // The temporary store is destroyed at the end of this statement, so its connection is gone
  // before pageSize opens the file.
  Store::create(path, "ann", "Acme")->addPart("R1", "", "", "", "", "piece", std::nullopt, "");
  EXPECT_EQ(pageSize(path), 16384);

  // A store of 4 KiB pages, as older copies made them, stays so when opened and written.
  std::string older = dir.file("older.brindlecove");
  Store::create(older, "ann", "Acme");
  // On a database that already has content, a new page_size takes effect only when VACUUM rebuilds
  // the file, so the two belong together and in this order.
  SQLite(older, SQLite::OpenMode::existingOnly).exec("PRAGMA page_size = 4096; VACUUM");
  ASSERT_EQ(pageSize(older), 4096);
  Store::open(older, "bob")->addPart("R2", "", "", "", "", "piece", std::nullopt, "");
  EXPECT_EQ(pageSize(older), 4096);
  EXPECT_EQ(Store::open(older, "bob")->partID("R2"), 1);
}

TEST(Store, CreateClearsWhatAKilledCreateOfThatPathLeft) {
  TempDir dir;
  std::string path = dir.file("a.brindlecove");
  const long ended = test::endedProcess();
  // The path, the process number and the last figure tell the leftovers apart. Both files of this
  // path with 11 must go, the "-journal" one included; the one with 2 and the one for
  // b.brindlecove must stay.
  test::leftover(path, "new", ended, 11);
  test::leftover(path, "new", ended, 11, "-journal");
  fs::path young = test::leftover(path, "new", ended, 2);
  fs::path other = test::leftover(dir.file("b.brindlecove"), "new", ended, 11);
  // This name has another form than the working names made now, and the file is expected to
  // survive.
  std::ofstream(dir.file("a.brindlecove.new-0123456789abcdef")) << "an older copy's";
  // While it is made, the store lies under a name of this process's.
  std::set<std::string> during;
  // The callback runs before the store gets its final name, which makes it the one moment when the
  // working name can be seen in the folder.
  Store::create(path, "ann", "Acme", [&](Store&) { during = test::entries(dir.path); });
  // For process 4242 the prefix would be ".a.brindlecove.4242-"; what follows the dash is left
  // open.
  const std::string mine = ".a.brindlecove." + std::to_string(::getpid()) + "-";
  EXPECT_EQ(std::count_if(during.begin(), during.end(), [&](const std::string& n) { return n.starts_with(mine); }),
            1);
  EXPECT_EQ(test::entries(dir.path), (std::set<std::string>{"a.brindlecove", young.filename().string(),
                                                            other.filename().string(),
                                                            "a.brindlecove.new-0123456789abcdef"}));
}

TEST(Store, OpenDoesNotCreateAMissingFile) {
  TempDir dir;
  std::string path = dir.file("missing.brindlecove");
  // SQLite by default creates a file it cannot find, so the error alone is not enough: the next
  // line checks that none appeared.
  EXPECT_THROW(Store::open(path, "ann"), SQLError);
  EXPECT_FALSE(fs::exists(path));
}

TEST(Store, OpenOfAFileThatIsNoStore) {
  TempDir dir;
  std::string path = dir.file("plain.db");
  { SQLite(path).exec("CREATE TABLE x (a)"); }
  try {
    Store::open(path, "ann");
    FAIL();
  } catch (const SQLError& e) {
    // The message carries the SQL that failed, so rewording the query that reads the schema
    // version means changing this text too.
    EXPECT_EQ(e.description, "no such table: meta in SELECT value FROM meta WHERE key = 'schema'");
  }
}

TEST(Store, OpenKeepsRows) {
  TempDir dir;
  std::string path = dir.file("a.brindlecove");
  {
    auto s = Store::create(path, "ann", "Acme");
    s->db->query("INSERT INTO parts (name) VALUES ('R1')");
  }
  // The first store went out of scope with its block, so the row read below comes from the file.
  auto s = Store::open(path, "bob");
  EXPECT_EQ(s->company(), "Acme");
  EXPECT_EQ(s->db->query("SELECT name FROM parts")[0]["name"].string(), "R1");
}

TEST(Store, NestedLevelsCommitOnlyAtTheOutermost) {
  auto s = Store::create(":memory:", "ann", "Acme");
  s->begin();
  s->db->query("INSERT INTO parts (name) VALUES ('outer')");
  s->begin();
  s->db->query("INSERT INTO parts (name) VALUES ('inner')");
  s->end(false);  // only counts
  EXPECT_EQ(s->depth, 1);
  s->end(true);
  EXPECT_EQ(s->depth, 0);
  // Ending the inner level with false undid nothing: the outermost end(true) committed both rows.
  // An inner level that has to undo everything sets rollbackOnly, as the next test shows.
  EXPECT_EQ(count(*s, "SELECT count(*) FROM parts"), 2);

  // Here the level is the outermost one, so end(false) really rolls back and the count stays at 2.
  s->begin();
  s->db->query("INSERT INTO parts (name) VALUES ('undone')");
  s->end(false);
  EXPECT_EQ(count(*s, "SELECT count(*) FROM parts"), 2);

  s->end(true);  // depth 0: nothing happens
  EXPECT_EQ(s->depth, 0);
}

TEST(Store, RollbackOnlyEndsTheOutermostLevelWithARollback) {
  auto s = Store::create(":memory:", "ann", "Acme");
  // Both ways of ending the outermost level are tried on the same store, so the second round also
  // shows that the first left no flag or row behind.
  for (bool ok : {true, false}) {
    s->begin();
    s->begin();
    s->db->query("INSERT INTO parts (name) VALUES ('kept?')");
    // Set inside the inner level, the flag has to outlive that level's end and be cleared only by
    // the outermost one.
    s->rollbackOnly = true;
    s->end(true);  // inner: only counts
    EXPECT_TRUE(s->rollbackOnly);
    // end(true) asks for a commit that can no longer happen, so the caller is told by an
    // exception; end(false) asked for a rollback and gets it quietly. Depth, flag and rows end up
    // the same in both cases.
    if (ok)
      EXPECT_THROW(s->end(true), SQLError);
    else
      EXPECT_NO_THROW(s->end(false));
    EXPECT_EQ(s->depth, 0);
    EXPECT_FALSE(s->rollbackOnly);
    EXPECT_EQ(count(*s, "SELECT count(*) FROM parts"), 0);
  }
  // With the flag cleared, an ordinary transaction commits again.
  s->begin();
  s->db->query("INSERT INTO parts (name) VALUES ('kept')");
  s->end(true);
  EXPECT_EQ(count(*s, "SELECT count(*) FROM parts"), 1);
}

TEST(Store, FailedBeginLeavesDepthZero) {
  TempDir dir;
  std::string path = dir.file("a.brindlecove");
  auto a = Store::create(path, "ann", "Acme");
  auto b = Store::open(path, "bob");
  // Nothing has been written yet, so b failing below shows that begin takes the write lock at once
  // and not at the first change.
  a->begin();
  EXPECT_THROW(b->begin(), SQLError);  // the write lock is held elsewhere
  // If the failed begin were counted, the next one would pass for an inner level and start no
  // transaction.
  EXPECT_EQ(b->depth, 0);
  a->end(true);
  EXPECT_NO_THROW(b->begin());
  b->end(true);
}

TEST(Store, LogWritesExactJSON) {
  FixedClock clock("2024-03-05T13:30:00Z");
  auto s = Store::create(":memory:", "ann", "Acme");
  test::hostConnection(*s).exec("CREATE TABLE sample (id INTEGER PRIMARY KEY, b BLOB, r REAL, t TEXT, n, z)");
  // One column for each kind of value: a blob, a real, a text with a slash and quotes, a NULL and
  // an integer in a column without a type.
  s->db->query("INSERT INTO sample (b, r, t, n, z) VALUES (?, 2.5, 'a/b \"q\"', NULL, 3)", {Bytes{1, 2}});
  auto image = s->row("sample", "id = ?", {1});
  // The keys are given as place, part and are expected back as part, place: the JSON sorts them,
  // whatever order the caller uses.
  s->log("add", "sample", {{"place", int64_t(12)}, {"part", int64_t(3)}}, std::nullopt, image);
  s->log("change", "part_fields", {{"part", int64_t(3)}, {"field", std::string("colour")}}, image, std::nullopt);

  // Both entries carry the same fixed time, so their order here, oldest first, cannot come from
  // the time alone.
  auto h = s->history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0]["t"].string(), "2024-03-05T13:30:00Z");
  EXPECT_EQ(h[0]["who"].string(), "ann");
  EXPECT_EQ(h[0]["action"].string(), "add");
  EXPECT_EQ(h[0]["tbl"].string(), "sample");
  EXPECT_EQ(h[0]["row"].string(), R"({"part":3,"place":12})");
  EXPECT_EQ(h[0]["before"], SQLValue::text(""));  // the empty text, not NULL
  // A blob is written as null, just like a real NULL, so a history image does not keep its bytes.
  // Quotes are escaped, the slash is not.
  EXPECT_EQ(h[0]["after"].string(), R"({"b":null,"id":1,"n":null,"r":2.5,"t":"a/b \"q\"","z":3})");
  EXPECT_EQ(h[1]["row"].string(), R"({"field":"colour","part":3})");
  EXPECT_EQ(h[1]["after"], SQLValue::text(""));
}

TEST(Store, MarkGone) {
  auto s = Store::create(":memory:", "ann", "Acme");
  s->db->query("INSERT INTO parts (name) VALUES ('R1')");
  // markGone does the update and the history entry in one call: the entry holds the row's image
  // from before (gone 0) and after (gone 1).
  s->markGone("parts", 1);
  auto part = s->row("parts", "id = ?", {1});
  ASSERT_TRUE(part);
  EXPECT_EQ((*part)["gone"], SQLValue::integer(1));
  auto h = s->history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0]["action"].string(), "gone");
  EXPECT_EQ(h[0]["row"].string(), R"({"id":1})");
  EXPECT_NE(h[0]["before"].string().find(R"("gone":0)"), std::string::npos);
  EXPECT_NE(h[0]["after"].string().find(R"("gone":1)"), std::string::npos);

  // A table outside the list, and an id without a row: errors, nothing written.
  EXPECT_THROW(s->markGone("stock", 1), SQLError);
  EXPECT_THROW(s->markGone("parts", 99), SQLError);
  EXPECT_EQ(s->history().size(), 1u);
}

TEST(Store, CompanyAndRename) {
  auto s = Store::create(":memory:", "ann", "Acme");
  EXPECT_EQ(s->company(), "Acme");
  // Blanks (tabs and every Unicode space separator) go from both ends; line breaks stay.
  const std::pair<const char*, const char*> names[] = {
      {"  New\tName \t", "New\tName"},
      {" x\n ", "x\n"},
      {"\u00A0\u3000Shop\u2003\u202F", "Shop"},
      {"\u200BZero width", "\u200BZero width"},  // a format character, not a space
      {" \t ", ""},
  };
  // Trimming stops at the first character that is not a blank: the tab inside "New\tName" stays,
  // and " x\n " loses only its outer spaces because the line break shields what is before it. A
  // name of blanks alone is stored as the empty text.
  for (const auto& [given, stored] : names) {
    s->renameCompany(given);
    EXPECT_EQ(s->company(), stored) << given;
  }
  s->db->query("DELETE FROM meta WHERE key = 'company'");
  EXPECT_EQ(s->company(), "");
  s->renameCompany("Other");
  EXPECT_EQ(s->company(), "");  // a store without the row keeps having none
  // None of the renames above, nor the one that found no row, wrote a history entry.
  EXPECT_TRUE(s->history().empty());
}

TEST(Store, SchemaReadings) {
  auto s = Store::create(":memory:", "ann", "Acme");
  struct Case {
    std::optional<std::string> value;  // absent: no row
    bool asBlob;
    int64_t expected;
  };
  // 0 is the answer for whatever is not a plain integer text: a leading space, a decimal point, a
  // trailing letter, an empty text, a blob or no row at all. A sign is accepted, so "-3" reads as
  // -3.
  const Case cases[] = {
      {"6", false, 6},  {" 6", false, 0},  {"6.0", false, 0}, {"", false, 0},
      {"+5", false, 5}, {"-3", false, -3}, {"6x", false, 0},  {std::nullopt, false, 0},
      {"6", true, 0},  // a blob holding "6", not a text (the column's text affinity turns numbers into text)
  };
  // The layout version is the file's own: it is planted through the
  // connection the file is open on (a served store's remote session may not
  // write it).
  SQLDatabase& host = test::hostConnection(*s);
  for (const auto& c : cases) {
    // Clearing the row first gives the case without a value a table that really has none, and
    // keeps the previous case's row from being read.
    host.query("DELETE FROM meta WHERE key = 'schema'");
    if (c.value) {
      if (c.asBlob)
        host.query("INSERT INTO meta (key, value) VALUES ('schema', x'36')");
      else
        host.query("INSERT INTO meta (key, value) VALUES ('schema', ?)", {*c.value});
    }
    EXPECT_EQ(s->schema(), c.expected) << (c.value ? *c.value : "(none)");
  }
}

// Layout 1, as the first stores were made.
static const char* kLayout1 = R"(
CREATE TABLE meta (key TEXT NOT NULL UNIQUE, value TEXT);
CREATE TABLE mappings (source TEXT NOT NULL UNIQUE, columns TEXT);
CREATE TABLE history (id INTEGER PRIMARY KEY, t TEXT, who TEXT, action TEXT, tbl TEXT, row TEXT, before TEXT, after TEXT);
CREATE TABLE parts (id INTEGER PRIMARY KEY, name TEXT, maker TEXT, mpn TEXT, value TEXT, package TEXT, unit TEXT,
  min REAL, note TEXT, gone INTEGER NOT NULL DEFAULT 0);
CREATE TABLE fields (key TEXT NOT NULL UNIQUE, label TEXT, kind TEXT, choices TEXT, position INTEGER,
  gone INTEGER NOT NULL DEFAULT 0);
CREATE TABLE part_fields (part INTEGER, field TEXT, value TEXT, UNIQUE (part, field));
CREATE TABLE places (id INTEGER PRIMARY KEY, name TEXT, parent INTEGER, kind TEXT, position INTEGER,
  gone INTEGER NOT NULL DEFAULT 0);
CREATE TABLE stock (part INTEGER, place INTEGER, qty REAL, about INTEGER, counted TEXT, UNIQUE (part, place));
CREATE TABLE vendors (id INTEGER PRIMARY KEY, name TEXT, site TEXT, search TEXT, gone INTEGER NOT NULL DEFAULT 0);
CREATE TABLE packs (id INTEGER PRIMARY KEY, part INTEGER, vendor INTEGER, vendor_pn TEXT, label TEXT, size REAL,
  gone INTEGER NOT NULL DEFAULT 0);
INSERT INTO meta (key, value) VALUES ('schema', '1'), ('company', 'Old Co'), ('made', '2020-01-01T00:00:00Z');
INSERT INTO parts (name, value) VALUES ('R1', '10k');
INSERT INTO places (name) VALUES ('Shelf');
INSERT INTO stock (part, place, qty, about, counted) VALUES (1, 1, 12, 0, '2020-01-02T00:00:00Z');
)";

// The tables of the newest layout with their columns, as a comparable text.
static std::string layoutOf(Store& s) {
  std::string out;
  for (auto& t : s.db->query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    out += t["name"].string() + "(";
    std::vector<std::string> cols;
    for (auto& c : s.db->query("SELECT name, type, dflt_value FROM pragma_table_info(?) ORDER BY name",
                               {t["name"].string()}))
      cols.push_back(c["name"].string() + " " + c["type"].string() + " " + c["dflt_value"].string());
    for (auto& c : cols) out += c + ",";
    out += ")\n";
  }
  return out;
}

TEST(Store, MigrateFromEveryOlderLayout) {
  TempDir dir;
  std::string reference = layoutOf(*Store::create(":memory:", "ann", "Acme"));
  for (int start = 1; start <= 5; ++start) {
    std::string path = dir.file("v" + std::to_string(start) + ".brindlecove");
    {
      SQLite db(path);
      db.exec(kLayout1);
      // Builds the layout numbered start by running the upgrade scripts by hand. For start 1 the
      // loop does nothing; for start 3 it runs migrate-2 and migrate-3, which leaves 4 to 6 for
      // Store::open.
      for (int v = 2; v <= start; ++v) db.exec(Store::dataText("migrate-" + std::to_string(v), "sql"));
      // Each script has to raise the version in meta itself; a script that forgets to is caught
      // here.
      ASSERT_EQ(db.query("SELECT value FROM meta WHERE key = 'schema'")[0]["value"].string(), std::to_string(start));
    }
    auto s = Store::open(path, "ann");
    EXPECT_EQ(s->schema(), 6) << start;
    EXPECT_EQ(layoutOf(*s), reference) << start;
    EXPECT_EQ(s->company(), "Old Co");
    auto stock = s->db->query("SELECT qty FROM stock WHERE part = 1 AND place = 1");
    ASSERT_EQ(stock.size(), 1u);
    // The stock and the part were inserted by kLayout1, so they have been carried through each
    // step of the upgrade.
    EXPECT_EQ(stock[0]["qty"], SQLValue::real(12));
    EXPECT_EQ(s->db->query("SELECT value FROM parts WHERE id = 1")[0]["value"].string(), "10k");
  }
}

TEST(Store, MigrateLeavesOtherVersionsAlone) {
  // One version below the first layout and one above the newest.
  for (const char* version : {"0", "7"}) {
    auto s = Store::create(":memory:", "ann", "Acme");
    test::hostConnection(*s).query("UPDATE meta SET value = ? WHERE key = 'schema'", {version});
    // Called directly, since the store was already open when its version was changed.
    s->migrate();
    EXPECT_EQ(s->db->query("SELECT value FROM meta WHERE key = 'schema'")[0]["value"].string(), version);
    EXPECT_EQ(count(*s, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 22);
  }
}

TEST(Store, OpeningAStoreAtLayout6AddsTheIndexesItLacks) {
  TempDir dir;
  const std::string path = dir.file("old.brindlecove");
  auto indexes = [](SQLDatabase& db) {
    std::vector<std::string> names;
    // SQLite's automatic indexes for UNIQUE constraints have no SQL text, so this leaves just
    // those made by CREATE INDEX.
    for (const auto& r : db.query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
      names.push_back(r["name"].string());
    return names;
  };
  auto every = indexes(*Store::create(":memory:", "ann", "Acme")->db);
  ASSERT_GT(every.size(), 20u);
  Store::create(path, "ann", "Acme");
  // A store made before two of the indexes were, or at another layout.
  auto age = [&](const char* layout) {
    SQLite db(path, SQLite::OpenMode::existingOnly);
    db.exec("DROP INDEX history_stock_t; DROP INDEX stock_place_counts");
    db.query("UPDATE meta SET value = ? WHERE key = 'schema'", {layout});
    return indexes(db);
  };
  const auto fewer = age("6");
  EXPECT_EQ(fewer.size() + 2, every.size());
  {
    // Joined or served stores are never changed, nor is a store that another
    // connection is writing (it opens all the same).
    SQLite writer(path, SQLite::OpenMode::existingOnly);
    // Store::on takes a connection that is already open. It must not add the indexes, which is
    // checked below together with the open during a write.
    Store::on(std::make_shared<SQLite>(path, SQLite::OpenMode::existingOnly), "ann");
    writer.beginOp();
    // The indexes cannot be added while the writer holds its lock; open has to go on without them
    // instead of throwing.
    EXPECT_EQ(Store::open(path, "ann")->schema(), 6);
    writer.endOp(false);
    EXPECT_EQ(indexes(writer), fewer);
  }
  // With no other writer, the same open adds both indexes, which the second call of age then
  // relies on.
  EXPECT_EQ(indexes(*Store::open(path, "ann")->db), every);
  age("7");
  // A store of a layout newer than 6 is opened but its indexes are left as they are.
  EXPECT_EQ(indexes(*Store::open(path, "ann")->db), fewer);
}

TEST(Store, FailingUpgradeLeavesTheOldLayout) {
  TempDir dir;
  std::string path = dir.file("v1.brindlecove");
  { SQLite(path).exec(kLayout1); }
  // The script makes a table and raises the version before its last statement fails, so both
  // changes have to be rolled back with it.
  Data::replace("migrate-2.sql", std::string("CREATE TABLE nicknames (id INTEGER PRIMARY KEY);"
                                             "UPDATE meta SET value = '2' WHERE key = 'schema';"
                                             "INSERT INTO nowhere VALUES (1);"));
  EXPECT_THROW(Store::open(path, "ann"), SQLError);
  Data::restore();
  // A plain connection, because Store::open would now run the real upgrade and hide what the
  // failed one left.
  SQLite db(path);
  EXPECT_EQ(db.query("SELECT value FROM meta WHERE key = 'schema'")[0]["value"].string(), "1");
  EXPECT_TRUE(db.query("SELECT name FROM sqlite_master WHERE name = 'nicknames'").empty());
}

TEST(Store, MissingDataFile) {
  // nullopt makes the file count as missing. The key is dataText's two arguments joined by a dot.
  Data::replace("migrate-3.sql", std::nullopt);
  EXPECT_THROW(Store::dataText("migrate-3", "sql"), SQLError);
  Data::restore();
  EXPECT_NO_THROW(Store::dataText("migrate-3", "sql"));
  EXPECT_THROW(Store::dataText("nothing", "sql"), SQLError);
  // These two bytes are not valid UTF-8, and dataText has to refuse them rather than pass them on
  // as SQL.
  Data::replace("bad.sql", std::string("\xff\xfe"));
  EXPECT_THROW(Store::dataText("bad", "sql"), SQLError);
  Data::restore();
}

TEST(Store, NowIsUTCWholeSeconds) {
  FixedClock clock("2024-03-05T13:30:59Z");
  // Auckland is 13 hours ahead of UTC in March, so a time formatted as local would read 02:30:59
  // on the 6th. tzset makes the C library take up the changed variable.
  setenv("TZ", "Pacific/Auckland", 1);
  tzset();
  EXPECT_EQ(Store::now(), "2024-03-05T13:30:59Z");
  unsetenv("TZ");
  tzset();
  Clock::set({});
  // The time is no longer fixed, so only the length is checked: a date of 10 characters, T, a time
  // of 8 and Z make 20, which leaves no room for fractions of a second.
  EXPECT_EQ(Store::now().size(), 20u);
}
