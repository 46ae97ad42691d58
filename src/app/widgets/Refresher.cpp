#include "app/widgets/Refresher.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "app/model/Model.h"
#include "app/widgets/IdleMemory.h"

namespace bc::app {

Refresher::Refresher(Model& model, QWidget* owner, std::function<void()> refresh)
    : QObject(owner), owner_(owner), refresh_(std::move(refresh)) {
  connect(&model, &Model::versionChanged, this, &Refresher::schedule);
  connect(&model, &Model::storeChanged, this, &Refresher::schedule);
  owner_->installEventFilter(this);
  // Made for a widget already on screen: no show event will come.
  if (owner_->isVisible()) schedule();
}

void Refresher::schedule() {
  stale_ = true;
  if (queued_ || !owner_->isVisible()) return;
  queued_ = true;
  QTimer::singleShot(0, this, &Refresher::fire);
}

void Refresher::fire() {
  queued_ = false;
  if (stale_ && owner_->isVisible()) now();
}

void Refresher::now() {
  stale_ = false;
  ++count_;
  refresh_();
  IdleMemory::afterWork(); // what the reads freed goes back once all is quiet
}

bool Refresher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && event->type() == QEvent::Show) {
    // Before the owner's own show handling, so it shows what is stored.
    if (everyShow_ && !event->spontaneous()) {
      everyShow_();
      now();
    } else if (stale_) {
      now();
    }
  }
  return false;
}

bool Refresher::isEditing(const QWidget* widget) {
  // The window's focus widget, active or not: a field left for another
  // window keeps the user's place.
  if (!widget) return false;
  const QWidget* focus = widget->window()->focusWidget();
  return focus && (focus == widget || widget->isAncestorOf(focus));
}

void Refresher::setTextUnlessEditing(QLineEdit* field, const QString& text) {
  if (isEditing(field) || field->text() == text) return;
  field->setText(text);
}

} // namespace bc::app
