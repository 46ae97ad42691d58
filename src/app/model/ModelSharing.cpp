// The model's sharing of its store with other machines, and its use of a
// store another machine shares.

#include <sqlite3.h>

#include "app/model/Model.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"

namespace bc::app {

namespace {

// The session of the model's own connection through the share host.
const std::string hostSession = "host";

// A store with no file behind it (the example made in memory): sharing its
// path would serve another database than the one the user works in.
bool inMemory(const Store& store) {
  auto* local = dynamic_cast<SQLite*>(store.db.get());
  if (!local) return false;
  const char* file = sqlite3_db_filename(local->db, "main");
  return !file || !*file;
}

bool onShareHost(const Store& store) { return dynamic_cast<HostDB*>(store.db.get()) != nullptr; }

} // namespace

void Model::startSharing() {
  if (joined_ || server_) return;
  if (inMemory(*store_)) {
    setProblem(Words::t("share_example"));
    return;
  }
  const ShareSettings settings = UISettings::shareSettings();
  // A port is 16 bits; anything else would be cut to another port, and 0
  // would listen wherever the system likes, where nobody looks.
  if (!ShareSettings::validPort(settings.port)) {
    setProblem(Words::t("share_port_bad", {{"port", Number::integer(settings.port)}}));
    return;
  }
  std::shared_ptr<ShareHost> host;
  std::shared_ptr<ShareServer> server;
  try {
    // The file must be there: an empty new one would be served in its place.
    host = std::make_shared<ShareHost>(std::make_shared<SQLite>(path_, SQLite::OpenMode::existingOnly));
    server = std::make_shared<ShareServer>(host, settings.key, uint16_t(settings.port));
  } catch (...) {
    setProblem(say(std::current_exception()));
    return;
  }
  host_ = std::move(host);
  server_ = std::move(server);
  localPath_ = path_;
  setStore(storeOnHost());
  writeShare(ShareSettings{true, settings.key, settings.port});
  setSharingOn(true);
  raiseVersion();
}

void Model::stopSharing() {
  endSharing();
  // Only a store on the share host is made again: a joined or plain local
  // store stays as it is.
  if (onShareHost(*store_)) {
    try {
      setStore(Store::open(path_, whoForChanges()));
    } catch (...) {
      // The store stays on the host's connection, which keeps the host open.
    }
  }
  raiseVersion();
}

void Model::newKey() {
  ShareSettings share = UISettings::shareSettings();
  share.key = Share::newKey();
  writeShare(share);
  if (server_) {
    stopSharing();
    startSharing();
  }
  raiseVersion();
}

void Model::join(const std::string& address, const std::string& key) {
  if (server_) stopSharing();
  auto remote = std::make_shared<RemoteDB>(address, key);
  try {
    remote->hello();
  } catch (const Share::KeyWrong&) {
    setProblem(Words::t("share_key_wrong"));
    return;
  } catch (...) {
    setProblem(Words::t("share_cannot_reach", {{"address", address}}));
    return;
  }
  UISettings settings = UISettings::load();
  settings.join = JoinSettings{address, key};
  settings.save();
  // Joining another host while joined still returns to the first local store.
  if (!joined_) localPath_ = path_;
  // The host joined again, as typed before, serves the same store.
  const bool another = joined_ != address;
  setStore(Store::on(remote, whoForChanges()));
  setJoined(address);
  isExample_ = false;
  Q_EMIT isExampleChanged();
  if (another) Q_EMIT otherStoreOpened();
  raiseVersion();
}

void Model::leave() {
  if (!joined_) return;
  // Still joined until the local store is in place: switchToLocal ends it.
  std::shared_ptr<Store> local;
  const bool example = localPath_ == examplePath();
  if (!localPath_.empty()) {
    try {
      local = Store::open(localPath_, example ? exampleWho : whoForChanges());
    } catch (...) {
      // The example store takes its place.
    }
  }
  if (local) {
    switchToLocal(std::move(local), localPath_, example);
  } else {
    Example fallback = openExample();
    switchToLocal(std::move(fallback.store), std::move(fallback.path), true);
  }
  raiseVersion();
}

std::shared_ptr<Store> Model::storeOnHost() const {
  // Through the host, so the model's own changes take their turn at the
  // write transaction like every other machine's.
  return Store::on(std::make_shared<HostDB>(host_, hostSession), whoForChanges());
}

void Model::endSharing() {
  if (server_) {
    std::shared_ptr<ShareServer> server = std::move(server_);
    const bool oursHeld = host_->owner() == hostSession;
    host_.reset();
    server->stop();
    // Letting the server go waits for the requests it is answering. When this
    // model's own operation holds the write transaction (a store started while
    // sharing), a request may be waiting for just that: the server goes after
    // the operation has ended, on the event loop.
    if (oursHeld) QMetaObject::invokeMethod(this, [server] {}, Qt::QueuedConnection);
  }
  ShareSettings share = UISettings::shareSettings();
  share.on = false;
  writeShare(share);
  setSharingOn(false);
}

void Model::writeShare(const ShareSettings& share) {
  UISettings settings = UISettings::load();
  settings.share = share;
  settings.save();
}

void Model::setSharingOn(bool on) {
  sharingOn_ = on;
  Q_EMIT sharingOnChanged();
}

void Model::setJoined(std::optional<std::string> address) {
  joined_ = std::move(address);
  Q_EMIT joinedChanged();
}

} // namespace bc::app
