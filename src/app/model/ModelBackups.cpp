// The model's daily backups of the open local store.

#include "app/model/Model.h"
#include "kit/base/Words.h"
#include "kit/store/Backup.h"

namespace bc::app {

std::optional<std::string> Model::backupBlocked() const {
  // While joined, path_ still names the local file, not the host's store in use, so a backup would
  // copy the wrong data.
  if (joined_) return Words::t("backup_joined");
  if (isExample_) return Words::t("backup_example");
  return std::nullopt;
}

// Setting now skips only the Backup::due check; a blocked store, backups turned off or an empty
// folder still end it without a note.
void Model::backupIfDue(bool now) {
  const BackupSettings backup = UISettings::load().backup.value_or(BackupSettings{});
  if (backupBlocked() || !backup.on || backup.folder.empty()) return;
  std::string company;
  try {
    company = store_->company();
  } catch (...) {
    return;
  }
  const std::string today = Backup::today();
  if (!now && !Backup::due(backup.folder, company, today)) return;
  try {
    const std::string written = Backup::run(path_, backup.folder, company, today, Backup::keep);
    // An automatic backup that works clears an earlier failure's note.
    setBackupNote(now ? std::optional(Words::t("backup_done", {{"path", written}})) : std::nullopt);
  } catch (...) {
    setBackupNote(Words::t("backup_failed", {{"error", say(std::current_exception())}}));
  }
  // Reached after a failed backup too. Unlike attempt, raiseVersion starts no backup check, so
  // this cannot loop.
  raiseVersion();
}

void Model::saveBackup(const BackupSettings& settings) {
  UISettings file = UISettings::load();
  file.backup = settings;
  file.save();
  raiseVersion();
}

} // namespace bc::app
