#pragma once
// How many rows a table of a test's store holds.

#include <cstdint>
#include <string>

#include "kit/store/Store.h"

namespace bc::test {

inline int64_t rows(Store& s, const std::string& table) {
  return s.db->query("SELECT COUNT(*) AS n FROM " + table).front()["n"].int_().value_or(-1);
}

} // namespace bc::test
