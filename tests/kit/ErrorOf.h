#pragma once
// The message a call fails with, so tables of refused calls read as one
// comparison each.

#include <functional>
#include <string>

#include "kit/base/SQLite.h"

namespace bc::test {

// A call that must be refused, and the message it must be refused with.
struct Refusal {
  const char* what;
  std::function<void()> call;
  std::string message;
};

// The description of the SQLError the call throws; "no error" when it returns.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SQLError& e) {
    return e.description;
  }
  return "no error";
}

} // namespace bc::test
