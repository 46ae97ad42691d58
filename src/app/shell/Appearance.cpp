/*
 * Builds the application's palette in two layers: a base chosen by the style's appearance, then
 * the accent and placeholder colours over it. `captureSystem` has to run before the first `apply`,
 * because `apply` replaces the palette that it reads. The captured palette is the only state kept;
 * everything else is worked out again on each call.
 */
#include "app/shell/Appearance.h"

#include <QApplication>
#include <QStyle>
#include <optional>

#include "app/widgets/Colors.h"
#include "app/widgets/Styles.h"
#include "kit/store/Settings.h"

namespace bc::app::Appearance {

namespace {

std::optional<QPalette>& systemPalette() {
  static std::optional<QPalette> palette;
  return palette;
}

// `light` and `dark` fill these nine colours by position. All have one type, so a changed order
// still compiles and paints the wrong parts.
struct Scheme {
  QColor window, base, alternate, text, button, mid, disabledText, tooltip, link;
};

QPalette make(const Scheme& s) {
  QPalette p;
  p.setColor(QPalette::Window, s.window);
  p.setColor(QPalette::WindowText, s.text);
  p.setColor(QPalette::Base, s.base);
  p.setColor(QPalette::AlternateBase, s.alternate);
  p.setColor(QPalette::Text, s.text);
  p.setColor(QPalette::Button, s.button);
  p.setColor(QPalette::ButtonText, s.text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::ToolTipBase, s.tooltip);
  p.setColor(QPalette::ToolTipText, s.text);
  p.setColor(QPalette::Link, s.link);
  p.setColor(QPalette::LinkVisited, s.link);
  // The bevel shades are derived from the button and mid colours: 118 means 1.18 times the
  // brightness, so the dark scheme's 0x3E, 62, rises to about 73.
  p.setColor(QPalette::Light, s.button.lighter(118));
  p.setColor(QPalette::Midlight, s.button.lighter(106));
  p.setColor(QPalette::Mid, s.mid);
  p.setColor(QPalette::Dark, s.mid.darker(130));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0, 110));
  // `palette` overrides this for active and inactive widgets, so it stays in force only for
  // disabled ones.
  QColor placeholder = s.text;
  placeholder.setAlpha(120);
  p.setColor(QPalette::PlaceholderText, placeholder);
  // A colour set without a group goes to all three groups, so the disabled ones must be set after
  // the general ones above.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, s.disabledText);
  p.setColor(QPalette::Disabled, QPalette::Button, s.button);
  // A disabled field takes the window's colour and so blends into its surroundings.
  p.setColor(QPalette::Disabled, QPalette::Base, s.window);
  return p;
}

QPalette light() {
  return make({QColor(0xEE, 0xEE, 0xF0), QColor(0xFF, 0xFF, 0xFF), QColor(0xF5, 0xF5, 0xF7), QColor(0x1D, 0x1D, 0x1F),
               QColor(0xFA, 0xFA, 0xFB), QColor(0xB9, 0xB9, 0xBE), QColor(0xA3, 0xA3, 0xA8), QColor(0xFF, 0xFF, 0xF2),
               QColor(0x1F, 0x5F, 0xBF)});
}

QPalette dark() {
  // Fields a step lighter than the window, as on dark desktops, so their
  // edges and the check boxes stand out.
  return make({QColor(0x2A, 0x2A, 0x2D), QColor(0x38, 0x38, 0x3C), QColor(0x31, 0x31, 0x35), QColor(0xE9, 0xE9, 0xEB),
               QColor(0x3A, 0x3A, 0x3E), QColor(0x55, 0x55, 0x5B), QColor(0x74, 0x74, 0x7A), QColor(0x3A, 0x3A, 0x3E),
               QColor(0x6F, 0xA8, 0xFF)});
}

} // namespace

void captureSystem() {
  // Only the first call captures; later the application's palette may already be one set by
  // `apply`.
  if (!systemPalette()) systemPalette() = QApplication::palette();
}

QPalette palette(const Style& style) {
  QPalette p;
  // An absent or unknown appearance falls to the last branch: the captured palette, or the style's
  // standard one if none was captured.
  if (style.appearance == "light")
    p = light();
  else if (style.appearance == "dark")
    p = dark();
  else
    p = systemPalette().value_or(QApplication::style() ? QApplication::style()->standardPalette() : QPalette());
  const QColor accent = Colors::fromHex(style.accent());
  // A placeholder is often a field's only label: as readable as a note.
  const QColor placeholder = Styles::color(Styles::Tone::secondary, p);
  // The disabled group is left out, as it gets its own highlight below.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, accent);
    p.setColor(group, QPalette::HighlightedText, Styles::textOn(accent));
    p.setColor(group, QPalette::PlaceholderText, placeholder);
  }
  // At 45 percent opacity a disabled selection keeps the accent's hue but lets the background
  // through.
  QColor dimmed = accent;
  dimmed.setAlphaF(0.45f);
  p.setColor(QPalette::Disabled, QPalette::Highlight, dimmed);
  return p;
}

void apply(const Style& style) { QApplication::setPalette(palette(style)); }

} // namespace bc::app::Appearance
