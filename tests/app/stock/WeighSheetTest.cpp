// The weighing sheet: the count its fields give, its confirm button, and
// what it hands back.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QLabel>
#include <QTest>
#include <optional>
#include <vector>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/stock/WeighSheet.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Ui.h"

using namespace bc;
using namespace bc::app;

namespace {

// Types weights into a WeighSheet and checks the result it works out, the state and text of its
// button, and the value it passes to its callback. For grams the result is the total less the
// tare; for other units that difference is divided by the weight of one piece, taken from a
// counted sample, and rounded. open() makes a new sheet for each case, and its callback appends to
// handed, so an empty vector means that nothing was passed back.
class WeighSheetTest : public test::SettingsTest {
protected:
  // Declared before the model, which is initialised from it.
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  Model model{store, ":memory:"};
  QWidget window;
  std::vector<double> handed;

  WeighSheet* open(const std::string& unit) {
    window.show();
    // The window is the parent and owns the sheet. Its open() does not block, so the test can go
    // on to type into it.
    auto* sheet = new WeighSheet(model, unit, [this](double x) { handed.push_back(x); }, &window);
    sheet->open();
    return sheet;
  }
};

TEST_F(WeighSheetTest, WorksOutTheCountFromTheWeights) {
  struct Case {
    const char* unit;
    const char *n, *sample, *total, *tare;
    std::optional<double> count;
  };
  // 1e308 still fits a double, but at 0.001 a piece it makes 1e311 pieces, which overflows to
  // infinity.
  const std::string huge = "1" + std::string(308, '0');  // a weight a double holds, pieces it does not
  // The first case in full: 10 pieces weigh 4.2, so one weighs 0.42, and 130.2 - 4.2 = 126 makes
  // 300. Pieces are rounded to whole numbers, while grams keep their fraction, as in 250.5.
  const Case cases[] = {
      {"piece", "10", "4.2", "130.2", "4.2", 300},     // 126 / 0.42
      {"piece", "20", "10", "100", "", 200},            // an empty tare counts as 0
      {"piece", "~10", "4.2", "130.2", "4.2", 300},     // the approximate mark is dropped
      {"piece", "1", "2", "27", "2", 13},               // 12.5 pieces round up
      {"piece", "100", "100", "14.49", "2", 12},        // 12.49 pieces round down
      {"piece", "10", "4", "50", "50", std::nullopt},   // a total at the tare
      {"piece", "10", "4", "40", "50", std::nullopt},   // a total below the tare
      {"piece", "0", "4", "50", "", std::nullopt},      // no pieces in the sample
      {"piece", "10", "", "50", "", std::nullopt},      // no sample weight
      {"piece", "10", "heavy", "50", "", std::nullopt}, // a weight that does not read
      {"piece", "10", "4", "", "", std::nullopt},       // no total
      {"piece", "1", "0.001", huge.c_str(), "", std::nullopt}, // a count that is not finite
      {"gram", "", "", "250", "50", 200},
      {"gram", "", "", "250.5", "", 250.5},
      {"gram", "", "", "50", "50", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + c.n + " " + c.sample + " " + c.total + " " + c.tare);
    WeighSheet* sheet = open(c.unit);
    const bool grams = std::string(c.unit) == "gram";
    // A gram sheet has no sample fields and returns null for both, so these assertions also guard
    // the typing below.
    ASSERT_EQ(sheet->sampleCount() == nullptr, grams);
    ASSERT_EQ(sheet->sampleWeight() == nullptr, grams);
    if (!grams) {
      QTest::keyClicks(sheet->sampleCount(), c.n);
      QTest::keyClicks(sheet->sampleWeight(), c.sample);
    }
    QTest::keyClicks(sheet->totalWeight(), c.total);
    QTest::keyClicks(sheet->tareWeight(), c.tare);
    // Compared exactly, which works because piece counts are rounded to whole numbers and the gram
    // values have exact binary forms.
    EXPECT_EQ(sheet->result(), c.count);
    EXPECT_EQ(sheet->useButton()->isEnabled(), c.count.has_value());
    EXPECT_EQ(sheet->useButton()->text(),
              Ui::word("weigh_use", {{"count", c.count ? Words::number(*c.count) : std::string("\u2014")}}));
    // Closed by cancelling before the next case opens its own sheet, also when a result was ready
    // to use.
    sheet->reject();
    test::pump();
  }
  EXPECT_TRUE(handed.empty()) << "closing hands nothing back";
}

TEST_F(WeighSheetTest, UseHandsTheCountBackAndCloses) {
  WeighSheet* sheet = open("gram");
  // Becomes null when the sheet is deleted, which the raw pointer could not show.
  QPointer<WeighSheet> alive(sheet);
  EXPECT_EQ(sheet->title()->text(), Ui::word("weigh_title"));
  QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
  EXPECT_TRUE(handed.empty()) << "disabled without a result";
  QTest::keyClicks(sheet->totalWeight(), "250");
  QTest::keyClicks(sheet->tareWeight(), "50");
  // In a dialog, Return would press a default button, so this shows that the sheet has none that
  // takes it.
  QTest::keyClick(sheet->tareWeight(), Qt::Key_Return);
  EXPECT_TRUE(sheet->isVisible()) << "Return is no confirmation";
  QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
  // Closing only schedules the deletion; this carries it out so that the pointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(handed, std::vector<double>{200});
  EXPECT_TRUE(alive.isNull()) << "closed and gone";
}

TEST_F(WeighSheetTest, TheIntroAndFieldsFollowTheUnit) {
  struct Case {
    const char* unit;
    const char* intro;
    std::vector<const char*> labels;
  };
  // A metre is counted from a sample just like a piece; the gram sheet leaves the sample out.
  const Case cases[] = {{"piece", "weigh_intro", {"sample_n", "sample_w", "total_w", "tare_w"}},
                        {"metre", "weigh_intro", {"sample_n", "sample_w", "total_w", "tare_w"}},
                        {"gram", "weigh_grams_intro", {"total_w", "tare_w"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    WeighSheet* sheet = open(c.unit);
    QFormLayout* form = sheet->form();
    // Row 0 holds the intro across both columns, hence one row more than there are labels and the
    // shift by one when they are read.
    ASSERT_EQ(form->rowCount(), int(c.labels.size()) + 1);
    auto* intro = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::SpanningRole)->widget());
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->text(), Ui::word(c.intro));
    for (size_t i = 0; i < c.labels.size(); ++i) {
      auto* label = qobject_cast<QLabel*>(form->itemAt(int(i) + 1, QFormLayout::LabelRole)->widget());
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text(), Ui::word({"weigh_labels", c.labels[i]}));
    }
    // Four labels mean that the sample fields are there, so the sample count comes first;
    // otherwise it is the total weight.
    EXPECT_EQ(sheet->firstField(), c.labels.size() == 4 ? static_cast<QWidget*>(sheet->sampleCount()) : sheet->totalWeight());
    sheet->reject();
    test::pump();
  }
}

} // namespace
