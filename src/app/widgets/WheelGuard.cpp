#include "app/widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace bc::app::WheelGuard {

namespace {

// The bit WheelFocus adds to StrongFocus.
constexpr int wheelBit = Qt::WheelFocus & ~Qt::StrongFocus;

void takeWheelFocus(QWidget* widget) {
  if (guards(widget) && (widget->focusPolicy() & wheelBit))
    widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~wheelBit));
}

class WheelFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
      // Before the widget is first shown, so before any wheel reaches it.
      takeWheelFocus(widget);
      return false;
    case QEvent::Wheel:
      if (!guards(widget)) return false;
      // Not taken: the application hands a real wheel step on to the
      // parent, and so to the scroll area around the control.
      event->ignore();
      return true;
    default:
      return false;
    }
  }
};

} // namespace

bool guards(const QWidget* widget) {
  if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) return true;
  // A scroll bar is what the wheel is for.
  return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void install() {
  static WheelFilter* filter = [] {
    auto* made = new WheelFilter(qApp);
    qApp->installEventFilter(made);
    // Controls made before the filter was there are polished already.
    for (QWidget* widget : QApplication::allWidgets()) takeWheelFocus(widget);
    return made;
  }();
  (void)filter;
}

} // namespace bc::app::WheelGuard
