// "ui.json": its exact written form and mode, reading with one bad value
// voiding the file, an unreadable file kept aside, and the share record made
// on first need.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "AppTest.h"
#include "kit/Leftovers.h"
#include "app/model/UISettings.h"

using namespace bc;
using namespace bc::app;
using bc::test::mode;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// The tests write ui.json either through save() or as raw text, then compare the exact file, the
// loaded record or the list of files in the folder. The folder does not exist at first; saving
// makes it.
class UISettingsTest : public test::SettingsTest {
protected:
  std::string file = folder + "/ui.json";

  // Compares the whole folder at once, so an unexpected extra file fails a test. The iterator
  // throws if the folder does not exist.
  std::set<std::string> folderEntries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(UISettingsTest, FolderAndFileFollowTheEnvironment) {
  EXPECT_EQ(UISettings::folder(), folder);
  EXPECT_EQ(UISettings::file(), file);
  EXPECT_FALSE(fs::exists(folder)) << "reading the folder creates nothing";
  test::ScopedEnv unset("BC_SUPPORT", std::nullopt);
  // Only the end of the default path is checked, because its beginning depends on the user's
  // environment.
  EXPECT_TRUE(UISettings::folder().ends_with("/Brindlecove")) << UISettings::folder();
}

TEST_F(UISettingsTest, WritesTheWholeRecordInItsExactFormOwnerOnly) {
  UISettings s;
  s.store = "/home/ann/Stock/Acme.brindlecove";
  // A letter outside ASCII is written as it is, while the quotes and the tab are escaped.
  s.who = "Zoë \"Z\"\t";
  s.mode = "sections";
  s.single = "#D9992B";
  // Keys come out sorted, so "buy" is written before "parts" here. The list in "order" below keeps
  // its given sequence.
  s.sections = std::map<std::string, std::string>{{"parts", "#445566"}, {"buy", "#112233"}};
  s.order = std::vector<std::string>{"parts", "buy"};
  s.appearance = "dark";
  s.share = ShareSettings{true, "ABCD-EFGH-JKLM-NPQR", 7341};
  s.join = JoinSettings{"192.168.1.5", "WXYZ-2345-6789-ABCD"};
  s.backup = BackupSettings{true, "/media/backup"};
  s.save();

  EXPECT_EQ(readFile(file), R"({
  "appearance" : "dark",
  "backup" : {
    "folder" : "\/media\/backup",
    "on" : true
  },
  "join" : {
    "address" : "192.168.1.5",
    "key" : "WXYZ-2345-6789-ABCD"
  },
  "mode" : "sections",
  "order" : [
    "parts",
    "buy"
  ],
  "sections" : {
    "buy" : "#112233",
    "parts" : "#445566"
  },
  "share" : {
    "key" : "ABCD-EFGH-JKLM-NPQR",
    "on" : true,
    "port" : 7341
  },
  "single" : "#D9992B",
  "store" : "\/home\/ann\/Stock\/Acme.brindlecove",
  "who" : "Zoë \"Z\"\t"
}
)");
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_EQ(UISettings::load(), s) << "slashes and escapes read back unchanged";
  // Owner only whatever the umask and whatever mode the file had.
  fs::permissions(file, fs::perms::all);
  // With a umask of 0 the system removes no permission bits, so 0600 can only come from save()
  // itself. The umask belongs to the whole process and is put back at once.
  const mode_t umask = ::umask(0);
  s.save();
  ::umask(umask);
  EXPECT_EQ(mode(file), 0600u);
  // Written through a temporary file that was renamed: nothing else is left.
  EXPECT_EQ(folderEntries(), std::set<std::string>{"ui.json"});

