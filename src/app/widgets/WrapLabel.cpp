#include "app/widgets/WrapLabel.h"

namespace bc::app {

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

WrapLabel::Measure WrapLabel::current() const {
  return {text(), font(), contentsMargins(), margin(), indent(), alignment(), frameWidth(), textFormat()};
}

int WrapLabel::heightForWidth(int width) const {
  // A label that shows a picture, or no longer wraps, is measured as any.
  if (!wordWrap() || !pixmap().isNull()) return QLabel::heightForWidth(width);
  Measure now = current();
  if (!(now == measured_)) {
    measured_ = std::move(now);
    heights_.fill({});
  }
  for (const Height& h : heights_)
    if (h.width == width) return h.height;
  const int height = QLabel::heightForWidth(width);
  heights_[next_] = {width, height};
  next_ = (next_ + 1) % heights_.size();
  return height;
}

} // namespace bc::app
