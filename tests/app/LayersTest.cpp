// The application's folders include one way only: shell, then the screens
// (catalogue, buy, stock, labels), then widgets, then model; a folder
// includes only folders after it, and no screen includes another screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How far along the arrows a folder is: a folder includes only higher ranks.
const std::map<std::string, int> rank{{"shell", 0}, {"catalogue", 1}, {"buy", 1},    {"stock", 1},
                                      {"labels", 1}, {"widgets", 2},  {"model", 3}};

TEST(Layers, FoldersIncludeOneWayOnly) {
  const char* sources = std::getenv("BC_APP_SOURCES");
  ASSERT_TRUE(sources && *sources) << "BC_APP_SOURCES is not set: run the tests through ctest";
  const fs::path root = sources;
  const std::regex include(R"re(^\s*#\s*include\s*"app/([a-z]+)/)re");
  std::vector<std::string> wrong;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string folder = entry.path().parent_path().filename().string();
    ASSERT_TRUE(rank.count(folder)) << "a folder with no place in the order: " << folder;
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1];
      const bool ok = to == folder || (rank.count(to) && rank.at(to) > rank.at(folder));
      if (!ok) wrong.push_back(entry.path().filename().string() + " (" + folder + ") includes " + to);
    }
  }
  EXPECT_GT(files, 50u);
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const auto& w : wrong) all += w + "\n";
    return all;
  }();
}

} // namespace
