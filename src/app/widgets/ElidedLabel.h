#pragma once
// A one-line label for long texts such as file paths: what does not fit is
// replaced by "…" (in the middle by default, where paths differ least), the
// whole text shows as a tooltip, and the label never widens its window.

#include <QLabel>

namespace bc::app {

class ElidedLabel : public QLabel {
  Q_OBJECT

public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void elide();
  QString full_;
  Qt::TextElideMode mode_;
};

} // namespace bc::app
