// "labels.json": reading with its defaults, the exact text after each edit,
// and two writers that no longer erase each other's changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "AppTest.h"
#include "app/model/LabelSettings.h"

using namespace bc;
using namespace bc::app;
using bc::test::mode;
using bc::test::readFile;
using bc::test::writeFile;
namespace fs = std::filesystem;

namespace {

// The tests put a labels.json into the settings folder of the base class, as raw text or through
// the static LabelSettings edits, and compare what is read back or the file's full text. The
// setters change the file, not a loaded value, so a copy taken earlier goes stale and has to be
// loaded again. Because whole values and whole texts are compared, a changed key order, indent or
// escape fails here as well as a changed value.
class LabelSettingsTest : public test::SettingsTest {
protected:
  // The LabelSettings calls take no path, so this has to name the very file they find by
  // themselves.
  std::string file = folder + "/labels.json";
};

TEST_F(LabelSettingsTest, ReadsWithDefaultsAsAWhole) {
  const LabelSettings defaults;
  EXPECT_EQ(defaults.printer, "My printer");
  EXPECT_TRUE(defaults.nudge.empty());
  EXPECT_FALSE(defaults.stock);
  EXPECT_EQ(LabelSettings::load(), defaults) << "no file";

  LabelSettings shed;
  shed.printer = "Shed";
  LabelSettings full;
  full.printer = "Zebra / 2";
  full.nudge = {{"Zebra / 2|avery-6467", {1.5, -0.5}}, {"Old|roll-1", {2, 0}}};
  full.stock = "roll-1";
  struct Case {
    const char* text;
    LabelSettings expected;
  };
  // A file counts as a whole or not at all: "printer" and "nudge" must both be there and well
  // formed, so a good "Shed" without "nudge" still loads as "My printer". Only "stock" may be
  // missing or null, and an unknown key such as "paper" is passed over.
  const Case cases[] = {
      {"", defaults},
      {"[1]", defaults},
      {R"({"printer": "Shed"})", defaults},
      {R"({"nudge": {}})", defaults},
      {R"({"printer": 3, "nudge": {}})", defaults},
      {R"({"printer": "Shed", "nudge": {"Shed|a": "right"}})", defaults},
      {R"({"printer": "Shed", "nudge": {"Shed|a": [1, "a"]}})", defaults},
      {R"({"printer": "Shed", "nudge": {}, "stock": 4})", defaults},
      {R"({"printer": "Shed", "nudge": {}, "stock": null, "paper": "A4"})", shed},
      {R"({"printer": "Zebra \/ 2", "stock": "roll-1",
           "nudge": {"Zebra \/ 2|avery-6467": [1.5, -0.5], "Old|roll-1": [2, 0]}})",
       full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(file, c.text);
    EXPECT_EQ(LabelSettings::load(), c.expected);
  }
}

TEST_F(LabelSettingsTest, EachEditWritesTheExactText) {
  // Fixes the mode the test expects, 0666 less 022 being 0644, and keeps the old mask to put back
  // at the end, since the mask belongs to the whole process.
  const mode_t umask = ::umask(022);
  LabelSettings::setPrinter("Zebra / Shed");
  EXPECT_EQ(readFile(file), "{\n  \"nudge\" : {},\n  \"printer\" : \"Zebra \\/ Shed\"\n}\n");
  EXPECT_EQ(mode(file), 0644u);

  LabelSettings::setNudge("Zebra / Shed", "avery-6467", 1.5, -0.5);
  // Added second but expected first in the text: the keys are written in sorted order, and "M"
  // comes before "Z". The whole number 2 is written without a decimal point.
  LabelSettings::setNudge("My printer", "roll-2", 2, -0.25);
  EXPECT_EQ(readFile(file), R"({
  "nudge" : {
    "My printer|roll-2" : [
      2,
      -0.25
    ],
    "Zebra \/ Shed|avery-6467" : [
      1.5,
      -0.5
    ]
  },
  "printer" : "Zebra \/ Shed"
}
)");

  LabelSettings::setStock("dymo-99012");
  // Takes the joined key as it stands in the file, where setNudge takes printer and paper apart.
  LabelSettings written = LabelSettings::removeNudge("My printer|roll-2");
  EXPECT_EQ(readFile(file), R"({
  "nudge" : {
    "Zebra \/ Shed|avery-6467" : [
      1.5,
      -0.5
    ]
  },
  "printer" : "Zebra \/ Shed",
  "stock" : "dymo-99012"
}
)");
  EXPECT_EQ(written, LabelSettings::load()) << "each edit returns what it wrote";

  LabelSettings::removeNudge("Zebra / Shed|avery-6467");
  // An empty stock drops the key rather than writing null, so the text is again that of the first
  // edit.
  LabelSettings::setStock(std::nullopt);
  EXPECT_EQ(readFile(file), "{\n  \"nudge\" : {},\n  \"printer\" : \"Zebra \\/ Shed\"\n}\n");
  EXPECT_EQ(mode(file), 0644u);

  // An ordinary file: what the umask leaves, as for any new file.
  ::umask(077);
  // The file was 0644 until now, so 0600 shows that a save does not carry the old file's mode
  // over.
  LabelSettings::setPrinter("Shed");
  EXPECT_EQ(mode(file), 0600u);
  ::umask(umask);
}

