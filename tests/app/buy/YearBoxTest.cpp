// The year export box: the year it starts with, what it passes to the
// engine (trimmed), where the folder goes (never outside the chosen one),
// its result line, cancelling and failures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <set>

#include "app/buy/YearBox.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Ui.h"
#include "buy/BuyTest.h"

using namespace bc;
using namespace bc::app;
namespace fs = std::filesystem;

namespace {

// Presses the export button with a fake folder dialog in place and compares what lands on disk
// with the result line and the model's problem. A test queues the dialog's answer before the
// click; with none queued the click counts as cancelled. The folders lie under the scratch path,
// so a listing taken before and after shows whether anything was written beside the chosen folder.
class YearBoxTest : public test::BuyTest {
protected:
  YearBox box{model};
  FilePanels::Fake panels;
  // A test may point this elsewhere before it exports, but must then create the folder itself, as
  // SetUp() makes just this one.
  std::string chosen = scratch.path("books");

  void SetUp() override {
    fs::create_directories(chosen);
    box.show();
  }
  // Exports what the field says into the chosen folder.
  void exportYear(const QString& year) {
    box.yearField()->setText(year);
    panels.answers = {QString::fromStdString(chosen)};
    QTest::mouseClick(box.goButton(), Qt::LeftButton);
  }
  // Lists files and folders at all depths by their path relative to folder, so that two listings
  // can be compared as sets.
  static std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) out.insert(fs::relative(e.path(), folder).string());
    return out;
  }
  // Counts newline characters, so a last line without one is not counted. A header alone gives 1,
  // a header and one order give 2.
  static size_t lineCount(const std::string& path) {
    const std::string text = test::readFile(path);
    return size_t(std::count(text.begin(), text.end(), '\n'));
  }
};

TEST_F(YearBoxTest, ExportsTheTrimmedYearIntoTheChosenFolder) {
  EXPECT_EQ(box.yearField()->text().toStdString(), Buy::today().substr(0, 4));
  EXPECT_TRUE(box.madeLabel()->isHidden());
  const int64_t o = order(vendor("Voltmere"), "A");
  // The date is set by hand so that the order belongs to 2025 whatever day the test runs.
  Buy::updateOrder(*store, o, {{"placed", std::string("2025-02-03")}});

  exportYear(" 2025\t");
  ASSERT_EQ(panels.asked.size(), 1u);
  EXPECT_EQ(panels.asked[0].kind, FilePanels::Kind::chooseFolder);
  // The typed " 2025\t" must give one space between company and year and nothing after it.
  const std::string folder = chosen + "/Acme 2025";
  EXPECT_EQ(lineCount(folder + "/orders.csv"), 2u) << "the header and the order";
  EXPECT_FALSE(box.madeLabel()->isHidden());
  EXPECT_EQ(box.madeLabel()->text(), Ui::word("year_done", {{"folder", folder}}));
  EXPECT_FALSE(model.problem());

  // Again into the same folder, and a year without orders: done each time.
  exportYear("2025");
  EXPECT_EQ(box.madeLabel()->text(), Ui::word("year_done", {{"folder", folder}}));
  exportYear("1999");
  EXPECT_TRUE(fs::is_directory(chosen + "/Acme 1999/receipts"));
  EXPECT_EQ(lineCount(chosen + "/Acme 1999/orders.csv"), 1u);
}

TEST_F(YearBoxTest, AFolderPathThatLooksLikeMarkupShowsAsTyped) {
  chosen = scratch.path("<b>books</b>");
  fs::create_directories(chosen);
  exportYear("2025");
  const QString shown = Ui::word("year_done", {{"folder", chosen + "/Acme 2025"}});
  EXPECT_EQ(box.madeLabel()->text(), shown);
  // text() returns the same string in either format, so this check is what shows that the tags
  // appear as characters instead of turning the path bold.
  EXPECT_EQ(box.madeLabel()->textFormat(), Qt::PlainText);
}

TEST_F(YearBoxTest, NothingIsWrittenOutsideTheChosenFolder) {
  // Without the company's name in front, the typed text alone makes the folder's name, which is
  // the hardest case for a path that tries to climb out.
  store->db->query("UPDATE meta SET value = '' WHERE key = 'company'");
  order(vendor("Voltmere"), "A");
  const auto around = entries(scratch.path());
  struct Case {
    const char* year;
    const char* folder; // where it goes inside the chosen folder
  } cases[] = {{"..", "Brindlecove"}, {"", "Brindlecove"}, {"../../x", "..-..-x"}, {"20245", "20245"}};
  // Each slash becomes a hyphen, so "../../x" turns into the single name "..-..-x", and ".." alone
  // gives way to a fixed name. "20245" is no four-digit year but is a harmless name and stays as
  // it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    exportYear(c.year);
    EXPECT_FALSE(model.problem());
    EXPECT_TRUE(fs::is_regular_file(chosen + "/" + c.folder + "/orders.csv"));
    EXPECT_EQ(lineCount(chosen + "/" + c.folder + "/orders.csv"), 1u) << "no order of such a year: the header alone";
    EXPECT_EQ(lineCount(chosen + "/" + c.folder + "/totals-by-vendor.csv"), 1u);
  }
  auto after = entries(scratch.path());
  // The prefix ends in a slash, so the entry "books" itself stays in both listings, while a
  // sibling such as "books2" would show up as a difference.
  std::erase_if(after, [](const std::string& e) { return e.rfind("books/", 0) == 0; });
  EXPECT_EQ(after, around) << "only inside the chosen folder";
}

TEST_F(YearBoxTest, CancellingDoesNothingAndAFailureKeepsTheLastLine) {
  const int64_t version = model.version();
  box.yearField()->setText("2025");
  QTest::mouseClick(box.goButton(), Qt::LeftButton); // no answer: cancelled
  EXPECT_EQ(model.version(), version);
  EXPECT_TRUE(box.madeLabel()->isHidden());
  EXPECT_FALSE(model.problem());

  // A successful export first, so that there is a line for the failure to keep.
  exportYear("2025");
  const QString done = box.madeLabel()->text();
  // A parent that is a file: the folder cannot be made.
  test::writeFile(scratch.path("file"), "x");
  box.yearField()->setText("2024");
  panels.answers = {QString::fromStdString(scratch.path("file"))};
  QTest::mouseClick(box.goButton(), Qt::LeftButton);
  EXPECT_TRUE(model.problem());
  // The line still names the 2025 export although the field now says 2024.
  EXPECT_EQ(box.madeLabel()->text(), done);
}

} // namespace
