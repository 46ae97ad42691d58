#pragma once
// Starting the disk writes of a long write transaction's pages early.

#include <cstdint>

namespace bc {

class SQLite;

// A long write transaction hands its file most of its pages before it
// commits (SQLite writes pages out when its cache is full of them), and the
// commit then waits while the system writes all of them to the disk at
// once: for a large import, a tenth of its time. Asked now and then during
// the writes, this lets the system write out what it was handed so far
// while the writer goes on, so the commit's sync finds less to do. A hint
// only: it changes nothing that is written and never waits for the disk.
// It acts through the descriptor SQLite itself holds for the file, and
// never opens or closes the file: closing any descriptor of a file drops
// the locks the process holds on it. Where the system has no such call, or
// for a database in memory, it does nothing.
class Writeback {
public:
  explicit Writeback(SQLite& connection);

  // Starts the disk writes of the file's bytes handed to the system since
  // the last call, once there are enough of them to be worth a call.
  void start() noexcept;
  // At the end of the long writes, before the commit: hands the file every
  // page the transaction changed that SQLite still keeps, and starts the
  // disk writes of the whole file. A commit that follows soon then finds
  // its pages on the way already.
  void handOver() noexcept;

private:
  SQLite& connection_;
  int fd_ = -1;          // SQLite's descriptor of the file, once found
  uint64_t device_ = 0, inode_ = 0;
  bool looked_ = false;  // whether the descriptor was looked for
  int64_t started_ = 0;  // the file size up to which writes were started
};

} // namespace bc
