// The print box: typed copies, first cell and nudges read strictly; each
// edit of the printer or a nudge is one change of "labels.json"; label pages
// and test pages go through the save panel, are written and opened, and only
// label pages say what was made.
#include <gtest/gtest.h>

#include <QLabel>
#include <cmath>
#include <filesystem>
#include <regex>

#include "app/model/Model.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Opener.h"
#include "app/widgets/Ui.h"
#include "labels/LabelsTest.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Types into the print box and follows the values to the settings file, the save panel and the
// finished PDF. Two fakes stand in for the desktop: one answers the save panel and keeps what it
// was asked, the other records the files that would be opened. A test therefore sets the panel's
// answer before it presses a button. Nudges are stored by printer and stock together, so changing
// either one changes the numbers shown. Making files must leave the settings and the store alone.
class PrintBoxTest : public test::LabelsTest {
protected:
  FilePanels::Fake panels;
  Opener::Fake opened;

  // Reads the file anew each time and sets the printer only on the loaded copy, so a nudge can be
  // looked up for any printer without changing the file.
  std::array<double, 2> stored(const std::string& printer = "My printer", const std::string& stock = "avery-6467") {
    LabelSettings s = LabelSettings::load();
    s.printer = printer;
    return s.nudgeFor(stock);
  }
  static size_t pagesIn(const std::string& pdf) {
    const std::string bytes = test::readFile(pdf);
    // Matches one page object each. The page tree's "/Type /Pages" does not fit, because a space
    // must follow "Page". The count relies on these entries being plain text in this order.
    static const std::regex page("/Type /Page /Parent");
    return size_t(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
  }
};

TEST_F(PrintBoxTest, TypedNumbersReadStrictly) {
  // The value to keep when a text cannot be read. No readable text below gives 2.5, so a kept
  // value cannot be taken for a parsed one.
  const double was = 2.5;
  // 400 nines would overflow to infinity. The string must outlive the table, which holds only a
  // pointer to its characters.
  const std::string tooLong(400, '9'); // beyond any double
  struct Case {
    const char* typed;
    double nudge;
  } nudges[] = {
      {"1,5", 1.5}, {"-0.75", -0.75}, {"+2", 2},   {".5", 0.5},  {"5.", 5},      {"", 0},         {"-", 0},
      {"a", was},   {"nan", was},     {"inf", was}, {"-inf", was}, {"1e3", was}, {" 1", was},     {"1.2.3", was},
      {"+", was},   {"0x10", was},    {"1,5,0", was}, {tooLong.c_str(), was},
  };
  for (const auto& c : nudges) {
    const double got = PrintBox::nudgeOf(QString::fromUtf8(c.typed), was);
    EXPECT_EQ(got, c.nudge) << c.typed;
    // Zero must come out as plain zero. A lone "-" counts as zero too, and must not leave its sign
    // behind.
    EXPECT_FALSE(std::signbit(got) && got == 0) << c.typed;
  }
  EXPECT_FALSE(std::signbit(PrintBox::nudgeOf("-0", was))) << "no -0 in the file";

  struct Count {
    const char* typed;
    int64_t copies;
    // Counted from 0 while the typing counts from 1, so "3" gives 2. What is unreadable or below 1
    // gives the first cell and one copy. The lowest 64-bit number is among the cases because
    // taking one from it would overflow.
    int64_t firstCell;
  } counts[] = {
      {"3", 3, 2},   {"1", 1, 0},   {"0", 1, 0},   {"-2", 1, 0},  {"", 1, 0},    {"2.5", 1, 0}, {" 2", 1, 0},
      {"abc", 1, 0}, {"+5", 5, 4},  {"5", 5, 4},   {"-4", 1, 0},  {"x", 1, 0},
      {"-9223372036854775808", 1, 0}, {"9223372036854775807", 9223372036854775807, 9223372036854775806},
      {"99999999999999999999", 1, 0},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(PrintBox::copiesOf(c.typed), c.copies) << c.typed;
    EXPECT_EQ(PrintBox::firstCellOf(c.typed), c.firstCell) << c.typed;
  }

  EXPECT_EQ(PrintBox::fileName("Labels", "Avery 5160"), "Labels Avery 5160.pdf") << "an ordinary name unchanged";
  // The slash and the colon each become a hyphen, so the stock's name cannot split the path.
  EXPECT_EQ(PrintBox::fileName("Test page", "A4/Letter: 3x8"), "Test page A4-Letter- 3x8.pdf") << "no folder";
}

TEST_F(PrintBoxTest, EachNudgeEditIsWrittenAndTheFileAlwaysReadsBack) {
  struct Step {
    int field;
    const char* typed;
    // The steps build on each other: an edit of one field keeps the other's number. "a", "nan" and
    // "inf" keep 1.5, whereas an emptied field or a lone "-" sets 0.
    std::array<double, 2> nudge; // stored afterwards for the printer and stock
  } steps[] = {
      {0, "1,5", {1.5, 0}}, {1, "-0.5", {1.5, -0.5}}, {0, "a", {1.5, -0.5}}, {0, "nan", {1.5, -0.5}},
      {0, "inf", {1.5, -0.5}}, {0, "", {0, -0.5}},  {1, "-", {0, 0}},        {1, "2", {0, 2}},
  };
  for (const auto& s : steps) {
    // Written on every edit, also when it keeps the value.
    fs::remove(LabelSettings::file());
    type(print().nudgeField(s.field), s.typed);
    ASSERT_TRUE(fs::exists(LabelSettings::file())) << s.typed;
    // Decoding gives nothing for a text it cannot read. JSON has no form for "nan" or "inf", so
    // storing one of them would spoil the whole file.
    EXPECT_TRUE(LabelSettings::decode(test::readFile(LabelSettings::file()))) << s.typed;
    EXPECT_EQ(stored(), s.nudge) << s.typed;
    EXPECT_EQ(print().nudge(), s.nudge) << s.typed;
    EXPECT_EQ(print().nudgeField(s.field)->text().toStdString(), s.typed) << "the typing stays as typed";
  }
  EXPECT_EQ(model.version(), 0) << "the store is not touched";
}

TEST_F(PrintBoxTest, ThePrinterAndStockKeyTheNudge) {
  // Both are stored before print() is first called, so the box starts with the first one's
  // numbers.
  LabelSettings::setNudge("My printer", "avery-6467", 1.5, -0.25);
  LabelSettings::setNudge("My printer", "letter-2x10-4x1", 3, 3);
  EXPECT_EQ(print().nudgeField(0)->text(), "1.5");
  EXPECT_EQ(print().nudgeField(1)->text(), "-0.25");

  type(print().printerField(), "Zebra");
  EXPECT_EQ(LabelSettings::load().printer, "Zebra");
  // No nudge is stored for this printer, so the fields go to 0. The numbers of "My printer" stay
  // in the file and return with its name.
  EXPECT_EQ(print().nudgeField(0)->text(), "0");
  EXPECT_EQ(print().nudgeField(1)->text(), "0");
  type(print().printerField(), "My printer");
  EXPECT_EQ(print().nudgeField(0)->text(), "1.5");

  pick(screen().stockPicker(), "letter-2x10-4x1");
  EXPECT_EQ(print().nudgeField(0)->text(), "3") << "each stock its own nudge";
  pick(screen().stockPicker(), "a4-3x8-70x37");
  EXPECT_EQ(print().nudgeField(0)->text(), "0");

  // A nudge saved meanwhile by the settings window is not lost by the
  // screen's next edit: each edit changes the file as it stands.
  LabelSettings::setNudge("Other", "avery-6467", 7, 7);
  // The stock on screen is still "a4-3x8-70x37", so the edit goes to that key as 0 and 1. The
  // three nudges stored from outside must come through it unchanged.
  type(print().nudgeField(1), "1");
  const LabelSettings file = LabelSettings::load();
  EXPECT_EQ(file.nudge.at("Other|avery-6467"), (std::vector<double>{7, 7}));
  EXPECT_EQ(file.nudge.at("My printer|a4-3x8-70x37"), (std::vector<double>{0, 1}));
  EXPECT_EQ(file.nudge.at("My printer|avery-6467"), (std::vector<double>{1.5, -0.25}));
}

TEST_F(PrintBoxTest, MakingLabelsThroughTheSavePanel) {
  const int64_t a = part("A"), b = part("B"), c = part("C");
  part("D"); // not chosen
  struct Case {
    const char* name;
    const char* copies;
    const char* start;
    // Three parts are ticked, so this is three times the copies as read: "3" makes 9, and " 2" is
    // not a number and makes 3.
    int64_t count; // labels made
    // The sheet has 80 cells. Six labels from cell 80 put one on the first page and five on the
    // second. A start past the end is taken as cell 80, so three labels need two pages as well.
    size_t pages;
  } cases[] = {
      {"copies 3", "3", "1", 9, 1},
      {"three parts twice are six", "2", "1", 6, 1},
      {"copies with a blank are one", " 2", "1", 3, 1},
      {"copies 2.5 are one", "2.5", "", 3, 1},
      {"the last cell first", "2", "80", 6, 2},
      {"past the last cell is the last", "1", "9223372036854775807", 3, 2},
      {"the smallest start is the first cell", "1", "-9223372036854775808", 3, 1},
  };
  // Ticked once for all the cases, since making labels does not clear the choice.
  for (int64_t id : {c, a, b}) tick(id);
  const size_t before = history();
  test::Scratch files;
  int n = 0;
  for (const auto& k : cases) {
    type(print().copiesField(), k.copies);
    type(print().startField(), k.start);
    // Each case gets a file of its own, so a PDF left by an earlier one cannot pass for its
    // result.
    const std::string path = files.path("labels-" + std::to_string(++n) + ".pdf");
    panels.answers = {QString::fromStdString(path)};
    print().makeButton()->click();
    EXPECT_EQ(model.problem(), std::nullopt) << k.name;
    ASSERT_FALSE(panels.asked.empty());
    EXPECT_EQ(panels.asked.back().kind, FilePanels::Kind::saveFile);
    EXPECT_EQ(panels.asked.back().proposed.toStdString(), "Labels " + screen().stock()->name + ".pdf");
    EXPECT_EQ(panels.asked.back().filters, FilePanels::pdfFiles());
    EXPECT_EQ(pagesIn(path), k.pages) << k.name;
    ASSERT_FALSE(opened.opened.empty());
    EXPECT_EQ(opened.opened.back(), QUrl::fromLocalFile(QString::fromStdString(path))) << k.name;
    const QString made = Ui::word("labels_made", {{"count", std::to_string(k.count)},
                                                  {"pages", std::to_string(k.pages)},
                                                  {"file", path}});
    EXPECT_EQ(print().made(), made) << k.name;
    EXPECT_EQ(print().madeLabel()->text(), made) << k.name;
  }
  EXPECT_FALSE(fs::exists(LabelSettings::file())) << "making files writes no settings";
  EXPECT_EQ(history(), before) << "nor anything in the store";
}

TEST_F(PrintBoxTest, WhatMakesNoLabelFile) {
  const int64_t a = part("A"), b = part("B");
  tick(a);
  tick(b);
  test::Scratch files;
  const std::string path = files.path("labels.pdf");
  type(print().copiesField(), "2");
  panels.answers = {QString::fromStdString(path)};
  // Makes one file that succeeds, so there is a message for the failing cases below to leave in
  // place.
  print().makeButton()->click();
  const auto made = print().made();
  ASSERT_TRUE(made);

  struct Case {
    const char* name;
    std::function<void()> before;
    // The number of copies is checked before the panel opens. That no part is left comes out only
    // after a path was given, so the panel is asked in that case.
    bool asked;                  // the save panel opened
    std::optional<std::string> problem;
  } cases[] = {
      {"a cancelled panel", [&] { panels.answers = {std::nullopt}; }, true, std::nullopt},
      {"too many copies", [&] { type(print().copiesField(), "1001"); }, false,
       Words::t("labels_copies_max", {{"max", "1000"}})},
      {"every chosen part gone", [&] {
         type(print().copiesField(), "1");
         // The parts go after they were ticked. They stay chosen but are left out of the labels,
         // so with both gone nothing remains to print.
         store->markGone("parts", a);
         store->markGone("parts", b);
         panels.answers = {QString::fromStdString(files.path("none.pdf"))};
       }, true, Words::t("labels_none")},
  };
  for (const auto& c : cases) {
    c.before();
    const size_t asked = panels.asked.size(), opens = opened.opened.size();
    // Cleared before each press, so a problem from the case before cannot be taken for this one's.
    model.setProblem(std::nullopt);
    print().makeButton()->click();
    EXPECT_EQ(panels.asked.size(), asked + (c.asked ? 1 : 0)) << c.name;
    EXPECT_EQ(model.problem(), c.problem) << c.name;
    EXPECT_EQ(opened.opened.size(), opens) << c.name;
    EXPECT_EQ(print().made(), made) << c.name << ": the message stays";
  }
  // The path was answered, but with no label to print not even an empty file may be left there.
  EXPECT_FALSE(fs::exists(files.path("none.pdf")));
}

TEST_F(PrintBoxTest, ATestPageIsSavedButMakesNoMessage) {
  LabelStock own = LabelsView::blankStock();
  own.name = "A4/Letter: 3x8";
  own.kind = "roll";
  // As a roll, the stock is complete with a label width and height, which is enough for a test
  // page.
  own.labelW = 2;
  own.labelH = 1;
  const std::string id = Labels::saveStock(*store, own);
  // Stored before the screen is built, so the test page is made for a stock that has a nudge.
  LabelSettings::setNudge("My printer", id, 1, 1);
  screen();
  pick(screen().stockPicker(), id);
  EXPECT_FALSE(print().makeButton()->isEnabled()) << "nothing chosen";
  ASSERT_TRUE(print().testButton()->isEnabled());

  test::Scratch files;
  const std::string path = files.path("test.pdf");
  panels.answers = {QString::fromStdString(path)};
  print().testButton()->click();
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].proposed, "Test page A4-Letter- 3x8.pdf");
  EXPECT_EQ(pagesIn(path), 1u);
  EXPECT_EQ(opened.opened.size(), 1u);
  EXPECT_EQ(print().made(), std::nullopt);
  EXPECT_TRUE(print().madeLabel()->isHidden());

  // A file that cannot be written says so, and opens nothing.
  panels.answers = {QString::fromStdString(files.path("no/such/folder/test.pdf"))};
  // The folder does not exist, so the file cannot be created although the panel gave a path.
  print().testButton()->click();
  ASSERT_TRUE(model.problem());
  // Tests only the beginning of the message, so whatever follows it may vary.
  EXPECT_EQ(model.problem()->rfind("Could not write ", 0), 0u) << *model.problem();
  // Still the one file from the first test page.
  EXPECT_EQ(opened.opened.size(), 1u);
}

} // namespace
