#include "kit/base/SQLite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "TempDir.h"

using namespace bc;

TEST(SQLValue, Views) {
  struct Case {
    SQLValue value;
    std::optional<int64_t> asInt;
    std::optional<double> asDouble;
    std::string asString;
  };
  const Case cases[] = {
      {SQLValue::integer(5), 5, 5.0, ""},
      {SQLValue::integer(-9), -9, -9.0, ""},
      {SQLValue::real(-2.7), -2, -2.7, ""},
      {SQLValue::real(2.9), 2, 2.9, ""},
      {SQLValue::text("3"), std::nullopt, std::nullopt, "3"},
      {SQLValue::blob({1, 2}), std::nullopt, std::nullopt, ""},
      {SQLValue(), std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.int_(), c.asInt);
    EXPECT_EQ(c.value.double_(), c.asDouble);
    EXPECT_EQ(c.value.string(), c.asString);
  }
  // Reals outside the integer range read without crashing.
  EXPECT_TRUE(SQLValue::real(1e300).int_().has_value());
  EXPECT_TRUE(SQLValue::real(std::nan("")).int_().has_value());
}

TEST(SQLValue, Equality) {
  struct Case {
    SQLValue a, b;
    bool equal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {SQLValue::integer(1), SQLValue::integer(1), true},
      {SQLValue::integer(1), SQLValue::real(1.0), false},
      {SQLValue::real(0.5), SQLValue::real(0.5), true},
      {SQLValue::real(nan), SQLValue::real(nan), false},
      {SQLValue::text("a"), SQLValue::text("a"), true},
      {SQLValue::text("a"), SQLValue::text("A"), false},
      {SQLValue::text(""), SQLValue(), false},
      {SQLValue::blob({1, 2}), SQLValue::blob({1, 2}), true},
      {SQLValue::blob({1, 2}), SQLValue::blob({1}), false},
      {SQLValue::blob({}), SQLValue(), false},
      {SQLValue(), SQLValue(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal);
}

class SQLiteTest : public ::testing::Test {
protected:
  SQLite db{":memory:"};
};

TEST_F(SQLiteTest, DuplicateColumnNamesKeepTheLaterValue) {
  auto rows = db.query("SELECT 1 AS a, 2 AS a");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 1u);
  EXPECT_EQ(rows[0]["a"], SQLValue::integer(2));
}

TEST_F(SQLiteTest, InsertReturnsNoRowsAndSetsLastID) {
  EXPECT_EQ(db.lastID(), 0);
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
  EXPECT_TRUE(db.query("INSERT INTO t (v) VALUES (?)", {1}).empty());
  EXPECT_EQ(db.lastID(), 1);
  db.query("INSERT INTO t (v) VALUES (?)", {2});
  EXPECT_EQ(db.lastID(), 2);
}

TEST_F(SQLiteTest, Binding) {
  db.exec("CREATE TABLE t (a, b)");
  struct Case {
    SQLParams params;
    SQLValue a, b;
  };
  const Case cases[] = {
      {{"it's; DROP TABLE t; --", "\"q\""}, SQLValue::text("it's; DROP TABLE t; --"), SQLValue::text("\"q\"")},
      {{Bytes{}, Bytes{0, 255}}, SQLValue::blob({}), SQLValue::blob({0, 255})},
      {{true, false}, SQLValue::integer(1), SQLValue::integer(0)},
      {{1.5, int64_t(1) << 40}, SQLValue::real(1.5), SQLValue::integer(int64_t(1) << 40)},
      {{std::nullopt, std::optional<std::string>("x")}, SQLValue(), SQLValue::text("x")},
      {{1, 2, 3}, SQLValue::integer(1), SQLValue::integer(2)},  // extra parameters fall away
      {{7}, SQLValue::integer(7), SQLValue()},                  // missing ones stay NULL
  };
  // Through query(), and through run() from the middle of a longer list,
  // where only the values counted are bound.
  for (bool fromList : {false, true})
    for (const auto& c : cases) {
      db.exec("DELETE FROM t");
      if (fromList) {
        SQLParams list = {"before"};
        list.insert(list.end(), c.params.begin(), c.params.end());
        list.push_back("after");
        db.run("INSERT INTO t (a, b) VALUES (?, ?)", list.data() + 1, c.params.size());
      } else {
        db.query("INSERT INTO t (a, b) VALUES (?, ?)", c.params);
      }
      auto rows = db.query("SELECT a, b FROM t");
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0]["a"], c.a) << fromList;
      EXPECT_EQ(rows[0]["b"], c.b) << fromList;
    }
}

