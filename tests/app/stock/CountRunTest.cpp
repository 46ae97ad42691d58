// The count screen's run without a window: the steps through a queue, what
// each one stores, the tallies, and the line left when the run is over.
#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/stock/CountRun.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/stock/Counting.h"

using namespace bc;
using namespace bc::app;

namespace {

// Runs the count screen's logic without a window, against an in-memory store. Parts are stocked on
// one shelf, the queue is read back from the store, and begin() hands it to the run. The tests
// then drive next(), skip() and move() and compare the run's index and tallies, the model's
// problem and the store's history. Members are built in declaration order, so the store must come
// before the model, and the model before the run that reports through it.
class CountRunTest : public test::SettingsTest {
protected:
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  Model model{store, ":memory:"};
  CountRun run{model};
  int64_t shelf = store->addPlace("Shelf", std::nullopt, "");

  // Parts A, B, C... each with 7 on the shelf, queued in that order.
  std::vector<int64_t> stocked(int count) {
    std::vector<int64_t> parts;
    for (int i = 0; i < count; ++i) {
      parts.push_back(store->addPart(std::string(1, char('A' + i)), "", "", "", "", "piece", std::nullopt, ""));
      store->setCount(parts.back(), shelf, 7, false);
    }
    return parts;
  }
  // Reads the store at the moment of the call, so stock the shelf first.
  std::vector<CountItem> queue() { return Counting::queue(*store, shelf); }

  struct Stored {
    std::optional<double> qty;
    bool about;
    bool operator==(const Stored&) const = default;
  };
  Stored storedOf(int64_t part) {
    // Asks the table itself, so the check does not rest on the run's own account. A missing row
    // reads the same as a row with no quantity and no approximate mark.
    auto rows = store->db->query("SELECT qty, about FROM stock WHERE part = ? AND place = ?", {part, shelf});
    if (rows.empty()) return {std::nullopt, false};
    return {rows[0]["qty"].double_(), rows[0]["about"].int_() == std::optional<int64_t>(1)};
  }
};

TEST_F(CountRunTest, EachStepStoresMovesOrStaysAndKeepsTheTallies) {
  const std::vector<int64_t> parts = stocked(4);
  ASSERT_TRUE(run.begin(queue()));
  ASSERT_EQ(run.items().size(), 4u);

  enum class Action { next, skip, back };
  struct Step {
    Action action;
    QString typed;
    bool toggle;
    CountRun::Step result;
    size_t index;  // afterwards
    int counted, skipped;
    // Left empty when the step has no stored count to check.
    std::optional<Stored> item;  // what the item the step acted on holds afterwards
    std::optional<std::string> problem;
  };
  using R = CountRun::Step;
  // The rows share one run, so each starts where the one before it ended and their order matters.
  // Stored counts are 12, 3 and 1.5, which makes 3 although the first two hit the same item.
  const Step steps[] = {
      {Action::next, "~12", false, R::moved, 1, 1, 0, Stored{12, true}, {}},  // the tilde: approximate
      {Action::back, "", false, R::moved, 0, 1, 0, {}, {}},                   // back: the tallies stay
      {Action::back, "", false, R::stays, 0, 1, 0, {}, {}},                   // nothing before the first
      {Action::next, " 3 ", true, R::moved, 1, 2, 0, Stored{3, true}, {}},    // the toggle alone; counted twice
      {Action::next, "\u00A0 ", false, R::moved, 2, 2, 1, Stored{7, false}, {}},  // blanks only: a skip
      {Action::next, "12 pcs", false, R::stays, 2, 2, 1, Stored{7, false}, Words::t("count_new") + ": 12 pcs"},
      {Action::next, "abc", true, R::stays, 2, 2, 1, Stored{7, false}, Words::t("count_new") + ": abc"},
      {Action::skip, "", false, R::moved, 3, 2, 2, Stored{7, false}, {}},
      {Action::next, "1,5", false, R::finished, 0, 3, 2, Stored{1.5, false}, {}},  // past the last: over
      {Action::next, "9", false, R::stays, 0, 3, 2, {}, {}},                        // no run: nothing
      {Action::skip, "", false, R::stays, 0, 3, 2, {}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed.toStdString() + " at " + std::to_string(run.index()));
    // Taken before the step, because a move changes index() while the stored row belongs to the
    // item left behind.
    const size_t at = run.index();
    const size_t records = store->history().size();
    const int counted = run.counted();
    // Clears the message of an earlier refused text, which would otherwise be read as this step's.
    model.setProblem(std::nullopt);
    R result = R::stays;
    switch (s.action) {
    case Action::next: result = run.next(s.typed, s.toggle); break;
    case Action::skip: result = run.skip(); break;
    case Action::back: result = run.move(-1); break;
    }
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(run.index(), s.index);
    EXPECT_EQ(run.counted(), s.counted);
    EXPECT_EQ(run.skipped(), s.skipped);
    EXPECT_EQ(model.problem(), s.problem);
    // The tally rises by 0 or 1 in a step, and here the store accepts what is counted, so its
    // history must grow by the same amount.
    EXPECT_EQ(store->history().size(), records + size_t(run.counted() - counted)) << "one change per count stored";
    if (s.item) {
      EXPECT_EQ(storedOf(parts[at]), *s.item);
    }
  }
  EXPECT_FALSE(run.counting());
  EXPECT_TRUE(run.items().empty());
  EXPECT_EQ(run.done(), Ui::word("count_done", {{"counted", "3"}, {"skipped", "2"}}));
}

TEST_F(CountRunTest, AnEmptyQueueLeavesTheRunAndANewQueueStartsFromZero) {
  stocked(3);
  ASSERT_TRUE(run.begin(queue()));
  const int64_t first = run.serial();
  EXPECT_FALSE(run.done()) << "no line while counting";
  // One count and one skip lead to index 2, the last of three items, so the run is still open when
  // the empty queue arrives.
  run.next("4", false);
  run.skip();

  EXPECT_FALSE(run.begin({}));
  EXPECT_TRUE(run.counting()) << "the run goes on";
  EXPECT_EQ(run.index(), 2u);
  EXPECT_EQ(run.done(), Ui::word("count_empty"));
  EXPECT_EQ(run.serial(), first);

  run.finish();
  EXPECT_EQ(run.done(), Ui::word("count_done", {{"counted", "1"}, {"skipped", "1"}})) << "replaces the empty line";
  EXPECT_FALSE(run.counting());

  ASSERT_TRUE(run.begin(queue()));
  EXPECT_NE(run.serial(), first);
  EXPECT_EQ(run.index(), 0u);
  EXPECT_EQ(run.counted(), 0);
  EXPECT_EQ(run.skipped(), 0);
  EXPECT_FALSE(run.done());
}

TEST_F(CountRunTest, ACountTheStoreRefusesIsStillCountedAndTheRunGoesOn) {
  stocked(1);
  std::vector<CountItem> items = queue();
  CountItem gone = items.front();
  gone.part = 999;  // no such part: the store refuses the count
  // Placed in front so that a valid item follows: the refused count can then answer moved instead
  // of finished.
  items.insert(items.begin(), gone);
  ASSERT_TRUE(run.begin(items));
  const size_t records = store->history().size();

  EXPECT_EQ(run.next("5", false), CountRun::Step::moved);
  EXPECT_TRUE(model.problem()) << "the refusal shows in the alert";
  EXPECT_EQ(run.counted(), 1);
  EXPECT_EQ(run.index(), 1u);
  EXPECT_EQ(store->history().size(), records);
}

} // namespace
