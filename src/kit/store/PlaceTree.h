#pragma once
// Parts of the live tree of places read on their own, without the rest of
// the tree: the path of one place, and what lies below a place. They give
// what the same places are in Store::placesTree(): live places reached from
// the top level, siblings by position then id, a parent link read as an
// integer (a real truncated), a top-level place being one whose parent is
// not a number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/Store.h"

namespace bc::PlaceTree {

// The names from the top level down to the place; absent when the place is
// not in the live tree (it is gone, lies below a gone or missing place, or
// in a loop of parent links).
std::optional<std::vector<std::string>> livePath(SQLDatabase& db, int64_t id);

// The place, and every place whose path is longer than the place's and
// begins with its names (so a sibling of the same name lends what lies
// below it), in tree order; empty when the place is not in the live tree.
std::vector<PlaceRow> below(SQLDatabase& db, int64_t id);

} // namespace bc::PlaceTree
