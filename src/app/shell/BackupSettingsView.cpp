/*
 * Builds the backup tab once and fills it from stored settings and the model's state. The
 * constructor makes the controls with empty texts and has the refresher follow three model
 * signals; refresh() then sets what they show. The checkbox and choose() take the same path: save
 * the setting through the model, then ask for a backup if one is due. No widget is the source of
 * the setting, since both the click handler and refresh() load it again.
 */
#include "app/shell/BackupSettingsView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/store/Backup.h"

namespace bc::app {

using Ui::word;

BackupSettingsView::BackupSettingsView(Model& model, QWidget* parent) : SettingsTab(model, parent) {
  QVBoxLayout* column = Ui::scrollColumn(this, 14);
  QWidget* page = column->parentWidget();
  column->addWidget(Ui::note(word("backup_intro"), page));
  blocked_ = Ui::label(QString(), page, Styles::Tone::primary, Styles::Font::body, true);
  column->addWidget(blocked_);

  controls_ = new QWidget(page);
  auto* inner = Ui::column(controls_, 14);
  on_ = new QCheckBox(word("backup_on"), controls_);
  inner->addWidget(on_);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(word("backup_folder"), controls_));
  folder_ = Ui::selectable(QString(), controls_);
  folder_->setWordWrap(true);
  folderRow->addWidget(folder_, 1);
  inner->addLayout(folderRow);
  auto* buttons = new QHBoxLayout;
  choose_ = ActionButton::acting(word("backup_choose"), controls_);
  now_ = ActionButton::acting(word("backup_now"), controls_);
  buttons->addWidget(choose_);
  buttons->addWidget(now_);
  buttons->addStretch(1);
  inner->addLayout(buttons);
  last_ = Ui::label(QString(), controls_, Styles::Tone::primary, Styles::Font::body, true);
  inner->addWidget(last_);
  note_ = Ui::selectable(QString(), controls_);
  note_->setWordWrap(true);
  inner->addWidget(note_);
  inner->addWidget(Ui::note(word("backup_restore"), controls_));
  column->addWidget(controls_);

  // clicked, not toggled: only the user's own click changes the setting.
  connect(on_, &QCheckBox::clicked, this, [this](bool on) {
    // The folder comes from the stored settings, not from the label, which shows a placeholder
    // word when there is none. Saving both fields together keeps the folder when backups are
    // switched off.
    const std::string folder = UISettings::load().backup.value_or(BackupSettings{}).folder;
    this->model().saveBackup({on, folder});
    if (on) this->model().backupIfDue(false);
  });
  connect(choose_, &QPushButton::clicked, this, &BackupSettingsView::choose);
  // True asks for a backup at once; the other two callers pass false and get one only when it is
  // due.
  connect(now_, &QPushButton::clicked, this, [this] { this->model().backupIfDue(true); });
  refresher().follow(&model, &Model::backupNoteChanged);
  refresher().follow(&model, &Model::isExampleChanged);
  refresher().follow(&model, &Model::joinedChanged);
}

void BackupSettingsView::choose() {
  const auto folder = FilePanels::chooseFolder(this, word("backup_choose_go"));
  // Without a chosen folder nothing is saved and the earlier setting stands.
  if (!folder) return;
  model().saveBackup({true, folder->toStdString()});
  model().backupIfDue(false);
}

void BackupSettingsView::refresh() {
  const auto blocked = model().backupBlocked();
  blocked_->setVisible(blocked.has_value());
  controls_->setVisible(!blocked);
  // The controls are hidden now, so their old values may stay; the next refresh that is not
  // blocked sets them again.
  if (blocked) {
    blocked_->setText(Ui::text(*blocked));
    return;
  }
  const BackupSettings backup = UISettings::load().backup.value_or(BackupSettings{});
  on_->setChecked(backup.on);
  // With no folder the box cannot be clicked, so its handler cannot switch backups on with nowhere
  // to put them. Choosing a folder is the way in.
  on_->setEnabled(!backup.folder.empty());
  now_->setEnabled(backup.on && !backup.folder.empty());
  folder_->setText(backup.folder.empty() ? word("backup_no_folder") : Ui::text(backup.folder));
  Styles::tone(folder_, backup.folder.empty() ? Styles::Tone::secondary : Styles::Tone::primary);

  last_->setVisible(!backup.folder.empty());
  if (!backup.folder.empty()) {
    std::string company;
    // An exception from the store is swallowed so that the rest of the tab, the note included, is
    // still filled in.
    try {
      company = model().store()->company();
    } catch (...) {
    }
    if (auto day = Backup::lastDay(backup.folder, company)) {
      const auto count = int64_t(Backup::backups(backup.folder, company).size());
      last_->setText(word("backup_last", {{"day", *day}, {"count", Number::integer(count)},
                                          {"keep", Number::integer(Backup::keep)}}));
      Styles::tone(last_, Styles::Tone::primary);
    } else {
      last_->setText(word("backup_none"));
      Styles::tone(last_, Styles::Tone::secondary);
    }
  }
  const auto& note = model().backupNote();
  note_->setVisible(note.has_value());
  note_->setText(note ? Ui::text(*note) : QString());
}

} // namespace bc::app
