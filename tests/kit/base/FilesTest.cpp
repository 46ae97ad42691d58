// Whole files: read at once, and written through a temporary file that
// replaces the target, leaving nothing behind when the write fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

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
