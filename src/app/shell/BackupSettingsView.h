#pragma once
// The Backups tab: daily backups on or off, the folder they go to (choosing
// one turns them on), a backup at once, the newest backup in the folder,
// the result of the last backup and how to restore one. While the open
// store cannot be backed up (the example, another machine's store) it says
// why and shows nothing else. It reads "ui.json" again at every change.

#include "app/shell/SettingsTab.h"

class QCheckBox;
class QLabel;

namespace bc::app {

class ActionButton;

class BackupSettingsView : public SettingsTab {
  Q_OBJECT

public:
  explicit BackupSettingsView(Model& model, QWidget* parent = nullptr);

  QLabel* blockedLabel() const { return blocked_; }
  QWidget* controls() const { return controls_; }
  QCheckBox* onBox() const { return on_; }
  QLabel* folderLabel() const { return folder_; }
  ActionButton* chooseButton() const { return choose_; }
  ActionButton* nowButton() const { return now_; }
  QLabel* lastLabel() const { return last_; }
  QLabel* noteLabel() const { return note_; }

  // The folder chooser: a chosen folder is saved with backups on, then
  // today's backup is made when due.
  void choose();

protected:
  void refresh() override;

private:
  QLabel* blocked_;
  QWidget* controls_;
  QCheckBox* on_;
  QLabel* folder_;
  ActionButton* choose_;
  ActionButton* now_;
  QLabel* last_;
  QLabel* note_;
};

} // namespace bc::app
