#pragma once
// A panel drawn as a rounded rectangle behind what it holds: the count box
// and its count field, a receiving line, a vendor's buy box, the shelf-life
// warnings. The colours are worked out from the palette at each paint, so
// they follow the appearance.

#include <QColor>
#include <QMarginsF>
#include <QPalette>
#include <QWidget>
#include <functional>

namespace bc::app {

class Card : public QWidget {
  Q_OBJECT

public:
  using Colour = std::function<QColor(const QPalette&)>;
  struct Look {
    qreal radius = 8;
    // How far the shape stays inside the widget's edges. Half a pixel keeps
    // an outline (or an antialiased edge) whole inside the widget.
    QMarginsF inset;
    Colour fill;
    Colour outline; // a line of 1 when set
  };

  explicit Card(Look look, QWidget* parent = nullptr);

  // The secondary text colour at an opacity: the usual card's fill.
  static Colour secondary(qreal opacity);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Look look_;
};

} // namespace bc::app
