/*
 * Paints the held colour inside a rounded button frame and turns a click into a colour dialog. A
 * confirmed colour passes through choose and leaves by the colorChosen signal without touching
 * color_, so the well looks the same until its owner calls setColor.
 */
#include "app/widgets/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace bc::app {

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

void ColorWell::choose(const QColor& color) {
  if (!color.isValid()) return;
  // Converted first, so a colour given as HSV is reported as RGB too; a half-transparent red
  // leaves as full red.
  QColor opaque = color.toRgb();
  opaque.setAlphaF(1.0f);
  Q_EMIT colorChosen(opaque);
}

void ColorWell::openDialog() {
  const QColor picked = QColorDialog::getColor(color_, window());
  if (picked.isValid()) choose(picked);
}

void ColorWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side keeps the one-wide pen inside the widget: 44 by 24 gives a frame
  // from 0.5 to 43.5 across.
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPalette& pal = palette();
  p.setPen(QPen(pal.color(QPalette::Mid), 1));
  p.setBrush(isDown() ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
  p.drawRoundedRect(outer, 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 3, 3);
  if (hasFocus()) {
    p.setPen(QPen(pal.color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 4, 4);
  }
}

} // namespace bc::app
