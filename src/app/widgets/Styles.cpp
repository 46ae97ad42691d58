#include "app/widgets/Styles.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>

namespace bc::app::Styles {

namespace {

const char* toneProperty = "bcTone";

// The text roles a tone colours: labels draw WindowText, fields and lists
// Text, buttons and check boxes ButtonText.
constexpr QPalette::ColorRole textRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

void applyTone(QWidget* widget) {
  const auto tone = Tone(widget->property(toneProperty).toInt());
  // The application's palette is already the new one when its change
  // reaches the widget; the widget's own palette may not be yet.
  QPalette palette = QApplication::palette(widget);
  if (tone != Tone::primary) {
    const QColor c = color(tone, palette);
    for (auto role : textRoles) {
      palette.setColor(QPalette::Active, role, c);
      palette.setColor(QPalette::Inactive, role, c);
    }
    widget->setPalette(palette);
  } else {
    widget->setPalette(QPalette());
  }
}

// Re-applies every tone when the application's palette changes. The change
// reaches the application object only, not the widgets below it, so one
// filter there finds the toned widgets.
class ToneKeeper : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
      for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(toneProperty).isValid()) applyTone(widget);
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

QColor color(Tone tone, const QPalette& palette) {
  const bool dark = isDark(palette);
  switch (tone) {
  case Tone::primary:
    return palette.color(QPalette::WindowText);
  case Tone::secondary: {
    // Half way between the text and the window: dimmed, still readable.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const double k = dark ? 0.58 : 0.55;
    return QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * k),
                            float(window.greenF() + (text.greenF() - window.greenF()) * k),
                            float(window.blueF() + (text.blueF() - window.blueF()) * k));
  }
  case Tone::orange:
    return dark ? QColor(0xFF, 0xA8, 0x3A) : QColor(0xB8, 0x5C, 0x00);
  case Tone::red:
    return dark ? QColor(0xFF, 0x6B, 0x60) : QColor(0xC0, 0x2E, 0x22);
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
