// Sharing and joining through the model, with a host model and a joining
// model in one process on loopback: what each sees of the other's changes,
// leaving, new keys, refusals, the stores that replace a shared or joined
// one, and the exact "ui.json" each operation leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <chrono>
#include <thread>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/base/SQLite.h"
#include "kit/base/Words.h"
#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/store/Backup.h"

using namespace bc;
using namespace bc::app;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// A TCP socket on every IPv4 address of the machine: bound to the given port
// (0: one the system picks), listening when asked.
class Socket {
public:
  explicit Socket(uint16_t port = 0, bool listening = false) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listening && ::listen(fd_, 1) != 0) || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no socket on port " << port;
    port_ = ntohs(address.sin_port);
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  uint16_t port() const { return port_; }

private:
  int fd_;
  uint16_t port_ = 0;
};

// A port that nothing listens on: the model takes its port from "ui.json",
// so the tests find a free one rather than the default.
uint16_t freePort() { return Socket().port(); }

bool onHost(const Store& store) { return dynamic_cast<HostDB*>(store.db.get()) != nullptr; }
bool local(const Store& store) { return dynamic_cast<SQLite*>(store.db.get()) != nullptr; }
bool remote(const Store& store) { return dynamic_cast<RemoteDB*>(store.db.get()) != nullptr; }

class ModelSharing : public test::SettingsTest {
protected:
  std::string uiFile = folder + "/ui.json";
  const std::string key = "ABCD-EFGH-JKLM-NPQR";
  const uint16_t port = freePort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string acme = makeStore("Acme.brindlecove", "Acme");
  const std::string beta = makeStore("Beta.brindlecove", "Beta");

  // Sharing settings as the sharing tab leaves them.
  void settings(bool on, int64_t at) {
    UISettings s = UISettings::load();
    s.share = ShareSettings{on, key, at};
    s.save();
  }
  std::unique_ptr<Model> modelOn(const std::string& path) {
    return std::make_unique<Model>(Store::open(path, Model::whoForChanges()), path);
  }
  // A model on Acme that shares it.
  std::unique_ptr<Model> sharingHost() {
    settings(false, port);
    auto host = modelOn(acme);
    host->startSharing();
    EXPECT_TRUE(host->sharingOn()) << host->problem().value_or("");
    return host;
  }
  static bool addPart(Model& model, const std::string& name) {
    return model.attempt([&] { model.store()->addPart(name, "", "", "", "", "piece", {}, ""); });
  }
  static std::vector<std::string> partNames(Store& store) {
    std::vector<std::string> names;
    for (const auto& row : store.db->query("SELECT name FROM parts WHERE gone = 0 ORDER BY id"))
      names.push_back(row["name"].string());
    return names;
  }
  std::string shareText(bool on) const {
    return "  \"share\" : {\n    \"key\" : \"" + key + "\",\n    \"on\" : " + (on ? "true" : "false") +
           ",\n    \"port\" : " + std::to_string(port) + "\n  }\n";
  }
  static std::string joinText(const std::string& address, const std::string& key) {
    std::string escaped;
    for (char c : address) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    return "  \"join\" : {\n    \"address\" : \"" + escaped + "\",\n    \"key\" : \"" + key + "\"\n  }";
  }
};

