#include "kit/share/ShareServer.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "kit/base/Number.h"
#include "kit/share/Share.h"

namespace bc {

namespace {

using asio::ip::tcp;
using Steady = std::chrono::steady_clock;

// Remote sessions live in a name space of their own, so no request can speak
// as the hosting program's sessions ("host", "hello") and escape the rules
// for remote statements. A name longer than the limit is refused before the
// host keeps it anywhere (it remembers the sessions that lost their
// transaction).
std::string remoteSession(const std::string& name) {
  if (name.size() > Share::sessionNameLimit)
    throw Share::Failed("The request was refused: a session name may hold " +
                        Number::integer(int64_t(Share::sessionNameLimit)) + " bytes at most");
  return "remote:" + name;
}

// Threads that answer requests, started as they are needed, up to a maximum.
class WorkerPool {
public:
  explicit WorkerPool(size_t max) : max_(max) {}
  ~WorkerPool() { stop(); }

  void run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < max_) {
      try {
        threads_.emplace_back([this] { loop(); });
      } catch (const std::system_error&) {
        // No thread to be had: a running one takes the job when it is free.
      }
    }
    cond_.notify_one();
  }

  // Lets the queued jobs finish, then ends every thread.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cond_.notify_all();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (jobs_.empty() && !stopping_) {
        ++idle_;
        cond_.wait(lock);
        --idle_;
      }
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const size_t max_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

} // namespace

// Everything of a running server. All members below `port` are used on the
// listening thread only, except the pool, which has its own lock.
class ShareServer::Core {
public:
  // One connection, from accept to close.
  struct Conn {
    enum class Stage { reading, answering, writing, closing, closed };
    Conn(asio::io_context& io, tcp::socket s, asio::ip::address from, uint64_t order, const Limits& limits)
        : socket(std::move(s)), from(std::move(from)), order(order), timer(io), reader(limits.head, limits.body) {}
    tcp::socket socket;
    const asio::ip::address from;
    const uint64_t order;  // the order in which connections were taken
    asio::steady_timer timer;
    ShareRequestReader reader;
    std::array<char, 64 * 1024> buffer;
    Stage stage = Stage::reading;
    bool headSeen = false;
    Steady::time_point deadline;
    // When the whole body must be there, once the head has announced it;
    // then when the whole reply must be gone.
    Steady::time_point bodyDeadline = Steady::time_point::max();
    // The reply, head and body apart so the body is never copied, and how
    // much of the two has gone out.
    std::string outHead, outBody;
    size_t written = 0;
    // The body length the head announced, and what is charged for the body
    // (from its accepted head until it is answered) and for the reply (from
    // when it is made until it is sent). Kept by whichever thread has the
    // connection.
    size_t length = 0;
    size_t bodyCharge = 0;
    size_t replyCharge = 0;
    // Waiting for room for its body, with no read under way.
    bool waitingRoom = false;

    // Whether it may be closed to make room: it has not shown the key yet,
    // or it was answered and only waits for its peer to close.
    bool idle() const { return (stage == Stage::reading && !headSeen) || stage == Stage::closing; }
  };
  using ConnPtr = std::shared_ptr<Conn>;

  Core(std::shared_ptr<ShareHost> host, std::string key, Limits limits)
      : host(std::move(host)), key(std::move(key)), limits(limits),
        bodies(std::max(limits.bodies, 2 * bodyCharge(limits.body))), replies(limits.replies),
        pool(std::max(limits.workers, limits.connections + 1)) {}

