#pragma once
// The weighing sheet of the count screen: counts stock by weight. The user
// weighs a sample of a known number of pieces, then all the stock with its
// container, then the empty container; the sheet works out the pieces (for
// a part kept in grams, the net weight). Its confirm button hands the number
// to the screen, which puts it into the count field; the sheet stores
// nothing. All weights are in one unit of the user's scale, never named.

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/Sheet.h"

namespace bc::app {

class ActionButton;
class QuantityEdit;

class WeighSheet : public Sheet {
  Q_OBJECT

public:
  using Use = std::function<void(double)>;
  // unit: the unit key of the item being counted ("piece", "gram", ...).
  WeighSheet(Model& model, std::string unit, Use use, QWidget* parent = nullptr);

  // The count the four fields give now, or none (the button then shows "—"
  // and is disabled).
  std::optional<double> result() const;

  // The sample fields are absent for a part kept in grams.
  QuantityEdit* sampleCount() const { return sampleN_; }
  QuantityEdit* sampleWeight() const { return sampleW_; }
  QuantityEdit* totalWeight() const { return total_; }
  QuantityEdit* tareWeight() const { return tare_; }
  ActionButton* useButton() const { return use_; }

private:
  void update();
  void confirm();

  std::string unit_;
  Use handBack_;
  QuantityEdit* sampleN_ = nullptr;
  QuantityEdit* sampleW_ = nullptr;
  QuantityEdit* total_ = nullptr;
  QuantityEdit* tare_ = nullptr;
  ActionButton* use_ = nullptr;
};

} // namespace bc::app
