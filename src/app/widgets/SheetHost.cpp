/*
 * Tracks one current sheet: present() rejects the open one before making the next, and finishing
 * clears the pointer and id, then emits closed().
 */
#include "app/widgets/SheetHost.h"

namespace bc::app {

SheetHost::SheetHost(QWidget* owner, Make make) : QObject(owner), owner_(owner), make_(std::move(make)) {}

SheetHost::~SheetHost() {
  if (sheet_) sheet_->disconnect(this);
}

void SheetHost::present(std::optional<int64_t> id) {
  close();
  Sheet* sheet = make_(id, owner_ ? owner_->window() : nullptr);
  if (!sheet) return;
  sheet_ = sheet;
  id_ = id;
  connect(sheet, &QDialog::finished, this, [this, sheet] {
    // A late finish from a replaced sheet must not clear its successor.
    if (sheet_ == sheet) {
      sheet_.clear();
      id_.reset();
    }
    Q_EMIT closed();
  });
  sheet->open();
}

void SheetHost::close() {
  if (sheet_) sheet_->reject();
}

} // namespace bc::app
