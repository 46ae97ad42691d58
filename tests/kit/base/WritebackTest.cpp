// Starting a long transaction's disk writes early keeps its lock and its rows.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "kit/base/SQLite.h"
#include "kit/base/Writeback.h"

using namespace bc;

namespace {

// Whether another process finds the file's lock bytes held: SQLite keeps
// the locks of one process's connections in its own memory (which a forked
// child copies), so the child asks the system itself. Closing any
// descriptor of the file would have dropped the writer's lock.
bool lockedForOthers(const std::string& path) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;  // SQLite's lock bytes: pending, reserved, shared
    lock.l_len = 512;
    if (fd < 0 || ::fcntl(fd, F_GETLK, &lock) != 0) ::_exit(2);
    ::_exit(lock.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

TEST(Writeback, TheWriterKeepsItsLockAndItsRows) {
  test::TempDir dir;
  const std::string path = dir.file("long.db");
  SQLite db(path);
  // A small cache, so the pages go out to the file while the transaction runs.
  db.exec("PRAGMA cache_size = -1024; CREATE TABLE t (n INTEGER, x BLOB)");
  Writeback early(db);
  early.start();  // nothing written yet
  db.exec("BEGIN IMMEDIATE");
  for (int i = 0; i < 300; ++i) {
    db.query("INSERT INTO t VALUES (?, zeroblob(65536))", {i});
    if (i % 20 == 0) early.start();
  }
  early.start();
  ASSERT_GT(std::filesystem::file_size(path), uintmax_t(8) << 20);  // enough for the writes to be started
  EXPECT_TRUE(lockedForOthers(path));
  db.exec("COMMIT");
  EXPECT_FALSE(lockedForOthers(path));
  auto rows = db.query("SELECT count(*) AS n, sum(n) AS s, sum(length(x)) AS b FROM t");
  EXPECT_EQ(rows.front()["n"].int_(), 300);
  EXPECT_EQ(rows.front()["s"].int_(), 299 * 300 / 2);
  EXPECT_EQ(rows.front()["b"].int_(), int64_t(300) * 65536);
  EXPECT_EQ(db.query("PRAGMA integrity_check").front().value(0).string(), "ok");

  // A database in memory has no file: nothing to do.
  SQLite memory(":memory:");
  Writeback none(memory);
  memory.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  none.start();
  EXPECT_EQ(memory.query("SELECT x FROM t").front().value(0).int_(), 1);
}
