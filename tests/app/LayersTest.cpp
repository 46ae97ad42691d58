// The application's folders include one way only: shell, then the screens
// (catalogue, buy, stock, labels), then widgets, then model; a folder
// includes only folders after it. And no screen includes another screen: a
// screen's header (a view the main window shows) is included only by its own
// source file and by the shell. The checks run on the real sources, and on a
// small made-up tree with one slip of each kind, so that a check that found
// nothing is known to look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AppTest.h"

namespace fs = std::filesystem;

namespace {

// How far along the arrows a folder is: a folder includes only higher ranks.
const std::map<std::string, int> layerRank{{"shell", 0}, {"catalogue", 1}, {"buy", 1},    {"stock", 1},
                                           {"labels", 1}, {"widgets", 2},  {"model", 3}};
const std::set<std::string> screenFolders{"catalogue", "buy", "stock", "labels"};

struct LayerFindings {
  size_t files = 0;
  std::set<std::string> screens; // "folder/Name.h" of every screen's header
  std::vector<std::string> faults;
};

LayerFindings findLayerFaults(const fs::path& root) {
  const std::regex include(R"re(^\s*#\s*include\s*"app/([a-z]+)/([A-Za-z0-9_]+\.h)")re");
  const std::regex screenClass(R"re(class\s+\w+\s*:\s*public\s+ScreenBase\b)re");
  struct Source {
    std::string folder, name;
    std::vector<std::string> lines;
  };
  LayerFindings found;
  std::vector<Source> sources;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    Source source{entry.path().parent_path().filename().string(), entry.path().filename().string(), {}};
    if (!layerRank.count(source.folder)) {
      found.faults.push_back("a folder with no place in the order: " + source.folder);
      continue;
    }
    std::ifstream in(entry.path());
    std::string all;
    for (std::string line; std::getline(in, line);) {
      source.lines.push_back(line);
      all += line + "\n";
    }
    if (ext == ".h" && screenFolders.count(source.folder) && std::regex_search(all, screenClass))
      found.screens.insert(source.folder + "/" + source.name);
    sources.push_back(std::move(source));
  }
  found.files = sources.size();

  for (const Source& source : sources) {
    const std::string self = source.folder + "/" + source.name;
    const std::string stem = source.name.substr(0, source.name.rfind('.'));
    for (const std::string& line : source.lines) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1], header = to + "/" + std::string(m[2]);
      if (to != source.folder && !(layerRank.count(to) && layerRank.at(to) > layerRank.at(source.folder)))
        found.faults.push_back(self + " includes " + to);
      const bool ownSource = header == source.folder + "/" + stem + ".h" && source.name.ends_with(".cpp");
      if (found.screens.count(header) && !ownSource && source.folder != "shell")
        found.faults.push_back(self + " includes the screen " + header);
    }
  }
  return found;
}

std::string joinedFaults(const std::vector<std::string>& faults) {
  std::string all;
  for (const auto& f : faults) all += f + "\n";
  return all;
}

TEST(Layers, FoldersIncludeOneWayAndNoScreenIncludesAnother) {
  const char* sources = std::getenv("BC_APP_SOURCES");
  ASSERT_TRUE(sources && *sources) << "BC_APP_SOURCES is not set: run the tests through ctest";
  const LayerFindings found = findLayerFaults(sources);
  EXPECT_GT(found.files, 50u);
  EXPECT_EQ(found.screens.size(), 11u) << "the eleven screens of the screen list";
  EXPECT_TRUE(found.screens.count("buy/BuyView.h"));
  EXPECT_TRUE(found.faults.empty()) << joinedFaults(found.faults);
}

TEST(Layers, EachKindOfSlipIsFound) {
  bc::test::Scratch scratch;
  const fs::path root = scratch.path("app");
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("stock/KitsView.h", "class KitsView : public ScreenBase {};\n");
  write("stock/CountView.h", "class CountView : public ScreenBase {};\n");
  write("stock/KitEditor.h", "class KitEditor : public QWidget {};\n");
  write("stock/KitsView.cpp", "#include \"app/stock/KitsView.h\"\n#include \"app/stock/KitEditor.h\"\n");
  write("shell/ScreenFactory.cpp", "#include \"app/stock/KitsView.h\"\n#include \"app/stock/CountView.h\"\n");
  // The slips: a screen of the same folder, a screen of another folder, a
  // screen from its own folder's header, and a folder against the arrows.
  write("stock/CountView.cpp", "#include \"app/stock/CountView.h\"\n#include \"app/stock/KitsView.h\"\n");
  write("buy/BuyView.cpp", "#  include \"app/stock/KitsView.h\"\n");
  write("stock/KitParts.h", "#include \"app/stock/KitsView.h\"\n");
  write("widgets/Picker.cpp", "#include \"app/stock/KitEditor.h\"\n");

  const LayerFindings found = findLayerFaults(root);
  EXPECT_EQ(found.screens, (std::set<std::string>{"stock/CountView.h", "stock/KitsView.h"}));
  const std::set<std::string> faults(found.faults.begin(), found.faults.end());
  EXPECT_EQ(faults, (std::set<std::string>{
                        "stock/CountView.cpp includes the screen stock/KitsView.h",
                        "buy/BuyView.cpp includes stock",
                        "buy/BuyView.cpp includes the screen stock/KitsView.h",
                        "stock/KitParts.h includes the screen stock/KitsView.h",
                        "widgets/Picker.cpp includes stock",
                    }))
      << joinedFaults(found.faults);
}

} // namespace
