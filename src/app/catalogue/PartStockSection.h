#pragma once
// The part sheet's stock: the part's quantity at each place where it has a
// stock row (by place path), and a row that sets the count of one place.
// A count is stored at once, on its own, whatever the sheet's Save or
// Cancel do later. A count that is not a number is reported in the main
// window's alert and kept in the field; after a count is stored (or
// refused by the store) the field is emptied and "about" turned off.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/catalogue/PartRows.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QCheckBox;
class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class IdPicker;
class PickList;
class QuantityEdit;

class PartStockSection : public Section {
  Q_OBJECT

public:
  struct Cells {
    ElidedLabel* path; // shortened in the middle, whole in its tooltip
    QLabel* qty;
  };
  using Rows = KeyedRows<StockRow, Cells>;

  // places: the sheet's list of every place, for the place picker.
  PartStockSection(Model& model, int64_t part, PickList* places, UnitOf unit, QWidget* parent = nullptr);

  // The part's stock rows as last read (empty when the read failed).
  const std::vector<StockRow>& stock() const { return stock_; }
  Rows* rows() const { return rows_; }
  IdPicker* placePicker() const { return place_; }
  QuantityEdit* countField() const { return count_; }
  QCheckBox* aboutToggle() const { return about_; }
  ActionButton* setButton() const { return set_; }

  // Stores the typed count at the chosen place.
  void setCount();

protected:
  void refresh() override;

private:
  void updateButton();

  int64_t part_;
  UnitOf unit_;
  std::vector<StockRow> stock_;
  Rows* rows_;
  IdPicker* place_;
  QuantityEdit* count_;
  QCheckBox* about_;
  ActionButton* set_;
};

} // namespace bc::app
