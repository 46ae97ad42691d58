// The model's start-up on temporary settings folders: which store opens,
// which screen shows, what is said when the named store does not open, and
// the example store's fallbacks.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/base/Data.h"
#include "kit/base/Words.h"
#include "kit/store/Backup.h"

using namespace bc;
using namespace bc::app;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Start-up is checked by building a Model on the temporary settings folder of the base fixture.
// Whatever a test wants start-up to see, in ui.json, in the environment or in the folder, has to
// be in place before the Model is constructed, because the store and the screen are already chosen
// when the constructor returns.
class ModelStart : public test::SettingsTest {
protected:
  // Unset is not the same as empty here: an empty BC_STORE selects the example store even when
  // ui.json names another one.
  test::ScopedEnv noStore{"BC_STORE", std::nullopt};
  test::ScopedEnv noTab{"BC_TAB", std::nullopt};

  // Saves a fresh record, so the file holds "store" and nothing else.
  void settingsNamingStore(const std::string& path) {
    UISettings s;
    s.store = path;
    s.save();
  }
  // Takes the expected name from an example built in memory, so the tests follow the example data
  // and leave no file behind.
  static std::string exampleCompany() { return Store::example(":memory:")->company(); }
};

TEST_F(ModelStart, TableOfStoresAndScreens) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  const std::string other = makeStore("Other.brindlecove", "Other");
  const std::string missing = scratch.path("Gone.brindlecove");
  const std::string text = scratch.path("notes.txt");
  writeFile(text, "shopping list: resistors\n");

  // An absent uiStore means no ui.json at all, an absent envStore or envTab means the variable is
  // unset, and an absent problem means that nothing is reported.
  struct Case {
    const char* name;
    std::optional<std::string> uiStore;   // "store" of ui.json
    std::optional<std::string> envStore;  // BC_STORE
    std::optional<std::string> envTab;    // BC_TAB
    std::string company;                  // empty: the example store
    std::optional<std::string> problem;
    Screen screen = Screen::parts;
  };
  // BC_STORE wins over ui.json even when it fails: with Acme in ui.json and a missing file in
  // BC_STORE, the example opens with a startup_missing message, not Acme. BC_TAB must match a raw
  // screen name exactly, so "Count" falls back to parts without a message.
  const Case cases[] = {
      {"no ui.json", {}, {}, {}, "", {}},
      {"ui.json names a store", acme, {}, {}, "Acme", {}},
      {"ui.json names a missing store", missing, {}, {}, "", Words::t("startup_missing", {{"path", missing}})},
      {"BC_STORE empty", acme, "", {}, "", {}},
      {"BC_STORE missing, never ui.json's", acme, missing, {}, "",
       Words::t("startup_missing", {{"path", missing}})},
      {"BC_STORE valid", acme, other, {}, "Other", {}},
      {"BC_STORE no store", {}, text, {}, "",
       Words::t("startup_open_failed", {{"path", text}, {"error", "file is not a database"}})},
      {"BC_TAB valid", {}, {}, "count", "", {}, Screen::count},
      {"BC_TAB wrong case", {}, {}, "Count", "", {}, Screen::parts},
      {"BC_TAB unknown", {}, {}, "nothing", "", {}, Screen::parts},
      {"BC_TAB last", {}, {}, "import", "", {}, Screen::import},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the ui.json and the example file of the previous row. The named stores lie outside
    // this folder and survive.
    fs::remove_all(folder);
    if (c.uiStore) settingsNamingStore(*c.uiStore);
    // Declared before the model, so both variables are set when its constructor runs.
    test::ScopedEnv store("BC_STORE", c.envStore);
    test::ScopedEnv tab("BC_TAB", c.envTab);

    Model model;
    EXPECT_EQ(model.screen(), c.screen);
    EXPECT_EQ(model.problem(), c.problem);
    EXPECT_EQ(model.version(), 0);
    if (c.company.empty()) {
      EXPECT_TRUE(model.isExample());
      // After a failed open the path is the example's, not that of the file that was asked for.
      EXPECT_EQ(model.path(), Model::examplePath());
      EXPECT_TRUE(fs::exists(Model::examplePath()));
      EXPECT_EQ(model.store()->company(), exampleCompany());
    } else {
      EXPECT_FALSE(model.isExample());
      EXPECT_EQ(model.path(), c.company == "Acme" ? acme : other);
      EXPECT_EQ(model.store()->company(), c.company);
    }
    EXPECT_EQ(model.placeLabel(), model.path());
    EXPECT_EQ(model.company(), model.store()->company());
    test::pump();  // the queued backup check: backups are off
    EXPECT_EQ(model.version(), 0);
  }
}

