// The model's sharing of the open store and its use of another machine's.

#include "app/shell/Model.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"

namespace bc::app {

namespace {

// The session name of the model's own connection through its share host.
constexpr const char* hostSession = "host";

void saveShare(const ShareSettings& share) {
  UISettings settings = UISettings::load();
  settings.share = share;
  settings.save();
}

} // namespace

void Model::startSharing() {
  if (joined_ || server_) return;
  ShareSettings share = UISettings::shareSettings();
  std::shared_ptr<ShareHost> host;
  std::shared_ptr<ShareServer> server;
  try {
    host = std::make_shared<ShareHost>(path_);
  } catch (...) {
    setProblem(say(std::current_exception()));
    return;
  }
  try {
    // A port the file holds that no server can listen on fails like a taken one.
    if (!ShareSettings::validPort(share.port)) throw Share::Failed("Could not listen on port " + Number::integer(share.port));
    server = std::make_shared<ShareServer>(host, share.key, uint16_t(share.port));
  } catch (...) {
    setProblem(say(std::current_exception()));
    return;
  }
  host_ = host;
  server_ = server;
  localPath_ = path_;
  setStore(Store::on(std::make_shared<HostDB>(host, hostSession), whoForChanges()));
  share.on = true;
  saveShare(share);
  sharingOn_ = true;
  Q_EMIT sharingOnChanged();
  raiseVersion();
}

void Model::stopSharing() {
  // The server stops when the last reference goes; it waits for the
  // requests being answered.
  server_.reset();
  host_.reset();
  ShareSettings share = UISettings::shareSettings();
  share.on = false;
  saveShare(share);
  sharingOn_ = false;
  Q_EMIT sharingOnChanged();
  try {
    setStore(Store::open(path_, whoForChanges()));
  } catch (...) {
    // The store stays on the share host's connection, which keeps the host.
  }
  raiseVersion();
}

void Model::newKey() {
  ShareSettings share = UISettings::shareSettings();
  share.key = Share::newKey();
  saveShare(share);
  if (server_) {
    stopSharing();
    startSharing();
  }
  raiseVersion();
}

void Model::join(const std::string& address, const std::string& key) {
  if (server_) stopSharing();
  std::shared_ptr<RemoteDB> remote;
  try {
    remote = std::make_shared<RemoteDB>(address, key);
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
  if (!joined_) localPath_ = path_;
  setStore(Store::on(remote, whoForChanges()));
  joined_ = address;
  Q_EMIT joinedChanged();
  isExample_ = false;
  Q_EMIT isExampleChanged();
  raiseVersion();
}

void Model::leave() {
  if (!joined_) return;
  joined_.reset();
  Q_EMIT joinedChanged();
  bool opened = false;
  if (!localPath_.empty()) {
    const bool example = localPath_ == examplePath();
    try {
      switchToLocal(Store::open(localPath_, example ? exampleWho : whoForChanges()), localPath_, example);
      opened = true;
    } catch (...) {
      // The example store instead.
    }
  }
  if (!opened) {
    Example example = openExample();
    switchToLocal(example.store, example.path, true);
  }
  raiseVersion();
}

} // namespace bc::app