TEST_F(ModelSharing, AJoinerChangesTheHostsStoreAndLeavesForItsOwn) {
  auto host = sharingHost();
  EXPECT_EQ(host->version(), 1);
  EXPECT_FALSE(host->problem());
  EXPECT_TRUE(onHost(*host->store())) << "the host's own changes take their turn at the share lock";
  EXPECT_EQ(host->path(), acme);
  EXPECT_EQ(readFile(uiFile), "{\n" + shareText(true) + "}\n");
  EXPECT_EQ(test::mode(uiFile), 0600u);
  // The machine's first address other than loopback; the path alone without one.
  const auto addresses = Share::addresses();
  const std::string at = addresses.empty() ? "" : addresses.front() + ":" + std::to_string(port);
  EXPECT_EQ(host->placeLabel(), at.empty() ? acme : acme + " \u00B7 " + Words::t("share_sharing", {{"address", at}}));

  auto joiner = modelOn(beta);
  QSignalSpy joins(joiner.get(), &Model::joinedChanged);
  const std::string typed = " http://" + address + "/";
  joiner->join(typed, " " + key + " ");
  ASSERT_FALSE(joiner->problem()) << *joiner->problem();
  EXPECT_EQ(joiner->joined(), typed);
  EXPECT_EQ(joins.count(), 1);
  EXPECT_TRUE(remote(*joiner->store()));
  EXPECT_EQ(joiner->path(), beta) << "the local path stays";
  EXPECT_FALSE(joiner->isExample());
  EXPECT_EQ(joiner->version(), 1);
  EXPECT_EQ(joiner->company(), "Acme");
  EXPECT_EQ(joiner->placeLabel(), Words::t("join_joined", {{"company", "Acme"}, {"address", typed}}));
  EXPECT_EQ(joiner->backupBlocked(), Words::t("backup_joined"));
  EXPECT_EQ(readFile(uiFile), "{\n" + joinText(typed, " " + key + " ") + ",\n" + shareText(true) + "}\n")
      << "as typed";

  // Each side sees what the other changed, recorded under its own name.
  joiner->setWho("Jo");
  EXPECT_TRUE(addPart(*joiner, "From the joiner"));
  EXPECT_EQ(partNames(*host->store()), std::vector<std::string>{"From the joiner"});
  EXPECT_EQ(host->store()->history().back()["who"].string(), Words::t("who_unnamed"))
      << "a joined store keeps the name it was joined with";
  EXPECT_TRUE(addPart(*host, "From the host"));
  EXPECT_EQ(partNames(*joiner->store()), (std::vector<std::string>{"From the joiner", "From the host"}));

  joiner->leave();
  EXPECT_FALSE(joiner->joined());
  EXPECT_EQ(joins.count(), 2);
  EXPECT_TRUE(local(*joiner->store()));
  EXPECT_EQ(joiner->store()->company(), "Beta");
  EXPECT_EQ(joiner->path(), beta);
  EXPECT_FALSE(joiner->isExample());
  EXPECT_EQ(joiner->placeLabel(), beta);
  EXPECT_TRUE(partNames(*joiner->store()).empty());
  EXPECT_NE(readFile(uiFile).find(joinText(typed, " " + key + " ")), std::string::npos) << "offered again";
  EXPECT_TRUE(addPart(*joiner, "Beta's own"));
  EXPECT_EQ(joiner->store()->history().back()["who"].string(), "Jo") << "the local store, under the new name";

  // Joining again works, and leaving again finds the same local store.
  joiner->join(address, key);
  EXPECT_EQ(partNames(*joiner->store()).size(), 2u);
  joiner->join(address, key);
  joiner->leave();
  EXPECT_EQ(joiner->path(), beta) << "joining while joined keeps the first local store";
  EXPECT_EQ(partNames(*joiner->store()), std::vector<std::string>{"Beta's own"});
  joiner->leave();
  EXPECT_EQ(joiner->version(), 8) << "leaving when not joined does nothing";
}

TEST_F(ModelSharing, OnlyAnotherStoreIsSaidToBeOpened) {
  // The same store on another connection is no other store: what a sheet
  // began on it may still be saved there.
  settings(false, port);
  auto host = modelOn(acme);
  QSignalSpy hostOther(host.get(), &Model::otherStoreOpened);
  host->startSharing();
  ASSERT_TRUE(host->sharingOn());

  auto joiner = modelOn(beta);
  QSignalSpy joinerOther(joiner.get(), &Model::otherStoreOpened);
  joiner->join(address, "WXYZ-WXYZ-WXYZ-WXYZ");
  EXPECT_TRUE(joiner->problem()) << "a refused key opens nothing";
  EXPECT_EQ(joinerOther.count(), 0);
  joiner->join(address, key);
  EXPECT_EQ(joinerOther.count(), 1);
  joiner->join(address, key);
  joiner->setWho("Jo");
  EXPECT_EQ(joinerOther.count(), 1) << "the same host again, and a new name";
  joiner->leave();
  EXPECT_EQ(joinerOther.count(), 2) << "back to its own store";
  joiner->leave();
  EXPECT_EQ(joinerOther.count(), 2);

  host->setWho("Hal");
  host->newKey();
  host->stopSharing();
  host->startSharing();
  EXPECT_EQ(hostOther.count(), 0) << "sharing, a new name and a new key keep the file";
  host->open(acme);
  EXPECT_EQ(hostOther.count(), 0);
  EXPECT_FALSE(host->sharingOn());
  host->open(beta);
  EXPECT_EQ(hostOther.count(), 1);
  host->startOwn("Gamma", "Hal", scratch.path("Gamma.brindlecove"));
  EXPECT_EQ(hostOther.count(), 2);
}

