#pragma once
// A colour well: a small button filled with a colour; clicking it opens the
// colour dialog, and a colour confirmed there is reported by colorChosen.
// The well shows what it is given and changes nothing by itself.

#include <QAbstractButton>
#include <QColor>

namespace bc::app {

class ColorWell : public QAbstractButton {
  Q_OBJECT

public:
  explicit ColorWell(QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QColor color() const { return color_; }
  // What a confirmed dialog does: reports the colour (opacity dropped).
  void choose(const QColor& color);

  QSize sizeHint() const override { return {44, 24}; }

Q_SIGNALS:
  void colorChosen(const QColor& color);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void openDialog();
  QColor color_;
};

} // namespace bc::app
