#include "app/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/widgets/Texts.h"

namespace bc::app {

namespace {

// The widths of the texts labels showed, per font, for all labels: the
// labels of long drawn lists (DrawnRows) show the same texts over and over,
// in many lists at once. A few fonts, a few thousand texts each: past that
// they start again rather than grow.
struct ElidedWidthsOfFont {
  QFont font;
  qreal dpi; // fonts compare equal whatever the screen they measure for
  QHash<QString, int> byText;
};
constexpr size_t elidedWidthFonts = 8;
constexpr qsizetype elidedWidthTexts = 4096;

int elidedTextWidth(const QFont& font, const QString& text) {
  static std::vector<ElidedWidthsOfFont> all;
  const QFontMetricsF metrics(font);
  const qreal dpi = metrics.fontDpi();
  auto same = std::find_if(all.begin(), all.end(),
                           [&](const ElidedWidthsOfFont& f) { return f.dpi == dpi && f.font == font; });
  if (same == all.end()) {
    if (all.size() >= elidedWidthFonts) all.erase(all.begin());
    all.push_back({font, dpi, {}});
    same = all.end() - 1;
  }
  auto kept = same->byText.constFind(text);
  if (kept != same->byText.constEnd()) return *kept;
  // The exact advance, rounded up: eliding measures in fractions of a
  // pixel, and a width rounded down would cut a text that fits.
  const int width = int(std::ceil(metrics.horizontalAdvance(text)));
  if (same->byText.size() >= elidedWidthTexts) same->byText.clear();
  same->byText.insert(text, width);
  return width;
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
