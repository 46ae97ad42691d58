/*
 * Paints a rounded rectangle across the widget, in colours that the functions held in its Look
 * derive from the current palette.
 */
#include "app/widgets/Card.h"

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/Styles.h"

namespace bc::app {

Card::Card(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {}

Card::Colour Card::secondary(qreal opacity) {
  return [opacity](const QPalette& palette) {
    QColor c = Styles::color(Styles::Tone::secondary, palette);
    c.setAlphaF(float(opacity));
    return c;
  };
}

void Card::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // At a width of 100 and an inset of 0.5 the shape runs from 0.5 to 99.5, so an outline 1 wide
  // covers exactly 0 to 100.
  shape.addRoundedRect(QRectF(rect()).marginsRemoved(look_.inset), look_.radius, look_.radius);
  // Only outline may be left empty; fill is called in both branches and must be set.
  if (look_.outline) {
    painter.setPen(QPen(look_.outline(palette()), 1));
    painter.setBrush(look_.fill(palette()));
    painter.drawPath(shape);
  } else {
    painter.fillPath(shape, look_.fill(palette()));
  }
}

} // namespace bc::app
