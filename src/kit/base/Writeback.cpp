#include "kit/base/Writeback.h"

#include <sqlite3.h>

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#endif

#include "kit/base/SQLite.h"

namespace bc {

Writeback::Writeback(SQLite& connection) : connection_(connection) {}

#if defined(__linux__)

namespace {

// Below this many new bytes a call costs more than it spares.
constexpr int64_t kEnough = 8 << 20;

} // namespace

void Writeback::start() noexcept {
  if (!looked_) {
    looked_ = true;
    const char* path = sqlite3_db_filename(connection_.db, "main");
    struct stat file {};
    if (!path || !*path || ::stat(path, &file) != 0) return;
    // The descriptor of the same file among those the process holds open.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    const int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      int fd = -1;
      const char* name = entry->d_name;
      if (std::from_chars(name, name + std::strlen(name), fd).ec != std::errc() || fd == own) continue;
      struct stat open {};
      if (::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
        fd_ = fd;
        device_ = uint64_t(file.st_dev);
        inode_ = uint64_t(file.st_ino);
        started_ = file.st_size;  // what was there before is not this transaction's
        break;
      }
    }
    ::closedir(dir);
  }
  if (fd_ < 0) return;
  struct stat now {};
  // The descriptor may have been closed and its number given to another file.
  if (::fstat(fd_, &now) != 0 || uint64_t(now.st_dev) != device_ || uint64_t(now.st_ino) != inode_) {
    fd_ = -1;
    return;
  }
  if (now.st_size - started_ < kEnough) return;
  ::sync_file_range(fd_, started_, now.st_size - started_, SYNC_FILE_RANGE_WRITE);
  started_ = now.st_size;
}

void Writeback::handOver() noexcept {
  start();
  if (fd_ < 0) return;
  if (sqlite3_db_cacheflush(connection_.db) != SQLITE_OK) return;
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  struct stat now {};
  if (::fstat(fd_, &now) == 0) started_ = now.st_size;
}

#else

void Writeback::start() noexcept {}
void Writeback::handOver() noexcept {}

#endif

} // namespace bc
