#pragma once
// A one-line label for long texts such as file paths: what does not fit is
// replaced by "…" (in the middle by default, where paths differ least), the
// whole text shows as a tooltip, and the label never widens its window.

#include <QLabel>
#include <QRawFont>
#include <utility>
#include <optional>

namespace bc::app {

class ElidedLabel : public QLabel {
  Q_OBJECT

public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
  // A label for a cell of a grid or a row: as wide as its text where there
  // is room, shortened where there is not.
  static ElidedLabel* inCell(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

  // Shortened no narrower than this many pixels (a text that needs fewer
  // keeps its own width): what a row shortens last.
  void setLeast(int pixels);

  void setFullText(const QString& text);
  // The same: the whole text, shortened as it is shown.
  void setText(const QString& text) { setFullText(text); }
  const QString& fullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  // What QLabel's heights of one line depend on besides the text.
  struct HeightsKey {
    QFont font;
    int margin, indent, frame;
    QMargins contents;
    int least;
    bool wrap;
    bool operator==(const HeightsKey&) const = default;
  };
  struct Heights {
    int hint, least;
    HeightsKey key;
  };
  void elide();
  int fullWidth() const;
  // The text shown is one line that the label's font draws by itself.
  bool oneLineInItsFont() const;
  Heights heights() const;

  QString full_;
  mutable int fullWidth_ = -1; // fullWidth(), once measured
  mutable std::optional<Heights> heights_; // of one line in the label's font
  mutable std::optional<Heights> emptyHeights_; // of no text
  mutable std::optional<std::pair<QFont, QRawFont>> ownFont_; // the font, for the characters it has
  mutable std::optional<std::pair<QString, bool>> oneLineOf_; // oneLineInItsFont() of the text last asked
  Qt::TextElideMode mode_;
  int least_ = 0;
};

} // namespace bc::app
