#include "app/widgets/ScreenBase.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "app/model/Model.h"

namespace bc::app {

ScreenBase::ScreenBase(Model& model, QWidget* parent) : QWidget(parent), model_(model) {
  connect(&model_, &Model::versionChanged, this, &ScreenBase::scheduleRefresh);
  connect(&model_, &Model::storeChanged, this, &ScreenBase::scheduleRefresh);
}

void ScreenBase::start() {
  pending_ = false;
  refresh();
  shown();
}

void ScreenBase::scheduleRefresh() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!pending_) return; // start() refreshed meanwhile
    pending_ = false;
    refresh();
  });
}

std::optional<std::string> ScreenBase::hook(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

bool ScreenBase::isEditing(const QWidget* widget) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && widget && (focus == widget || widget->isAncestorOf(focus));
}

void ScreenBase::setTextUnlessEditing(QLineEdit* field, const QString& text) {
  if (isEditing(field) || field->text() == text) return;
  field->setText(text);
}

void ScreenBase::clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    delete item;
  }
}

} // namespace bc::app
