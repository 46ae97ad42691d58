#include "kit/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "kit/base/Number.h"

namespace bc::Files {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void failMove(const fs::path& from, const fs::path& to, int error) {
  throw fs::filesystem_error("Could not move", from, to, std::error_code(error, std::generic_category()));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

} // namespace

std::optional<std::string> read(const fs::path& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::string bytes;
  // Room for the whole file at once, when it tells its size; a file that
  // grows or has no size (a pipe) is read on in chunks all the same.
  struct stat info {};
  if (::fstat(::fileno(f.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(size_t(info.st_size) + 1);
  char buffer[65536];
  for (;;) {
    size_t room = bytes.capacity() - bytes.size();
    size_t n;
    if (room > 0) {
      size_t at = bytes.size();
      bytes.resize(bytes.capacity());
      n = std::fread(bytes.data() + at, 1, room, f.get());
      bytes.resize(at + n);
      if (n == room) continue;
    } else {
      n = std::fread(buffer, 1, sizeof buffer, f.get());
      bytes.append(buffer, n);
      if (n == sizeof buffer) continue;
    }
    break;
  }
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

void writeWhole(const fs::path& path, std::string_view bytes) {
  // A short name of its own, so a target whose name is as long as the file
  // system allows still gets a temporary file; the process and a count keep
  // writers apart, and O_EXCL steps over one a crash left behind.
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path temp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    temp = folder / (".bc-" + Number::integer(::getpid()) + "-" + Number::integer(++counter) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || tries >= 100)) fail("Could not write", path, errno);
  }
  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail("Could not write", path, error);
  }
  syncFolder(folder);
}

void syncFile(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("Could not open", file, errno);
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    fail("Could not write", file, error);
  }
  ::close(fd);
}

void syncFolder(const fs::path& folder) noexcept {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool moveNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // EINVAL: the file system does not know the flag; ENOSYS: nor the call.
  if (errno != EINVAL && errno != ENOSYS) failMove(from, to, errno);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    failMove(from, to, errno);
  }
  ::unlink(from.c_str());
  return true;
}

} // namespace bc::Files