TEST_F(ModelSharing, StopSharingOpensTheFileAgainAndRefusesJoiners) {
  auto host = sharingHost();
  auto joiner = modelOn(beta);
  joiner->join(address, key);
  ASSERT_TRUE(joiner->joined());
  EXPECT_TRUE(addPart(*host, "Kept"));

  QSignalSpy sharing(host.get(), &Model::sharingOnChanged);
  host->stopSharing();
  EXPECT_FALSE(host->sharingOn());
  EXPECT_EQ(sharing.count(), 1);
  EXPECT_TRUE(local(*host->store()));
  EXPECT_EQ(host->path(), acme);
  EXPECT_EQ(host->placeLabel(), acme);
  EXPECT_EQ(host->version(), 3);
  EXPECT_EQ(partNames(*host->store()), std::vector<std::string>{"Kept"});
  EXPECT_NE(readFile(uiFile).find(shareText(false)), std::string::npos);

  EXPECT_FALSE(addPart(*joiner, "Too late"));
  EXPECT_TRUE(joiner->problem());
  EXPECT_EQ(partNames(*host->store()), std::vector<std::string>{"Kept"});

  // Stopping again, or while joined, changes no store.
  auto joined = joiner->store();
  joiner->stopSharing();
  EXPECT_EQ(joiner->store(), joined);
  EXPECT_TRUE(joiner->joined());
}

