#include "app/widgets/RepeatLabel.h"

#include <QEvent>
#include <QFontMetricsF>

#include "app/widgets/KeptByLook.h"

namespace bc::app {

namespace {

// What QLabel's hints depend on besides the text.
struct RepeatLabelLook {
  QFont font;
  qreal dpi; // fonts compare equal whatever the screen they measure for
  int margin, indent, frame;
  QMargins contents;
  Qt::Alignment alignment;
  bool wrap;
  Qt::TextFormat format;
  QSize least;
  bool operator==(const RepeatLabelLook&) const = default;
};

// A few looks, a few thousand texts each.
template <typename Hints>
KeptByLook<RepeatLabelLook, Hints>& repeatLabelKept() {
  static KeptByLook<RepeatLabelLook, Hints> kept(8, 4096);
  return kept;
}

} // namespace

RepeatLabel::Hints RepeatLabel::hints() const {
  // No text (a fresh label's hints differ from those of one whose text was
  // emptied) or a picture: QLabel's own, as they are.
  if (text().isEmpty() || !pixmap().isNull()) return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
  const RepeatLabelLook look{font(),       QFontMetricsF(font()).fontDpi(), margin(),   indent(),
                             frameWidth(), contentsMargins(),               alignment(), wordWrap(),
                             textFormat(), minimumSize()};
  return repeatLabelKept<Hints>().get(look, text(), [this] { return Hints{QLabel::sizeHint(), QLabel::minimumSizeHint()}; });
}

QSize RepeatLabel::sizeHint() const { return hints().hint; }

QSize RepeatLabel::minimumSizeHint() const { return hints().least; }

void RepeatLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Another style may lay the same text out otherwise.
  if (event->type() == QEvent::StyleChange) repeatLabelKept<Hints>().clear();
}

} // namespace bc::app