TEST_F(ModelStart, WithoutSettingsEverythingIsAtItsDefaultAndNothingIsWritten) {
  Model model;
  EXPECT_EQ(model.style(), Style());
  EXPECT_EQ(model.screens(), Screens::all());
  EXPECT_FALSE(model.joined());
  EXPECT_FALSE(model.sharingOn());
  EXPECT_FALSE(model.backupNote());
  EXPECT_FALSE(model.problem());
  EXPECT_TRUE(model.isExample());
  EXPECT_FALSE(fs::exists(folder + "/ui.json"));
  EXPECT_FALSE(fs::exists(folder + "/labels.json"));
}

TEST_F(ModelStart, StyleAndScreenOrderComeFromSettings) {
  writeFile(folder + "/ui.json",
            R"({"mode": "rainbow", "order": ["count", "parts", "nothing"], "appearance": "dark"})");
  Model model;
  // "nothing" is no screen, so it is dropped from the order while the two known names keep their
  // places.
  EXPECT_EQ(model.style(), Style("rainbow", {}, {}, std::vector<std::string>{"count", "parts"}, "dark"));
  EXPECT_EQ(model.screens().front(), Screen::count);
  // With 11 screens, the two named ones come first and the other nine follow.
  EXPECT_EQ(model.screens().size(), Screens::all().size()) << "unknown names left out, missing ones appended";
}

TEST_F(ModelStart, AMissingSettingsFolderIsMadeWithTheExampleInIt) {
  const std::string deep = scratch.path("a/b/c");
  // Replaces the fixture's folder. None of the levels a, b and c exist yet, so start-up has to
  // make the parents too.
  test::ScopedEnv support("BC_SUPPORT", deep);
  Model model;
  EXPECT_EQ(model.path(), deep + "/Example Company.brindlecove");
  EXPECT_TRUE(fs::is_regular_file(model.path()));
  EXPECT_EQ(model.store()->company(), exampleCompany());
}

TEST_F(ModelStart, ADamagedExampleFileOpensTheExampleInMemory) {
  writeFile(Model::examplePath(), "this is no database, but it is the user's file");
  Model model;
  EXPECT_TRUE(model.isExample());
  // The path still names the damaged file although the store lives in memory, so path() alone does
  // not tell where changes go.
  EXPECT_EQ(model.path(), Model::examplePath());
  EXPECT_EQ(model.store()->company(), exampleCompany());
  EXPECT_FALSE(model.store()->partsList("").empty()) << "the example's parts, in memory";
  EXPECT_EQ(readFile(Model::examplePath()), "this is no database, but it is the user's file");
}

TEST_F(ModelStart, DamagedExampleDataStillGivesAStore) {
  // Breaks the data from which the example is built. It is restored right after construction, so
  // that later tests get the real data again.
  Data::replace("example-company.json", "{ not json");
  Model model;
  Data::restore();
  EXPECT_TRUE(model.isExample());
  EXPECT_EQ(model.path(), Model::examplePath());
  EXPECT_FALSE(fs::exists(Model::examplePath())) << "nothing half made on disk";
  EXPECT_EQ(model.store()->company(), Model::exampleWho);
  // The fallback store must be usable and not just present, so a part is added to it.
  EXPECT_TRUE(model.attempt([&] { model.store()->addPart("R1", "", "", "", "", "piece", {}, ""); }));
}

TEST_F(ModelStart, TheQueuedBackupCheckRunsAfterConstruction) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  const std::string backups = scratch.path("backups");
  UISettings s;
  s.store = acme;
  s.backup = BackupSettings{true, backups};
  s.save();

  Model model;
  // The spy is attached after construction and counts only what the event loop brings later.
  QSignalSpy versions(&model, &Model::versionChanged);
  EXPECT_TRUE(Backup::backups(backups, "Acme").empty()) << "nothing runs inside the constructor";
  test::pump();
  EXPECT_EQ(Backup::backups(backups, "Acme").size(), 1u);
  // A backup that was made raises the version once, unlike the check with backups off, which
  // leaves it at 0.
  EXPECT_EQ(model.version(), 1);
  EXPECT_EQ(versions.count(), 1);
}

} // namespace
