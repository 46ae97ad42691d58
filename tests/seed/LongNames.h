#pragma once
// A store whose every name is 60 characters long: parts, vendors, the places
// of a path three deep, a kit, a project, custom fields and their choices, a
// label stock, pack labels, a nickname and a receipt; and the vendor
// "Northbridge Precision Components & Distribution GmbH" with one order. For
// the tests and screenshots of screens and sheets that must keep to their
// window whatever the names.

#include <memory>
#include <string>

#include "kit/store/Store.h"

namespace bc::test::LongNames {

inline constexpr const char* company = "Brindle Cove electronics workshop and repair bench, Unit 14B";
inline constexpr const char* part = "Electrolytic capacitor 470uF 35V low ESR radial 10 x 16.5 mm";
inline constexpr const char* substitute = "Electrolytic capacitor 470uF 50V high ripple radial 10x20 mm";
inline constexpr const char* vendor = "Kestrel Electronics and Precision Component Wholesale Europe";
// The vendor of the report, shorter than the others: with its one order.
inline constexpr const char* northbridge = "Northbridge Precision Components & Distribution GmbH";
inline constexpr const char* room = "Workshop on the ground floor, behind the large sliding doors";
inline constexpr const char* cabinet = "Tall grey cabinet, with the glass doors, beside parts washer";
inline constexpr const char* drawer = "Drawer fourteen of the small parts rack, second row from top";
inline constexpr const char* kit = "Bench power supply with adjustable output and current limits";
inline constexpr const char* project = "Sensor logger revision B for the greenhouse monitoring trial";
inline constexpr const char* textField = "Storage temperature range as given in the maker's data sheet";
inline constexpr const char* choiceField = "Moisture sensitivity level printed on the dry packs of reels";
inline constexpr const char* choice = "Level 3: 168 hours floor life at 30 degrees and 60% humidity";
inline constexpr const char* labelStock = "Weatherproof polyester labels 25 x 10 mm on 40 mm wide rolls";
inline constexpr const char* packLabel = "Cut tape strip of the reel in an antistatic bag with a label";
inline constexpr const char* nickname = "Low ESR radial electrolytic four hundred seventy microfarads";
inline constexpr const char* receipt = "Invoice 2025-217 of the Kestrel order for sensor loggers.pdf";

// Adds everything to a new store, in one store operation.
void fill(Store& store);

// A new store at path (":memory:" for one in memory), filled.
std::shared_ptr<Store> store(const std::string& path);

} // namespace bc::test::LongNames
