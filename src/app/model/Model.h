#pragma once
// The one application state: the open store, the chosen screen, the
// appearance, the change counter and the text of the last failure. The main
// window, the settings window and every screen share one Model; they read
// through store() and make every change of stored data through attempt().
// Each observable value has its own signal; screens re-read their lists on
// versionChanged. Main thread only.

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/Screen.h"
#include "app/model/UISettings.h"
#include "kit/store/Settings.h"
#include "kit/store/Store.h"

namespace bc {
class ShareHost;
class ShareServer;
} // namespace bc

namespace bc::app {

class Model : public QObject {
  Q_OBJECT

public:
  // Start-up: reads "ui.json" and the environment (BC_TAB, BC_STORE), opens
  // the named store or else the example store, and queues on the event loop
  // the start of sharing (when "share" is on) and then the first backup
  // check. Never fails because of the store.
  explicit Model(QObject* parent = nullptr);
  // A model on a store the caller made (tests, tools): the appearance and the
  // screen as at start-up, nothing opened and nothing queued.
  Model(std::shared_ptr<Store> store, std::string path, bool isExample = false, QObject* parent = nullptr);
  ~Model() override;

  // ---- State --------------------------------------------------------------

  std::shared_ptr<Store> store() const { return store_; }
  bool isExample() const { return isExample_; }
  // The open local file; unchanged while joined to another machine.
  const std::string& path() const { return path_; }
  Screen screen() const { return screen_; }
  void setScreen(Screen screen);
  int64_t version() const { return version_; }
  // The last failure, shown in an alert until the main window clears it.
  const std::optional<std::string>& problem() const { return problem_; }
  void setProblem(std::optional<std::string> text);
  const Style& style() const { return style_; }
  // The address of the machine whose store is in use, as the user typed it;
  // absent unless joined. joinedChanged when it changes.
  const std::optional<std::string>& joined() const { return joined_; }
  // This program serves its store to other machines. sharingOnChanged when
  // it changes.
  bool sharingOn() const { return sharingOn_; }
  const std::optional<std::string>& backupNote() const { return backupNote_; }

  // style().order as screens; unknown names are left out.
  std::vector<Screen> screens() const;

  // ---- Changes --------------------------------------------------------------

  // Runs change as one store operation on the store open now (even when the
  // change replaces it): begun at the outermost level, committed when the
  // change returns, rolled back when it throws or the commit fails. A
  // failure becomes problem() and is not passed on. After a success version
  // goes up by one and the backup check runs. Returns whether the change took
  // effect: committed, or done inside an outer operation that goes on.
  bool attempt(const std::function<void()>& change);

  // The text shown for an error.
  static std::string say(const std::exception_ptr& error);

  // ---- Stores and the user name ----------------------------------------------

  // Opens an existing store file; a failure leaves everything as it was and
  // says why in problem().
  void open(const std::string& path);
  // Creates a new store file for a company and opens it; refused when a file
  // is already at the path.
  void startOwn(const std::string& company, const std::string& who, const std::string& at);

  struct Example {
    std::shared_ptr<Store> store;
    std::string path;
  };
  // The example store of the settings folder, made when missing; in memory
  // when the file cannot be opened or made. Never fails.
  static Example openExample();
  // "Example Company.brindlecove" in the settings folder.
  static std::string examplePath();
  // The history name of the example store.
  static constexpr const char* exampleWho = "Example Company";
  // "who" of "ui.json", trimmed; the word "who_unnamed" when that is empty.
  static std::string whoForChanges();
  // Stores the user name and makes the store again under it: the local file,
  // or the share host's connection while sharing. The example store and a
  // joined store keep their names.
  void setWho(const std::string& name);
  // Applies and stores the appearance; version stays.
  void setStyle(const Style& style);

  // ---- Sharing and joining ----------------------------------------------------
  // The sharing tab's operations. Failures land in problem(); each success
  // raises version, and sharingOn() and joined() say the state.