  // Absent values are left out; empty objects and lists stay short.
  UISettings few;
  // Present but empty differs from absent: these two are written as {} and [], while absent values
  // leave no key.
  few.sections = std::map<std::string, std::string>{};
  few.order = std::vector<std::string>{};
  few.save();
  EXPECT_EQ(readFile(file), "{\n  \"order\" : [],\n  \"sections\" : {}\n}\n");
  EXPECT_EQ(mode(file), 0600u);
  // save() replaces the whole record and does not merge, so whoever changes one value must load
  // the others first.
  UISettings{}.save();
  EXPECT_EQ(readFile(file), "{}\n");
}

TEST_F(UISettingsTest, OneBadValueVoidsTheWholeFile) {
  struct Case {
    const char* text;
    std::optional<UISettings> expected;  // absent: every value absent
  };
  UISettings who;
  who.who = "Ann";
  UISettings joined;
  joined.join = JoinSettings{"host", "key"};
  UISettings farPort;
  // Loading checks that the port is a whole number, not that it is usable: 70000 is read back
  // unchanged, although validPort would refuse it.
  farPort.share = ShareSettings{false, "K", 70000};
  UISettings slashes;
  slashes.store = "/a/b.brindlecove";
  // Many bad rows also hold a good "who", so a loader that skipped only the bad value would return
  // "Ann" and fail. A null "store" counts as absent, but a null "port" voids the file, because a
  // share record needs all its values. Unknown keys such as "later" and "note" are ignored.
  const Case cases[] = {
      {"not json", std::nullopt},
      {"[]", std::nullopt},
      {R"({"store": 5, "who": "Ann"})", std::nullopt},
      {R"({"order": {"a": "b"}, "who": "Ann"})", std::nullopt},
      {R"({"order": ["parts", 3], "who": "Ann"})", std::nullopt},
      {R"({"sections": {"parts": 3}, "who": "Ann"})", std::nullopt},
      {R"({"share": {"on": true, "key": "K"}, "who": "Ann"})", std::nullopt},
      {R"({"share": {"on": true, "key": "K", "port": null}, "who": "Ann"})", std::nullopt},
      {R"({"share": {"on": 1, "key": "K", "port": 7341}, "who": "Ann"})", std::nullopt},
      {R"({"share": {"on": true, "key": "K", "port": 7341.5}, "who": "Ann"})", std::nullopt},
      {R"({"backup": {"on": false}, "who": "Ann"})", std::nullopt},
      {R"({"join": "host", "who": "Ann"})", std::nullopt},
      {R"({"store": null, "who": "Ann", "later": [1, 2]})", who},
      {R"({"join": {"address": "host", "key": "key", "note": 1}})", joined},
      {R"({"share": {"on": false, "key": "K", "port": 70000}})", farPort},
      {R"({"store": "\/a\/b.brindlecove"})", slashes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(file, c.text);
    EXPECT_EQ(UISettings::load(), c.expected.value_or(UISettings{}));
  }
  fs::remove(file);
  EXPECT_EQ(UISettings::load(), UISettings{}) << "a missing file";
}

TEST_F(UISettingsTest, AnUnreadableFileIsCopiedAsideBeforeItIsReplaced) {
  // The share record has no port, so the file is valid JSON and still counts as unreadable.
  writeFile(file, R"({"store": "\/home\/ann\/Acme.brindlecove", "share": {"on": true, "key": "SECRET"}})");
  UISettings s = UISettings::load();
  EXPECT_EQ(s, UISettings{});
  s.who = "Ann";
  // The loaded record looks the same as one from a missing file, so save() has to find out from
  // the file on disk that a copy is needed.
  s.save();
  EXPECT_EQ(readFile(file), "{\n  \"who\" : \"Ann\"\n}\n");
  EXPECT_EQ(readFile(file + ".unreadable"),
            R"({"store": "\/home\/ann\/Acme.brindlecove", "share": {"on": true, "key": "SECRET"}})");
  EXPECT_EQ(mode(file + ".unreadable"), 0600u) << "the copy may hold a key";

  // A readable file is replaced without a copy; a second unreadable one
  // does not overwrite the first copy.
  s.who = "Bo";
  s.save();
  writeFile(file, "{ broken");
  // The first copy has taken the plain name, so this one gets "-2" and both survive.
  UISettings{}.save();
  EXPECT_EQ(readFile(file + ".unreadable-2"), "{ broken");
  EXPECT_EQ(folderEntries(), (std::set<std::string>{"ui.json", "ui.json.unreadable", "ui.json.unreadable-2"}));
}

TEST_F(UISettingsTest, SavingClearsWhatKilledSavesOfTheFileLeft) {
  fs::create_directories(folder);
  // Leftovers carry a process number. One that has ended is used, as no running save can own these
  // files.
  const long ended = test::endedProcess();
  test::leftover(file, "tmp", ended, 11);
  // Differs from the one above only in its last number, 5 instead of 11, and has to stay.
  fs::path young = test::leftover(file, "tmp", ended, 5);
  // Saving ui.json clears leftovers of that file only, so this one stays although it has the same
  // number, 11, as the one that goes.
  fs::path labels = test::leftover(folder + "/labels.json", "tmp", ended, 11);
  // A name of the form older copies used stays.
  const std::string older = "ui.json.tmp-" + std::to_string(ended) + "-1";
  writeFile(folder + "/" + older, "{}");
  UISettings{}.save();
  EXPECT_EQ(folderEntries(),
            (std::set<std::string>{"ui.json", young.filename().string(), labels.filename().string(), older}));
}

TEST_F(UISettingsTest, AFileThatCannotBeCopiedAsideIsNotReplaced) {
  // A folder where the file should be can be neither read nor copied.
  fs::create_directories(file);
  UISettings s;
  s.who = "Ann";
  // With no copy possible, save() gives up without throwing and leaves what is there.
  s.save();
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(UISettingsTest, TheShareRecordIsWrittenOnFirstNeed) {
  UISettings before;
  before.who = "Ann";
  before.save();

  // Reading the share settings also writes: the new record is added to the file at once, and "who"
  // is kept.
  ShareSettings share = UISettings::shareSettings();
  EXPECT_FALSE(share.on);
  EXPECT_EQ(share.port, 7341);
  // The key is made during the call, so the expected text takes it from the returned record.
  EXPECT_EQ(readFile(file), "{\n  \"share\" : {\n    \"key\" : \"" + share.key +
                                "\",\n    \"on\" : false,\n    \"port\" : 7341\n  },\n  \"who\" : \"Ann\"\n}\n");
  // Without the stored record, a later call could hand out another key than the one already given
  // to others.
  EXPECT_EQ(UISettings::shareSettings(), share) << "the second call finds the record";

  // A record that lacks its port voids the file: the next need writes a file
  // holding only a new record, and keeps the old file aside.
  writeFile(file, R"({"who": "Ann", "share": {"on": true, "key": "OLD"}})");
  // Since the whole file is void, the old key is not reused and the new record starts switched
  // off.
  ShareSettings fresh = UISettings::shareSettings();
  EXPECT_NE(fresh.key, "OLD");
  EXPECT_FALSE(fresh.on);
  UISettings only;
  only.share = fresh;
  // Comparing the whole record shows that "who" is gone from ui.json too; it remains only in the
  // copy kept aside.
  EXPECT_EQ(UISettings::load(), only);
  EXPECT_TRUE(fs::exists(file + ".unreadable"));
}

// A port is a 16-bit number, so 65535 is the highest, and 0 names no port that others could
// connect to.
TEST(ShareSettings, UsablePortsAreOneTo65535) {
  EXPECT_FALSE(ShareSettings::validPort(0));
  EXPECT_TRUE(ShareSettings::validPort(1));
  EXPECT_TRUE(ShareSettings::validPort(65535));
  EXPECT_FALSE(ShareSettings::validPort(65536));
  EXPECT_FALSE(ShareSettings::validPort(-1));
}

} // namespace
