#pragma once
// The part sheet's use box: what held builds reserve of the part, the kits
// that use it, a row that takes stock out of one place for a reason, and a
// row that moves stock from one place to another. The take and move pickers
// of the source show the first stock place (by place path) while none is
// chosen, without taking it as a choice. A quantity that is not a number
// above 0 does nothing and stays in its field; after a take or move the
// field is emptied, whatever its outcome. A take that could not be served
// in full says how much it took and how much was missing, until the next
// take served in full.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/PartRows.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QLabel;

namespace bc::app {

class ActionButton;
class IdPicker;
class PickList;
class QuantityEdit;

class PartUseSection : public Section {
  Q_OBJECT

public:
  PartUseSection(Model& model, int64_t part, PickList* places, UnitOf unit, QWidget* parent = nullptr);

  // Hidden unless held builds reserve more than 0.
  QLabel* heldLine() const { return held_; }
  QLabel* whereUsedLine() const { return whereUsed_; }

  QuantityEdit* takeField() const { return takeQty_; }
  IdCombo* takePlacePicker() const { return takePlace_; }
  KeyCombo* reasonPicker() const { return reason_; }
  ActionButton* takeButton() const { return take_; }
  // Hidden while there is nothing to say.
  QLabel* takeMessage() const { return takeMessage_; }

  QuantityEdit* moveField() const { return moveQty_; }
  IdCombo* moveFromPicker() const { return moveFrom_; }
  IdPicker* moveToPicker() const { return moveTo_; }
  ActionButton* moveButton() const { return move_; }

  // The reasons offered: every take reason but the one of builds.
  static std::vector<std::string> reasons();

  void take();
  void move();

protected:
  void refresh() override;

private:
  // The chosen place, else the first stock place, else none.
  std::optional<int64_t> sourceOr(const std::optional<int64_t>& chosen) const;
  void updateButtons();

  int64_t part_;
  UnitOf unit_;
  std::vector<StockRow> stock_;
  std::optional<int64_t> takeFrom_;
  std::optional<int64_t> moveFromChosen_;
  QLabel* held_;
  QLabel* whereUsed_;
  QuantityEdit* takeQty_;
  IdCombo* takePlace_;
  KeyCombo* reason_;
  ActionButton* take_;
  QLabel* takeMessage_;
  QuantityEdit* moveQty_;
  IdCombo* moveFrom_;
  IdPicker* moveTo_;
  ActionButton* move_;
};

} // namespace bc::app
