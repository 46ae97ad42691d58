#pragma once
// What the sharing tests have in common: clocks the host's lock can run on
// without waiting, a served store on loopback, and a plain socket client and
// server that speak raw bytes.

#include "kit/base/Sanitized.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareRequest.h"
#include "kit/share/ShareServer.h"
#include "kit/store/Store.h"

namespace bc::test {

// A clock that only moves when told: a wait jumps straight to its end, then
// runs onWait (with the lock released), so a test can act at each step of a wait.
class StepClock : public ShareClock {
public:
  Time now() override {
    std::lock_guard lock(mutex_);
    return t_;
  }
  void waitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, Time until) override {
    lock.unlock();
    {
      std::lock_guard guard(mutex_);
      if (until > t_) t_ = until;
      ++waits;
    }
    if (onWait) onWait();
    lock.lock();
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    t_ += d;
  }
  void advance(double seconds) {
    advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
  }
  // Seconds since the clock was made.
  double elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double>(t_ - start_).count();
  }

  std::function<void()> onWait;
  int waits = 0;

private:
  std::mutex mutex_;
  const Time start_ = Time(std::chrono::hours(1000));
  Time t_ = start_;
};

// The machine's clock, with a jump forward on demand: real waits and wake-ups
// for tests with threads, and an owner's silence made long without waiting.
class JumpClock : public ShareClock {
public:
  Time now() override { return std::chrono::steady_clock::now() + offset(); }
  void waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, Time until) override {
    cond.wait_until(lock, until - offset());
  }
  void jump(double seconds) {
    offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)).count();
  }

private:
  std::chrono::nanoseconds offset() const { return std::chrono::nanoseconds(offset_.load()); }
  std::atomic<int64_t> offset_{0};
};

inline const std::string kKey = "ABCD-EFGH-JKLM-NPQR";

// The size of the tests' large payloads: a receipt of about 90 MB, as a user
// may attach one; a tenth of that under the sanitizers, whose checks of
// every byte make 90 MB take minutes and find nothing 9 MB would not.
inline constexpr size_t kLargePayload = kSanitized ? 9'000'000 : 90'000'000;

// A bound on how long the server may take to answer: as given in the plain
// build, five times that under the sanitizers.
inline constexpr std::chrono::milliseconds answeredWithin(std::chrono::milliseconds plain) {
  return kSanitized ? 5 * plain : plain;
}

// A new store served on a free loopback port: in memory, or in the file
// at path.
struct Served {
  std::shared_ptr<SQLite> db;
  std::shared_ptr<ShareHost> host;
  std::unique_ptr<ShareServer> server;

  explicit Served(ShareServer::Limits limits = {}, std::shared_ptr<ShareClock> clock = ShareClock::steady(),
                  const std::string& path = ":memory:") {
    db = std::dynamic_pointer_cast<SQLite>(Store::create(path, "ann", "Acme")->db);
    host = std::make_shared<ShareHost>(db, std::move(clock));
    server = std::make_unique<ShareServer>(host, kKey, 0, limits);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(server->port()); }
  std::shared_ptr<RemoteDB> remote(std::optional<std::string> session = std::nullopt) const {
    return std::make_shared<RemoteDB>(address(), kKey, std::move(session));
  }
  int64_t count(const std::string& sql) { return *db->query(sql).at(0).value(0).int_(); }

  // Adds nap(s), which sleeps s seconds of real time, and naps(), how many
  // naps have begun, to the store's connection, and lets remote statements
  // call them: statements as slow as a test needs, and a way to see which
  // of them ran.
  void addNaps() {
    auto sleep = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
      ++*static_cast<std::atomic<int64_t>*>(sqlite3_user_data(ctx));
      std::this_thread::sleep_for(std::chrono::duration<double>(sqlite3_value_double(argv[0])));
    };
    auto count = [](sqlite3_context* ctx, int, sqlite3_value**) {
      sqlite3_result_int64(ctx, *static_cast<std::atomic<int64_t>*>(sqlite3_user_data(ctx)));
    };
    sqlite3_create_function(db->db, "nap", 1, SQLITE_UTF8, &naps, sleep, nullptr, nullptr);
    sqlite3_create_function(db->db, "naps", 0, SQLITE_UTF8, &naps, count, nullptr, nullptr);
    host->allowRemoteFunction("nap");
    host->allowRemoteFunction("naps");
  }
  std::atomic<int64_t> naps = 0;
};

// A statement that naps row after row until it is stopped.
inline std::string napRows(double seconds) {
  return "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE nap(" + std::to_string(seconds) +
         ") IS NULL) SELECT count(*) FROM r";
}

// SELECT CASE 1 WHEN 2 THEN 0 WHEN 3 THEN 1 ... ELSE 0 END, as many WHENs as
// fit in the given number of bytes: a statement whose preparation takes time
// that grows with the square of its length.
inline std::string caseOfConstants(size_t bytes) {
  std::string sql = "SELECT CASE 1";
  const std::string end = " ELSE 0 END";
  for (int64_t i = 2;; ++i) {
    std::string when = " WHEN " + std::to_string(i) + " THEN " + std::to_string(i % 2);
    if (sql.size() + when.size() + end.size() > bytes) break;
    sql += when;
  }
  return sql + end;
}

// A connected loopback socket, closed with the object; from 127.0.0.1
// unless another loopback address is given.
class Socket {
public:
  explicit Socket(uint16_t port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(size_t(n));
    }
    return true;
  }
  // Receives give up after the time (and end what receiveAll gathers).
  void receiveTimeout(std::chrono::milliseconds time) {
    timeval tv{time_t(time.count() / 1000), suseconds_t(time.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // Ends our side: the peer reads the end of the stream.
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  // Everything until the peer closes (or the connection fails).
  std::string receiveAll() {
    std::string out;
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, size_t(n));
    }
  }
  // Whether the peer has closed its side, without waiting.
  bool peerClosed() {
    char c;
    ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0;
  }
  // Whether the peer closes its side (or resets) within the time.
  bool peerClosesWithin(std::chrono::milliseconds time) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(time.count())) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }

  bool connected = false;

private:
  int fd_ = -1;
};

// Sends the pieces one after the other, ends its side, and returns the whole reply.
inline std::string exchange(uint16_t port, const std::vector<std::string>& pieces) {
  Socket s(port);
  for (const auto& p : pieces)
    if (!s.send(p)) break;
  s.shutdownWrite();
  return s.receiveAll();
}

// A listening loopback socket without a server behind it: holds a port, or
// answers each connection with a fixed reply after reading its request.
class RawServer {
public:
  // reply: the bytes sent back; empty: read the request and never answer.
  explicit RawServer(std::string reply = "") : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::listen(fd_, 16);
  }
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  // Answers connections on a thread of its own until destroyed.
  void serve() {
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        ShareRequestReader reader(1 << 20, 1 << 26);
        char buf[65536];
        ssize_t n;
        while (reader.state() == ShareRequestReader::State::more && (n = ::recv(c, buf, sizeof buf, 0)) > 0)
          reader.add(std::string_view(buf, size_t(n)));
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(std::string(reader.head()) + "\r\n\r\n" + std::string(reader.body()));
        }
        if (reply_.empty()) {
          // Keep the peer waiting until it gives up.
          while (::recv(c, buf, sizeof buf, 0) > 0) {
          }
        } else {
          ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        }
        ::close(c);
      }
    });
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  uint16_t port = 0;

private:
  int fd_ = -1;
  std::string reply_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A complete HTTP reply with a body.
inline std::string httpReply(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace bc::test
