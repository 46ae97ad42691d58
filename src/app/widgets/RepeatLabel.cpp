#include "app/widgets/RepeatLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <vector>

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

template <typename Hints>
struct RepeatLabelKept {
  RepeatLabelLook look;
  QHash<QString, Hints> byText;
};

// A few looks, a few thousand texts each: past that, they start again
// rather than grow.
constexpr size_t repeatLabelLooks = 8;
constexpr qsizetype repeatLabelTexts = 4096;

template <typename Hints>
std::vector<RepeatLabelKept<Hints>>& repeatLabelKept() {
  static std::vector<RepeatLabelKept<Hints>> kept;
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
  auto& all = repeatLabelKept<Hints>();
  auto same = std::find_if(all.begin(), all.end(), [&](const auto& k) { return k.look == look; });
  if (same == all.end()) {
    if (all.size() >= repeatLabelLooks) all.erase(all.begin());
    all.push_back({look, {}});
    same = all.end() - 1;
  }
  auto& byText = same->byText;
  auto kept = byText.constFind(text());
  if (kept != byText.constEnd()) return *kept;
  if (byText.size() >= repeatLabelTexts) byText.clear();
  const Hints measured{QLabel::sizeHint(), QLabel::minimumSizeHint()};
  byText.insert(text(), measured);
  return measured;
}

QSize RepeatLabel::sizeHint() const { return hints().hint; }

QSize RepeatLabel::minimumSizeHint() const { return hints().least; }

void RepeatLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Another style may lay the same text out otherwise.
  if (event->type() == QEvent::StyleChange) repeatLabelKept<Hints>().clear();
}

} // namespace bc::app
