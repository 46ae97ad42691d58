// Opening a store, starting an own one, the example store and the user name,
// with the exact "ui.json" each of them leaves.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Most tests build the Model from a store and a path directly, then let one action run and compare
// the whole text of ui.json. A key that is left behind or lost by mistake therefore fails the
// test, as does a change in the written form.
class ModelStores : public test::SettingsTest {
protected:
  // Initialised before the test body runs, from the folder the base class has already set by then.
  std::string uiFile = folder + "/ui.json";

  // The example store, as start-up opens it without settings.
  std::unique_ptr<Model> exampleModel() {
    // The caller has to say that this is the example: the third argument sets it, it is not worked
    // out from the path.
    auto example = Model::openExample();
    return std::make_unique<Model>(example.store, example.path, true);
  }
  // The history name of the next change through the model.
  static std::string nextWho(Model& model) {
    // Makes a real change and reads the newest history entry, which is the last one. Each call
    // leaves another part named "probe" in the store.
    EXPECT_TRUE(model.attempt([&] { model.store()->addPart("probe", "", "", "", "", "piece", {}, ""); }));
    return model.store()->history().back()["who"].string();
  }
  // "path" as the settings file writes it.
  static std::string escaped(const std::string& path) {
    // The settings file writes each slash with a backslash before it, so "/a/b" is expected as
    // "\/a\/b". Without this the text comparisons would fail on every path.
    std::string out;
    for (char c : path) out += c == '/' ? std::string("\\/") : std::string(1, c);
    return out;
  }
};

TEST_F(ModelStores, OpenReplacesTheStoreAndRemembersIt) {
  auto model = exampleModel();
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  QSignalSpy stores(model.get(), &Model::storeChanged);
  model->open(acme);
  EXPECT_FALSE(model->problem());
  EXPECT_EQ(model->store()->company(), "Acme");
  EXPECT_EQ(model->path(), acme);
  EXPECT_FALSE(model->isExample());
  // One successful open counts as one change and sends one storeChanged.
  EXPECT_EQ(model->version(), 1);
  EXPECT_EQ(stores.count(), 1);
  EXPECT_EQ(model->placeLabel(), acme);
  EXPECT_EQ(model->company(), "Acme");
  EXPECT_EQ(readFile(uiFile), "{\n  \"store\" : \"" + escaped(acme) + "\"\n}\n");
  EXPECT_EQ(test::mode(uiFile), 0600u);
  // No "who" is stored in ui.json, so changes in the opened store go under the word for an unnamed
  // user.
  EXPECT_EQ(nextWho(*model), Words::t("who_unnamed"));
}

TEST_F(ModelStores, AFileThatIsNoStoreChangesNothingAndSaysWhy) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  Model model(Store::open(acme, "ann"), acme);
  // Holding the pointer lets the test check that the very same store object stays in use, not an
  // equal one opened again.
  auto before = model.store();
  const std::string text = scratch.path("notes.txt");
  writeFile(text, "resistors, capacitors\n");
  model.open(text);
  EXPECT_EQ(model.problem(), Words::t("error_open", {{"path", text}, {"error", "file is not a database"}}));
  EXPECT_EQ(model.store(), before);
  EXPECT_EQ(model.path(), acme);
  EXPECT_EQ(model.version(), 0);
  // A failed open must not be remembered, or the next start would try the same bad file.
  EXPECT_FALSE(fs::exists(uiFile));
  EXPECT_EQ(readFile(text), "resistors, capacitors\n");

  model.open(scratch.path("missing.brindlecove"));
  EXPECT_EQ(model.store(), before);
  EXPECT_FALSE(fs::exists(scratch.path("missing.brindlecove"))) << "opening never creates";
}

TEST_F(ModelStores, OpeningTheExampleFileKeepsTheRememberedStore) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  Model model(Store::open(acme, "ann"), acme);
  // Opened again through the model, because only open() writes the path to ui.json; the
  // constructor does not.
  model.open(acme);
  const std::string remembered = readFile(uiFile);
  // Makes the example file first, since open() does not create files.
  Model::openExample();
  model.open(Model::examplePath());
  EXPECT_TRUE(model.isExample());
  EXPECT_EQ(model.path(), Model::examplePath());
  // Looking at the example does not displace the user's own store: ui.json still names Acme for
  // the next start.
  EXPECT_EQ(readFile(uiFile), remembered);
  EXPECT_EQ(model.backupBlocked(), Words::t("backup_example"));
}

TEST_F(ModelStores, StartOwnCreatesOpensAndRemembersTheStore) {
  auto model = exampleModel();
  // Keeps the old store alive after the model has moved on, so that its state can be inspected
  // below.
  auto example = model->store();
  UISettings s;
  s.who = "Old name";
  s.save();

  const std::string at = scratch.path("Acme Ltd.brindlecove");
  // Space, tab, space is trimmed to nothing, which counts as no name and removes the "Old name"
  // saved above.
  model->startOwn("Acme Ltd", " \t ", at);
  EXPECT_FALSE(model->problem());
  EXPECT_EQ(model->store()->company(), "Acme Ltd");
  EXPECT_EQ(model->path(), at);
  EXPECT_FALSE(model->isExample());
  EXPECT_EQ(model->version(), 1);
  EXPECT_EQ(readFile(uiFile), "{\n  \"store\" : \"" + escaped(at) + "\"\n}\n") << "a blank name removes \"who\"";
  EXPECT_EQ(nextWho(*model), Words::t("who_unnamed"));
  // The operation was begun and ended on the example store, which is free again.
  EXPECT_EQ(example->depth, 0);
  example->begin();
  example->end(true);

  const std::string second = scratch.path("Second.brindlecove");
  // The name is trimmed before it is used, so both the file and the history get "Ann".
  model->startOwn("Second", "  Ann\t", second);
  EXPECT_EQ(readFile(uiFile), "{\n  \"store\" : \"" + escaped(second) + "\",\n  \"who\" : \"Ann\"\n}\n");
  EXPECT_EQ(nextWho(*model), "Ann");
}

