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
// Whether a palette is dark (its window colour is).
bool isDark(const QPalette& palette);

enum class Font { body, headline, title, title2, callout, caption, monospace };

// Sets the widget's font to the role, from the application's font.
void font(QWidget* widget, Font role);
// The font of the role made from a base font (a table cell's font).
QFont fontOf(Font role, QFont base);

} // namespace bc::app::Styles
