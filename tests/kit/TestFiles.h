#pragma once
// The folder of the tests' sample files (tests/kit/files). CMake names it in
// each test's environment rather than compiling the path in, so that a
// compiler cache can reuse the test objects in a checkout in another folder.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace bc::test {

inline std::filesystem::path testFiles() {
  const char* dir = std::getenv("BC_TEST_FILES");
  if (!dir || !*dir) throw std::runtime_error("BC_TEST_FILES is not set: run the tests through ctest");
  return dir;
}

} // namespace bc::test