TEST_F(ModelStores, StartOwnRefusesAnExistingFileAndKeepsTheOldStoreOnFailure) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  Model model(Store::open(acme, "ann"), acme);
  auto before = model.store();
  const std::string taken = scratch.path("taken.txt");
  writeFile(taken, "mine");
  // Any existing file is refused, even one that is no store, and its content stays as it was.
  model.startOwn("Acme", "Ann", taken);
  EXPECT_EQ(model.problem(), Words::t("error_exists"));
  EXPECT_EQ(readFile(taken), "mine");
  EXPECT_EQ(model.store(), before);
  EXPECT_EQ(model.version(), 0);

  // Clears the first message, so that the check below can only see one set by the second attempt.
  model.setProblem(std::nullopt);
  // The parent folders do not exist and startOwn does not make them, so creating the store fails.
  const std::string nowhere = scratch.path("no/such/folder/New.brindlecove");
  model.startOwn("New", "Ann", nowhere);
  EXPECT_TRUE(model.problem());
  EXPECT_EQ(model.store(), before);
  EXPECT_EQ(model.path(), acme);
  EXPECT_EQ(model.version(), 0);
  // Neither failed attempt stored anything, so the name "Ann" is not remembered either.
  EXPECT_FALSE(fs::exists(uiFile));
}

TEST_F(ModelStores, TheExampleFileIsReusedOrMade) {
  auto first = Model::openExample();
  EXPECT_EQ(first.path, folder + "/Example Company.brindlecove");
  ASSERT_TRUE(fs::is_regular_file(first.path));
  // The changed name marks this file: an example made anew would carry its usual company name.
  first.store->renameCompany("Marked");
  // Lets go of the first store, so the second one has to get the name from the file.
  first.store.reset();
  auto second = Model::openExample();
  EXPECT_EQ(second.store->company(), "Marked") << "the file is opened, not made again";
  // A file that is reopened gets the example's history name just like a new one.
  EXPECT_EQ(second.store->who, Model::exampleWho);
}

TEST_F(ModelStores, SetWhoStoresTheNameAndReopensTheLocalStore) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  Model model(Store::open(acme, Model::whoForChanges()), acme);
  EXPECT_EQ(Model::whoForChanges(), Words::t("who_unnamed"));
  // A store keeps the name it was opened with, so setWho must open the local store again before
  // new changes can carry "Ann".
  model.setWho("  Ann ");
  EXPECT_EQ(readFile(uiFile), "{\n  \"who\" : \"Ann\"\n}\n");
  EXPECT_EQ(model.version(), 1);
  EXPECT_EQ(Model::whoForChanges(), "Ann");
  EXPECT_EQ(nextWho(model), "Ann");

  // A blank name removes the key and leaves an empty object, not an empty string.
  model.setWho(" \t");
  EXPECT_EQ(readFile(uiFile), "{}\n");
  EXPECT_EQ(nextWho(model), Words::t("who_unnamed"));
}

TEST_F(ModelStores, SetWhoOnTheExampleKeepsItsHistoryName) {
  auto model = exampleModel();
  auto example = model->store();
  model->setWho("Ann");
  EXPECT_EQ(model->version(), 1);
  // The same object shows that the example is not reopened. The version still rises, since the
  // stored name has changed.
  EXPECT_EQ(model->store(), example);
  EXPECT_EQ(readFile(uiFile), "{\n  \"who\" : \"Ann\"\n}\n");
  EXPECT_EQ(nextWho(*model), Model::exampleWho);
}

TEST_F(ModelStores, SetStyleWritesItsFiveValuesAndKeepsTheVersion) {
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  Model model(Store::open(acme, "ann"), acme);
  // Raises the version to 1 and puts "who" in the file. The checks below then show that setStyle
  // adds nothing to the version and keeps keys that are not its own.
  model.setWho("Ann");
  QSignalSpy styles(&model, &Model::styleChanged);
  Style style("sections", "#102030", std::map<std::string, std::string>{{"buy", "#AABBCC"}},
              std::vector<std::string>{"buy"}, "light");
  model.setStyle(style);
  EXPECT_EQ(model.style(), style);
  EXPECT_EQ(styles.count(), 1);
  EXPECT_EQ(model.version(), 1);
  std::string order;
  // Built from the order the Style holds, which may be longer than the list passed in. Names are
  // joined by a comma and a line break, each indented by four spaces.
  for (const auto& name : style.order) order += (order.empty() ? "" : ",\n") + std::string("    \"") + name + "\"";
  EXPECT_EQ(readFile(uiFile), "{\n"
                              "  \"appearance\" : \"light\",\n"
                              "  \"mode\" : \"sections\",\n"
                              "  \"order\" : [\n" +
                                  order +
                                  "\n  ],\n"
                                  "  \"sections\" : {\n"
                                  "    \"buy\" : \"#AABBCC\"\n"
                                  "  },\n"
                                  "  \"single\" : \"#102030\",\n"
                                  "  \"who\" : \"Ann\"\n"
                                  "}\n");
  EXPECT_EQ(model.screens().front(), Screen::buy);
}

} // namespace
