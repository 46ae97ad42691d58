// The model's state, start-up and changes.

#include "app/model/Model.h"

#include <cstdlib>
#include <filesystem>

#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"

namespace bc::app {

namespace fs = std::filesystem;

Model::Model(QObject* parent) : QObject(parent) {
  const UISettings settings = UISettings::load();
  startState(settings);

  // BC_STORE names the store even when empty, and then never falls back to
  // the one in "ui.json".
  std::string storePath;
  if (const char* env = std::getenv("BC_STORE"))
    storePath = env;
  else
    storePath = settings.store.value_or("");

  bool opened = false;
  if (!storePath.empty()) {
    std::error_code ec;
    if (!fs::exists(storePath, ec)) {
      problem_ = Words::t("startup_missing", {{"path", storePath}});
    } else {
      try {
        store_ = Store::open(storePath, whoForChanges());
        path_ = storePath;
        isExample_ = false;
        opened = true;
      } catch (...) {
        problem_ = Words::t("startup_open_failed", {{"path", storePath}, {"error", say(std::current_exception())}});
      }
    }
  }
  if (!opened) {
    Example example = openExample();
    store_ = example.store;
    path_ = example.path;
    isExample_ = true;
  }
  computeTexts();

  // After construction, on the event loop and in this order: sharing, so the
  // first backup check already sees the shared store, then the check.
  if (settings.share && settings.share->on)
    QMetaObject::invokeMethod(this, [this] { startSharing(); }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, [this] { backupIfDue(false); }, Qt::QueuedConnection);
}

Model::Model(std::shared_ptr<Store> store, std::string path, bool isExample, QObject* parent) : QObject(parent) {
  startState(UISettings::load());
  store_ = std::move(store);
  path_ = std::move(path);
  isExample_ = isExample;
  computeTexts();
}

Model::~Model() = default;

void Model::startState(const UISettings& settings) {
  version_ = 0;
  problem_.reset();
  style_ = Style(settings.mode, settings.single, settings.sections, settings.order, settings.appearance);
  host_.reset();
  server_.reset();
  joined_.reset();
  sharingOn_ = false;
  localPath_.clear();
  backupNote_.reset();
  screen_ = Screen::parts;
  if (const char* tab = std::getenv("BC_TAB"))
    if (auto screen = Screens::fromRaw(tab)) screen_ = *screen;
}

void Model::setScreen(Screen screen) {
  if (screen == screen_) return;
  screen_ = screen;
  Q_EMIT screenChanged();
}

void Model::setProblem(std::optional<std::string> text) {
  problem_ = std::move(text);
  Q_EMIT problemChanged();
}

std::vector<Screen> Model::screens() const {
  std::vector<Screen> out;
  for (const auto& name : style_.order)
    if (auto screen = Screens::fromRaw(name)) out.push_back(*screen);
  return out;
}

bool Model::attempt(const std::function<void()>& change) {
  // The change may replace store_; this level ends on the store it began on.
  const std::shared_ptr<Store> store = store_;
  try {
    store->begin();
  } catch (...) {
    setProblem(say(std::current_exception()));
    return false;
  }
  try {
    change();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      store->end(false);
    } catch (...) {
      // The change's own error is the one to show.
    }
    setProblem(say(error));
    return false;
  }
  try {
    store->end(true);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      store->db->endOp(false);
    } catch (...) {
      // The connection may have rolled back already; the commit's error is the one to show.
    }
    setProblem(say(error));
    return false;
  }
  raiseVersion();
  backupIfDue(false);
  return true;
}

std::string Model::say(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Share::Busy&) {
    return Words::t("share_busy");
  } catch (const Share::KeyWrong&) {
    return Words::t("share_key_wrong");
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return Words::t("error_unknown");
  }
}

void Model::switchToLocal(std::shared_ptr<Store> store, std::string path, bool isExample) {
  const bool another = joined_ || !sameFile(path, path_);
  // The new store is open: only now is the shared or joined one given up, so
  // a store that fails to open changes nothing, and the server never goes on
  // serving a file the user has left.
  if (server_) endSharing();
  if (joined_) setJoined(std::nullopt);
  localPath_.clear();
  setStore(std::move(store));
  path_ = std::move(path);
  Q_EMIT pathChanged();
  isExample_ = isExample;
  Q_EMIT isExampleChanged();
  if (another) Q_EMIT otherStoreOpened();
}

bool Model::sameFile(const std::string& a, const std::string& b) {
  // Two names of one file (a link, a relative path) are the same store.
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

void Model::setStore(std::shared_ptr<Store> store) {
  store_ = std::move(store);
  Q_EMIT storeChanged();
}

void Model::setBackupNote(std::optional<std::string> note) {
  backupNote_ = std::move(note);
  Q_EMIT backupNoteChanged();
}

void Model::raiseVersion() {
  ++version_;
  computeTexts();
  Q_EMIT versionChanged();
}

void Model::computeTexts() {
  // Read once per change: while joined each read is a request to the host.
  try {
    company_ = store_->company();
  } catch (...) {
    company_.reset();
  }
  placeLabel_ = path_;
  if (joined_) {
    placeLabel_ = Words::t("join_joined", {{"company", company_.value_or("")}, {"address", *joined_}});
  } else if (server_) {
    // The port the server listens on, which is the one of "share" it was
    // started with.
    const std::vector<std::string> addresses = Share::addresses();
    if (!addresses.empty())
      placeLabel_ += " \u00B7 " + Words::t("share_sharing", {{"address", addresses.front() + ":" +
                                                                      Number::integer(server_->port())}});
  }
}

} // namespace bc::app