  void listen(uint16_t asked) {
    asio::error_code ec;
    // Both address families on one socket where the machine has IPv6; IPv4 alone otherwise.
    tcp::endpoint endpoint(asio::ip::address_v6::any(), asked);
    acceptor.open(tcp::v6(), ec);
    if (!ec) acceptor.set_option(asio::ip::v6_only(false), ec);
    if (ec) {
      if (acceptor.is_open()) acceptor.close(ec);
      endpoint = tcp::endpoint(asio::ip::address_v4::any(), asked);
      acceptor.open(tcp::v4(), ec);
      if (ec) throw Share::Failed(ec.message());
    }
    // A new key restarts sharing on the same port at once, whatever
    // connections of the old server are still closing.
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw Share::Failed("Could not listen on port " + Number::integer(asked));
    port = acceptor.local_endpoint().port();
    listening = true;
    asio::post(io, [this] { accept(); });
    thread = std::thread([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (...) {
          // A handler that failed (out of memory) costs its connection, not the server.
        }
      }
    });
  }

  // Runs fn on the listening thread and waits for it.
  void onListener(std::function<void()> fn) {
    std::promise<void> done;
    asio::post(io, [&] {
      fn();
      done.set_value();
    });
    done.get_future().wait();
  }

  void stopListening() {
    listening = false;
    asio::error_code ec;
    acceptor.close(ec);
    retry.cancel();
    held.reset();
  }

  void shutDown() {
    onListener([this] {
      stopListening();
      stopping = true;
      // Connections still being read are dropped; those being answered
      // belong to their workers until the reply comes back.
      for (auto& c : std::set<ConnPtr>(conns))
        if (c->stage == Conn::Stage::reading || c->stage == Conn::Stage::closing) close(c);
    });
    // Requests that wait for their turn or for the write transaction, those
    // not yet started, and the remote statement that runs end at once with
    // an error; so the workers are soon done.
    host->stopWaits(stop);
    pool.stop();
    // Replies still going out to their peers are not waited for: a peer that
    // reads slowly, or not at all, must not hold up the one who stops.
    onListener([this] {
      for (auto& c : std::set<ConnPtr>(conns)) close(c);
    });
    work.reset();
    thread.join();
  }

  void accept() {
    // All connections at work: new ones wait in the backlog until one ends.
    if (!listening || accepting || held || (open >= limits.connections && !oldestIdle())) return;
    accepting = true;
    acceptor.async_accept([this](asio::error_code ec, tcp::socket socket) {
      accepting = false;
      if (!ec) {
        start(std::move(socket));
        accept();
      } else if (listening) {
        // Out of descriptors or the like: try again shortly rather than spin.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](asio::error_code e) {
          if (!e) accept();
        });
      }
    });
  }

  void start(tcp::socket socket) {
    asio::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;  // gone already; the socket closes with this scope
    const asio::ip::address from = peerAddress(peer);
    if (auto it = fromAddress.find(from); it != fromAddress.end() && it->second >= limits.perAddress &&
                                          !reclaimFrom(from)) {
      // Closed at once rather than left in the backlog, where it would keep
      // the connections of other machines from being taken.
      socket.close(ec);
      return;
    }
    if (open >= limits.connections) {
      // Idle connections give way: without that, idle ones from a few
      // machines would keep everyone else waiting in the backlog.
      ConnPtr idle = oldestIdle();
      if (!idle) {
        // They all turned busy while this one was taken (a client's next
        // request may come before its last is marked answered here): it
        // waits for the first room, as it would have in the backlog.
        held.emplace(std::move(socket));
        return;
      }
      close(idle);
    }
    ++fromAddress[from];
    ++open;
    auto c = std::make_shared<Conn>(io, std::move(socket), from, taken++, limits);
    conns.insert(c);
    c->deadline = Steady::now() + limits.headTime;
    arm(c);
    read(c);
  }

  // The oldest connection that may be closed to make room, if any.
  ConnPtr oldestIdle() const {
    ConnPtr oldest;
    for (const auto& c : conns)
      if (c->idle() && (!oldest || c->order < oldest->order)) oldest = c;
    return oldest;
  }

  // The timer closes the connection at its deadline; a deadline moved later
  // only makes the timer wait again.
  void arm(const ConnPtr& c) {
    c->timer.expires_at(c->deadline);
    c->timer.async_wait([this, c](asio::error_code ec) {
      if (ec == asio::error::operation_aborted || c->stage == Conn::Stage::closed ||
          c->stage == Conn::Stage::answering)
        return;
      if (Steady::now() < c->deadline) {
        arm(c);
      } else if (c->waitingRoom) {
        // No room came for its body in time: worth trying again later.
        leaveWaiting(c);
        send(c, ShareReply::error(503, noRoomForBody));
      } else {
        close(c);
      }
    });
  }

  void close(const ConnPtr& c) {
    if (c->stage == Conn::Stage::closed) return;
    c->stage = Conn::Stage::closed;
    asio::error_code ec;
    c->socket.close(ec);
    c->timer.cancel();
    leaveWaiting(c);
    giveBack(c);
    if (auto it = fromAddress.find(c->from); it != fromAddress.end() && --it->second == 0) fromAddress.erase(it);
    conns.erase(c);  // c may be the set's own element: not used after this
    --open;
    admitHeld();
    accept();
    admitWaiting();
  }

  // What the connection holds of the budgets goes back.
  void giveBack(const ConnPtr& c) {
    bodies.give(c->bodyCharge);
    c->bodyCharge = 0;
    replies.give(c->replyCharge);
    c->replyCharge = 0;
  }

  // Charges the body its head announced, and sets out the time it has to
  // arrive in; false when it has to wait for room first.
  bool admit(const ConnPtr& c) {
    const size_t charge = bodyCharge(c->length);
    const bool small = c->length < Limits::smallBody;
    // Bodies that wait are let in in the order they came.
    if (!small && (!waiting.empty() || !bodies.take(charge))) {
      c->waitingRoom = true;
      waiting.push_back(c);
      waitingCount = waiting.size();
      c->deadline = Steady::now() + limits.roomTime;
      arm(c);
      return false;
    }
    if (small) bodies.take(charge, true);
    c->bodyCharge = charge;
    c->bodyDeadline = Steady::now() + bodyTime(limits, c->length);
    c->reader.expectBody();
    return true;
  }

  // Lets in the bodies that wait, in their order, as far as there is room.
  void admitWaiting() {
    while (!stopping && !waiting.empty()) {
      ConnPtr c = waiting.front();
      const size_t charge = bodyCharge(c->length);
      if (c->stage == Conn::Stage::reading && !bodies.take(charge)) return;
      waiting.pop_front();
      waitingCount = waiting.size();
      if (c->stage != Conn::Stage::reading) continue;
      c->waitingRoom = false;
      c->bodyCharge = charge;
      c->bodyDeadline = Steady::now() + bodyTime(limits, c->length);
      c->reader.expectBody();
      c->deadline = std::min(Steady::now() + limits.idleTime, c->bodyDeadline);
      arm(c);
      read(c);
    }
  }

  void leaveWaiting(const ConnPtr& c) {
    if (!c->waitingRoom) return;
    c->waitingRoom = false;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), c), waiting.end());
    waitingCount = waiting.size();
  }

  // Starts the connection held back for want of room, once there is some.
  void admitHeld() {
    if (!held || !listening || (open >= limits.connections && !oldestIdle())) return;
    tcp::socket socket = std::move(*held);
    held.reset();
    start(std::move(socket));
  }

  // An IPv4 peer of the dual-stack socket as the IPv4 address it is.
  static asio::ip::address peerAddress(const tcp::endpoint& peer) {
    const asio::ip::address a = peer.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a;
  }

  // Makes room for a new connection from the address by closing one of its
  // answered connections that only waits for the peer to close its side: a
  // client that opens its next connection a moment before it closes the last
  // is not refused for it.
  bool reclaimFrom(const asio::ip::address& from) {
    for (const auto& c : conns) {
      if (c->from == from && c->stage == Conn::Stage::closing) {
        ConnPtr done = c;
        close(done);
        return true;
      }
    }
    return false;
  }

  void read(const ConnPtr& c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](asio::error_code ec, size_t n) {
      if (c->stage != Conn::Stage::reading) return;
      auto state = c->reader.add(std::string_view(c->buffer.data(), n));
      if (state == ShareRequestReader::State::tooLarge) {
        send(c, ShareReply::error(413, "too large"));
        return;
      }
      if (state == ShareRequestReader::State::complete) {
        answer(c);
        return;
      }
      if (c->reader.hasHead() && !c->headSeen) {
        c->headSeen = true;
        // A wrong key is answered at once: only a peer with the key may keep
        // a connection open while its body arrives.
        if (!keyAccepted(ShareRequest::parse(c->reader.head()), key)) {
          send(c, ShareReply::error(401, "key"));
          return;
        }
        c->length = size_t(contentLength(c->reader.head()));
        // The stream ended or failed before the request was complete.
        if (ec) {
          close(c);
          return;
        }
        // A body that finds no room is read no further until it does.
        if (!admit(c)) return;
      }
      // The stream ended or failed before the request was complete.
      if (ec) {
        close(c);
        return;
      }
      // Silence restarts with each piece; the body's whole time does not.
      if (c->headSeen) {
        c->deadline = std::min(Steady::now() + limits.idleTime, c->bodyDeadline);
        // A deadline sooner than the head's needs the timer set again.
        if (c->deadline < c->timer.expiry()) arm(c);
      }
      read(c);
    });
  }

  void answer(const ConnPtr& c) {
    c->stage = Conn::Stage::answering;
    // A body that came whole with its head is charged now; it is small.
    if (c->bodyCharge == 0 && c->reader.body().size() > 0) {
      c->bodyCharge = bodyCharge(c->reader.body().size());
      bodies.take(c->bodyCharge, true);
    }
    // Until the reply comes back to this thread, the connection is the
    // worker's alone: nothing else reads its request or uses its socket.
    pool.run([this, c] {
      ShareReply reply;
      ShareBudget::Charge charge(&replies);
      try {
        reply = respond(*host, key, c->reader.head(), c->reader.body(), &stop, &charge);
      } catch (...) {
        reply = ShareReply::error(400, "The request could not be answered");
      }
      // The request is answered: its bytes go before the reply is sent, and
      // the reply holds what it is, no more.
      c->reader = ShareRequestReader(0, 0);
      bodies.give(c->bodyCharge);
      c->bodyCharge = 0;
      charge.shrinkTo(reply.body.size());
      c->replyCharge = charge.handOver();
      // The reply usually fits the socket's buffer: sent from here, it
      // reaches the peer without waiting for this thread's next turn. The
      // socket is fresh, so this first write finds room and never blocks.
      std::string head = reply.head();
      std::string body = std::move(reply.body);
      asio::error_code ec;
      size_t sent = c->socket.write_some(std::array{asio::buffer(head), asio::buffer(body)}, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {};
      asio::post(io, [this, c, head = std::move(head), body = std::move(body), sent, ec]() mutable {
        // The request's body is done with: room for bodies that wait.
        admitWaiting();
        if (ec) {
          close(c);
          return;
        }
        c->stage = Conn::Stage::writing;
        c->outHead = std::move(head);
        c->outBody = std::move(body);
        c->written = sent;
        if (c->written == c->outHead.size() + c->outBody.size()) {
          finish(c);
          return;
        }
        // A peer that reads its answer a byte at a time keeps it no longer
        // than one that sends its body so.
        c->bodyDeadline = Steady::now() + bodyTime(limits, c->outHead.size() + c->outBody.size());
        c->deadline = std::min(Steady::now() + limits.idleTime, c->bodyDeadline);
        arm(c);
        write(c);
      });
    });
  }

  void send(const ConnPtr& c, const ShareReply& reply) {
    if (c->stage == Conn::Stage::closed) return;
    c->stage = Conn::Stage::writing;
    c->outHead = reply.head();
    c->outBody = reply.body;
    c->written = 0;
    c->bodyDeadline = Steady::now() + bodyTime(limits, c->outHead.size() + c->outBody.size());
    c->deadline = std::min(Steady::now() + limits.idleTime, c->bodyDeadline);
    arm(c);
    write(c);
  }

  void write(const ConnPtr& c) {
    const size_t inHead = std::min(c->written, c->outHead.size());
    const size_t inBody = c->written - inHead;
    std::array buffers{asio::buffer(c->outHead.data() + inHead, c->outHead.size() - inHead),
                       asio::buffer(c->outBody.data() + inBody, c->outBody.size() - inBody)};
    c->socket.async_write_some(buffers, [this, c](asio::error_code ec, size_t n) {
      if (c->stage != Conn::Stage::writing) return;
      if (ec) {
        close(c);
        return;
      }
      c->written += n;
      c->deadline = std::min(Steady::now() + limits.idleTime, c->bodyDeadline);
      if (c->written < c->outHead.size() + c->outBody.size())
        write(c);
      else
        finish(c);
    });
  }

  // After the reply: our side is closed, and what the peer still sends (the
  // rest of a body refused as too large) is read and dropped until it closes
  // too, so the reply is not lost to a reset.
  void finish(const ConnPtr& c) {
    asio::error_code ec;
    c->socket.shutdown(tcp::socket::shutdown_send, ec);
    if (stopping || ec) {
      close(c);
      return;
    }
    c->stage = Conn::Stage::closing;
    c->outHead = std::string();
    c->outBody = std::string();
    giveBack(c);
    c->deadline = Steady::now() + limits.closeTime;
    arm(c);
    drain(c);
    // It may now give way to a new connection.
    admitHeld();
    accept();
  }

  void drain(const ConnPtr& c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](asio::error_code ec, size_t) {
      if (c->stage != Conn::Stage::closing) return;
      if (ec)
        close(c);
      else
        drain(c);
    });
  }

  const std::shared_ptr<ShareHost> host;
  const std::string key;
  const Limits limits;
  uint16_t port = 0;

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::acceptor acceptor{io};
  asio::steady_timer retry{io};
  std::thread thread;
  bool listening = false;
  bool accepting = false;
  bool stopping = false;
  size_t open = 0;
  uint64_t taken = 0;
  std::set<ConnPtr> conns;
  // A connection taken when every other was at work, until one ends.
  std::optional<tcp::socket> held;
  // Open connections by the peer's address.
  std::map<asio::ip::address, size_t> fromAddress;
  // The memory for request bodies and for replies, and the bodies that wait
  // for room in the first, in the order they came (on the listening thread).
  ShareBudget bodies, replies;
  std::deque<ConnPtr> waiting;
  std::atomic<size_t> waitingCount = 0;
  WorkerPool pool;
  // Ends the waits of this server's requests for the store when it stops.
  ShareHost::Stop stop;
};

