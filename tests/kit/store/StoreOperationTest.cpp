// Every engine operation that writes more than one statement is one store
// operation: alone it is one transaction, so a failure or a crash part way
// leaves the store as it was; and a store file is made whole before it
// takes its name. The crash cases run the operation in a child process that
// kills itself with SIGKILL after each of the operation's writes in turn.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "kit/base/Clock.h"
#include "kit/base/Number.h"
#include "kit/stock/Kits.h"
#include "kit/store/Store.h"
#include "RecordingDB.h"
#include "TempDir.h"

using namespace bc;
using test::TempDir;
namespace fs = std::filesystem;

namespace {

// Kills its process right after the write statement numbered killAfter
// (from 1) has run.
class KillingDB : public bc::testing::RecordingDB {
public:
  KillingDB(std::shared_ptr<SQLDatabase> inner, size_t killAfter) : RecordingDB(std::move(inner)), killAfter_(killAfter) {}
  void exec(const std::string& script) override {
    RecordingDB::exec(script);
    check();
  }
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override {
    auto rows = RecordingDB::query(sql, params);
    check();
    return rows;
  }
  using SQLDatabase::query;

private:
  void check() {
    if (writes().size() == killAfter_) ::raise(SIGKILL);
  }
  size_t killAfter_;
};

// Every row of every table, in row order, as one text.
std::string dump(const std::string& path) {
  SQLite db(path, SQLite::OpenMode::existingOnly);
  std::string out;
  for (const auto& t : db.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    std::string table = t["name"].string();
    out += "# " + table + "\n";
    for (const auto& row : db.rows("SELECT * FROM " + table + " ORDER BY rowid", {}).rows) {
      for (const auto& v : row) {
        switch (v.kind()) {
          case SQLValue::Kind::null: out += "NULL"; break;
          case SQLValue::Kind::int_: out += Number::integer(*v.int_()); break;
          case SQLValue::Kind::real: out += Number::shortest(*v.double_()) + "r"; break;
          case SQLValue::Kind::text: out += "'" + v.string() + "'"; break;
          case SQLValue::Kind::blob: out += "blob"; break;
        }
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

// Ids of the rows the fixture store holds.
struct Ids {
  int64_t resistor, cap, fuse, shelf, box, bench, vendor, lot1, lot2, kit, line, held;
};

// A store file with stock in lots, a kit with a held build, a vendor, a
// custom field and a substitute: something for every operation to change.
Ids makeFixture(const std::string& path) {
  auto s = Store::create(path, "ann", "Acme");
  Ids ids{};
  ids.resistor = s->addPart("Resistor", "", "", "10k", "0603", "piece", 5, "");
  ids.cap = s->addPart("Cap", "", "", "100n", "0603", "piece", 100, "");
  ids.fuse = s->addPart("Fuse", "", "", "", "", "piece", 10, "");
  ids.shelf = s->addPlace("Shelf", std::nullopt, "shelf");
  ids.box = s->addPlace("Box", ids.shelf, "box");
  ids.bench = s->addPlace("Bench", std::nullopt, "");
  s->setCount(ids.resistor, ids.box, 10, false);
  s->setCount(ids.cap, ids.box, 20, false);
  s->setCount(ids.cap, ids.bench, 3, true);
  s->setCount(ids.fuse, ids.bench, 1, false);
  s->db->query("INSERT INTO lots (part, place, qty, received, date_code, expiry, cost) "
               "VALUES (?, ?, 6, '2024-01-01', 'DC1', '', 0.5), (?, ?, 4, '2024-02-01', 'DC2', '', 0.6)",
               {ids.resistor, ids.box, ids.resistor, ids.box});
  ids.lot2 = s->db->lastID();
  ids.lot1 = ids.lot2 - 1;
  ids.vendor = s->addVendor("Voltmere", "", "", false);
  s->addField("colour", "Colour", "text", {});
  s->addSubstitute(ids.resistor, ids.cap);
  ids.kit = Kits::addKit(*s, "Amp");
  ids.line = Kits::addLine(*s, ids.kit, ids.resistor, 2);
  Kits::addLine(*s, ids.kit, ids.cap, 5);
  ids.held = Kits::hold(*s, ids.kit, 1);
  return ids;
}

struct Operation {
  const char* name;
  std::function<void(Store&, const Ids&)> run;
};

// Each writes at least two statements.
std::vector<Operation> operations() {
  using S = Store;
  const auto none = std::nullopt;
  return {
      {"setCount", [](S& s, const Ids& i) { s.setCount(i.resistor, i.bench, 7, false); }},
      {"addCount", [](S& s, const Ids& i) { s.addCount(i.cap, i.box, 5, false); }},
      {"addPart", [](S& s, const Ids&) { s.addPart("Diode", "", "", "", "", "piece", 2, ""); }},
      {"updatePart", [](S& s, const Ids& i) { s.updatePart(i.resistor, {{"name", "Resistor 2"}, {"min", 8.0}}); }},
      {"markGone", [](S& s, const Ids& i) { s.markGone("parts", i.cap); }},
      {"addField", [](S& s, const Ids&) { s.addField("size", "Size", "text", {}); }},
      {"setPartField", [](S& s, const Ids& i) { s.setPartField(i.resistor, "colour", "red"); }},
      {"addPlace", [](S& s, const Ids& i) { s.addPlace("Drawer", i.shelf, "drawer"); }},
      {"ensurePlace", [](S& s, const Ids&) { s.ensurePlace({"Cabinet", "Drawer", "Tray"}, "tray"); }},
      {"renamePlace", [](S& s, const Ids& i) { s.renamePlace(i.box, "Crate", std::nullopt); }},
      {"addVendor", [](S& s, const Ids&) { s.addVendor("Kestrel", "", "", true); }},
      {"addPack", [](S& s, const Ids& i) { s.addPack(i.resistor, i.vendor, 100, "reel", "V-1"); }},
      {"addNickname", [](S& s, const Ids& i) { s.addNickname(i.cap, "cap 100n"); }},
      {"addSubstitute", [](S& s, const Ids& i) { s.addSubstitute(i.cap, i.resistor); }},
      {"removeSubstitute", [](S& s, const Ids& i) { s.removeSubstitute(i.resistor, i.cap); }},
      {"take", [none](S& s, const Ids& i) { Kits::take(s, i.resistor, 7, "used", none, none, ""); }},
      {"move", [](S& s, const Ids& i) { Kits::move(s, i.resistor, i.box, i.bench, 5); }},  // splits a lot
      {"addKit", [](S& s, const Ids&) { Kits::addKit(s, "Preamp"); }},
      {"addLine", [](S& s, const Ids& i) { Kits::addLine(s, i.kit, i.fuse, 1); }},
      {"setLineQty", [](S& s, const Ids& i) { Kits::setLineQty(s, i.line, 4); }},
      {"hold", [](S& s, const Ids& i) { Kits::hold(s, i.kit, 2); }},
      {"setBuild", [](S& s, const Ids& i) { Kits::setBuild(s, i.held, "built"); }},
      {"release", [](S& s, const Ids& i) { Kits::release(s, i.held); }},
      {"reorder", [none](S& s, const Ids&) { Kits::reorder(s, none); }},  // two wants
      {"openLot", [](S& s, const Ids& i) { Kits::openLot(s, i.lot1, ""); }},
      {"build", [none](S& s, const Ids& i) { Kits::build(s, i.kit, 1, none, true); }},
      {"importRows",
       [](S& s, const Ids&) {
         s.importRows({{"Name", "Place", "Qty"}, {"Relay", "Shelf/Box", "3"}, {"Resistor", "Bench", "2"}},
                      {{"Name", "name"}, {"Place", "place"}, {"Qty", "qty"}}, "parts.csv");
       }},
  };
}

// Runs fn in a child process and returns its wait status.
int inChild(const std::function<void()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    try {
      fn();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

} // namespace

TEST(StoreOperation, AFailingWriteLeavesTheStoreAsItWas) {
  // The history refuses every record, so each operation fails at its second
  // write at the latest; with no caller's level around it, its own undoes
  // what it wrote before.
  TempDir dir;
  const std::string fixture = dir.file("fixture.brindlecove");
  const Ids ids = makeFixture(fixture);
  const std::string work = dir.file("work.brindlecove");
  for (const auto& op : operations()) {
    fs::remove(work);
    fs::copy_file(fixture, work);
    {
      auto s = Store::open(work, "bob");
      s->db->exec("CREATE TRIGGER refuse BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'no history'); END");
    }
    const std::string before = dump(work);
    {
      auto s = Store::open(work, "bob");
      EXPECT_THROW(op.run(*s, ids), SQLError) << op.name;
      EXPECT_EQ(s->depth, 0) << op.name;
    }
    EXPECT_EQ(dump(work), before) << op.name;
  }
}

TEST(StoreOperation, KilledAfterAnyWriteLeavesTheStoreAsItWas) {
  TempDir dir;
  const std::string fixture = dir.file("fixture.brindlecove");
  const Ids ids = makeFixture(fixture);
  const std::string before = dump(fixture);
  const std::string work = dir.file("work.brindlecove");
  for (const auto& op : operations()) {
    size_t writes = 0;
    for (size_t k = 1;; ++k) {
      fs::remove(work);
      fs::copy_file(fixture, work);
      int status = inChild([&] {
        auto opened = Store::open(work, "bob");
        Store s(std::make_shared<KillingDB>(opened->db, k), "bob");
        op.run(s, ids);
      });
      if (killed(status)) {
        // Killed inside the operation: the next open rolls its journal back.
        EXPECT_EQ(dump(work), before) << op.name << " killed after write " << k;
        continue;
      }
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << op.name << " failed in the child";
      EXPECT_NE(dump(work), before) << op.name << " changed nothing";
      writes = k - 1;
      break;
    }
    EXPECT_GE(writes, 2u) << op.name << " is not a multi-statement write";
  }
  fs::remove(work);
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_TRUE(entry.path().filename() == "fixture.brindlecove") << entry.path();
}

TEST(StoreOperation, CreateKilledBeforeItsMadeRowLeavesThePathFree) {
  TempDir dir;
  const std::string path = dir.file("new.brindlecove");
  // The clock is read for the "made" row, after the whole layout is written.
  int status = inChild([&] {
    Clock::set([]() -> Clock::Time {
      ::raise(SIGKILL);
      return {};
    });
    Store::create(path, "ann", "Acme");
  });
  ASSERT_TRUE(killed(status));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + "-journal"));
  auto s = Store::create(path, "ann", "Acme");
  EXPECT_EQ(s->schema(), 6);
  EXPECT_EQ(s->company(), "Acme");
}

TEST(StoreOperation, CreateKilledAtAnyMomentLeavesThePathFreeOrAWholeStore) {
  TempDir dir;
  auto pathOf = [&](int i) { return dir.file("s" + std::to_string(i) + ".brindlecove"); };
  // How long one create takes here, to spread the kills over its phases.
  auto start = std::chrono::steady_clock::now();
  Store::create(dir.file("timing.brindlecove"), "ann", "Acme");
  auto once = std::chrono::steady_clock::now() - start;

  constexpr int rounds = 12, perRound = 400;
  for (int round = 0; round < rounds; ++round) {
    // The child makes stores one after the other and reports each one made.
    int made[2];
    ASSERT_EQ(::pipe(made), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(made[0]);
      for (int i = 0; i < perRound; ++i) {
        Store::create(pathOf(round * perRound + i), "ann", "Acme");
        if (::write(made[1], "x", 1) != 1) ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(made[1]);
    // Let it finish a few stores, then kill it somewhere in the next one.
    const int finished = round % 3;
    char c;
    for (int i = 0; i < finished; ++i) ASSERT_EQ(::read(made[0], &c, 1), 1);
    std::this_thread::sleep_for(once * (round % 4) / 3);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(made[0]);

    // Whole stores up to the first free path (which it may have been
    // making), and none after it.
    int whole = 0;
    for (int i = 0; i < perRound; ++i) {
      const std::string path = pathOf(round * perRound + i);
      if (!fs::exists(path)) {
        // Free, and free for good: nothing left in the way of a new store.
        EXPECT_NO_THROW(Store::create(path, "ann", "Acme")) << path;
        EXPECT_FALSE(fs::exists(pathOf(round * perRound + i + 1)));
        break;
      }
      ++whole;
      auto s = Store::open(path, "bob");
      EXPECT_EQ(s->schema(), 6) << path;
      EXPECT_EQ(s->company(), "Acme") << path;
      EXPECT_EQ(s->db->query("SELECT value FROM meta WHERE key = 'made'").size(), 1u) << path;
    }
    EXPECT_GE(whole, finished);
    EXPECT_LT(whole, perRound);
  }
}

TEST(StoreOperation, InsideACallersLevelItOnlyCounts) {
  auto s = Store::create(":memory:", "ann", "Acme");
  s->begin();
  int64_t part = s->addPart("R", "", "", "", "", "piece", std::nullopt, "");
  int64_t place = s->addPlace("Shelf", std::nullopt, "");
  s->setCount(part, place, 3, false);
  EXPECT_EQ(s->depth, 1);
  s->end(false);  // the caller's level rolls all three back
  EXPECT_EQ(s->db->query("SELECT * FROM parts").size(), 0u);
  EXPECT_EQ(s->history().size(), 0u);
}
