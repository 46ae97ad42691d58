#include "app/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QRawFont>
#include <algorithm>
#include <cmath>

#include "app/widgets/KeptByLook.h"
#include "app/widgets/Texts.h"

namespace bc::app {

namespace {

// The widths of the texts labels showed, by font, for all labels (the
// labels of long lists): a few fonts, a few thousand texts each.
struct ElidedWidthLook {
  qreal dpi; // fonts compare equal whatever the screen they measure for
  QFont font;
  bool operator==(const ElidedWidthLook&) const = default;
};

int elidedTextWidth(const QFont& font, const QString& text) {
  static KeptByLook<ElidedWidthLook, int> kept(8, 4096);
  const QFontMetricsF metrics(font);
  // The exact advance, rounded up: eliding measures in fractions of a
  // pixel, and a width rounded down would cut a text that fits.
  return kept.get({metrics.fontDpi(), font}, text, [&] { return int(std::ceil(metrics.horizontalAdvance(text))); });
}

} // namespace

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
  // Kept until the text or the font changes: a layout asks for it again and
  // again.
  if (fullWidth_ < 0) fullWidth_ = elidedTextWidth(font(), full_);
  return fullWidth_;
}

bool ElidedLabel::oneLineInItsFont() const {
  const QString& shown = text();
  if (shown.isEmpty()) return false;
  // The font itself, without the fonts that stand in for it.
  if (!ownFont_ || ownFont_->first != font()) {
    ownFont_.emplace(font(), QRawFont::fromFont(font()));
    oneLineOf_.reset();
  }
  // A layout asks again and again for the same text.
  if (oneLineOf_ && oneLineOf_->first == shown) return oneLineOf_->second;
  const QRawFont& own = ownFont_->second;
  bool oneLine = own.isValid();
  for (QChar c : shown)
    if (!oneLine || c.isSurrogate() || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || !own.supportsCharacter(c)) {
      oneLine = false;
      break;
    }
  oneLineOf_.emplace(shown, oneLine);
  return oneLine;
}

ElidedLabel::Heights ElidedLabel::heights() const {
  // A line drawn in the label's own font is as tall whatever its text, and
  // the label lays its text out three times to say so: the heights are kept
  // for that font and those margins, and so are an empty text's (a long
  // list's column may be empty on most rows). A text another font helps
  // draw, or several lines, is measured as it is.
  const bool empty = text().isEmpty();
  if (!empty && !oneLineInItsFont()) return {QLabel::sizeHint().height(), QLabel::minimumSizeHint().height(), {}};
  std::optional<Heights>& kept = empty ? emptyHeights_ : heights_;
  const HeightsKey key{font(), margin(), indent(), frameWidth(), contentsMargins(), minimumHeight(), wordWrap()};
  if (!kept || !(kept->key == key)) kept = Heights{QLabel::sizeHint().height(), QLabel::minimumSizeHint().height(), key};
  return *kept;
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
  if (event->type() == QEvent::StyleChange) {
    heights_.reset();
    emptyHeights_.reset();
  }
}

void ElidedLabel::elide() {
  // A text that fits is shown whole: its width is known already, and
  // shortening would measure it again.
  const QString shown = fullWidth() <= width() ? full_ : fontMetrics().elidedText(full_, mode_, width());
  if (shown != text()) QLabel::setText(shown);
}

} // namespace bc::app
