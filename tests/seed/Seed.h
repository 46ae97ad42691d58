#pragma once
// A fuller store than the example: the example company with kits and a held
// build, nicknames and substitutes, restock wants, orders placed, partly
// received into lots and closed, receipts, an opened lot, a part with
// something in every section of its sheet ("LED green 0805"), remembered
// column mappings and vendor document settings, and a weekly count quota.
// Everything is added through the engine's own operations, so every row has
// its history like a store that was used.

#include <memory>
#include <string>

#include "kit/store/Store.h"

namespace bc::test {

// Adds the seed to a store made by Store::example, in one store operation.
// Dates are fixed ("2025-..."), so screenshots look the same every day.
void seed(Store& store);

// Store::example(path) with the seed; path may be ":memory:".
std::shared_ptr<Store> seededStore(const std::string& path);

} // namespace bc::test
