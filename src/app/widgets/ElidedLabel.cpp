#include "app/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QRawFont>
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

bool ElidedLabel::oneLineInItsFont() const {
  const QString& shown = text();
  if (shown.isEmpty()) return false;
  // The font itself, without the fonts that stand in for it.
  if (!ownFont_ || ownFont_->first != font()) ownFont_.emplace(font(), QRawFont::fromFont(font()));
  const QRawFont& own = ownFont_->second;
  if (!own.isValid()) return false;
  for (QChar c : shown)
    if (c.isSurrogate() || c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        !own.supportsCharacter(c))
      return false;
  return true;
}

ElidedLabel::Heights ElidedLabel::heights() const {
  // A line drawn in the label's own font is as tall whatever its text, and
  // the label lays its text out three times to say so: the heights are kept
  // for that font and those margins. A text another font helps draw (or an
  // empty one, or several lines) is measured as it is.
  if (!oneLineInItsFont()) return {QLabel::sizeHint().height(), QLabel::minimumSizeHint().height(), {}};
  const HeightsKey key{font(), margin(), indent(), frameWidth(), contentsMargins(), minimumHeight(), wordWrap()};
  if (!heights_ || !(heights_->key == key))
    heights_ = Heights{QLabel::sizeHint().height(), QLabel::minimumSizeHint().height(), key};
  return *heights_;
}

QSize ElidedLabel::minimumSizeHint() const { return {std::min(least_, fullWidth()), heights().least}; }

QSize ElidedLabel::sizeHint() const { return {fullWidth(), heights().hint}; }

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
  if (event->type() == QEvent::StyleChange) heights_.reset();
}

void ElidedLabel::elide() {
  // A text that fits is shown whole: its width is known already, and
  // shortening would measure it again.
  const QString shown = fullWidth() <= width() ? full_ : fontMetrics().elidedText(full_, mode_, width());
  if (shown != text()) QLabel::setText(shown);
}

} // namespace bc::app
