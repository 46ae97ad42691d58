#include "app/stock/CountRun.h"

#include <string>

#include "app/model/Model.h"
#include "app/widgets/QuantityEdit.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"

namespace bc::app {

CountRun::CountRun(Model& model) : model_(model) {}

bool CountRun::begin(std::vector<CountItem> list) {
  done_.reset();
  if (list.empty()) {
    done_ = Ui::word("count_empty");
    return false;
  }
  items_ = std::move(list);
  index_ = 0;
  counted_ = 0;
  skipped_ = 0;
  ++serial_;
  return true;
}

CountRun::Step CountRun::next(const QString& typed, bool about) {
  if (!counting()) return Step::stays;
  const QString text = Trim::spaces(typed);
  if (text.isEmpty()) return skip();
  const TypedNumber read = readTyped(text);
  if (read.kind != TypedNumber::Kind::value) {
    model_.setProblem(Words::t("count_new") + ": " + text.toStdString());
    return Step::stays;
  }
  const CountItem shown = items_[index_];
  const bool roughly = read.about || about;
  model_.attempt([&] { model_.store()->setCount(shown.part, shown.place, read.value, roughly); });
  // Tallied whatever the outcome: a failure shows in the alert, and the run goes on.
  ++counted_;
  return move(+1);
}

CountRun::Step CountRun::skip() {
  if (!counting()) return Step::stays;
  ++skipped_;
  return move(+1);
}

CountRun::Step CountRun::move(int step) {
  if (step < 0 && index_ < size_t(-step)) return Step::stays; // nothing before the first item
  index_ = size_t(int64_t(index_) + step);
  if (counting()) return Step::moved;
  finish();
  return Step::finished;
}

void CountRun::finish() {
  done_ = Ui::word("count_done", {{"counted", Number::integer(counted_)}, {"skipped", Number::integer(skipped_)}});
  items_.clear();
  index_ = 0;
}

} // namespace bc::app
