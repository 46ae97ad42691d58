#pragma once
// The few text styles every screen uses beside the plain one: tones (notes
// and hints in the secondary colour, warnings in orange, errors in red) and
// font roles (headline, title, callout, caption, monospaced). A tone follows
// the appearance: it is worked out again whenever the palette changes.

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace bc::app::Styles {

enum class Tone { primary, secondary, orange, red };

// Shows the widget's text in the tone; primary undoes an earlier tone.
void tone(QWidget* widget, Tone tone);
// The tone's colour in a palette.
QColor color(Tone tone, const QPalette& palette);
// The background of a box of warnings: the window tinted toward orange.
// Every tone reads on it as on the window.
QColor warningFill(const QPalette& palette);
// Whether a palette is dark (its window colour is).
bool isDark(const QPalette& palette);
// The contrast ratio of two opaque colours, 1 to 21 (WCAG 2: relative
// luminances in sRGB, (lighter + 0.05) / (darker + 0.05)).
double contrast(const QColor& a, const QColor& b);
// Black or white, whichever contrasts more with a fill; at least 4.58:1
// whatever the fill.
QColor textOn(const QColor& fill);

enum class Font { body, headline, title, title2, callout, caption, monospace };

// Sets the widget's font to the role, from the application's font.
void font(QWidget* widget, Font role);
// The font of the role made from a base font (a table cell's font).
QFont fontOf(Font role, QFont base);

} // namespace bc::app::Styles
