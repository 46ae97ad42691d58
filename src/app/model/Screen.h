#pragma once
// The main screens in their default order, as the main window lists them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bc::app {

enum class Screen { parts, check, kits, buy, receive, labels, count, places, fields, vendors, import };

namespace Screens {

// Every screen, in the enumeration's order.
const std::vector<Screen>& all();
// The screen's identity: "parts", "check", ...
std::string raw(Screen screen);
// The name of the icon shown beside the screen.
std::string symbol(Screen screen);
// The screen whose raw value is exactly the text (letter case counts).
std::optional<Screen> fromRaw(std::string_view text);
// The name shown for the screen: the word "screens", raw value.
std::string title(Screen screen);

} // namespace Screens

} // namespace bc::app
