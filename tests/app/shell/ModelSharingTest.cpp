// The model's sharing round on loopback: sharing the local store, joining
// another model's store through it, leaving, new keys, and what a failure
// leaves behind.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>

#include "AppTest.h"
#include "app/shell/Model.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"
#include "kit/share/Share.h"

using namespace bc;
using namespace bc::app;

namespace {

// A socket that keeps a port taken for its lifetime.
struct Taken {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int64_t port = 0;
  Taken() {
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then reads back the port that was given. A zero host address means that the port is taken on
    // all interfaces.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The port is stored in network byte order. Without ntohs, port 8080 would read as 36895 on a
    // little-endian machine.
    port = ntohs(a.sin_port);
  }
  // Closing the socket gives the port back, so the object must live as long as the port is meant
  // to be refused.
  ~Taken() { ::close(fd); }
};

// Gives each test two stores on disk and a settings file that holds a key and a port with sharing
// off. The settings are saved in SetUp, before a test makes its models. Host and guest run in one
// process and use the same settings file, so a check of that file sees what either has written.
class ModelSharing : public test::SettingsTest {
protected:
  std::string hostPath = makeStore("Host.brindlecove", "Host Works");
  std::string ownPath = makeStore("Own.brindlecove", "Own Bench");
  // Chosen once, so that the saved settings and address() name the same port.
  int64_t port = test::freePort();

