// The Backups tab: its states, choosing a folder, and the newest backup.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "SettingsFixture.h"
#include "app/shell/BackupSettingsView.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "kit/base/Words.h"
#include "kit/store/Backup.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Drives the Backups tab through its own widgets and compares what it shows with the stored
// settings and the files in a scratch folder. Most cases go through the fixture's window; the
// example store builds its own model and window, because there the tab shows a reason in place of
// its controls. A click is followed by a pump of the event loop before the tab is read again.
class BackupSettingsViewTest : public test::SettingsWindowTest {
protected:
  // Only a path at first: a case that needs the folder on disk creates it itself.
  std::string folder = scratch.path("backups");
};

TEST_F(BackupSettingsViewTest, NoFolderYet) {
  auto* tab = show<BackupSettingsView>("backups");
  ASSERT_TRUE(tab);
  EXPECT_FALSE(tab->blockedLabel()->isVisible());
  EXPECT_FALSE(tab->onBox()->isEnabled());
  EXPECT_FALSE(tab->nowButton()->isEnabled());
  EXPECT_EQ(tab->folderLabel()->text().toStdString(), Words::t("backup_no_folder"));
  EXPECT_FALSE(tab->lastLabel()->isVisible());
  EXPECT_FALSE(tab->noteLabel()->isVisible());
  EXPECT_FALSE(fs::exists(UISettings::file())) << "showing writes nothing";
}

TEST_F(BackupSettingsViewTest, ChoosingAFolderTurnsBackupsOnAndBacksUp) {
  auto* tab = show<BackupSettingsView>("backups");
  // Stands in for the file dialogs: it records each request in asked and replies from answers.
  // Nothing is queued for the first click, so that one counts as cancelled; the second gets the
  // folder.
  FilePanels::Fake panels;
  QTest::mouseClick(tab->chooseButton(), Qt::LeftButton);
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::chooseFolder);
  EXPECT_EQ(panels.asked[0].prompt.toStdString(), Words::t("backup_choose_go"));
  EXPECT_FALSE(UISettings::load().backup) << "cancelled: nothing changes";

  fs::create_directories(folder);
  panels.answers.push_back(QString::fromStdString(folder));
  QTest::mouseClick(tab->chooseButton(), Qt::LeftButton);
  test::pump();
  EXPECT_EQ(UISettings::load().backup, (BackupSettings{true, folder}));
  EXPECT_EQ(Backup::backups(folder, "Acme").size(), 1u) << "today's backup at once";
  EXPECT_TRUE(tab->onBox()->isChecked());
  EXPECT_TRUE(tab->nowButton()->isEnabled());
  EXPECT_EQ(tab->folderLabel()->text().toStdString(), folder);
  EXPECT_EQ(tab->lastLabel()->text().toStdString(),
            Words::t("backup_last", {{"day", Backup::today()}, {"count", "1"}, {"keep", "30"}}));

  // Off by the check box: stored, and "back up now" disabled.
  tab->onBox()->click();
  test::pump();
  EXPECT_EQ(UISettings::load().backup, (BackupSettings{false, folder}));
  EXPECT_FALSE(tab->nowButton()->isEnabled());

  // On again, then "back up now" notes the file written.
  tab->onBox()->click();
  test::pump();
  ASSERT_TRUE(tab->nowButton()->isEnabled());
  QTest::mouseClick(tab->nowButton(), Qt::LeftButton);
  test::pump();
  // A fatal check, since the note is dereferenced two lines down.
  ASSERT_TRUE(model.backupNote());
  EXPECT_TRUE(tab->noteLabel()->isVisible());
  EXPECT_EQ(tab->noteLabel()->text().toStdString(), *model.backupNote());
}

TEST_F(BackupSettingsViewTest, CountsOnlyThisCompanysBackups) {
  fs::create_directories(folder);
  for (const char* day : {"2025-02-25", "2025-02-26", "2025-02-27", "2025-02-28", "2025-03-01"})
    test::writeFile(folder + "/" + Backup::name("Acme", day), "x");
  // Dated a day after Acme's newest, so counting it would show in both values: 2025-03-02 and 6
  // instead of 2025-03-01 and 5.
  test::writeFile(folder + "/" + Backup::name("Other", "2025-03-02"), "x");
  UISettings settings;
  // Backups stay off here: one written today would change the expected day and count. The settings
  // are saved before the tab is shown, so it finds the folder when it opens.
  settings.backup = BackupSettings{false, folder};
  settings.save();
  auto* tab = show<BackupSettingsView>("backups");
  EXPECT_EQ(tab->lastLabel()->text().toStdString(),
            Words::t("backup_last", {{"day", "2025-03-01"}, {"count", "5"}, {"keep", "30"}}));
}

TEST(BackupSettingsViewExample, TheExampleStoreShowsOnlyWhy) {
  test::Scratch scratch;
  // Set before the model and window exist, and outlives them, as locals are destroyed in reverse
  // order.
  test::ScopedEnv support("BC_SUPPORT", scratch.path("support"));
  auto example = Model::openExample();
  Model model(example.store, example.path, true);
  SettingsWindow window(model);
  window.show();
  window.showTab("backups");
  auto* tab = window.tab<BackupSettingsView>("backups");
  EXPECT_TRUE(tab->blockedLabel()->isVisible());
  EXPECT_EQ(tab->blockedLabel()->text().toStdString(), Words::t("backup_example"));
  EXPECT_FALSE(tab->controls()->isVisible());

  // The two texts span the tab, inside its margins, not a narrow column.
  test::pump();
  QWidget* content = tab->findChild<QWidget*>("content");
  ASSERT_TRUE(content);
  // Direct children only, so labels nested deeper, such as those inside a group of controls, are
  // not measured.
  const QList<QLabel*> texts = content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  int shown = 0;
  for (QLabel* text : texts)
    if (text->isVisible()) {
      ++shown;
      // The 40 pixels are both side margins together: a content 600 wide needs texts 560 wide.
      EXPECT_EQ(text->width(), content->width() - 40) << text->text().toStdString();
    }
  // Without this count the loop would also pass with no text visible.
  EXPECT_EQ(shown, 2);
}

} // namespace