ShareServer::ShareServer(std::shared_ptr<ShareHost> host, std::string key, uint16_t port, Limits limits)
    : core_(std::make_shared<Core>(std::move(host), std::move(key), limits)) {
  core_->listen(port);
}

ShareServer::~ShareServer() { core_->shutDown(); }

const char* const ShareServer::noRoomForBody =
    "The sharing host has no room for this request now, while it reads other large requests: try again shortly";

size_t ShareServer::bodyCharge(size_t length) { return length * ShareBody::kParseMultiple; }

ShareServer::Counts ShareServer::counts() const {
  Counts out;
  out.bodies = core_->bodies.taken();
  out.bodiesPeak = core_->bodies.peak();
  out.bodiesLimit = core_->bodies.limit();
  out.waiting = core_->waitingCount;
  out.replies = core_->replies.taken();
  out.repliesPeak = core_->replies.peak();
  out.repliesLimit = core_->replies.limit();
  return out;
}

uint16_t ShareServer::port() const { return core_->port; }

void ShareServer::stop() {
  core_->onListener([this] { core_->stopListening(); });
}

bool ShareServer::keyAccepted(const ShareRequest& request, const std::string& key) {
  const std::string* given = request.header("x-brindlecove-key");
  return !key.empty() && given && Share::sameKey(*given, key);
}

