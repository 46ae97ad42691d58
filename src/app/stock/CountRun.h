#pragma once
// One run of the count screen, without its widgets: the queue read when the
// run began, the item shown, the tallies of what was stored and passed over,
// and the line the start box shows when the run is over. Each count typed is
// stored on its own through the model.
//
// The screen passes in what its fields hold and shows what a step returns;
// the run never reads the queue again, so going back shows an item as it
// was read.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/stock/Counting.h"

namespace bc::app {

class Model;

class CountRun {
public:
  explicit CountRun(Model& model);

  // Where a step left the run: on the same item, on another item, or over.
  enum class Step { stays, moved, finished };

  // A queue is being counted.
  bool counting() const { return index_ < items_.size(); }
  const std::vector<CountItem>& items() const { return items_; }
  size_t index() const { return index_; }
  // The item shown; only while counting.
  const CountItem& item() const { return items_[index_]; }
  int counted() const { return counted_; }
  int skipped() const { return skipped_; }
  // The result of the last run, or the empty-queue message; none while a
  // run is under way that no empty queue interrupted.
  const std::optional<QString>& done() const { return done_; }
  // Changes with every queue begun, so a list of the queue can tell runs apart.
  int64_t serial() const { return serial_; }

  // Begins a run with this queue, its tallies at zero; true when it began.
  // An empty queue only sets the done line: a run going on goes on.
  bool begin(std::vector<CountItem> list);
  // The count typed for the item shown, with the approximate toggle: an
  // empty (or blank) text skips; a number is stored and the run moves on,
  // counted whether the store took it or not (a failure shows in the alert);
  // a text that is not a number becomes the model's problem and the run stays.
  Step next(const QString& typed, bool about);
  // Passes over the item shown.
  Step skip();
  // Shows the item step places on (+1 or -1); past the last one the run
  // finishes, before the first nothing moves.
  Step move(int step);
  // Ends the run and keeps its tallies in the done line.
  void finish();

private:
  Model& model_;
  std::vector<CountItem> items_;
  size_t index_ = 0;
  int counted_ = 0;
  int skipped_ = 0;
  std::optional<QString> done_;
  int64_t serial_ = 0;
};

} // namespace bc::app
