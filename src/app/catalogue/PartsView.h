#pragma once
// The parts screen: the shelf-life box, a search field and the add button,
// and the table of every live part whose name, maker, maker part number,
// value or package holds the search text. A double-click (or Return) on a
// row opens the part's sheet; the add button opens the sheet of a new part.
// The launch variable BC_PART names a part whose sheet opens each time the
// screen is shown while no sheet is open.

#include <QString>
#include <cstdint>
#include <optional>

#include "app/widgets/ScreenBase.h"

class QLineEdit;
class QTableView;

namespace bc::app {

class ActionButton;
class PartsModel;
class SheetHost;
class ShelfBox;

class PartsView : public ScreenBase {
  Q_OBJECT

public:
  explicit PartsView(Model& model, QWidget* parent = nullptr);

  ShelfBox* shelfBox() const { return shelf_; }
  QLineEdit* searchField() const { return search_; }
  ActionButton* addButton() const { return add_; }
  QTableView* table() const { return table_; }
  PartsModel* rows() const { return rows_; }
  // The part sheets: present(id) edits, present() adds.
  SheetHost* sheets() const { return sheets_; }
  // The part of the selected row.
  std::optional<int64_t> selection() const;

protected:
  void refresh() override;
  void shown() override;

private:
  // The table's rows for the search text; the table keeps the selected part.
  void readRows();
  // A change of the search text: see the .cpp for how keys fold.
  void search();
  // Reads the rows for the text now and arms the fold.
  void searchNow();
  // After the keys that queued during a search: one search for the text as
  // it is by then, if it moved.
  void fold();
  void open(int row);
  // The launch hook: the sheet of the live part BC_PART names.
  void openNamedPart();

  ShelfBox* shelf_;
  QLineEdit* search_;
  ActionButton* add_;
  QTableView* table_;
  PartsModel* rows_;
  bool foldWaits_ = false;
  QString readQuery_; // the search text of the rows shown
  SheetHost* sheets_;
};

} // namespace bc::app
