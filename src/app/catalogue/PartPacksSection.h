#pragma once
// The part sheet's packs: the vendor offers the part is bought in (vendor,
// label and pieces, and the vendor's part number), each with a Remove
// button, and a row that adds one. Add needs a vendor and a size of more
// than 0 pieces; a size that is not such a number adds nothing and keeps
// every typed value. After an Add the texts are emptied and the vendor
// stays chosen, so several packs of one vendor go in one after another.

#include <cstdint>

#include "app/catalogue/PartRows.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class QuantityEdit;

class PartPacksSection : public Section {
  Q_OBJECT

public:
  struct Cells {
    // Shortened to the sheet's width, each whole in its tooltip: the option
    // in its middle, so the vendor's name starts it and the size ends it.
    ElidedLabel* option;
    ElidedLabel* vendorPN; // hidden when the pack has none
    ActionButton* remove;
  };
  using Rows = KeyedRows<PackRow, Cells>;

  PartPacksSection(Model& model, int64_t part, QWidget* parent = nullptr);

  Rows* rows() const { return rows_; }
  IdCombo* vendorPicker() const { return vendor_; }
  QLineEdit* labelField() const { return label_; }
  QuantityEdit* sizeField() const { return size_; }
  QLineEdit* vendorPNField() const { return vendorPN_; }
  ActionButton* addButton() const { return add_; }

  void add();

protected:
  void refresh() override;

private:
  void updateButton();

  int64_t part_;
  Rows* rows_;
  IdCombo* vendor_;
  QLineEdit* label_;
  QuantityEdit* size_;
  QLineEdit* vendorPN_;
  ActionButton* add_;
};

} // namespace bc::app
