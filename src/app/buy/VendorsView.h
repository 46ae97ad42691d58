#pragma once
// The vendors screen: a note and the add button above the table of live
// vendors (name, site, search link, whether it searches by words). A
// double-click (or Return) on a row opens the vendor's sheet; the add button
// the sheet of a new vendor.

#include <cstdint>
#include <optional>

#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/store/Store.h"

class QTableView;

namespace bc::app {

class ActionButton;
class SheetHost;

class VendorsView : public ScreenBase {
  Q_OBJECT

public:
  enum ColumnIndex { name, site, search, byWords };

  explicit VendorsView(Model& model, QWidget* parent = nullptr);

  ActionButton* addButton() const { return add_; }
  QTableView* table() const { return table_; }
  RowTable<VendorRow>* rows() const { return rows_; }
  SheetHost* sheets() const { return sheets_; }

protected:
  void refresh() override;

private:
  ActionButton* add_;
  RowTable<VendorRow>* rows_;
  QTableView* table_;
  SheetHost* sheets_;
};

} // namespace bc::app
