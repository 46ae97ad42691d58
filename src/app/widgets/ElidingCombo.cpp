/*
 * Paints a combo box's chosen entry cut to the width of its edit field. drawOn() and shownText()
 * each fill a fresh style option and pass it to elided(), so the tooltip's test for a shortened
 * entry uses the same rule as the drawing. No shortened text is kept between calls, so a new mode
 * or shortener needs only a repaint.
 */
#include "app/widgets/ElidingCombo.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "app/widgets/Texts.h"

namespace bc::app {

ElidingCombo::ElidingCombo(QWidget* parent) : QComboBox(parent) {}

void ElidingCombo::setElideMode(Qt::TextElideMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  update();
}

// Functions can't be compared, so this repaints even when given the same one again.
void ElidingCombo::setShorten(Shorten shorten) {
  shorten_ = std::move(shorten);
  update();
}

QString ElidingCombo::elided(const QStyleOptionComboBox& option) const {
  QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The label is drawn a pixel in from each side of the field.
  const int width = std::max(room.width() - 2, 0);
  // With no entry chosen the index is -1, which the shortener never gets: a placeholder is cut by
  // the elide mode instead.
  if (shorten_ && currentIndex() >= 0) return shorten_(currentIndex(), option.fontMetrics, width);
  return option.fontMetrics.elidedText(option.currentText, mode_, width);
}

QString ElidingCombo::shownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return elided(option);
}

void ElidingCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  drawOn(painter);
}

void ElidingCombo::drawOn(QPainter& painter) const {
  // As the platform's picker draws itself, with the entry shortened to fit.
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = placeholderText();
  }
  // Comes after the placeholder is put in, as elided() reads the option's text.
  option.currentText = elided(option);
  style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}

bool ElidingCombo::event(QEvent* event) {
  // The whole entry as the tooltip, while it is shown shortened.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString whole = currentText();
    // A shortener's wording counts as shortened whenever it differs from the entry, even if the
    // entry would fit.
    if (shownText() != whole) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Texts::plainTip(whole), this, rect());
      return true;
    }
  }
  return QComboBox::event(event);
}

} // namespace bc::app
