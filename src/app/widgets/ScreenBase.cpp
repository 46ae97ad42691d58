/*
 * Ties a screen to its Refresher, whose callback runs the derived refresh(); start() makes sure
 * that has happened before shown() runs.
 */
#include "app/widgets/ScreenBase.h"

#include <QLayout>
#include <cstdlib>

#include "app/model/Model.h"
#include "app/widgets/RowFocus.h"
#include "app/widgets/WheelGuard.h"

namespace bc::app {

ScreenBase::ScreenBase(Model& model, QWidget* parent)
    : QWidget(parent), model_(model), refresher_(new Refresher(model, this, [this] { refresh(); })) {
  WheelGuard::install();
  RowFocus::watchInput();
}

void ScreenBase::start() {
  // Read at once unless showing it has read it already.
  if (refresher_->pending()) refresher_->now();
  shown();
}

std::optional<std::string> ScreenBase::hook(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

void ScreenBase::clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    // takeAt gave up ownership, so the item is freed here. That leaves its widget alive until
    // deleteLater acts; a nested layout is its own item, emptied first.
    delete item;
  }
}

} // namespace bc::app
