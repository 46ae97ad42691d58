// Daily backups through the model: when they are blocked or off, the
// automatic one per day, the one asked for, failures, and the settings.
#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/FixedClock.h"
#include "kit/base/Words.h"
#include "kit/store/Backup.h"

using namespace bc;
using namespace bc::app;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Runs the model's backups under a fixed clock, so that the file names and the rule of one per day
// do not depend on when the tests run. Saving the settings only records them; a committed change
// then looks by itself whether a backup is due, and backupIfDue(true) stands for a user asking.
// The tests tell the steps apart by version(), which goes up by one for a save of the settings,
// for a change and for a backup that was tried, even a failed one.
class ModelBackups : public test::SettingsTest {
protected:
  // Comes before the model so that the store is created under this time too. The date part ends up
  // in the backup's name, "Acme 2025-03-01.brindlecove".
  test::FixedClock clock{"2025-03-01T10:00:00Z"};
  // Only a path: the folder is not made here, so finding it later means that a backup got as far
  // as creating it.
  std::string backups = scratch.path("backups");
  std::string path = scratch.path("Acme.brindlecove");
  Model model{Store::create(path, "ann", "Acme"), path};

  void turnOn(const std::string& into) { model.saveBackup(BackupSettings{true, into}); }
  bool change() {
    return model.attempt([&] { model.store()->addPart("R", "", "", "", "", "piece", {}, ""); });
  }
};

TEST_F(ModelBackups, SaveBackupWritesTheRecordAndMakesNoBackup) {
  model.saveBackup(BackupSettings{false, "/media/backups"});
  EXPECT_EQ(readFile(folder + "/ui.json"),
            "{\n  \"backup\" : {\n    \"folder\" : \"\\/media\\/backups\",\n    \"on\" : false\n  }\n}\n");
  EXPECT_EQ(model.version(), 1);
  turnOn(backups);
  EXPECT_EQ(model.version(), 2);
  EXPECT_TRUE(Backup::backups(backups, "Acme").empty());
}

TEST_F(ModelBackups, NothingHappensWhenOffWithoutAFolderOrBlocked) {
  EXPECT_FALSE(model.backupBlocked());
  // One setting lacks the switch, the other the folder. Either is enough to stop both the
  // automatic backup and the one asked for.
  for (const auto& settings : {BackupSettings{false, backups}, BackupSettings{true, ""}}) {
    model.saveBackup(settings);
    // Read after the save, which counts as a version of its own.
    int64_t version = model.version();
    model.backupIfDue(true);
    EXPECT_TRUE(change());
    EXPECT_EQ(model.version(), version + 1) << "the change only";
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_FALSE(model.backupNote());
  }

  auto example = Model::openExample();
  Model exampleModel(example.store, example.path, true);
  EXPECT_EQ(exampleModel.backupBlocked(), Words::t("backup_example"));
  exampleModel.backupIfDue(true);
  EXPECT_EQ(exampleModel.version(), 0);
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(ModelBackups, OneAutomaticBackupPerDay) {
  turnOn(backups);
  const int64_t version = model.version();
  EXPECT_TRUE(change());
  EXPECT_EQ(model.version(), version + 2) << "the change and the backup";
  EXPECT_EQ(Backup::backups(backups, "Acme"), std::vector<std::string>{"Acme 2025-03-01.brindlecove"});
  EXPECT_FALSE(model.backupNote()) << "an automatic backup leaves no note";

  EXPECT_TRUE(change());
  // Two for the first change and its backup, one for this change: a second backup on the same day
  // would make it 4.
  EXPECT_EQ(model.version(), version + 3) << "the day's backup is there";
  EXPECT_EQ(Backup::backups(backups, "Acme").size(), 1u);
  // The store holds two parts by now; the backup has one because the later change did not write it
  // again.
  EXPECT_EQ(Store::open(backups + "/Acme 2025-03-01.brindlecove", "x")->count("parts"), 1)
      << "taken after the first change";

  // Takes over from the fixture's clock while it lives, so the next change finds no backup under
  // the new date.
  test::FixedClock nextDay("2025-03-02T10:00:00Z");
  EXPECT_TRUE(change());
  EXPECT_EQ(Backup::backups(backups, "Acme").size(), 2u);
}

TEST_F(ModelBackups, ABackupAskedForIsMadeAndNoted) {
  turnOn(backups);
  // The unasked check goes first, so that the request has to work, count and leave its note even
  // when the day's backup is there already.
  model.backupIfDue(false);
  const int64_t version = model.version();
  model.backupIfDue(true);
  const std::string written = backups + "/Acme 2025-03-01.brindlecove";
  EXPECT_EQ(model.backupNote(), Words::t("backup_done", {{"path", written}}));
  EXPECT_EQ(model.version(), version + 1);
  EXPECT_TRUE(fs::is_regular_file(written));
}

TEST_F(ModelBackups, AFailureIsNotedAndALaterSuccessClearsTheNote) {
  // A plain file stands where the backup folder should be, so no folder can be made or written
  // there.
  const std::string notAFolder = scratch.path("file");
  writeFile(notAFolder, "x");
  turnOn(notAFolder);
  const int64_t version = model.version();
  model.backupIfDue(true);
  ASSERT_TRUE(model.backupNote());
  // The words with an empty error give the fixed start of the note. The size check below then
  // shows that a real error text follows it.
  EXPECT_TRUE(model.backupNote()->starts_with(Words::t("backup_failed", {{"error", ""}}))) << *model.backupNote();
  EXPECT_GT(model.backupNote()->size(), Words::t("backup_failed", {{"error", ""}}).size());
  EXPECT_EQ(model.version(), version + 1);

  turnOn(backups);
  // An automatic backup writes no note of its own, but its success removes the one left by the
  // failure.
  EXPECT_TRUE(change());
  EXPECT_FALSE(model.backupNote());
  EXPECT_EQ(Backup::backups(backups, "Acme").size(), 1u);
}

TEST_F(ModelBackups, AStoreWhoseCompanyDoesNotReadIsNotBackedUp) {
  turnOn(backups);
  // Goes straight to the database, past attempt, so the version does not move. Without a company
  // name the request ends quietly: no version and no note, unlike a backup that was tried and
  // failed.
  model.store()->db->exec("DROP TABLE meta");
  const int64_t version = model.version();
  model.backupIfDue(true);
  EXPECT_EQ(model.version(), version);
  EXPECT_FALSE(model.backupNote());
  EXPECT_FALSE(fs::exists(backups));
}

} // namespace
