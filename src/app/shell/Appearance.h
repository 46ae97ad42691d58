#pragma once
// Light and dark on Fusion: the program's own light and dark palettes, or
// "system", the desktop's palette as it was when the program started. The
// style's accent colour (its tint) becomes the highlight: selections, focus
// rings and the prominent buttons.

#include <QPalette>

namespace bc {
struct Style;
}

namespace bc::app::Appearance {

// Remembers the desktop's palette; call once, before the first apply().
void captureSystem();
// The palette of a style: its appearance with its accent as highlight.
QPalette palette(const Style& style);
// Makes palette(style) the palette of every window.
void apply(const Style& style);

} // namespace bc::app::Appearance
