#pragma once
// Helpers shared by the Kits sources (not part of their interface).

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/stock/Kits.h"

namespace bc::Kits {

// Quantities closer than this count as equal when taking and moving stock.
constexpr double tolerance = 1e-9;

// A stored id that must be a number.
inline int64_t idOf(const SQLValue& v, const char* what) {
  auto id = v.int_();
  if (!id) throw SQLError(std::string("A stored ") + what + " id is not a number");
  return *id;
}

// A stored quantity that must be a number.
inline double numberOf(const SQLValue& v, const char* what) {
  auto n = v.double_();
  if (!n) throw SQLError(std::string("A stored ") + what + " is not a number");
  return *n;
}

// Refuses a quantity that would corrupt stock or reservations.
inline void requirePositive(double v, const char* what) {
  if (!std::isfinite(v) || !(v > 0)) throw SQLError(std::string(what) + " must be a number greater than 0");
}

// The positions of the live places in tree order, read once when first
// needed and shared by every take of one build.
class TreeRank {
public:
  explicit TreeRank(Store& store) : store_(store) {}
  int64_t of(int64_t place);

private:
  Store& store_;
  std::optional<std::unordered_map<int64_t, int64_t>> ranks_;
};

// placesOldestFirst and take with the tree order of the caller, so that the
// takes of one build read it once.
std::vector<int64_t> placesOldestFirst(Store& store, TreeRank& rank, int64_t part);
TakeResult take(Store& store, TreeRank& rank, int64_t part, double qty, const std::string& reason,
                std::optional<int64_t> build, std::optional<int64_t> place, const std::string& note);

} // namespace bc::Kits
