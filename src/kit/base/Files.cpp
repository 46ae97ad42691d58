#include "kit/base/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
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

// The part of a temporary name that names the target: its whole name, or
// for a long one the first hundred bytes (never half a character) and a
// hash of the whole.
std::string targetPart(const fs::path& target) {
  std::string name = target.filename().string();
  if (name.size() <= 120) return name;
  size_t cut = 100;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same on every machine and run
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
  return name.substr(0, cut) + "~" + std::string(hex, 16);
}

// Reads the decimal digits at the front of s into v; false without any or
// when they overflow.
template <typename T>
bool digits(std::string_view& s, T& v) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc()) return false;
  s.remove_prefix(size_t(end - s.data()));
  return true;
}

// The process that wrote a temporary name, when the name (after the
// target's part) reads as "<pid>-<number>.<kind>" and then nothing or one
// of the sides.
std::optional<pid_t> writerOf(std::string_view rest, std::string_view kind,
                              std::initializer_list<std::string_view> sides) {
  long pid = 0;
  uint64_t n = 0;
  if (!digits(rest, pid) || pid <= 0 || pid > INT_MAX || rest.empty() || rest.front() != '-') return std::nullopt;
  rest.remove_prefix(1);
  if (!digits(rest, n) || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  if (!rest.starts_with(kind)) return std::nullopt;
  rest.remove_prefix(kind.size());
  if (rest.empty()) return pid_t(pid);
  for (std::string_view side : sides)
    if (rest == side) return pid_t(pid);
  return std::nullopt;
}

// Whether the process runs on this machine; one we may not signal runs.
bool running(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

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
  sweepLeftovers(path, "tmp");
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  Temporary temp = makeTemporary(path, "tmp", 0666);
  int error = 0;
  if (!writeAll(temp.fd, bytes) || ::fsync(temp.fd) != 0) error = errno;
  if (::close(temp.fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.path.c_str());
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

std::string temporaryName(const fs::path& target, std::string_view kind, long pid, uint64_t n) {
  return "." + targetPart(target) + "." + Number::integer(pid) + "-" + Number::integer(int64_t(n)) + "." +
         std::string(kind);
}

Temporary makeTemporary(const fs::path& target, std::string_view kind, unsigned mode) {
  // The process and a count keep writers apart; O_EXCL steps over a name
  // that is taken (a leftover not yet swept, or a process of the same
  // number on another machine sharing the folder).
  static std::atomic<uint64_t> counter{0};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int tries = 0;; ++tries) {
    fs::path path = folder / temporaryName(target, kind, long(::getpid()), ++counter);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd >= 0) return {fd, path};
    if (errno != EEXIST || tries >= 100) fail("Could not write", target, errno);
  }
}

void sweepLeftovers(const fs::path& target, std::string_view kind,
                    std::initializer_list<std::string_view> sides) noexcept {
  constexpr time_t quiet = 10 * 60;  // seconds without a write
  try {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = "." + targetPart(target) + ".";
    const time_t now = std::time(nullptr);
    // Plain readdir: a folder of many files is read for every write into it.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;  // a folder that cannot be listed keeps what it holds
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view name = entry->d_name;
      if (!name.starts_with(prefix)) continue;
      auto pid = writerOf(name.substr(prefix.size()), kind, sides);
      if (!pid) continue;
      struct stat st;
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        continue;
      if (now - st.st_mtime <= quiet || running(*pid)) continue;
      ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
  } catch (...) {
    // Out of memory for a name: the leftovers wait for the next write.
  }
}

} // namespace bc::Files
