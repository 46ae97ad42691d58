// Model::attempt: one change, one store operation: committed and counted, or
// rolled back and said in problem(), also when beginning or committing fails.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/base/Words.h"
#include "kit/store/RecordingDB.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Each test passes a change to Model::attempt on a real store file and then looks at the result
// from several sides: the return value, version(), problem(), the rows and the store's depth.
// Depth counts the operations still open, so it must be back at 0 once the outermost attempt has
// ended, whether that succeeded or not. The failures are provoked at three points: at the
// beginning, inside the change and at the commit.
class ModelAttempt : public test::SettingsTest {
protected:
  std::string path = scratch.path("Acme.brindlecove");
  // Must stay below path, which its initializer reads twice: members are built in the order of
  // their declaration.
  Model model{Store::create(path, "ann", "Acme"), path};

  // Counts on the model's own connection, which also sees rows not yet committed. Proof of a
  // commit needs a second connection.
  int64_t parts() { return model.store()->count("parts"); }
  void addPart(const std::string& name) { model.store()->addPart(name, "", "", "", "", "piece", {}, ""); }
};

TEST_F(ModelAttempt, ASuccessIsCommittedAndCountedOnce) {
  QSignalSpy versions(&model, &Model::versionChanged);
  QSignalSpy problems(&model, &Model::problemChanged);
  EXPECT_TRUE(model.attempt([&] { addPart("R1"); }));
  EXPECT_EQ(model.version(), 1);
  EXPECT_EQ(versions.count(), 1);
  EXPECT_EQ(problems.count(), 0);
  EXPECT_FALSE(model.problem());
  EXPECT_EQ(model.store()->depth, 0);
  // Committed: a second connection sees it.
  EXPECT_EQ(Store::open(path, "other")->count("parts"), 1);
}

TEST_F(ModelAttempt, AThrowingChangeIsRolledBackAndSaid) {
  QSignalSpy versions(&model, &Model::versionChanged);
  // The part is added before the throw, so a count of 0 afterwards means that it was undone, not
  // that it was never written.
  EXPECT_FALSE(model.attempt([&] {
    addPart("R1");
    throw SQLError("No such place");
  }));
  EXPECT_EQ(model.problem(), "No such place");
  EXPECT_EQ(parts(), 0);
  EXPECT_EQ(model.version(), 0);
  EXPECT_EQ(versions.count(), 0);
  EXPECT_EQ(model.store()->depth, 0);

  // Any thrown value is caught; one that carries no text gets a word.
  EXPECT_FALSE(model.attempt([] { throw 42; }));
  EXPECT_EQ(model.problem(), Words::t("error_unknown"));
  EXPECT_TRUE(model.attempt([&] { addPart("R2"); })) << "the store is usable after";
  EXPECT_EQ(parts(), 1);
}

TEST_F(ModelAttempt, NestedAttemptsCountEachAndAFailedInnerOneLetsTheOuterCommit) {
  bool inner = false;
  EXPECT_TRUE(model.attempt([&] {
    addPart("R1");
    inner = model.attempt([&] { addPart("R2"); });
    EXPECT_EQ(model.store()->depth, 1) << "the inner level did not commit";
  }));
  EXPECT_TRUE(inner);
  // The inner and the outer attempt add one each, although there is a single commit.
  EXPECT_EQ(model.version(), 2);
  EXPECT_EQ(parts(), 2);

  EXPECT_TRUE(model.attempt([&] {
    addPart("R3");
    inner = model.attempt([] { throw SQLError("inner failed"); });
  }));
  EXPECT_FALSE(inner);
  // The outer success does not clear what the inner failure said.
  EXPECT_EQ(model.problem(), "inner failed");
  // From 2 to 3: only the outer attempt counts this time. The inner rollback reaches back to its
  // own start, so R3 stays.
  EXPECT_EQ(model.version(), 3);
  EXPECT_EQ(parts(), 3);
  EXPECT_EQ(model.store()->depth, 0);
}

TEST_F(ModelAttempt, AFailedBeginRunsNothing) {
  // Another connection holds the write transaction of the same file.
  SQLite other(path);
  // Takes the write lock at once, so the model already fails when it begins. That is why the
  // change must not have run at all.
  other.beginOp();
  bool ran = false;
  EXPECT_FALSE(model.attempt([&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(model.problem(), "database is locked");
  EXPECT_EQ(model.version(), 0);
  EXPECT_EQ(model.store()->depth, 0);

  other.endOp(false);
  EXPECT_TRUE(model.attempt([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(ModelAttempt, AFailedCommitIsRolledBackAndSaid) {
  // A deferred foreign key is checked only at COMMIT.
  model.store()->db->exec(
      "CREATE TABLE t_a (id INTEGER PRIMARY KEY);"
      "CREATE TABLE t_b (a INTEGER REFERENCES t_a(id) DEFERRABLE INITIALLY DEFERRED);");
  QSignalSpy versions(&model, &Model::versionChanged);
  EXPECT_FALSE(model.attempt([&] {
    addPart("R1");
    // t_a is empty, so 42 refers to no row. The statement still passes and the change ends
    // normally, which leaves COMMIT as the only step that can fail.
    model.store()->db->query("INSERT INTO t_b (a) VALUES (42)");
  }));
  EXPECT_EQ(model.problem(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(model.version(), 0);
  EXPECT_EQ(versions.count(), 0);
  // SQLite leaves the transaction open when COMMIT fails on a deferred key, so the rows are gone
  // only if attempt rolls back itself.
  EXPECT_EQ(parts(), 0);
  EXPECT_EQ(model.store()->db->query("SELECT * FROM t_b").size(), 0u);
  EXPECT_EQ(model.store()->depth, 0);
  EXPECT_TRUE(model.attempt([&] { addPart("R2"); })) << "no transaction was left open";
}

TEST_F(ModelAttempt, TheSubtitleAndCompanyAreReadOncePerVersion) {
  auto recorded = std::make_shared<bc::testing::RecordingDB>(model.store()->db);
  Model counted(Store::on(recorded, "ann"), path);
  // Forgets what building the model read, so that the list holds only what the loop causes.
  recorded->statements.clear();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(counted.placeLabel(), path);
    EXPECT_EQ(counted.company(), "Acme");
  }
  EXPECT_TRUE(recorded->statements.empty());

  EXPECT_TRUE(counted.attempt([&] { counted.store()->renameCompany("Acme Ltd"); }));
  EXPECT_EQ(counted.company(), "Acme Ltd");
  // Taken after the first company() call that follows the rename, so the one new read is already
  // counted and 50 more calls must add nothing.
  size_t reads = recorded->statements.size();
  for (int i = 0; i < 50; ++i) counted.company();
  EXPECT_EQ(recorded->statements.size(), reads);
}

} // namespace
