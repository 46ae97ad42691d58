#pragma once
// A store of every kind of row the large reads meet, written with plain SQL
// from a fixed seed: a tree of places with gone places, places of the same
// name side by side, a parent link that is a real, a place whose parent is
// text and two places that are each other's parent; parts with equal names
// but for case, names beyond ASCII, empty and NULL names, gone parts; stock
// at gone places, of gone and missing parts, not counted, approximate,
// counted on days that are no days; stock changes in the history over many
// days; packs, nicknames, substitutes and held builds; orders with gone,
// closed and partly received lines.

#include <map>
#include <string>
#include <vector>

#include "kit/stock/Check.h"
#include "kit/store/Store.h"

namespace bc::test {

// Fills a store made by Store::create (parts, places and so on start empty).
void fillMixed(Store& store, unsigned seed);

// The day fillMixed dates its counts and history around.
inline constexpr const char* kMixedToday = "2026-03-15";

// Parts-list lines that reach every stage of the matcher on a mixed store.
std::vector<Line> mixedLines(Store& store);

// An import table (header first) of rows rows that adds, matches and places
// parts on a mixed store, with its mapping.
std::vector<std::vector<std::string>> mixedTable(unsigned seed, int rows = 120);
// A table (header first, the mapping above) whose rows name parts of earlier
// rows again, with names equal but for case, texts that differ only beyond
// ASCII case, after a zero byte or in invalid UTF-8, and few rows that make
// the import read the store.
std::vector<std::vector<std::string>> repeatedNamesTable(unsigned seed);
std::map<std::string, std::string> mixedMapping();

} // namespace bc::test
