// Daily backups into a folder: naming, listing, the due check, pruning and the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kit/store/Backup.h"
#include "kit/store/Store.h"
#include "ErrorOf.h"
#include "FixedClock.h"

using namespace bc;
namespace fs = std::filesystem;

namespace {

// Runs the backup functions against real files in a temporary directory that belongs to one test.
// A test either fakes backups with touch, enough where names alone decide, or makes a real store
// with makeStore and lets Backup::run copy it into the backups folder. Results are then judged by
// the names left on disk and, for real copies, by opening them and reading the marker row, which
// tells an older state from a newer one. The source store and the backups folder share one parent,
// so a recursive count of files there shows anything written beside the folder.
class BackupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // directories. A process id can come round again, so whatever an earlier run left under the
    // name is cleared first.
    dir = fs::temp_directory_path() / ("bc-backup-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the path is set; the folder itself is not made. Tests of a refused run depend on this
    // to show that nothing was created.
    folder = (dir / "backups").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  void touch(const std::string& name, const std::string& contents = "x") {
    fs::create_directories(folder);
    std::ofstream(fs::path(folder) / name) << contents;
  }

  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A store file holding the company and one marker row.
  std::string makeStore(const std::string& company, const std::string& marker) {
    std::string path = (dir / "store.brindlecove").string();
    // The path is the same for every call within a test, so a store from an earlier call has to go
    // before a new one is created there.
    fs::remove(path);
    auto store = Store::create(path, "tester", company);
    store->db->query("INSERT INTO meta (key, value) VALUES ('marker', ?)", {marker});
    return path;
  }

  // Opening the file as a store checks more than its presence: a broken copy would fail here. The
  // file must come from makeStore, since front() needs the marker row to exist.
  static std::string marker(const std::string& path) {
    auto store = Store::open(path, "tester");
    return store->db->query("SELECT value FROM meta WHERE key = 'marker'").front()["value"].string();
  }

  fs::path dir;
  std::string folder;
};

} // namespace

TEST(Backup, SafeNames) {
  struct Case {
    const char* company;
    const char* safe;
  };
  // Blank names fall back to a fixed one, and outer spaces are trimmed. Each character unfit for a
  // file name becomes one hyphen, with no merging: the four in "\"<>|" give four hyphens. Letters
  // beyond ASCII stay as they are.
  const Case cases[] = {
      {"", "Brindlecove"},      {"   ", "Brindlecove"},  {"\t \t", "Brindlecove"}, {"A/B: C", "A-B- C"},
      {" Shop ", "Shop"},       {"a//b", "a--b"},        {"?", "-"},             {"x\\y*z\"<>|", "x-y-z----"},
      {"Acme", "Acme"},         {"Café Ωmega", "Café Ωmega"},
  };
  for (const auto& c : cases) EXPECT_EQ(Backup::safe(c.company), c.safe) << c.company;

  EXPECT_EQ(Backup::name("Acme", "2025-03-05"), "Acme 2025-03-05.brindlecove");
  EXPECT_EQ(Backup::name("Acme: Lab", "2025-03-05"), "Acme- Lab 2025-03-05.brindlecove");
  EXPECT_EQ(Backup::keep, 30);
  EXPECT_EQ(Backup::today().size(), 10u);
}

TEST_F(BackupTest, ListingAndNewestDay) {
  // Only the first two names count. After "Acme " there must be a padded day and then the exact
  // ending, so "Corp 2025-03-05" and "2025-3-5" fall out. The newer file is made first, so the
  // expected order comes from sorting.
  for (const char* name : {"Acme 2025-03-05.brindlecove", "Acme 2025-03-04.brindlecove",
                           "Acme Corp 2025-03-05.brindlecove", "Acme 2025-3-5.brindlecove",
                           "Acme 2025-03-06.brindlecove.part", "Acme notes.txt", "Acme 2025-03-07.sqlite"})
    touch(name);
  fs::create_directories(fs::path(folder) / "Acme 2025-03-08.brindlecove.d");

  EXPECT_EQ(Backup::backups(folder, "Acme"),
            (std::vector<std::string>{"Acme 2025-03-04.brindlecove", "Acme 2025-03-05.brindlecove"}));
  EXPECT_EQ(Backup::lastDay(folder, "Acme"), "2025-03-05");
  EXPECT_EQ(Backup::backups(folder, "Acme Corp"), (std::vector<std::string>{"Acme Corp 2025-03-05.brindlecove"}));
  EXPECT_EQ(Backup::lastDay(folder, "Nobody"), std::nullopt);

  // A folder that cannot be listed holds no backups.
  EXPECT_TRUE(Backup::backups((dir / "missing").string(), "Acme").empty());
  touch("plain-file");
  EXPECT_TRUE(Backup::backups((fs::path(folder) / "plain-file").string(), "Acme").empty());
}

