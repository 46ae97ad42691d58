#include "app/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "app/widgets/Texts.h"

namespace bc::app {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

ElidedLabel* ElidedLabel::inCell(Qt::TextElideMode mode, QWidget* parent) {
  auto* label = new ElidedLabel(parent, mode);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return label;
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  fullWidth_ = -1;
  setToolTip(Texts::plainTip(text));
  elide();
  updateGeometry();
}

void ElidedLabel::setLeast(int pixels) {
  least_ = pixels;
  updateGeometry();
}

int ElidedLabel::fullWidth() const {
  // The exact advance, rounded up: eliding measures in fractions of a pixel,
  // and a width rounded down would cut a text that fits. Kept until the text
  // or the font changes: a layout asks for it again and again.
  if (fullWidth_ < 0) fullWidth_ = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
  return fullWidth_;
}

QSize ElidedLabel::minimumSizeHint() const {
  return {std::min(least_, fullWidth()), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const { return {fullWidth(), QLabel::sizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    fullWidth_ = -1;
    elide();
  }
}

void ElidedLabel::elide() {
  // A text that fits is shown whole: its width is known already, and
  // shortening would measure it again.
  const QString shown = fullWidth() <= width() ? full_ : fontMetrics().elidedText(full_, mode_, width());
  if (shown != text()) QLabel::setText(shown);
}

} // namespace bc::app
