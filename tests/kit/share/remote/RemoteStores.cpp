// Runs the engine's store tests on remote stores. This file links only into
// kit_remote_tests, with the store test objects that kit_tests links too,
// and with the linker told to send their calls of Store::create to
// remoteCreate below (-Wl,--wrap). A store made in memory then lives behind
// a sharing server on loopback, and the test talks to it through a
// RemoteDB; stores made from files stay local. What a test plants in the
// schema goes through the host's own connection (hostConnection).
//
// The tests of a few suites (kFileSuites) get their store in a file
// instead, with its journal on the disk: when such a store goes, a backup
// copies the file through a connection of its own while the host's is still
// open, and the copy must be whole and hold every row the host sees (no
// write left uncommitted, none lost).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "HostConnection.h"
#include "kit/share/RemoteDB.h"
#include "kit/share/Share.h"
#include "kit/share/ShareHost.h"
#include "kit/share/ShareServer.h"
#include "kit/store/Backup.h"
#include "kit/store/Store.h"

#define BC_CREATE_SYMBOL "_ZN2bc5Store6createERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_S8_"

namespace bc::test {

std::shared_ptr<Store> realCreate(const std::string& path, const std::string& who, const std::string& company)
    __asm__("__real_" BC_CREATE_SYMBOL);
std::shared_ptr<Store> remoteCreate(const std::string& path, const std::string& who, const std::string& company)
    __asm__("__wrap_" BC_CREATE_SYMBOL);

namespace {

namespace fs = std::filesystem;

// The suites whose stores are served from a file.
const std::set<std::string> kFileSuites = {"Receipts", "StoreOperation"};

bool servedFromFile() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test && kFileSuites.count(test->test_suite_name());
}

// A folder of its own for one served store file.
fs::path newFolder() {
  static std::atomic<int> made = 0;
  fs::path path = fs::temp_directory_path() /
                  ("bc-served-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// A remote connection that keeps its server (and through it the host and
// the store file) for as long as it lives, and the host's own connection.
class ServedRemoteDB : public RemoteDB {
public:
  ServedRemoteDB(std::shared_ptr<ShareHost> host, const std::string& key, fs::path folder = {})
      : ServedRemoteDB(std::make_unique<ShareServer>(host, key, 0), key) {
    hostDB = std::make_shared<HostDB>(std::move(host), "host");
    folder_ = std::move(folder);
  }
  ~ServedRemoteDB() override {
    server_.reset();
    if (folder_.empty()) return;
    checkFile();
    hostDB.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::shared_ptr<HostDB> hostDB;

private:
  ServedRemoteDB(std::unique_ptr<ShareServer> server, const std::string& key)
      : RemoteDB("127.0.0.1:" + std::to_string(server->port()), key), server_(std::move(server)) {}

  // The file as a second connection finds it, while the host's is open.
  void checkFile() {
    const std::string path = (folder_ / "store.bcstore").string();
    try {
      // Between statements no write transaction is open, so no journal is there.
      if (!hostDB->host->isHeld()) {
        EXPECT_FALSE(fs::exists(path + "-journal")) << "a write left uncommitted";
      }
      const std::string copy = Backup::run(path, (folder_ / "backups").string(), "served", "2024-01-01");
      SQLite second(copy, SQLite::OpenMode::existingOnly);
      EXPECT_EQ(second.query("PRAGMA integrity_check").at(0).value(0), SQLValue::text("ok"));
      for (const auto& table : hostDB->query("SELECT name FROM sqlite_schema WHERE type = 'table'")) {
        const std::string count = "SELECT count(*) FROM \"" + table["name"].string() + "\"";
        EXPECT_EQ(second.query(count).at(0).value(0), hostDB->query(count).at(0).value(0)) << count;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the served store's file: " << e.what();
    }
  }

  std::unique_ptr<ShareServer> server_;
  fs::path folder_;
};

} // namespace

bool servedStores() { return true; }

SQLDatabase& hostConnection(Store& store) {
  if (auto* served = dynamic_cast<ServedRemoteDB*>(store.db.get())) return *served->hostDB;
  return *store.db;
}

std::shared_ptr<Store> remoteCreate(const std::string& path, const std::string& who, const std::string& company) {
  if (path != ":memory:") return realCreate(path, who, company);
  fs::path folder = servedFromFile() ? newFolder() : fs::path();
  auto made = realCreate(folder.empty() ? path : (folder / "store.bcstore").string(), who, company);
  auto host = std::make_shared<ShareHost>(std::dynamic_pointer_cast<SQLite>(made->db));
  const std::string key = Share::newKey();
  auto db = std::make_shared<ServedRemoteDB>(host, key, std::move(folder));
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
