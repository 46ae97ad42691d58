#include "app/widgets/SheetHost.h"

#include <QKeyEvent>

namespace bc::app {

Sheet::Sheet(QWidget* parent) : QDialog(parent) {
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setSizeGripEnabled(false);
}

void Sheet::keyPressEvent(QKeyEvent* event) {
  // QDialog would click its default button on Return; a sheet has none.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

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
