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
// down go from button to button and the page scrolls along. A field column
// (Column::field) holds drawn one-line fields, made real only for the line
// being edited (CellFields); with fields, Tab and Backtab go through the
// fields and buttons line by line, as through a grid of widgets, and leave
// the table after its last or first. A picker column (Column::choices)
// holds drawn pickers made real for the line being edited (CellPickers), a
// link column (Column::link) drawn links (CellLinks); Tab goes through them
// too.
//
// Where the table is given less room than its cells need, the columns named
// by setGivingWay give way one after the other, each down to its floor,
// their texts cut short with "…" and whole in their tooltips.
//
// When the row holding the focus goes (removed, or gone in a reset of the
// rows), the table keeps the focus meanwhile, so Qt passes it to no button,
// and then gives it to the first picker or field (isEntry) of the row now at
// its place, else of the row before; with none, the table keeps it with no
// current cell, so Space and Return press nothing (RowFocus). A picker being
// edited whose row stays in a reset stays as it is, its list open.
//
//   orders_ = new RowTable<OrderRow>(key, columns, this);
//   ordersTable_ = new GridTable(orders_, page);
//   ordersTable_->setSpacing(16, 6);
//   column->addWidget(ordersTable_);    // its size follows its rows
//   ...
//   orders_->setRows(read the orders);

#include <QTableView>
#include <vector>

#include "app/widgets/RowFocus.h"

class QStyledItemDelegate;

namespace bc::app {

class CellButtons;
class CellFields;
class CellLinks;
class CellPickers;
class RowTableBase;

class GridTable : public QTableView, public RowFocus::DrawnEntries {
  Q_OBJECT

public:
  explicit GridTable(RowTableBase* rows, QWidget* parent = nullptr);

  // Space between the columns and between the rows.
  void setSpacing(int horizontal, int vertical);
  // The column titles also while there are no rows (default: only with rows).
  void setHeadersWhenEmpty(bool shown);
  // A column that gives way in a narrow table, and how far: to nothing, to
  // "…", to its title, or to the first `characters` of its texts and "…".
  struct GiveWay {
    enum Floor { nothing, ellipsis, title, leading };
    int column;
    Floor floor = nothing;
    int characters = 0;
  };
  // The columns that give way, in the order they do, where the table is
  // given less room than its widest cells need; without any the table is
  // always as wide as its cells.
  void setGivingWay(std::vector<GiveWay> columns);
  // One column that gives way, down to nothing.
  void setShortening(int column);
  // Whether a column holds fields or pickers: what the focus is given to.
  bool isEntry(int column) const;
  // Edits the field or picker of a cell with the focus, scrolled into view
  // in the page; false for a cell without one.
  bool editEntry(const QModelIndex& index, Qt::FocusReason reason);
  // The drawn buttons of the button columns, or null without any.
  CellButtons* buttons() const { return buttons_; }
  // The drawn fields of the field columns, or null without any.
  CellFields* fields() const { return fields_; }
  // The focus on the first picker or field of the first row that has one.
  bool focusFirstEntry() override;
  // The drawn pickers of the picker columns, or null without any.
  CellPickers* pickers() const { return pickers_; }
  // The drawn links of the link columns, or null without any.
  CellLinks* links() const { return links_; }
  // A column's width as its cells need it, its gap included; and its floor.
  int fullWidth(int column) const;
  int floorWidth(int column) const;
  // The height of one row, its gap included.
  int rowPitch() const;
  // As wide as its cells need, as tall as its rows.
  QSize sizeHint() const override;

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void changeEvent(QEvent* event) override;
  void updateGeometries() override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  bool viewportEvent(QEvent* event) override;

private:
  // The columns' widths and the view's size, after the rows or the font changed.
  void fit();
  // The widest text of a text column.
  int widestText(int column) const;
  // Whether a column holds a button or a field, and the cell of the next or
  // previous one in reading order from a cell (an invalid one: the first or
  // the last), or none past the ends.
  bool isControl(int column) const;
  QModelIndex nextControl(const QModelIndex& from, bool forward) const;
  // The widths of the columns that give way, for the width the table has now.
  void shorten();
  // A column's floor, measured for the rows now.
  int measureFloor(const GiveWay& way) const;
  // Whether the focus is in the table or in a field or picker of it.
  bool holdsFocus() const;
  // Before rows go or all are reset: notes the place of the row holding the
  // focus when it goes, and keeps the focus in the table meanwhile.
  void noteGoing(int start, int end, bool reset);
  // After the rows were applied: the focus to where the row went.
  void handOver();
  // The focus on a row's first picker or field; false without one.
  bool focusEntryOf(int row);
  // Makes a cell's field or picker real with the focus; null without one.
  QWidget* entryEditor(const QModelIndex& index, Qt::FocusReason reason);

  RowTableBase* rows_;
  QStyledItemDelegate* text_;
  CellButtons* buttons_ = nullptr;
  CellFields* fields_ = nullptr;
  CellPickers* pickers_ = nullptr;
  CellLinks* links_ = nullptr;
  bool headersWhenEmpty_ = false;
  std::vector<GiveWay> giving_;
  std::vector<int> widths_; // each column's width as its cells need it, the gap after it included
  std::vector<int> floors_; // each column's floor (its full width unless it gives way)
  int fullWidth_ = 0;
  bool choosing_ = false; // the focus came in and the current cell is being chosen
  bool placing_ = false;  // the focus is being handed to a cell
  int goneAt_ = -1;       // the place of the row that went with the focus, until handed over
  QVariant heldKey_;      // the key of the row holding the focus, across a reset
  int across_ = 12; // between columns
  int down_ = 6;    // between rows
  QFont fittedFont_;           // what the last fit measured in
  const QStyle* fittedStyle_ = nullptr;
};

} // namespace bc::app
