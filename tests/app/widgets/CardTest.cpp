// The rounded card the screens draw behind their boxes: its fill, its
// corners, how far it stays inside its edges, and its outline.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/widgets/Card.h"

using namespace bc::app;

namespace {

// The card drawn alone on a transparent image.
QImage cardImage(const Card::Look& look, QSize size) {
  Card card(look);
  card.resize(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(Card, FillsItsRoundedShapeInsideTheInsetAndOutlinesItWhenAsked) {
  const QColor red(200, 0, 0), blue(0, 0, 200);
  const Card::Colour fill = [red](const QPalette&) { return red; };
  const Card::Colour line = [blue](const QPalette&) { return blue; };
  const QSize size(100, 60);
  struct Probe {
    QPoint at;
    std::optional<QColor> colour;  // none: nothing drawn there
  };
  struct Case {
    const char* name;
    Card::Look look;
    std::vector<Probe> probes;
  } cases[] = {
      {"plain", {8, {}, fill, {}}, {{{50, 30}, red}, {{0, 30}, red}, {{50, 59}, red}, {{0, 0}, std::nullopt}}},
      {"inset on three sides",
       {8, QMarginsF(10, 10, 10, 0), fill, {}},
       {{{50, 30}, red}, {{5, 30}, std::nullopt}, {{50, 5}, std::nullopt}, {{94, 30}, std::nullopt}, {{50, 59}, red}}},
      {"outlined", {6, QMarginsF(0.5, 0.5, 0.5, 0.5), fill, line}, {{{50, 30}, red}, {{0, 30}, blue}, {{50, 59}, blue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = cardImage(c.look, size);
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(std::to_string(p.at.x()) + "," + std::to_string(p.at.y()));
      const QColor got = image.pixelColor(p.at);
      if (!p.colour) {
        EXPECT_EQ(got.alpha(), 0);
        continue;
      }
      EXPECT_EQ(got.alpha(), 255);
      // An edge pixel of an outline is antialiased: near the line's colour.
      EXPECT_LE(std::abs(got.red() - p.colour->red()) + std::abs(got.blue() - p.colour->blue()), 60) << got.name().toStdString();
    }
  }
}

TEST(Card, TheSecondaryFillFollowsThePaletteAtItsOpacity) {
  QPalette light, dark;
  light.setColor(QPalette::Window, Qt::white);
  light.setColor(QPalette::WindowText, Qt::black);
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  const Card::Colour fill = Card::secondary(0.08);
  EXPECT_NEAR(fill(light).alphaF(), 0.08, 0.01);
  EXPECT_NE(fill(light).rgb(), fill(dark).rgb());
}

} // namespace
