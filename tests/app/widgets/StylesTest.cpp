// Tones follow the appearance; icons draw in their tint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/shell/Appearance.h"
#include "app/widgets/Icons.h"
#include "app/widgets/Styles.h"
#include "kit/store/Settings.h"

using namespace bc;
using namespace bc::app;

namespace {

// The palette belongs to the whole application, so it is saved before each test and put back
// afterwards; otherwise a dark palette would leak into the tests that follow.
class StylesTest : public ::testing::Test {
protected:
  QPalette saved = QApplication::palette();
  ~StylesTest() override { QApplication::setPalette(saved); }
  static Style withAppearance(const std::string& appearance) {
    return Style(std::nullopt, std::nullopt, std::nullopt, std::nullopt, appearance);
  }
};

TEST_F(StylesTest, AToneFollowsTheAppearance) {
  // Comes before the first apply, while the palette is still the one the test started with.
  Appearance::captureSystem();
  Appearance::apply(withAppearance("light"));
  QCoreApplication::processEvents();
  QLabel label("note");
  Styles::tone(&label, Styles::Tone::orange);
  // A label inside a window, as every label of a screen is.
  QWidget window;
  // The other label is a window of its own; this one gets its palette through a parent, so both
  // routes are covered.
  auto* inner = new QLabel("secondary", &window);
  Styles::tone(inner, Styles::Tone::secondary);
  const QColor lightOrange = label.palette().color(QPalette::WindowText);
  EXPECT_EQ(lightOrange, Styles::color(Styles::Tone::orange, QApplication::palette()));

  Appearance::apply(withAppearance("dark"));
  QCoreApplication::processEvents(); // the change reaches widgets on the next turn
  EXPECT_TRUE(Styles::isDark(QApplication::palette()));
  // Without this, a tone with one colour for both appearances would pass the comparison below.
  EXPECT_NE(label.palette().color(QPalette::WindowText), lightOrange);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), Styles::color(Styles::Tone::orange, QApplication::palette()));
  EXPECT_EQ(inner->palette().color(QPalette::WindowText),
            Styles::color(Styles::Tone::secondary, QApplication::palette()));
  // Setting a tone must touch the text colour alone, or the label would keep a light background in
  // the dark.
  EXPECT_EQ(label.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window))
      << "the other roles still follow the appearance";

  Styles::tone(&label, Styles::Tone::primary);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
}

TEST_F(StylesTest, TheTintBecomesTheHighlight) {
  Style style(std::string("single"), std::string("#3D6FB6"), std::nullopt, std::nullopt, std::string("dark"));
  // Builds a palette without applying it, so the application's own stays as it was.
  const QPalette p = Appearance::palette(style);
  EXPECT_EQ(p.color(QPalette::Highlight), QColor(0x3D, 0x6F, 0xB6));
  EXPECT_TRUE(Styles::isDark(p));
  EXPECT_FALSE(Styles::isDark(Appearance::palette(withAppearance("light"))));
}

TEST_F(StylesTest, IconsDrawInTheirTint) {
  // Asking has() is necessary because an unknown symbol still draws something, as the last check
  // shows.
  for (const char* symbol : {"shippingbox", "checklist", "square.stack.3d.up", "cart", "tray.and.arrow.down", "tag",
                             "number", "square.grid.3x3", "list.bullet.rectangle", "building.2",
                             "square.and.arrow.down", "circle", "gearshape", "network", "externaldrive", "folder",
                             "doc.badge.plus"})
    EXPECT_TRUE(Icons::has(symbol)) << symbol;
  const QImage image = Icons::pixmap("tag", QColor(0xC8, 0x45, 0x3B), 48).toImage();
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Smoothed edges are partly transparent and their colour may be rounded, so only fully
      // opaque pixels are compared.
      if (c.alpha() == 255) {
        ++drawn;
        // The mask removes the alpha byte, leaving red, green and blue.
        EXPECT_EQ(c.rgb() & 0xFFFFFF, 0xC8453Bu);
      }
    }
  // Guards against an empty picture, for which the loop would compare nothing and pass.
  EXPECT_GT(drawn, 40);
  EXPECT_FALSE(Icons::has("no.such.symbol"));
  EXPECT_FALSE(Icons::pixmap("no.such.symbol", Qt::black, 24).isNull()) << "drawn as a circle";
}

} // namespace
