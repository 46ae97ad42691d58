// Every text of the window's own reads at 4.5:1 or better (the WCAG ratio)
// against what it is drawn on, in light, dark and the desktop's palette, and
// for any accent the user may choose: the secondary and warning tones, the
// subtitle, and the text on the accent fill (chosen rows, prominent buttons);
// every tone also on the warning boxes' tint; placeholders as notes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/shell/App.h"
#include "app/shell/Appearance.h"
#include "app/shell/ExampleBanner.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Styles.h"
#include "kit/store/Settings.h"

using namespace bc;
using namespace bc::app;

namespace {

constexpr double least = 4.5;

Style styleOf(const std::string& appearance, const std::string& accent) {
  return Style(std::string("single"), accent, std::nullopt, std::nullopt, appearance);
}

// The swatches offered, and accents at the edges: pure and mid colours,
// the greys where black and white contrast alike.
std::vector<std::string> accents() {
  std::vector<std::string> out{"#FFFFFF", "#000000", "#777777", "#767676", "#808080", "#FFFF00",
                               "#00FF00", "#0000FF", "#FF0000", "#00FFFF", "#FF00FF", "#D9992B"};
  for (const auto& [name, hex] : StyleData::swatches()) out.push_back(hex);
  return out;
}

TEST(Contrast, TheRatioIsWcags) {
  struct Case {
    QColor a, b;
    double ratio;
  } cases[] = {
      {Qt::white, Qt::black, 21.0},
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::white, 1.0},
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
      {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
      {QColor(0xB0, 0x8D, 0x57), Qt::white, 3.09},
  };
  for (const auto& c : cases) EXPECT_NEAR(Styles::contrast(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

TEST(Contrast, TextsOnThePalettesOfEveryAppearanceAndAccent) {
  Appearance::captureSystem();
  for (const char* appearance : {"light", "dark", "system"})
    for (const auto& accent : accents()) {
      const QPalette p = Appearance::palette(styleOf(appearance, accent));
      const std::string at = std::string(appearance) + " " + accent;
      for (auto group : {QPalette::Active, QPalette::Inactive}) {
        // Black or white on the fill, whichever reads better.
        const QColor fill = p.color(group, QPalette::Highlight);
        const QColor onFill = p.color(group, QPalette::HighlightedText);
        EXPECT_TRUE(onFill == QColor(Qt::black) || onFill == QColor(Qt::white)) << at;
        const QColor other = onFill == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_GE(Styles::contrast(onFill, fill), Styles::contrast(other, fill)) << at;
        EXPECT_GE(Styles::contrast(onFill, fill), least) << at;
      }
      for (const QColor& back : {p.color(QPalette::Window), p.color(QPalette::Base), p.color(QPalette::AlternateBase),
                                 Styles::warningFill(p)}) {
        for (auto text : {QPalette::WindowText, QPalette::Text, QPalette::PlaceholderText})
          EXPECT_GE(Styles::contrast(p.color(text), back), least) << at;
        for (auto tone : {Styles::Tone::secondary, Styles::Tone::orange, Styles::Tone::red})
          EXPECT_GE(Styles::contrast(Styles::color(tone, p), back), least) << at << " tone " << int(tone);
      }
    }
}

class ContrastInTheWindow : public test::SettingsTest {
protected:
  QPalette saved = QApplication::palette();
  Model model;
  App app{model, false};
  MainWindow* window = app.newWindow();
  ~ContrastInTheWindow() override { QApplication::setPalette(saved); }
};

TEST_F(ContrastInTheWindow, TheSubtitleAndTheProminentButtonFollowTheAppearance) {
  auto* subtitle = window->findChild<QLabel*>("windowSubtitle");
  ASSERT_TRUE(subtitle);
  ActionButton* prominent = window->banner()->startButton();
  for (const char* appearance : {"dark", "light", "dark"})
    for (const char* accent : {"#B08D57", "#2E7D4F", "#C9A66B"}) {
      Appearance::apply(styleOf(appearance, accent));
      test::pump();
      const std::string at = std::string(appearance) + " " + accent;
      const QPalette s = subtitle->palette();
      EXPECT_GE(Styles::contrast(s.color(QPalette::WindowText), s.color(QPalette::Window)), least) << at;
      EXPECT_EQ(s.color(QPalette::WindowText), Styles::color(Styles::Tone::secondary, QApplication::palette()))
          << at << ": the tone is worked out again for the new palette";
      const QPalette b = prominent->palette();
      EXPECT_EQ(b.color(QPalette::Button), QColor(QString::fromLatin1(accent)));
      EXPECT_GE(Styles::contrast(b.color(QPalette::ButtonText), b.color(QPalette::Button)), least) << at;
    }
}

} // namespace