TEST_F(LabelSettingsTest, TwoWritersKeepEachOthersChanges) {
  // The labels screen loaded its copy, then the settings tab chose a stock;
  // the screen's nudge must not take the stock away again.
  LabelSettings screenCopy = LabelSettings::load();
  LabelSettings::setStock("roll-1");
  // Only the printer name comes from the stale copy, whose stock is still empty. The edit has to
  // start from the file as it is now, or "roll-1" would be lost.
  LabelSettings::setNudge(screenCopy.printer, "roll-1", 0.5, 0.5);
  LabelSettings now = LabelSettings::load();
  EXPECT_EQ(now.stock, "roll-1");
  EXPECT_EQ(now.nudgeFor("roll-1"), (std::array<double, 2>{0.5, 0.5}));

  // Not-finite nudges are refused and change nothing.
  LabelSettings::setNudge("My printer", "roll-1", NAN, 1);
  // The two calls each spoil a different number of the pair, so checking only one of them would
  // let the other through.
  LabelSettings::setNudge("My printer", "roll-1", 1, INFINITY);
  EXPECT_EQ(LabelSettings::load(), now);
}

TEST_F(LabelSettingsTest, NudgesFollowThePrinterName) {
  LabelSettings s;
  s.printer = "A|B";
  // The printer's name holds the separator itself, so a key can't be split back into its parts.
  // Lookup has to build the full key and compare that.
  s.nudge = {{"A|B|avery-6467", {1.5, -0.5}}, {"Old|avery-6467", {3, 3}}, {"A|B|odd", {1}}};
  EXPECT_EQ(LabelSettings::key("A|B", "avery-6467"), "A|B|avery-6467") << "no escaping";
  EXPECT_EQ(s.nudgeFor("avery-6467"), (std::array<double, 2>{1.5, -0.5}));
  EXPECT_EQ(s.nudgeFor("roll-1"), (std::array<double, 2>{0, 0}));
  EXPECT_EQ(s.nudgeFor("odd"), (std::array<double, 2>{0, 0})) << "an entry that is not two numbers";
  EXPECT_EQ(s.stockOrDefault(), "avery-6467");

  // Renaming the printer keeps the old name's nudges for when it comes back.
  s.save();
  LabelSettings renamed = LabelSettings::setPrinter("New");
  EXPECT_EQ(renamed.nudgeFor("avery-6467"), (std::array<double, 2>{0, 0}));
  // The one-number entry is among the three: it survives saving and loading, and only nudgeFor
  // treats it as no nudge.
  EXPECT_EQ(renamed.nudge.size(), 3u);
  EXPECT_EQ(LabelSettings::setPrinter("Old").nudgeFor("avery-6467"), (std::array<double, 2>{3, 3}));
}

TEST_F(LabelSettingsTest, AnUnreadableFileIsCopiedAsideBeforeItIsReplaced) {
  // The number in "stock" alone makes this file unreadable, though its printer and nudge are good.
  // Those would be gone after the edit without the copy.
  writeFile(file, R"({"printer": "Zebra", "nudge": {"Zebra|roll-1": [1, 2]}, "stock": 7})");
  LabelSettings::setPrinter("Shed");
  EXPECT_EQ(readFile(file + ".unreadable"), R"({"printer": "Zebra", "nudge": {"Zebra|roll-1": [1, 2]}, "stock": 7})");
  EXPECT_EQ(LabelSettings::load().printer, "Shed");
}

} // namespace