TEST_F(SQLiteTest, AValueTheDatabaseRefusesFailsTheStatement) {
  // Bound as nothing, it would be stored as NULL in its place.
  db.exec("CREATE TABLE t (v)");
  sqlite3_limit(db.db, SQLITE_LIMIT_LENGTH, 1000);
  const std::string insert = "INSERT INTO t (v) VALUES (?)";
  for (const SQLParam& big : {SQLParam(std::string(1001, 'x')), SQLParam(Bytes(1001, 7))}) {
    try {
      db.query(insert, {big});
      ADD_FAILURE() << "stored";
    } catch (const SQLError& e) {
      EXPECT_EQ(e.description, "string or blob too big in " + insert);
    }
    EXPECT_THROW(db.rows(insert, {big}), SQLError);
    EXPECT_THROW(db.rowsOnce(insert, {big}), SQLError);
    EXPECT_THROW(db.each(insert, {big}, [](const SQLCursor&) {}), SQLError);
    EXPECT_THROW(db.blob("SELECT ?", {big}), SQLError);
  }
  EXPECT_TRUE(db.query("SELECT v FROM t").empty());
  db.query(insert, {std::string(900, 'x')});
  EXPECT_EQ(db.query("SELECT v FROM t").at(0)["v"], SQLValue::text(std::string(900, 'x')));
}

TEST_F(SQLiteTest, BlobReadsFirstColumnOfFirstRow) {
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, data)");
  db.query("INSERT INTO t (id, data) VALUES (1, ?), (2, ?), (3, NULL), (4, 'txt')", {Bytes{9, 8}, Bytes{}});
  EXPECT_EQ(db.blob("SELECT data FROM t WHERE id = ?", {int64_t(1)}), Bytes({9, 8}));
  EXPECT_EQ(db.blob("SELECT data FROM t WHERE id = ?", {int64_t(2)}), std::nullopt);  // zero length
  EXPECT_EQ(db.blob("SELECT data FROM t WHERE id = ?", {int64_t(3)}), std::nullopt);
  EXPECT_EQ(db.blob("SELECT data FROM t WHERE id = ?", {int64_t(4)}), Bytes({'t', 'x', 't'}));
  EXPECT_EQ(db.blob("SELECT data FROM t WHERE id = ?", {int64_t(99)}), std::nullopt);
  try {
    db.blob("SELECT data FROM nowhere", {});
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(std::string(e.what()), "no such table: nowhere");
  }
}

TEST_F(SQLiteTest, ErrorsNameTheStatement) {
  const std::string sql = "SELECT * FROM prats";
  try {
    db.query(sql);
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "no such table: prats in " + sql);
  }
  try {
    db.rows(sql, {});
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "no such table: prats in " + sql);
  }
  // A failing step (not only a failing prepare) names the statement too.
  db.exec("CREATE TABLE u (k UNIQUE)");
  db.query("INSERT INTO u VALUES (1)");
  try {
    db.query("INSERT INTO u VALUES (1)");
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "UNIQUE constraint failed: u.k in INSERT INTO u VALUES (1)");
  }
  const SQLParam one = 1;
  try {
    db.run("INSERT INTO u VALUES (?)", &one, 1);
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "UNIQUE constraint failed: u.k in INSERT INTO u VALUES (?)");
  }
  // While writes are held, run() refuses a write as query() does.
  const SQLParam two = 2;
  {
    SQLite::WriteHold hold(db);
    EXPECT_THROW(db.run("INSERT INTO u VALUES (?)", &two, 1), SQLError);
  }
  db.run("INSERT INTO u VALUES (?)", &two, 1);
  EXPECT_EQ(db.query("SELECT count(*) AS n FROM u").front()["n"].int_(), 2);
}

