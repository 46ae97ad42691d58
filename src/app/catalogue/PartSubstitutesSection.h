#pragma once
// The part sheet's substitutes: the other parts that may stand in for this
// one (one way: this part does not stand in for them), each with a Remove
// button, and a row that adds one from every other live part. The picker
// goes back to "—" after every Add.

#include <cstdint>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QLabel;

namespace bc::app {

class ActionButton;
class IdPicker;
class PickList;

class PartSubstitutesSection : public Section {
  Q_OBJECT

public:
  struct Cells {
    QLabel* name;
    ActionButton* remove;
  };
  using Rows = KeyedRows<SubstituteEntry, Cells>;

  // parts: the sheet's list of every live part.
  PartSubstitutesSection(Model& model, int64_t part, PickList* parts, QWidget* parent = nullptr);

  Rows* rows() const { return rows_; }
  IdPicker* partPicker() const { return picker_; }
  ActionButton* addButton() const { return add_; }

  void add();

protected:
  void refresh() override;

private:
  int64_t part_;
  Rows* rows_;
  IdPicker* picker_;
  ActionButton* add_;
};

} // namespace bc::app
