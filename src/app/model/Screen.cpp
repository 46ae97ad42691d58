/*
 * Gives each screen its raw value, icon name and shown title from one constant table, and finds
 * the screen for a raw value by searching that table. Lookups by screen use the enumeration value
 * as the row number, while `all` and `fromRaw` walk the rows.
 */
#include "app/model/Screen.h"

#include "kit/base/Words.h"

namespace bc::app::Screens {

namespace {

struct Entry {
  Screen screen;
  const char* raw;
  const char* symbol;
};

const Entry entries[] = {
    {Screen::parts, "parts", "shippingbox"},
    {Screen::check, "check", "checklist"},
    {Screen::kits, "kits", "square.stack.3d.up"},
    {Screen::buy, "buy", "cart"},
    {Screen::receive, "receive", "tray.and.arrow.down"},
    {Screen::labels, "labels", "tag"},
    {Screen::count, "count", "number"},
    {Screen::places, "places", "square.grid.3x3"},
    {Screen::fields, "fields", "list.bullet.rectangle"},
    {Screen::vendors, "vendors", "building.2"},
    {Screen::import, "import", "square.and.arrow.down"},
};

// No search and no bounds check: Screen::buy is 3 and reads the fourth row. The rows must
// therefore stand in the enumeration's order, or a screen silently gets another one's texts.
const Entry& entry(Screen screen) { return entries[static_cast<size_t>(screen)]; }

} // namespace

const std::vector<Screen>& all() {
  static const std::vector<Screen> screens = [] {
    std::vector<Screen> out;
    for (const auto& e : entries) out.push_back(e.screen);
    return out;
  }();
  return screens;
}

std::string raw(Screen screen) { return entry(screen).raw; }

std::string symbol(Screen screen) { return entry(screen).symbol; }

// An unknown text, such as "Parts" or an empty one, gives an absent result.
std::optional<Screen> fromRaw(std::string_view text) {
  for (const auto& e : entries)
    if (text == e.raw) return e.screen;
  return std::nullopt;
}

std::string title(Screen screen) { return Words::t({"screens", entry(screen).raw}); }

} // namespace bc::app::Screens
