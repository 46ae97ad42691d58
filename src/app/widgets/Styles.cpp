#include "app/widgets/Styles.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace bc::app::Styles {

namespace {

const char* toneProperty = "bcTone";

// The text roles a tone colours: labels draw WindowText, fields and lists
// Text, buttons and check boxes ButtonText.
constexpr QPalette::ColorRole textRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

// Sets the tone's colour as the widget's own text colours and nothing else,
// so every other role still follows the palette the widget inherits: a new
// appearance then reaches the widget as a palette change, which works the
// tone out again. (Widgets inside a window get no application palette
// change of their own.)
void applyTone(QWidget* widget) {
  const auto tone = Tone(widget->property(toneProperty).toInt());
  if (tone == Tone::primary) {
    if (widget->testAttribute(Qt::WA_SetPalette)) widget->setPalette(QPalette());
    return;
  }
  const QColor c = color(tone, QApplication::palette(widget));
  const QPalette now = widget->palette();
  bool same = true;
  for (auto role : textRoles)
    for (auto group : {QPalette::Active, QPalette::Inactive}) same = same && now.color(group, role) == c;
  // Also what ends the round of the change that setPalette itself sends.
  if (same && widget->testAttribute(Qt::WA_SetPalette)) return;
  QPalette own;
  for (auto role : textRoles)
    for (auto group : {QPalette::Active, QPalette::Inactive}) own.setColor(group, role, c);
  widget->setPalette(own);
}

// Works the tones out again when a palette changes. A new application
// palette reaches the application object only, not the widgets below it, so
// the filter there finds the toned widgets; a widget whose inherited palette
// changes (a window restyled on its own) is worked out as that change comes.
class ToneKeeper : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::ApplicationPaletteChange && watched == qApp) {
      for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(toneProperty).isValid()) applyTone(widget);
    } else if (type == QEvent::PaletteChange && watched->isWidgetType() && watched->property(toneProperty).isValid()) {
      applyTone(static_cast<QWidget*>(watched));
    }
    return false;
  }
};

void keepTones() {
  static ToneKeeper* keeper = [] {
    auto* made = new ToneKeeper(qApp);
    qApp->installEventFilter(made);
    return made;
  }();
  (void)keeper;
}

} // namespace

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

namespace {

double luminance(const QColor& colour) {
  const QColor c = colour.toRgb();
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor mix(const QColor& from, const QColor& to, double k) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * k),
                          float(from.greenF() + (to.greenF() - from.greenF()) * k),
                          float(from.blueF() + (to.blueF() - from.blueF()) * k));
}

// The warning colours before they are made readable.
QColor orangeBase(bool dark) { return dark ? QColor(0xFF, 0xA8, 0x3A) : QColor(0xA3, 0x52, 0x00); }
QColor redBase(bool dark) { return dark ? QColor(0xFF, 0x6B, 0x60) : QColor(0xC0, 0x2E, 0x22); }

QColor warningFillOf(const QPalette& palette) {
  return mix(palette.color(QPalette::Window), orangeBase(isDark(palette)), 0.1);
}

// The colour, moved toward the palette's text colour as far as needed to
// read at 4.5:1 on the window, on fields and lists and on the warning fill
// (with a little to spare for the shades toolbars and the sidebar draw).
// A colour that already reads stays as it is.
QColor readable(const QColor& colour, const QPalette& palette) {
  constexpr double wanted = 4.7;
  const QColor text = palette.color(QPalette::WindowText);
  const QColor grounds[] = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                            palette.color(QPalette::AlternateBase), warningFillOf(palette)};
  auto reads = [&](const QColor& c) {
    for (const QColor& ground : grounds)
      if (contrast(c, ground) < wanted) return false;
    return true;
  };
  for (int step = 0; step <= 20; ++step) {
    const QColor c = mix(colour, text, step / 20.0);
    if (reads(c)) return c;
  }
  return text;
}

} // namespace

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor warningFill(const QPalette& palette) { return warningFillOf(palette); }

QColor textOn(const QColor& fill) {
  const QColor black(Qt::black), white(Qt::white);
  return contrast(black, fill) >= contrast(white, fill) ? black : white;
}

QColor color(Tone tone, const QPalette& palette) {
  const bool dark = isDark(palette);
  switch (tone) {
  case Tone::primary:
    return palette.color(QPalette::WindowText);
  case Tone::secondary:
    // Dimmed toward the window, as far as it still reads.
    return readable(mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), dark ? 0.58 : 0.55),
                    palette);
  case Tone::orange:
    return readable(orangeBase(dark), palette);
  case Tone::red:
    return readable(redBase(dark), palette);
  }
  return palette.color(QPalette::WindowText);
}

void tone(QWidget* widget, Tone tone) {
  keepTones();
  widget->setProperty(toneProperty, int(tone));
  applyTone(widget);
}

void font(QWidget* widget, Font role) { widget->setFont(fontOf(role, QApplication::font(widget))); }

QFont fontOf(Font role, QFont f) {
  const qreal base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
  switch (role) {
  case Font::body:
    break;
  case Font::headline:
    f.setBold(true);
    break;
  case Font::title:
    f.setPointSizeF(base * 1.55);
    f.setBold(true);
    break;
  case Font::title2:
    f.setPointSizeF(base * 1.3);
    f.setBold(true);
    break;
  case Font::callout:
    f.setPointSizeF(base * 0.95);
    break;
  case Font::caption:
    f.setPointSizeF(base * 0.88);
    break;
  case Font::monospace:
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(base);
    break;
  }
  return f;
}

} // namespace bc::app::Styles