TEST_F(BackupTest, DueCheck) {
  // An empty folder text: never due; a folder that does not exist: due.
  EXPECT_FALSE(Backup::due("", "Acme", "2025-03-05"));
  EXPECT_FALSE(Backup::due("", "Acme"));
  EXPECT_TRUE(Backup::due((dir / "missing").string(), "Acme", "2025-03-05"));

  std::string source = makeStore("Acme", "one");
  Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep);
  struct Case {
    const char* day;
    bool due;
  };
  // The day before the newest backup is due as well: the check is not whether the day is later
  // than the last backup. A clock set back therefore does not stop backups.
  const Case cases[] = {{"2025-03-05", false}, {"2025-03-06", true}, {"2025-03-04", true}};
  for (const auto& c : cases) EXPECT_EQ(Backup::due(folder, "Acme", c.day), c.due) << c.day;
  EXPECT_TRUE(Backup::due(folder, "Other", "2025-03-05"));

  // Without a day the check is for today, from the engine's clock (fixed, so
  // the run and the check cannot fall on two sides of midnight).
  test::FixedClock clock("2025-06-01T12:00:00Z");
  Backup::run(source, folder, "Acme", std::nullopt, Backup::keep);
  EXPECT_FALSE(Backup::due(folder, "Acme"));
  EXPECT_EQ(Backup::lastDay(folder, "Acme"), Backup::today());
}

TEST_F(BackupTest, LeftoversOfThisCompanyAreRemoved) {
  // ".part" files of runs that died on other days, of this company and others.
  for (const char* name : {"Acme 2025-03-01.brindlecove.part", "Acme 2025-02-28.brindlecove.part",
                           "Acme Corp 2025-03-01.brindlecove.part", "Acme notes.brindlecove.part",
                           "Other 2025-03-01.brindlecove.part"})
    touch(name);
  std::string source = makeStore("Acme", "m");
  Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // The two Acme files with a day are gone. "Acme notes" stays because no day follows the company
  // name, and "Acme Corp" stays because it is another company sharing the first word.
  EXPECT_EQ(left, (std::vector<std::string>{"Acme 2025-03-05.brindlecove", "Acme Corp 2025-03-01.brindlecove.part",
                                            "Acme notes.brindlecove.part", "Other 2025-03-01.brindlecove.part"}));
}

TEST_F(BackupTest, OnlyADayMakesAName) {
  std::string source = makeStore("Acme", "m");
  // The day becomes part of a file name, so only the exact form is accepted; a path, a missing
  // zero and even one trailing space are refused.
  for (const std::string day : {"../../../x", "2025-03-05/../..", "2025-3-5", "", "2025-03-05 ", "today", "/tmp/a"})
    EXPECT_EQ(test::errorOf([&] { Backup::run(source, folder, "Acme", day, Backup::keep); }),
              "A backup day must be written yyyy-MM-dd, not \"" + day + "\"");
  // Refused before anything was written: not even the folder was made.
  EXPECT_FALSE(fs::exists(folder));
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // the source
}

TEST_F(BackupTest, Pruning) {
  auto day = [](int i) {
    std::string d = "2025-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    return d;
  };
  // Day 32 is no calendar day, yet "2025-01-32" is listed with the rest: the listing checks the
  // form of a day, not the calendar. That allows 32 backups under one month's prefix.
  for (int i = 1; i <= 32; ++i) touch(Backup::name("Acme", day(i)));
  touch("Acme Corp 2025-01-01.brindlecove");

  // A count of zero or less means no pruning, not removal of everything.
  EXPECT_TRUE(Backup::prune(folder, "Acme", 0).empty());
  EXPECT_TRUE(Backup::prune(folder, "Acme", -1).empty());
  EXPECT_EQ(Backup::backups(folder, "Acme").size(), 32u);

  // 32 backups less the 30 kept leaves 2 to remove. Days written year first sort by age as plain
  // text, so the first two names are the oldest.
  EXPECT_EQ(Backup::prune(folder, "Acme", 30),
            (std::vector<std::string>{"Acme 2025-01-01.brindlecove", "Acme 2025-01-02.brindlecove"}));
  auto left = Backup::backups(folder, "Acme");
  ASSERT_EQ(left.size(), 30u);
  EXPECT_EQ(left.front(), "Acme 2025-01-03.brindlecove");
  EXPECT_TRUE(fs::exists(fs::path(folder) / "Acme Corp 2025-01-01.brindlecove"));
  EXPECT_TRUE(Backup::prune(folder, "Acme", 30).empty());

  // The run that writes the 31st backup prunes back to 30, dropping the oldest.
  std::string source = makeStore("Acme", "new");
  // The prune above left January 3 to 32. This run makes 31, so January 3 goes and January 4
  // becomes the oldest.
  Backup::run(source, folder, "Acme", "2025-02-01", Backup::keep);
  left = Backup::backups(folder, "Acme");
  ASSERT_EQ(left.size(), 30u);
  EXPECT_EQ(left.front(), "Acme 2025-01-04.brindlecove");
  EXPECT_EQ(left.back(), "Acme 2025-02-01.brindlecove");
}

