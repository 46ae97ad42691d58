#include "kit/base/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace bc::Files {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& a, const std::filesystem::path& b = {}) {
  std::error_code ec(errno, std::system_category());
  if (b.empty()) throw std::filesystem::filesystem_error(what, a, ec);
  throw std::filesystem::filesystem_error(what, a, b, ec);
}

} // namespace

void syncFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("Could not open", file);
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    fail("Could not write", file);
  }
  ::close(fd);
}

void syncFolder(const std::filesystem::path& folder) noexcept {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // EINVAL: the file system does not know the flag; ENOSYS: nor the call.
  if (errno != EINVAL && errno != ENOSYS) fail("Could not move", from, to);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail("Could not move", from, to);
  }
  ::unlink(from.c_str());
  return true;
}

} // namespace bc::Files