  // Serves the open local store to other machines with the key and port of
  // "share" in "ui.json" (made first when missing), and writes "on" true.
  // Does nothing while joined or already sharing. Refused, with nothing
  // changed, for a store that lives in memory only and for a port outside
  // 1 to 65535; a port that is taken says the server's error.
  void startSharing();
  // Stops serving, writes "on" false, and opens the local file again.
  void stopSharing();
  // Writes a new key into "share"; while sharing, the server restarts with it
  // on the same port, so machines that joined with the old key are refused.
  void newKey();
  // Uses the store another machine shares, once it answered with the key:
  // stops sharing first, writes "join" as typed, and remembers the local
  // store for leave(). A refused key or an unreachable host changes nothing
  // else.
  void join(const std::string& address, const std::string& key);
  // Returns from a joined store to the local store open before joining (the
  // example store when that no longer opens). Nothing is sent to the host;
  // "join" stays in "ui.json".
  void leave();

  // ---- Titles and backups ---------------------------------------------------

  // The main window's subtitle: the file path; while sharing, the path and
  // the address other machines join; while joined, the host's company and
  // address. Computed when version changes, never on reading.
  const std::string& placeLabel() const { return placeLabel_; }
  // The open store's company name as of the last change of version; absent
  // when it could not be read.
  const std::optional<std::string>& company() const { return company_; }

  // Why backups cannot be made of the open store, or absent.
  std::optional<std::string> backupBlocked() const;
  // Writes today's backup when backups are on and none is there yet, or at
  // once when now is true; results in backupNote().
  void backupIfDue(bool now);
  // Stores the backup settings; makes no backup.
  void saveBackup(const BackupSettings& settings);

Q_SIGNALS:
  void storeChanged();
  // Another store than the one open before is open now: a file opened or
  // started, a shared store joined or left. Not sent when the same store
  // comes back on another connection (sharing started or stopped, a new key,
  // a new user name). It follows storeChanged, once the new store and its
  // path are in place; what was begun on the store left (an open sheet) ends
  // on it.
  void otherStoreOpened();
  void isExampleChanged();
  void pathChanged();
  void screenChanged();
  void versionChanged();
  void problemChanged();
  void styleChanged();
  void joinedChanged();
  void sharingOnChanged();
  void backupNoteChanged();

private:
  // The state that does not depend on which store opens.
  void startState(const UISettings& settings);
  // The only way the open store is replaced by a local file, which the caller
  // has opened already: sharing stops and a joined host is left first.
  void switchToLocal(std::shared_ptr<Store> store, std::string path, bool isExample);
  // Whether two paths name one file.
  static bool sameFile(const std::string& a, const std::string& b);
  // The model's store on the share host's connection, under whoForChanges.
  std::shared_ptr<Store> storeOnHost() const;
  // Stops and lets go of the server and the host, and writes "on" false;
  // the store is left as it is.
  void endSharing();
  // "share" in "ui.json" becomes the record.
  static void writeShare(const ShareSettings& share);
  void setSharingOn(bool on);
  void setJoined(std::optional<std::string> address);
  void setStore(std::shared_ptr<Store> store);
  void setBackupNote(std::optional<std::string> note);
  // version + 1, with the texts that depend on the store computed again.
  void raiseVersion();
  void computeTexts();

  std::shared_ptr<Store> store_;
  bool isExample_ = false;
  std::string path_;
  Screen screen_ = Screen::parts;
  int64_t version_ = 0;
  std::optional<std::string> problem_;
  Style style_;
  std::shared_ptr<ShareHost> host_;
  std::shared_ptr<ShareServer> server_;
  std::optional<std::string> joined_;
  bool sharingOn_ = false;
  std::string localPath_;
  std::optional<std::string> backupNote_;

  std::string placeLabel_;
  std::optional<std::string> company_;
};

} // namespace bc::app
