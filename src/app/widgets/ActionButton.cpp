#include "app/widgets/ActionButton.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

namespace bc::app {

// A new application palette (the appearance or the accent changed) reaches
// the application object only; the widgets below see no event of it. One
// filter there fills every prominent button with the new accent.
class AccentKeeper : public QObject {
public:
  using QObject::QObject;
  static void watch() {
    static AccentKeeper* keeper = [] {
      auto* made = new AccentKeeper(qApp);
      qApp->installEventFilter(made);
      return made;
    }();
    (void)keeper;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
      for (QWidget* widget : QApplication::allWidgets())
        if (auto* button = qobject_cast<ActionButton*>(widget)) button->applyProminence();
    return false;
  }
};

ActionButton::ActionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  AccentKeeper::watch();
  // In a dialog a push button would otherwise become the default button of
  // Return whenever it had focus.
  setAutoDefault(false);
  setDefault(false);
  // A checked button of a group (a segment of a picker) shows as chosen.
  connect(this, &QAbstractButton::toggled, this, [this] { applyProminence(); });
}

ActionButton::ActionButton(const QIcon& icon, const QString& text, QWidget* parent) : ActionButton(text, parent) {
  setIcon(icon);
}

ActionButton* ActionButton::acting(const QString& text, QWidget* parent) {
  auto* button = new ActionButton(text, parent);
  button->acts_ = true;
  return button;
}

void ActionButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click has already pressed the button; let
  // go of it, so the release that follows clicks nothing.
  event->accept();
  setDown(false);
}

void ActionButton::setProminent(bool prominent) {
  prominent_ = prominent;
  applyProminence();
}

void ActionButton::setSmall(bool small) {
  QFont f = QApplication::font(this);
  if (small && f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * 0.9);
  setFont(f);
  setAttribute(Qt::WA_MacSmallSize, small);
}

void ActionButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // A new appearance or accent reaches a button inside a window as a
  // change of the palette it inherits.
  const auto type = event->type();
  if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) applyProminence();
}

void ActionButton::applyProminence() {
  if (!prominent_ && !(isCheckable() && isChecked())) {
    if (testAttribute(Qt::WA_SetPalette)) setPalette(QPalette());
    return;
  }
  // Only the fill and its text are the button's own; the rest follows the
  // palette it inherits.
  const QPalette app = QApplication::palette(this);
  const QColor accent = app.color(QPalette::Active, QPalette::Highlight);
  const QColor text = app.color(QPalette::Active, QPalette::HighlightedText);
  const QPalette now = palette();
  if (testAttribute(Qt::WA_SetPalette) && now.color(QPalette::Active, QPalette::Button) == accent &&
      now.color(QPalette::Inactive, QPalette::Button) == accent &&
      now.color(QPalette::Active, QPalette::ButtonText) == text &&
      now.color(QPalette::Inactive, QPalette::ButtonText) == text)
    return; // also ends the round of the change that setPalette itself sends
  QPalette own;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    own.setColor(group, QPalette::Button, accent);
    own.setColor(group, QPalette::ButtonText, text);
  }
  setPalette(own);
}

} // namespace bc::app