// Under a write hold, a statement that ends the transaction or writes the
// planner's statistics is refused however SQLite lets it be spelled: its
// first word is read past what SQLite passes over (blanks, comments, byte
// order marks, empty statements), and PRAGMA optimize in any form. Another
// connection to the file sees that nothing was committed.
TEST(SQLiteWriteHold, RefusesEndsOfTheTransactionHoweverSpelled) {
  test::TempDir dir;
  SQLite db(dir.file("held.db"));
  db.exec("CREATE TABLE t (a); CREATE TABLE u (b); CREATE INDEX u_b ON u (b); INSERT INTO u VALUES (1), (1), (2)");
  db.beginOp();
  db.query("INSERT INTO t VALUES (1)");
  const std::string refused = "Writes are refused while kept rows wait to be written, in ";
  const std::string mark = "\xEF\xBB\xBF";
  const std::string statements[] = {
      "COMMIT",
      ";COMMIT",
      " ; ;END",
      mark + "COMMIT",
      "/* a comment */;-- another\n;" + mark + ";commit TRANSACTION",
      " \v\tEND",
      mark + mark + "ROLLBACK",
      ";" + mark + "SAVEPOINT s",
      mark + "RELEASE s",
      ";BEGIN",
      mark + "ATTACH ':memory:' AS other",
      "PRAGMA optimize",
      "pragma OPTIMIZE",
      "PRAGMA optimize(0x10002)",
      "PRAGMA optimize = 0x10002",
      "PRAGMA main.optimize",
      "PRAGMA \"main\" . \"optimize\"",
      "PRAGMA 'optimize'",
      "PRAGMA [optimize]",
      "PRAGMA `optimize`",
      "PRAGMA " + mark + "optimize",
      mark + "PRAGMA /* a comment */ optimize",
      "; PRAGMA main.\"optimize\"",
  };
  {
    SQLite::WriteHold hold(db);
    for (const std::string& statement : statements) {
      std::string error = "no error";
      try {
        db.query(statement);
      } catch (const SQLError& e) {
        error = e.description;
      }
      EXPECT_EQ(error, refused + statement) << statement;
    }
    // Reads, and pragmas that only read, still run; so do names that only
    // begin as the refused words do.
    EXPECT_EQ(db.query(mark + "; SELECT count(*) AS n FROM t").at(0)["n"], SQLValue::integer(1));
    EXPECT_NO_THROW(db.query("PRAGMA data_version"));
    EXPECT_NO_THROW(db.query("PRAGMA main.optimize_not"));
    EXPECT_NO_THROW(db.query("SELECT 1 AS ending"));
  }
  SQLite other(dir.file("held.db"));
  EXPECT_EQ(other.query("SELECT count(*) AS n FROM t").at(0)["n"], SQLValue::integer(0));
  EXPECT_TRUE(other.query("SELECT name FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'").empty());
  // The transaction is the hold's caller's still, and ends as it says.
  db.endOp(true);
  EXPECT_EQ(other.query("SELECT count(*) AS n FROM t").at(0)["n"], SQLValue::integer(1));
}

