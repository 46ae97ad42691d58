#pragma once
// The sharing server: serves one ShareHost to other machines over HTTP/1.1,
// one request per connection, each checked against the sharing key.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareRequest.h"

namespace bc {

class ShareServer {
public:
  // What one connection may send and how long it may take, and how many
  // connections and answering threads there are at most.
  struct Limits {
    // Above the largest receipt a user attaches: a receipt travels as one
    // INSERT with its bytes in Base64, a third larger than the file.
    size_t head = 64 * 1024;
    size_t body = Share::requestLimit;
    // The head must arrive within this time after the connection opens.
    std::chrono::milliseconds headTime{3'000};
    // After the head, and while the reply goes out, the longest silence.
    std::chrono::milliseconds idleTime{30'000};
    // The whole body must arrive within bodyTime and one second more for
    // every bodyRate bytes it announces: a large receipt on a slow link
    // still arrives, a body that trickles in does not keep its connection.
    // The same holds for the reply, as the peer reads it.
    std::chrono::milliseconds bodyTime{30'000};
    size_t bodyRate = 256 * 1024;
    // After the reply, the time left for the peer to close its side.
    std::chrono::milliseconds closeTime{2'000};
    // Connections in all. When they are all open, the oldest that has not
    // shown the key yet, or that was answered and only waits for its peer to
    // close, is closed for a new one; one whose key was accepted never is.
    size_t connections = 64;
    // Connections from one address: one more is closed as soon as it is
    // taken, so no machine (no key needed) keeps the others waiting.
    size_t perAddress = 16;
    // Always more than connections, so a request that waits for the write
    // transaction never keeps the owner's request from a thread.
    size_t workers = 65;
    // Memory for request bodies. A body whose key was accepted is charged
    // ShareBody::kParseMultiple times the length it announces, until it has
    // been answered; one that does not fit waits up to roomTime for room,
    // then is answered 503. A body under smallBody bytes is taken at once,
    // whatever is charged. Raised to twice the charge of a body of `body`
    // bytes, so the largest body always finds room once others are done.
    size_t bodies = 0;
    std::chrono::milliseconds roomTime{20'000};
    static constexpr size_t smallBody = 1024 * 1024;
    // Memory for answers: each is charged as its rows are read (see
    // ShareHost::sql), until its reply has been sent; a statement whose
    // answer does not fit is stopped and answered 503, or 400 when it
    // needs more than all of this memory, which no wait would give. Twice
    // the longest answer's JSON: the longest fits, rows and all, once the
    // others are sent.
    size_t replies = 2 * Share::answerLimit;
  };

  // What the server has charged of its budgets (for tests).
  struct Counts {
    size_t bodies = 0;      // bytes charged for request bodies
    size_t bodiesPeak = 0;  // the most ever charged at once
    size_t bodiesLimit = 0;
    size_t waiting = 0;     // bodies waiting for room
    size_t replies = 0;     // bytes charged for answers
    size_t repliesPeak = 0;
    size_t repliesLimit = 0;
  };
  Counts counts() const;
  // The memory a body of this length is charged.
  static size_t bodyCharge(size_t length);

  // Listens on the port (0: any free one) on every address. Throws
  // Share::Failed "Could not listen on port N" when the port cannot be had.
  ShareServer(std::shared_ptr<ShareHost> host, std::string key, uint16_t port)
      : ShareServer(std::move(host), std::move(key), port, Limits()) {}
  ShareServer(std::shared_ptr<ShareHost> host, std::string key, uint16_t port, Limits limits);
  // Stops listening, drops connections still being read, ends at once with
  // an error the requests that still wait for the store and the remote
  // statement that runs, and closes the connections whose replies are still
  // being sent. Waits on no peer: it returns as soon as the threads that
  // answer have ended.
  ~ShareServer();
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  // The port being listened on.
  uint16_t port() const;
  // Takes no new connections; those under way go on to their end.
  void stop();

  // The reply to one complete request; its waits for the store end when
  // stop is stopped.
  // An answer is charged to `answer` as it is made (see ShareHost::sql).
  static ShareReply respond(ShareHost& host, const std::string& key, std::string_view head, std::string_view body,
                            ShareHost::Stop* stop = nullptr, ShareBudget::Charge* answer = nullptr);
  // The text of the 503 of a body that found no room in time.
  static const char* const noRoomForBody;
  // The longest time a body (or a reply) of this length may take to pass.
  static std::chrono::milliseconds bodyTime(const Limits& limits, size_t length);
  // Whether the request carries the key. An empty key accepts nothing.
  static bool keyAccepted(const ShareRequest& request, const std::string& key);

private:
  class Core;
  std::shared_ptr<Core> core_;
};

} // namespace bc
