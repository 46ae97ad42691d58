#include "app/widgets/WrapLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <algorithm>
#include <array>

#include "app/widgets/KeptByLook.h"

namespace bc::app {

namespace {

// What a label's height for a width depends on besides the text.
struct WrapLabelLook {
  QFont font;
  qreal dpi; // fonts compare equal whatever the screen they measure for
  int margin, indent, frame;
  QMargins contents;
  Qt::Alignment alignment;
  Qt::LayoutDirection direction;
  Qt::TextFormat format;
  bool mnemonic; // a label with a buddy shows "&x" as an underlined x
  bool operator==(const WrapLabelLook&) const = default;
};

struct WrapLabelHeight {
  int width = -1;
  int height = 0;
};

// The last few widths asked about, the latest first.
using WrapLabelHeights = std::array<WrapLabelHeight, 4>;

// A few looks, some hundreds of texts each.
KeptByLook<WrapLabelLook, WrapLabelHeights>& wrapLabelKept() {
  static KeptByLook<WrapLabelLook, WrapLabelHeights> kept(8, 512);
  return kept;
}

} // namespace

WrapLabel::WrapLabel(QWidget* parent) : RepeatLabel(parent) { setWordWrap(true); }

int WrapLabel::heightForWidth(int width) const {
  // No text, a picture, or no longer wrapping: measured as any label.
  if (!wordWrap() || text().isEmpty() || !pixmap().isNull()) return QLabel::heightForWidth(width);
  const WrapLabelLook look{font(),      QFontMetricsF(font()).fontDpi(), margin(),        indent(), frameWidth(),
                           contentsMargins(), alignment(),            layoutDirection(), textFormat(), buddy() != nullptr};
  WrapLabelHeights& heights = wrapLabelKept().get(look, text(), [] { return WrapLabelHeights{}; });
  for (const WrapLabelHeight& h : heights)
    if (h.width == width) return h.height;
  const int height = QLabel::heightForWidth(width);
  std::move_backward(heights.begin(), heights.end() - 1, heights.end());
  heights.front() = {width, height};
  return height;
}

void WrapLabel::changeEvent(QEvent* event) {
  RepeatLabel::changeEvent(event);
  // Another style may lay the same text out otherwise.
  if (event->type() == QEvent::StyleChange) wrapLabelKept().clear();
}

} // namespace bc::app
