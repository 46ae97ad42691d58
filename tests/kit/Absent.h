#pragma once
// "No value" for an optional argument, as the tests write it.

#include <optional>

namespace bc::test {

inline constexpr std::nullopt_t none = std::nullopt;

} // namespace bc::test