TEST_F(BackupTest, RunWritesAStoreAndReplacesTheSameDay) {
  std::string source = makeStore("Acme: Lab", "first");
  std::string nested = (dir / "a" / "b" / "").string();  // missing parents, trailing separator
  std::string path = Backup::run(source, nested, "Acme: Lab", "2025-03-05", Backup::keep);
  // The trailing separator adds no second one to the returned path. Only the file name has the
  // colon replaced; the company inside the copied store keeps it, as the check below shows.
  EXPECT_EQ(path, (dir / "a" / "b" / "Acme- Lab 2025-03-05.brindlecove").string());
  EXPECT_EQ(marker(path), "first");
  EXPECT_EQ(Store::open(path, "x")->company(), "Acme: Lab");

  // Same day again: one file, holding the newer state; a leftover ".part" is cleared.
  { auto store = Store::open(source, "tester"); store->db->query("UPDATE meta SET value = 'second' WHERE key = 'marker'"); }
  std::ofstream(path + ".part") << "left by a run that died";
  EXPECT_EQ(Backup::run(source, nested, "Acme: Lab", "2025-03-05", Backup::keep), path);
  EXPECT_EQ(marker(path), "second");
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_EQ(Backup::backups(nested, "Acme: Lab").size(), 1u);
}

TEST_F(BackupTest, MissingOrEmptySourceIsAnErrorAndKeepsBackups) {
  std::string source = makeStore("Acme", "real");
  std::string kept = Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep);
  // The whole file is kept for a byte comparison, which would also catch a backup rewritten with
  // equal rows.
  const std::string before = read(kept);

  // Moved away: a clear error, no empty backup, nothing created at the old path.
  std::string moved = (dir / "moved.brindlecove").string();
  fs::rename(source, moved);
  try {
    Backup::run(source, folder, "Acme", "2025-03-06", Backup::keep);
    FAIL() << "a missing store file was backed up";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, "Could not open " + source + ": no such file");
  }
  // SQLite by default creates a missing file when it opens one, which would leave an empty store
  // at the old path and let a later run copy it.
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(Backup::backups(folder, "Acme"), (std::vector<std::string>{"Acme 2025-03-05.brindlecove"}));

  // A same-day run on a missing source leaves that day's backup as it was.
  EXPECT_THROW(Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep), SQLError);
  EXPECT_EQ(read(kept), before);

  // An empty file in its place is no store either.
  std::ofstream(source).flush();
  EXPECT_THROW(Backup::run(source, folder, "Acme", "2025-03-06", Backup::keep), SQLError);
  EXPECT_EQ(Backup::backups(folder, "Acme").size(), 1u);
  // An in-memory name stands for no file on disk, so it is refused as a source too.
  EXPECT_THROW(Backup::run(":memory:", folder, "Acme", "2025-03-06", Backup::keep), SQLError);
}

TEST_F(BackupTest, FailedWriteKeepsThePreviousBackup) {
  std::string source = makeStore("Acme", "old");
  std::string kept = Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep);
  { auto store = Store::open(source, "tester"); store->db->query("UPDATE meta SET value = 'new' WHERE key = 'marker'"); }

  // A ".part" that cannot be removed (a folder with a file in it) makes the copy fail.
  fs::create_directories(kept + ".part");
  std::ofstream(kept + ".part/blocker") << "x";
  // The copy goes through the ".part" file, so a failure there leaves the finished backup of that
  // day untouched.
  EXPECT_THROW(Backup::run(source, folder, "Acme", "2025-03-05", Backup::keep), SQLError);
  EXPECT_EQ(marker(kept), "old");
  EXPECT_EQ(Backup::backups(folder, "Acme").size(), 1u);
}

TEST_F(BackupTest, NamesStayInTheFolder) {
  std::string source = makeStore("x", "m");
  // The bytes CC 81 are a combining accent in UTF-8. Right after a slash they could make the two
  // read as one character, and the slash must still be replaced. The company passed in only names
  // the file; it need not match the store's own, which is "x" here.
  for (const char* company : {"../../escape", "..", "/", "a\\..\\..\\b", "..\xCC\x81/..\xCC\x81/up", "/\xCC\x81..",
                              "nul\x01name"}) {
    std::string path = Backup::run(source, folder, company, "2025-03-05", Backup::keep);
    // A separator left in the name would give the path a different parent.
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder)) << company;
    EXPECT_TRUE(fs::is_regular_file(path)) << company;
    EXPECT_EQ(Backup::backups(folder, company).size(), 1u) << company;
  }
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) files += entry.is_regular_file();
  // Seven companies and the source make 8. The total also shows that no two of these names became
  // the same file, since the later run would then have replaced the earlier backup.
  EXPECT_EQ(files, 8u);  // the source and one backup per company
}
