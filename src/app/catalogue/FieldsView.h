#pragma once
// The custom fields screen: every live custom field of the store with its
// label, kind and choices, in the stored order, and Add Field (the field
// sheet). Fields are neither edited, removed nor reordered here.

#include <string>

#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/store/Store.h"

class QLabel;
class QStackedWidget;
class QTableView;

namespace bc::app {

class ActionButton;
class SheetHost;

using FieldRows = RowTable<FieldRow, std::string>;

class FieldsView : public ScreenBase {
  Q_OBJECT

public:
  enum Column { label, kind, choices };

  explicit FieldsView(Model& model, QWidget* parent = nullptr);

  ActionButton* addButton() const { return add_; }
  QTableView* table() const { return table_; }
  FieldRows* rows() const { return rows_; }
  // Shown instead of the table while there is no field.
  QLabel* emptyText() const { return empty_; }
  SheetHost* sheets() const { return sheets_; }

protected:
  void refresh() override;

private:
  ActionButton* add_;
  QStackedWidget* stack_;
  QLabel* empty_;
  QTableView* table_;
  FieldRows* rows_;
  SheetHost* sheets_;
};

} // namespace bc::app
