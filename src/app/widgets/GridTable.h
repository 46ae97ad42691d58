#pragma once
// A row table laid out on a page like a grid of texts: as tall as all its
// rows, with no scroll bar, frame, grid lines, selection or stripes of its
// own, bold titles above the columns (only while there are rows), each
// column as wide as its widest cell and a gap between the columns and
// between the rows. For a long list inside a screen's one scroll area: the
// rows are cells of one view, not widgets, and only those in view are
// painted. A text cell shows its column's text in the column's tone and
// font; a button column (Column::button) holds small drawn buttons
// (CellButtons). Tab moves on past it; with the keyboard focus in it, up and
// down go from button to button and the page scrolls along.
//
//   orders_ = new RowTable<OrderRow>(key, columns, this);
//   ordersTable_ = new GridTable(orders_, page);
//   ordersTable_->setSpacing(16, 6);
//   column->addWidget(ordersTable_);    // its size follows its rows
//   ...
//   orders_->setRows(read the orders);

#include <QTableView>

class QStyledItemDelegate;

namespace bc::app {

class CellButtons;
class RowTableBase;

class GridTable : public QTableView {
  Q_OBJECT

public:
  explicit GridTable(RowTableBase* rows, QWidget* parent = nullptr);

  // Space between the columns and between the rows.
  void setSpacing(int horizontal, int vertical);
  // The drawn buttons of the button columns, or null without any.
  CellButtons* buttons() const { return buttons_; }
  // The height of one row, its gap included.
  int rowPitch() const;

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void changeEvent(QEvent* event) override;
  void updateGeometries() override;

private:
  // The columns' widths and the view's size, after the rows or the font changed.
  void fit();
  // The widest text of a text column.
  int widestText(int column) const;

  RowTableBase* rows_;
  QStyledItemDelegate* text_;
  CellButtons* buttons_ = nullptr;
  int across_ = 12; // between columns
  int down_ = 6;    // between rows
  QFont fittedFont_;           // what the last fit measured in
  const QStyle* fittedStyle_ = nullptr;
};

} // namespace bc::app