TEST_F(ModelSharing, StartingIsRefusedWithNothingChanged) {
  // Ports that are no ports, and one that is taken.
  Socket taken(0, true);
  struct Case {
    int64_t port;
    std::string problem;
  };
  const Case cases[] = {
      {0, Words::t("share_port_bad", {{"port", "0"}})},
      {65536, Words::t("share_port_bad", {{"port", "65536"}})},
      {-1, Words::t("share_port_bad", {{"port", "-1"}})},
      {taken.port(), "Could not listen on port " + std::to_string(taken.port())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    settings(true, c.port);
    const std::string before = readFile(uiFile);
    auto model = modelOn(acme);
    auto store = model->store();
    model->startSharing();
    EXPECT_EQ(model->problem(), c.problem);
    EXPECT_FALSE(model->sharingOn());
    EXPECT_EQ(model->store(), store);
    EXPECT_EQ(model->version(), 0);
    EXPECT_EQ(model->placeLabel(), acme);
    EXPECT_EQ(readFile(uiFile), before);
  }

  // The example made in memory has no file to serve.
  fs::remove(uiFile);
  Model memory(Store::example(":memory:"), Model::examplePath(), true);
  memory.startSharing();
  EXPECT_EQ(memory.problem(), Words::t("share_example"));
  EXPECT_FALSE(memory.sharingOn());
  EXPECT_FALSE(fs::exists(uiFile));
  EXPECT_FALSE(fs::exists(Model::examplePath())) << "no empty file made in its place";

  // A file that went away is not made again empty.
  const std::string gone = makeStore("Gone.brindlecove", "Gone");
  auto orphan = modelOn(gone);
  fs::remove(gone);
  settings(false, port);
  orphan->startSharing();
  EXPECT_TRUE(orphan->problem());
  EXPECT_FALSE(orphan->sharingOn());
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ModelSharing, StartingWhileSharingOrJoinedDoesNothing) {
  auto host = sharingHost();
  auto store = host->store();
  host->startSharing();
  EXPECT_EQ(host->store(), store);
  EXPECT_EQ(host->version(), 1);
  EXPECT_FALSE(host->problem());

  auto joiner = modelOn(beta);
  joiner->join(address, key);
  const std::string before = readFile(uiFile);
  joiner->startSharing();
  EXPECT_TRUE(remote(*joiner->store()));
  EXPECT_FALSE(joiner->sharingOn());
  EXPECT_EQ(joiner->version(), 1);
  EXPECT_EQ(readFile(uiFile), before);
}

TEST_F(ModelSharing, AJoinThatFailsChangesNothingButStopsSharing) {
  auto host = sharingHost();
  auto joiner = modelOn(beta);
  auto store = joiner->store();
  const std::string before = readFile(uiFile);

  joiner->join(address, "WRNG-WRNG-WRNG-WRNG");
  EXPECT_EQ(joiner->problem(), Words::t("share_key_wrong"));
  const std::string nobody = "127.0.0.1:" + std::to_string(freePort());
  joiner->join(nobody, key);
  EXPECT_EQ(joiner->problem(), Words::t("share_cannot_reach", {{"address", nobody}}));
  EXPECT_EQ(joiner->store(), store);
  EXPECT_FALSE(joiner->joined());
  EXPECT_EQ(joiner->version(), 0);
  EXPECT_EQ(readFile(uiFile), before) << "\"join\" is written only after the host answered";

  // The sharing host stops sharing first, whatever comes of the join.
  host->join(nobody, key);
  EXPECT_EQ(host->problem(), Words::t("share_cannot_reach", {{"address", nobody}}));
  EXPECT_FALSE(host->sharingOn());
  EXPECT_TRUE(local(*host->store()));
  EXPECT_EQ(readFile(uiFile), "{\n" + shareText(false) + "}\n");
}

TEST_F(ModelSharing, ANewKeyRestartsTheServerOnItsPort) {
  // Not sharing: only the key changes.
  settings(false, port);
  auto model = modelOn(acme);
  model->newKey();
  const ShareSettings first = UISettings::shareSettings();
  EXPECT_NE(first.key, key);
  EXPECT_EQ(first.key.size(), 19u);
  EXPECT_EQ(first, (ShareSettings{false, first.key, port}));
  EXPECT_FALSE(model->sharingOn());
  EXPECT_EQ(model->version(), 1);

  // Sharing: machines that joined with the old key are refused.
  model->startSharing();
  auto joiner = modelOn(beta);
  joiner->join(address, first.key);
  ASSERT_TRUE(joiner->joined());
  model->newKey();
  const ShareSettings second = UISettings::shareSettings();
  EXPECT_NE(second.key, first.key);
  EXPECT_EQ(second, (ShareSettings{true, second.key, port}));
  EXPECT_TRUE(model->sharingOn());
  EXPECT_TRUE(onHost(*model->store()));
  EXPECT_EQ(model->version(), 5) << "stop, start and the key";

  EXPECT_FALSE(addPart(*joiner, "Old key"));
  EXPECT_EQ(joiner->problem(), Words::t("share_key_wrong"));
  joiner->join(address, second.key);
  EXPECT_TRUE(addPart(*joiner, "New key"));
  EXPECT_EQ(partNames(*model->store()), std::vector<std::string>{"New key"});
}

TEST_F(ModelSharing, OpeningOrStartingAStoreEndsSharingOnlyOnceItIsOpen) {
  auto host = sharingHost();
  auto joiner = modelOn(beta);
  joiner->join(address, key);

  // A file that is no store changes nothing: still sharing, still joined.
  const std::string text = scratch.path("notes.txt");
  writeFile(text, "not a store\n");
  host->open(text);
  EXPECT_TRUE(host->problem());
  EXPECT_TRUE(host->sharingOn());
  host->setProblem(std::nullopt);
  joiner->open(text);
  EXPECT_TRUE(joiner->joined());
  EXPECT_TRUE(addPart(*joiner, "Still shared"));

  // Opening another store stops serving the old one.
  const std::string other = makeStore("Other.brindlecove", "Other");
  host->open(other);
  EXPECT_FALSE(host->sharingOn());
  EXPECT_EQ(host->path(), other);
  EXPECT_TRUE(local(*host->store()));
  EXPECT_EQ(host->placeLabel(), other);
  EXPECT_EQ(UISettings::load().share, (ShareSettings{false, key, port}));
  EXPECT_FALSE(addPart(*joiner, "Not served"));
  RemoteDB probe(address, key);
  EXPECT_THROW(probe.hello(), Share::Failed);

  // Opening a store while joined leaves the host.
  host->startSharing();
  ASSERT_TRUE(host->sharingOn());
  joiner->join(address, key);
  joiner->open(acme);
  EXPECT_FALSE(joiner->joined());
  EXPECT_TRUE(local(*joiner->store()));
  EXPECT_EQ(joiner->path(), acme);
  EXPECT_EQ(joiner->placeLabel(), acme);
  EXPECT_FALSE(joiner->backupBlocked());
  joiner->leave();
  EXPECT_EQ(joiner->path(), acme) << "nothing left to leave";

  // Starting an own store, while sharing and while joined.
  joiner->join(address, key);
  const std::string fresh = scratch.path("Fresh.brindlecove");
  host->startOwn("Fresh", "Ann", fresh);
  ASSERT_FALSE(host->problem()) << *host->problem();
  EXPECT_FALSE(host->sharingOn());
  EXPECT_EQ(host->path(), fresh);
  EXPECT_EQ(host->store()->company(), "Fresh");
  test::pump();  // the old server goes once the operation has ended
  EXPECT_THROW(probe.hello(), Share::Failed);

  host->startSharing();
  ASSERT_TRUE(host->sharingOn()) << host->problem().value_or("");
  joiner->setProblem(std::nullopt);
  joiner->join(address, key);
  ASSERT_FALSE(joiner->problem()) << *joiner->problem();
  const std::string second = scratch.path("Second.brindlecove");
  joiner->startOwn("Second", "Jo", second);
  ASSERT_FALSE(joiner->problem()) << *joiner->problem();
  EXPECT_FALSE(joiner->joined());
  EXPECT_EQ(joiner->store()->company(), "Second");
  EXPECT_TRUE(host->sharingOn()) << "the host is not told";
}

TEST_F(ModelSharing, AStoreOpenedInsideAChangeLetsWaitingMachinesIn) {
  // Another machine asks for the write transaction that the host's change
  // holds while that change opens another store (as starting an own store
  // does). Letting the server go at once would wait for that request, which
  // waits for the change: 20 s, then busy. The machine must get its turn once
  // the change has ended instead. When its request has not reached the server
  // by the time the store is opened, it is refused and the case is not shown.
  auto host = sharingHost();
  const std::string next = makeStore("Next.brindlecove", "Next");
  RemoteDB other(address, key);
  std::string outcome;
  std::thread asking;
  EXPECT_TRUE(host->attempt([&] {
    asking = std::thread([&] {
      try {
        other.beginOp();
        outcome = "began";
      } catch (const Share::Busy&) {
        outcome = "busy";
      } catch (const std::exception&) {
        outcome = "refused";
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host->open(next);
  }));
  asking.join();
  EXPECT_NE(outcome, "busy");
  EXPECT_EQ(host->path(), next);
  EXPECT_FALSE(host->sharingOn());
  test::pump();
  EXPECT_THROW(other.hello(), Share::Failed);
}

TEST_F(ModelSharing, ANewUserNameWhileSharingStaysOnTheHost) {
  auto host = sharingHost();
  auto joiner = modelOn(beta);
  joiner->join(address, key);
  host->setWho("Bea");
  EXPECT_TRUE(onHost(*host->store()));
  EXPECT_TRUE(host->sharingOn());

  // A remote session's write transaction keeps the host's change waiting
  // rather than failing on a locked file; once it ends, the change goes
  // through. (However the two meet in time, the change must succeed.)
  RemoteDB session(address, key);
  session.beginOp();
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.endOp(true);
  });
  EXPECT_TRUE(addPart(*host, "By Bea")) << host->problem().value_or("");
  release.join();
  EXPECT_EQ(host->store()->history().back()["who"].string(), "Bea");
  EXPECT_EQ(partNames(*joiner->store()), std::vector<std::string>{"By Bea"});
}

TEST_F(ModelSharing, LeavingWhenTheLocalStoreIsGoneOpensTheExample) {
  auto host = sharingHost();
  const std::string doomed = makeStore("Doomed.brindlecove", "Doomed");
  auto joiner = modelOn(doomed);
  joiner->join(address, key);
  fs::remove(doomed);
  joiner->leave();
  EXPECT_TRUE(joiner->isExample());
  EXPECT_EQ(joiner->path(), Model::examplePath());
  EXPECT_EQ(joiner->store()->who, Model::exampleWho);
  EXPECT_FALSE(fs::exists(doomed));

  // Leaving to the example file records under the example's name.
  joiner->join(address, key);
  joiner->leave();
  EXPECT_TRUE(joiner->isExample());
  EXPECT_EQ(joiner->store()->who, Model::exampleWho);
}

TEST_F(ModelSharing, StartUpSharesBeforeTheFirstBackupCheck) {
  const std::string backups = scratch.path("backups");
  UISettings s;
  s.store = acme;
  s.share = ShareSettings{true, key, port};
  s.backup = BackupSettings{true, backups};
  s.save();
  test::ScopedEnv noStore("BC_STORE", std::nullopt);

  Model model;
  EXPECT_FALSE(model.sharingOn()) << "nothing starts inside the constructor";
  std::vector<bool> backedUpWhenSharing;
  QObject::connect(&model, &Model::sharingOnChanged,
                   [&] { backedUpWhenSharing.push_back(!Backup::backups(backups, "Acme").empty()); });
  test::pump();
  EXPECT_TRUE(model.sharingOn());
  EXPECT_EQ(backedUpWhenSharing, std::vector<bool>{false});
  EXPECT_EQ(Backup::backups(backups, "Acme").size(), 1u) << "the backup of the shared file";
  EXPECT_EQ(model.version(), 2);
  RemoteDB probe(address, key);
  EXPECT_EQ(probe.hello()["company"], "Acme");

  // With "on" false nothing is started.
  settings(false, port);
  Model quiet;
  test::pump();
  EXPECT_FALSE(quiet.sharingOn());
}

TEST(ModelSay, SharingErrorsHaveTheirWords) {
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::Busy())), Words::t("share_busy"));
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::KeyWrong())), Words::t("share_key_wrong"));
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::Failed("Connection refused"))), "Connection refused");
}

} // namespace