TEST_F(SQLiteTest, ExecKeepsStatementsBeforeTheFailingOne) {
  db.exec("CREATE TABLE t (a)");
  EXPECT_THROW(db.exec("INSERT INTO t VALUES (1); INSERT INTO nowhere VALUES (2); INSERT INTO t VALUES (3)"), SQLError);
  auto rows = db.query("SELECT a FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["a"], SQLValue::integer(1));
}

TEST_F(SQLiteTest, RowsKeepColumnOrderAndDuplicates) {
  auto r = db.rows("SELECT 1 AS a, 'x' AS b, 2 AS a", {});
  EXPECT_EQ(r.cols, (std::vector<std::string>{"a", "b", "a"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (std::vector<SQLValue>{SQLValue::integer(1), SQLValue::text("x"), SQLValue::integer(2)}));
}

TEST_F(SQLiteTest, InvalidUTF8TextIsReplaced) {
  auto rows = db.query("SELECT CAST(x'61ff62' AS TEXT) AS t");
  EXPECT_EQ(rows[0]["t"].string(), "a\xEF\xBF\xBD" "b");
}

// A row read in place gives the texts a copied row gives: cut at a zero
// byte, invalid UTF-8 mended, wherever in the text either falls.
TEST_F(SQLiteTest, TextsReadInPlaceAsCopied) {
  db.exec("CREATE TABLE t (v)");
  const std::string texts[] = {"", "a", "1234567", "12345678", "123456789abcdefgh", std::string("abc\0def", 7),
                               std::string("12345678\0x", 10), std::string("1234\0" "678abc", 10), std::string("\0", 1), "Gr\xC3\xB6\xC3\x9F" "e 0603",
                               "12345678\xFF", "\xC3", "\x7F\x01plain", std::string("ab\xFF\0\xC3\xB6", 6)};
  for (const auto& t : texts) db.query("INSERT INTO t (v) VALUES (CAST(? AS TEXT))", {Bytes(t.begin(), t.end())});
  std::vector<std::string> copied, inPlace;
  for (const auto& r : db.query("SELECT v FROM t ORDER BY rowid")) copied.push_back(r["v"].string());
  db.each("SELECT v FROM t ORDER BY rowid", {}, [&](const SQLCursor& r) { inPlace.emplace_back(r.text(0)); });
  EXPECT_EQ(inPlace, copied);
  EXPECT_EQ(copied[5], "abc");
  EXPECT_EQ(copied[6], "12345678");
  EXPECT_EQ(copied[7], "1234");
  EXPECT_EQ(copied[10], "12345678\xEF\xBF\xBD");
}

TEST_F(SQLiteTest, ForeignKeysAreOn) {
  EXPECT_EQ(db.query("PRAGMA foreign_keys")[0]["foreign_keys"], SQLValue::integer(1));
}

TEST_F(SQLiteTest, TransactionsCommitAndRollBack) {
  db.exec("CREATE TABLE t (a)");
  db.beginOp();
  db.query("INSERT INTO t VALUES (1)");
  db.endOp(false);
  db.beginOp();
  db.query("INSERT INTO t VALUES (2)");
  db.endOp(true);
  auto rows = db.query("SELECT a FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["a"], SQLValue::integer(2));
}

TEST_F(SQLiteTest, FailedCommitLeavesNoOpenTransaction) {
  db.exec("CREATE TABLE p (id INTEGER PRIMARY KEY);"
          "CREATE TABLE c (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
  db.beginOp();
  db.query("INSERT INTO c VALUES (42)");
  EXPECT_THROW(db.endOp(true), SQLError);
  // The connection is out of the transaction: the next begin works.
  EXPECT_NO_THROW(db.beginOp());
  db.endOp(false);
  EXPECT_TRUE(db.query("SELECT * FROM c").empty());
}

TEST(SQLiteOpen, MissingFolderFails) {
  const std::string path = "/nonexistent-folder-for-test/x.db";
  try {
    SQLite db(path);
    FAIL();
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "Could not open " + path);
  }
}

TEST(SQLiteOpen, ExistingOnlyDoesNotCreate) {
  auto path = std::filesystem::temp_directory_path() / "bc-sqlite-existing-only.db";
  std::filesystem::remove(path);
  EXPECT_THROW(SQLite(path.string(), SQLite::OpenMode::existingOnly), SQLError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The data version moves with every change, through this connection or
// another one on the same file, and is not told inside a transaction.
TEST(SQLiteDataVersion, MovesWithEveryChange) {
  test::TempDir dir;
  SQLite db(dir.file("data.db")), other(dir.file("data.db"));
  db.exec("CREATE TABLE t (a)");
  auto first = db.dataVersion();
  ASSERT_TRUE(first);
  db.query("SELECT count(*) FROM t");
  EXPECT_EQ(db.dataVersion(), first);  // reads change nothing

  db.query("INSERT INTO t (a) VALUES (1)");
  auto own = db.dataVersion();
  EXPECT_NE(own, first);
  other.query("UPDATE t SET a = 2");
  auto others = db.dataVersion();
  EXPECT_NE(others, own);
  EXPECT_EQ(db.dataVersion(), others);

  db.beginOp();
  EXPECT_EQ(db.dataVersion(), std::nullopt);  // what it changes may yet be undone
  db.query("UPDATE t SET a = 3");
  db.endOp(false);
  EXPECT_NE(db.dataVersion(), others);  // told apart, if needlessly
}

TEST_F(SQLiteTest, ReusedStatementsStartAfresh) {
  db.exec("CREATE TABLE t (a, b)");
  const std::string insert = "INSERT INTO t (a, b) VALUES (?, ?)";
  db.query(insert, {1, 2});
  db.query(insert, {3});  // the second parameter of the first run is not kept
  auto rows = db.query("SELECT a, b FROM t ORDER BY a");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["b"], SQLValue());

  // A statement that failed half way runs again from the start.
  db.exec("CREATE TABLE u (k UNIQUE)");
  const std::string add = "INSERT INTO u VALUES (?)";
  db.query(add, {1});
  EXPECT_THROW(db.query(add, {1}), SQLError);
  EXPECT_NO_THROW(db.query(add, {2}));

  // A kept statement follows a change of the table it reads.
  const std::string read = "SELECT * FROM t";
  EXPECT_EQ(db.query(read)[0].size(), 2u);
  db.exec("ALTER TABLE t ADD COLUMN c");
  EXPECT_EQ(db.query(read)[0].size(), 3u);
  EXPECT_TRUE(db.query(read)[0].contains("c"));
  // Parameters given as temporaries are read while the statement runs.
  EXPECT_EQ(db.query("SELECT ? AS x", {std::string(100, 'x')})[0]["x"].string(), std::string(100, 'x'));
  db.exec("DROP TABLE t");
  EXPECT_THROW(db.query(read), SQLError);
}

TEST_F(SQLiteTest, KeptStatementsDoNotHoldTheDatabase) {
  db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)");
  db.query("SELECT a FROM t");
  // VACUUM and COMMIT refuse to run while a statement is still stepping.
  EXPECT_NO_THROW(db.exec("VACUUM"));
  db.beginOp();
  db.query("SELECT a FROM t");
  EXPECT_NO_THROW(db.endOp(true));
}

TEST_F(SQLiteTest, RollbackAfterTheDatabaseEndedTheTransaction) {
  db.exec("CREATE TABLE t (a)");
  db.beginOp();
  db.query("INSERT INTO t VALUES (1)");
  db.exec("ROLLBACK");  // as SQLite does by itself after a full disk
  EXPECT_NO_THROW(db.endOp(false));
  EXPECT_TRUE(db.query("SELECT a FROM t").empty());
}
