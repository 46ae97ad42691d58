#pragma once
// The program's own line icons, drawn as SVG and compiled in
// (":/icons/<symbol>.svg"), shown in one colour: the screen's colour in the
// screen list, the text colour in toolbars. Named like the symbols of the
// screens ("shippingbox", "cart", ...); an unknown name draws "circle".

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <string>

namespace bc::app::Icons {

// Whether the symbol has an icon of its own.
bool has(const std::string& symbol);
// The symbol in one colour, sharp at every size it is drawn at; in a
// selected row in the second colour when one is given.
QIcon icon(const std::string& symbol, const QColor& tint, const QColor& selected = QColor());
// The symbol as a square pixmap of size logical pixels.
QPixmap pixmap(const std::string& symbol, const QColor& tint, int size, qreal devicePixelRatio = 1.0);

} // namespace bc::app::Icons
