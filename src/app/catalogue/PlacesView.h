#pragma once
// The places screen: the tree of storage places as an indented list, each
// place's name followed by its kind, with Remove (marks the selected place
// gone) and Add Place (the place sheet, preset to put the new place inside
// the selected one). Places are neither renamed nor moved here.

#include <cstdint>
#include <optional>

#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/store/Store.h"

class QLabel;
class QStackedWidget;
class QTableView;

namespace bc::app {

class ActionButton;
class SheetHost;

using PlaceRows = RowTable<PlaceRow>;

class PlacesView : public ScreenBase {
  Q_OBJECT

public:
  // How far each level of the tree is indented.
  static constexpr int indentPerLevel = 18;

  explicit PlacesView(Model& model, QWidget* parent = nullptr);

  ActionButton* removeButton() const { return remove_; }
  ActionButton* addButton() const { return add_; }
  QTableView* list() const { return list_; }
  PlaceRows* rows() const { return rows_; }
  // Shown instead of the list while there is no place.
  QLabel* emptyText() const { return empty_; }
  // The place sheet.
  SheetHost* sheets() const { return sheets_; }
  // The place of the selected row. A row that leaves the list takes its
  // selection with it.
  std::optional<int64_t> selection() const;

  // Marks the selected place gone (its sub-places drop out of the list with it).
  void removeSelected();

protected:
  void refresh() override;

private:
  void showSelection();

  ActionButton* remove_;
  ActionButton* add_;
  QStackedWidget* stack_;
  QLabel* empty_;
  QTableView* list_;
  PlaceRows* rows_;
  SheetHost* sheets_;
};

} // namespace bc::app
