// Runs the engine's store tests on remote stores. This file links only into
// kit_remote_tests, with the store and stock test objects that kit_tests
// links too, and with the linker told to send their calls of
// Store::create to remoteCreate below (-Wl,--wrap). A store made in memory
// then lives behind a sharing server on loopback, and the test talks to it
// through a RemoteDB; stores made from files stay local. What a test plants
// in the schema goes through the host's own connection (hostConnection).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HostConnection.h"
#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"
#include "kit/store/Store.h"

#define BC_CREATE_SYMBOL "_ZN2bc5Store6createERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_S8_"

namespace bc::test {

std::shared_ptr<Store> realCreate(const std::string& path, const std::string& who, const std::string& company)
    __asm__("__real_" BC_CREATE_SYMBOL);
std::shared_ptr<Store> remoteCreate(const std::string& path, const std::string& who, const std::string& company)
    __asm__("__wrap_" BC_CREATE_SYMBOL);

namespace {

// A remote connection that keeps its server (and through it the host and
// the store file) for as long as it lives, and the host's own connection.
class ServedRemoteDB : public RemoteDB {
public:
  ServedRemoteDB(std::shared_ptr<ShareHost> host, const std::string& key)
      : ServedRemoteDB(std::make_unique<ShareServer>(host, key, 0), key) {
    hostDB = std::make_shared<HostDB>(std::move(host), "host");
  }

  std::shared_ptr<HostDB> hostDB;

private:
  ServedRemoteDB(std::unique_ptr<ShareServer> server, const std::string& key)
      : RemoteDB("127.0.0.1:" + std::to_string(server->port()), key), server_(std::move(server)) {}
  std::unique_ptr<ShareServer> server_;
};

} // namespace

bool servedStores() { return true; }

SQLDatabase& hostConnection(Store& store) {
  if (auto* served = dynamic_cast<ServedRemoteDB*>(store.db.get())) return *served->hostDB;
  return *store.db;
}

std::shared_ptr<Store> remoteCreate(const std::string& path, const std::string& who, const std::string& company) {
  auto made = realCreate(path, who, company);
  if (path != ":memory:") return made;
  auto host = std::make_shared<ShareHost>(std::dynamic_pointer_cast<SQLite>(made->db));
  const std::string key = Share::newKey();
  auto db = std::make_shared<ServedRemoteDB>(host, key);
  return Store::on(db, who);
}

} // namespace bc::test

// The wiring itself: a store made in memory is a remote one, one from a file is not.
TEST(RemoteStores, InMemoryStoresAreServed) {
  auto remote = bc::Store::create(":memory:", "ann", "Acme");
  ASSERT_NE(dynamic_cast<bc::RemoteDB*>(remote->db.get()), nullptr);
  EXPECT_EQ(remote->company(), "Acme");
  // What the test plants goes to the file past the remote session's rules.
  bc::test::hostConnection(*remote).exec("CREATE TABLE planted (a)");
  EXPECT_EQ(remote->db->query("SELECT count(*) AS n FROM planted")[0]["n"], bc::SQLValue::integer(0));
  EXPECT_THROW(remote->db->exec("CREATE TABLE not_planted (a)"), bc::SQLError);
}