  void SetUp() override {
    UISettings settings;
    settings.share = ShareSettings{false, "ABCD-EFGH-JKLM-NPQR", port};
    settings.save();
  }
  std::string address() const { return "127.0.0.1:" + Number::integer(port); }
  // Adds the part through attempt, so the change raises the model's version and a failure is
  // reported as a false result.
  static void addPart(Model& model, const std::string& name) {
    EXPECT_TRUE(model.attempt([&] { model.store()->addPart(name, "", "", "", "", "piece", {}, ""); }));
  }
};

TEST_F(ModelSharing, SharingServesTheLocalStoreAndStopsAgain) {
  Model host(Store::open(hostPath, "ann"), hostPath);
  QSignalSpy on(&host, &Model::sharingOnChanged);
  host.startSharing();
  ASSERT_FALSE(host.problem()) << *host.problem();
  EXPECT_TRUE(host.sharingOn());
  EXPECT_EQ(on.count(), 1);
  EXPECT_EQ(host.version(), 1);
  EXPECT_TRUE(UISettings::load().share->on);
  EXPECT_EQ(UISettings::load().share->key, "ABCD-EFGH-JKLM-NPQR") << "same key and port";
  const auto addresses = Share::addresses();
  // A machine may have no address to offer, and then the label is the plain path even while
  // sharing is on.
  if (!addresses.empty())
    EXPECT_EQ(host.placeLabel(), hostPath + " \u00B7 " +
                                     Words::t("share_sharing", {{"address", addresses[0] + ":" + Number::integer(port)}}));
  else
    EXPECT_EQ(host.placeLabel(), hostPath);
  addPart(host, "R1");

  // Again while sharing: nothing.
  host.startSharing();
  // One step came from starting to share and one from adding R1; the second start adds none.
  EXPECT_EQ(host.version(), 2);

  host.stopSharing();
  EXPECT_FALSE(host.sharingOn());
  EXPECT_FALSE(UISettings::load().share->on);
  EXPECT_EQ(host.placeLabel(), hostPath);
  addPart(host, "R2");
  // Read through a separate handle: R1 was added while sharing and R2 afterwards, and both must be
  // in the same file.
  EXPECT_EQ(Store::open(hostPath, "x")->count("parts"), 2);
}

TEST_F(ModelSharing, ATakenPortLeavesTheLocalStore) {
  Taken taken;
  UISettings settings = UISettings::load();
  settings.share->port = taken.port;
  // Saved before the model is made and starts to share, so that it tries the port which is already
  // taken.
  settings.save();
  Model host(Store::open(hostPath, "ann"), hostPath);
  host.startSharing();
  ASSERT_TRUE(host.problem());
  EXPECT_FALSE(host.sharingOn());
  EXPECT_FALSE(UISettings::load().share->on);
  // A failed start does not count as a change, and the part added next still goes to the local
  // file.
  EXPECT_EQ(host.version(), 0);
  addPart(host, "R1");
  EXPECT_EQ(Store::open(hostPath, "x")->count("parts"), 1);
}

TEST_F(ModelSharing, JoiningUsesTheHostsStoreAndLeavingComesBack) {
  Model host(Store::open(hostPath, "ann"), hostPath);
  host.startSharing();
  ASSERT_TRUE(host.sharingOn());
  Model guest(Store::open(ownPath, "bo"), ownPath);

  // The spaces around the address must not stop the connection, although the text is kept and
  // saved with them.
  guest.join(" " + address() + " ", "ABCD-EFGH-JKLM-NPQR");
  ASSERT_FALSE(guest.problem()) << *guest.problem();
  EXPECT_EQ(guest.joined(), " " + address() + " ") << "as typed";
  EXPECT_EQ(guest.path(), ownPath) << "the local path stays";
  EXPECT_FALSE(guest.isExample());
  EXPECT_EQ(guest.store()->company(), "Host Works");
  EXPECT_EQ(guest.placeLabel(),
            Words::t("join_joined", {{"company", "Host Works"}, {"address", " " + address() + " "}}));
  EXPECT_EQ(guest.backupBlocked(), Words::t("backup_joined"));
  EXPECT_EQ(UISettings::load().join, (JoinSettings{" " + address() + " ", "ABCD-EFGH-JKLM-NPQR"}));

  addPart(guest, "From the guest");
  // The part is counted in the host's store, which shows that the guest's change crossed the
  // connection.
  EXPECT_EQ(host.store()->count("parts"), 1);

  guest.leave();
  EXPECT_FALSE(guest.joined());
  EXPECT_EQ(guest.store()->company(), "Own Bench");
  EXPECT_EQ(guest.path(), ownPath);
  EXPECT_TRUE(UISettings::load().join) << "kept for the next time";
  guest.leave();
  EXPECT_EQ(guest.store()->company(), "Own Bench") << "leaving when not joined does nothing";
}

TEST_F(ModelSharing, AWrongKeyOrNoHostChangesNothing) {
  Model host(Store::open(hostPath, "ann"), hostPath);
  host.startSharing();
  Model guest(Store::open(ownPath, "bo"), ownPath);

  guest.join(address(), "WRNG-WRNG-WRNG-WRNG");
  EXPECT_EQ(guest.problem(), Words::t("share_key_wrong"));
  EXPECT_FALSE(guest.joined());
  EXPECT_EQ(guest.store()->company(), "Own Bench");
  EXPECT_FALSE(UISettings::load().join);

  // Cleared so that the next check cannot be met by the problem left from the first attempt.
  guest.setProblem(std::nullopt);
  // A free port has no listener, so the connection itself fails before a key could matter.
  const std::string nowhere = "127.0.0.1:" + Number::integer(test::freePort());
  guest.join(nowhere, "ABCD-EFGH-JKLM-NPQR");
  EXPECT_EQ(guest.problem(), Words::t("share_cannot_reach", {{"address", nowhere}}));
  EXPECT_EQ(guest.version(), 0);
}

TEST_F(ModelSharing, JoiningStopsSharingEvenWhenItFails) {
  Model model(Store::open(hostPath, "ann"), hostPath);
  model.startSharing();
  ASSERT_TRUE(model.sharingOn());
  model.join("127.0.0.1:" + Number::integer(test::freePort()), "ABCD-EFGH-JKLM-NPQR");
  EXPECT_TRUE(model.problem());
  // Sharing is not taken up again after the failed join, neither in the model nor in the file.
  EXPECT_FALSE(model.sharingOn());
  EXPECT_FALSE(UISettings::load().share->on);
}

TEST_F(ModelSharing, ANewKeyRestartsTheServerOnItsPort) {
  Model host(Store::open(hostPath, "ann"), hostPath);
  host.newKey();
  const std::string first = UISettings::load().share->key;
  EXPECT_NE(first, "ABCD-EFGH-JKLM-NPQR");
  EXPECT_FALSE(UISettings::load().share->on) << "not sharing: only the key changes";

  host.startSharing();
  // This time a server is running, so it must come back with the new key on the same port and with
  // sharing still marked as on.
  host.newKey();
  const auto share = *UISettings::load().share;
  EXPECT_NE(share.key, first);
  EXPECT_TRUE(share.on);
  EXPECT_EQ(share.port, port);
  EXPECT_TRUE(host.sharingOn());

  Model guest(Store::open(ownPath, "bo"), ownPath);
  guest.join(address(), first);
  EXPECT_EQ(guest.problem(), Words::t("share_key_wrong")) << "the old key is refused";
  guest.setProblem(std::nullopt);
  guest.join(address(), share.key);
  EXPECT_FALSE(guest.problem());
  guest.startSharing();
  EXPECT_FALSE(guest.sharingOn()) << "no sharing while joined";
}

TEST_F(ModelSharing, StartUpStartsSharingWhenTheFileSaysSo) {
  UISettings settings = UISettings::load();
  settings.share->on = true;
  settings.store = hostPath;
  settings.save();
  Model model;
  // The constructor only queues the start, so sharing is still off here and comes on when
  // test::pump turns the event loop.
  EXPECT_FALSE(model.sharingOn());
  test::pump();
  EXPECT_TRUE(model.sharingOn());
}

TEST(ModelSay, SharingErrorsHaveWords) {
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::Busy())), Words::t("share_busy"));
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::KeyWrong())), Words::t("share_key_wrong"));
  // Failed carries its own text, which is passed on unchanged, while the other two errors are
  // looked up in Words.
  EXPECT_EQ(Model::say(std::make_exception_ptr(Share::Failed("Could not listen on port 80"))),
            "Could not listen on port 80");
}

} // namespace
