// Whole files: read at once, and written through a temporary file that
// replaces the target, leaving nothing behind when the write fails; the
// temporary files killed writers left, and which of them a later write of
// the same target sweeps away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "Leftovers.h"
#include "TempDir.h"
#include "kit/base/Files.h"

using namespace bc;
namespace fs = std::filesystem;

TEST(Files, WriteWholeReplacesAndFailsCleanly) {
  fs::path folder = fs::temp_directory_path() / ("bc-files-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::path target = folder / "a.csv";

  EXPECT_EQ(Files::read(target), std::nullopt);
  Files::writeWhole(target, "first, longer text");
  Files::writeWhole(target, std::string("se\0cond", 7));
  EXPECT_EQ(Files::read(target), std::string("se\0cond", 7));
  Files::writeWhole(folder / "empty", "");
  EXPECT_EQ(Files::read(folder / "empty"), "");

  try {
    Files::writeWhole(folder / "missing" / "b.csv", "x");
    ADD_FAILURE() << "wrote into a folder that does not exist";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.path1(), folder / "missing" / "b.csv");
  }
  // A folder where the file should go: the rename fails, the temporary file goes.
  fs::create_directories(folder / "taken");
  EXPECT_THROW(Files::writeWhole(folder / "taken", "x"), fs::filesystem_error);
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"a.csv", "empty", "taken"}));  // no temporary file left
  fs::remove_all(folder);
}

TEST(Files, TemporaryNamesBelongToOneTargetAndProcess) {
  EXPECT_EQ(Files::temporaryName("/x/y/a.csv", "tmp", 4321, 7), ".a.csv.4321-7.tmp");
  // A long name is cut, with a hash of the whole: two names alike in their
  // first hundred bytes still get names of their own, well inside the limit.
  std::string a = std::string(150, 'x') + ".csv", b = std::string(150, 'x') + ".txt";
  std::string forA = Files::temporaryName(a, "part", 4321, 7);
  EXPECT_LT(forA.size(), 160u);
  EXPECT_NE(forA, Files::temporaryName(b, "part", 4321, 7));
  EXPECT_EQ(forA, Files::temporaryName(a, "part", 4321, 7));
  // Never half a character: the cut steps back before a letter it would split.
  std::string split = Files::temporaryName(std::string(99, 'x') + "\u00E9" + std::string(30, 'a'), "tmp", 1, 1);
  EXPECT_EQ(split.substr(0, 101), "." + std::string(99, 'x') + "~");
}

TEST(Files, SweepTakesOnlyWhatEndedWritersOfTheTargetLeftLongAgo) {
  test::TempDir dir;
  const fs::path target = dir.path / "a.csv";
  const fs::path longTarget = dir.path / (std::string(150, 'x') + ".csv");
  const long ended = test::endedProcess(), self = long(::getpid());
  const struct {
    const char* what;
    fs::path target;
    std::string kind;
    long pid;
    int minutes;
    std::string side;
    bool goes;
  } cases[] = {
      {"an ended writer's, eleven minutes old", target, "tmp", ended, 11, "", true},
      {"its journal", target, "tmp", ended, 11, "-journal", true},
      {"a long target's", longTarget, "tmp", ended, 60, "", true},
      {"young: nine minutes", target, "tmp", ended, 9, "", false},
      {"of this running process", target, "tmp", self, 60, "", false},
      {"of a running process of another user", target, "tmp", 1, 60, "", false},
      {"another target's", dir.path / "b.csv", "tmp", ended, 60, "", false},
      {"another target whose name starts alike", dir.path / "a.csv.5", "tmp", ended, 60, "", false},
      {"another long target alike in its first bytes", dir.path / (std::string(150, 'x') + ".txt"), "tmp", ended,
       60, "", false},
      {"another kind", target, "part", ended, 60, "", false},
      {"a side not asked for", target, "tmp", ended, 60, "-wal", false},
  };
  std::set<std::string> stay = {"a.csv"};
  std::ofstream(target) << "the file itself";
  for (const auto& c : cases) {
    fs::path p = test::leftover(c.target, c.kind, c.pid, c.minutes, c.side);
    if (!c.goes) stay.insert(p.filename().string());
  }
  // Names of other forms, however old: the writer cannot be told from them.
  const std::string pid = std::to_string(ended);
  const std::vector<std::string> olds = {".bc-" + pid + "-1.tmp", "a.csv.new-0123456789abcdef",
                                         ".a.csv." + pid + "-x.tmp", ".a.csv.0-1.tmp"};
  for (const std::string& old : olds) {
    std::ofstream(dir.path / old) << "old";
    fs::last_write_time(dir.path / old, fs::file_time_type::clock::now() - std::chrono::hours(24));
    stay.insert(old);
  }
  // A folder under a leftover's name is no leftover.
  fs::path folder = dir.path / Files::temporaryName(target, "tmp", ended, 2);
  fs::create_directory(folder);
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(24));
  stay.insert(folder.filename().string());

  Files::sweepLeftovers(target, "tmp", {"-journal"});
  Files::sweepLeftovers(longTarget, "tmp");
  EXPECT_EQ(test::entries(dir.path), stay);

  // A folder that cannot be listed is no error.
  Files::sweepLeftovers(dir.path / "missing" / "a.csv", "tmp");
}

TEST(Files, WriteWholeSweepsItsTargetsLeftovers) {
  test::TempDir dir;
  const fs::path target = dir.path / "orders.csv";
  const long ended = test::endedProcess();
  test::leftover(target, "tmp", ended, 11);
  fs::path young = test::leftover(target, "tmp", ended, 1);
  fs::path other = test::leftover(dir.path / "README.txt", "tmp", ended, 11);
  Files::writeWhole(target, "placed,vendor\n");
  EXPECT_EQ(test::entries(dir.path),
            (std::set<std::string>{"orders.csv", young.filename().string(), other.filename().string()}));
}
