#pragma once
// The part sheet's lots: what was paid for the part (the last cost per
// piece and the average over its lots), and a grid of its live lots, oldest
// first: received, quantity, what is left, cost per piece, date code,
// expiry, place and when the lot was opened, or a button that marks it
// opened now.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/catalogue/PartRows.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/buy/Receive.h"

class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;

class PartLotsSection : public Section {
  Q_OBJECT

public:
  struct Cells {
    QLabel* received;
    QLabel* qty;
    QLabel* left;
    QLabel* cost;
    QLabel* dateCode;
    QLabel* expiry;
    ElidedLabel* place;
    QLabel* opened;     // shown once the lot is opened
    ActionButton* open; // shown until then
  };
  using Rows = KeyedRows<LotRow, Cells>;

  PartLotsSection(Model& model, int64_t part, UnitOf unit, QWidget* parent = nullptr);

  Rows* rows() const { return rows_; }
  // Hidden unless some lot has a cost.
  QLabel* costLine() const { return cost_; }

  // The cost line for a last and an average cost per piece; absent unless both are known.
  static std::optional<QString> costText(const PartCosts& costs);
  // When a lot was opened as shown: the stored time's first 16 characters,
  // each "T" a blank ("2024-05-01T14:03:59Z" shows "2024-05-01 14:03").
  static QString openedText(const std::string& opened);

protected:
  void refresh() override;

private:
  void openLot(int64_t lot);

  int64_t part_;
  UnitOf unit_;
  QLabel* cost_;
  Rows* rows_;
};

} // namespace bc::app