std::chrono::milliseconds ShareServer::bodyTime(const Limits& limits, size_t length) {
  const double rate = double(std::max<size_t>(limits.bodyRate, 1));
  return limits.bodyTime + std::chrono::milliseconds(int64_t(double(length) / rate * 1000.0));
}

ShareReply ShareServer::respond(ShareHost& host, const std::string& key, std::string_view head,
                                std::string_view body, ShareHost::Stop* stop, ShareBudget::Charge* charge) {
  const ShareRequest request = ShareRequest::parse(head);
  if (!keyAccepted(request, key)) return ShareReply::error(401, "key");

  const bool get = request.method == "GET", post = request.method == "POST";
  const std::string notJSON = "The request's body is not JSON: ";
  try {
    if (get && request.path == "/bc/hello") {
      int64_t schema = host.schema(stop);
      std::string company = host.company(stop);
      return ShareReply::json(200, {{"app", "Brindlecove"}, {"schema", schema}, {"company", company}});
    }
    if (!post) return ShareReply::error(404, "path");
    // On every route a body that is no JSON cannot stand for anything: its
    // session is lost, and the empty session's transaction begun or ended
    // in its place, or no statement run, would pass for success while the
    // sender's own transaction stays open. An empty body still counts as
    // the empty object.
    if (request.path == "/bc/begin") {
      ShareBody fields = ShareBody::parse(body);
      if (!fields.fault.empty()) return ShareReply::error(400, notJSON + fields.fault);
      host.begin(remoteSession(fields.session), Share::wait, stop);
      return ShareReply::json(200, nlohmann::json::object());
    }
    if (request.path == "/bc/end") {
      ShareBody fields = ShareBody::parse(body);
      if (!fields.fault.empty()) return ShareReply::error(400, notJSON + fields.fault);
      host.end(remoteSession(fields.session), fields.ok, stop);
      return ShareReply::json(200, nlohmann::json::object());
    }
    if (request.path == "/bc/sql") {
      ShareBody fields = ShareBody::parse(body);
      if (!fields.fault.empty()) return ShareReply::error(400, notJSON + fields.fault);
      ShareRows answer =
          host.sql(remoteSession(fields.session), fields.sql, fields.args, fields.script, Share::wait, stop, charge);
      fields = {};  // the parameters (a receipt's bytes, say) are done with
      return {200, Share::sqlAnswer(answer.cols, std::move(answer.rows), answer.lastID)};
    }
    return ShareReply::error(404, "path");
  } catch (const Share::Busy&) {
    return ShareReply::error(423, "busy");
  } catch (const ShareNoRoom& e) {
    return ShareReply::error(503, e.what());
  } catch (const std::exception& e) {
    return ShareReply::error(400, e.what());
  }
}

} // namespace bc
