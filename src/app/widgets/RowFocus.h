#pragma once
// Where the keyboard focus goes when the row holding it goes away (a line
// removed, ordered, built, or moved to another list). Left to itself, Qt
// hands it to whatever follows in the window's keyboard order, often a
// toolbar button, whose Space then opens a panel. The row lists (KeyedRows,
// DrawnRows) ask here instead, before the row's widgets go:
//   - the same cell of the next row that stays, else of the row before it;
//   - with no row left, the next control of the screen after the list
//     (round to the screen's first), never anything outside the screen.
// A list that holds rows of its own inside a row going (a vendor's box with
// its lines) is asked first (Holder), so it can do the same for its rows.
//
//   const auto held = RowFocus::held(cellsOfEachRow);   // before the rows go
//   if (held && !stays[held->row]) {
//     const int to = RowFocus::successor(held->row, stays);
//     if (to < 0 || !RowFocus::focusRow(cellsOfEachRow[to], held->cell)) RowFocus::focusAfter(list);
//   }

#include <Qt>
#include <optional>
#include <vector>

class QWidget;

namespace bc::app::RowFocus {

// A row and its cell (by column) that hold the focus.
struct Held {
  int row;
  int cell;
};

// The row and cell of these rows (each row's cells in column order; a row
// without widgets is empty) whose widget, or one inside it, has the focus.
std::optional<Held> held(const std::vector<std::vector<QWidget*>>& rows);

// The row that takes the focus from row `from`, which goes: the first after
// it that stays, else the nearest before it that stays; -1 for none.
int successor(int from, const std::vector<bool>& stays);

// What Tab lands on in a cell: the cell, else the first widget inside it
// that takes Tab; null when nothing in it does (hidden, disabled).
QWidget* tabTarget(QWidget* cell);

// Puts the focus on a cell (what takes it in the cell), scrolled into view
// in the scroll area around it; false when nothing there takes it.
bool focusCell(QWidget* cell, Qt::FocusReason reason = Qt::OtherFocusReason);

// Puts the focus on a row's cell, else the nearest cell of the row that
// takes it (after it first); false when none does.
bool focusRow(const std::vector<QWidget*>& cells, int cell);

// Puts the focus on the first control after the list in the keyboard order,
// outside the list and inside its screen (its window when it is on none),
// going round to the screen's first; with none, the focus leaves the list.
void focusAfter(QWidget* list);

// A list with rows of its own, inside a row of another list: when that row
// goes with the focus in one of this list's rows, it is asked to place the
// focus first (on a row of a list like it, say), and says whether it did.
class Holder {
public:
  virtual bool placeFocusElsewhere() = 0;

protected:
  ~Holder() = default;
};

// Before a row going is hidden: the lists inside it that hold the focus,
// innermost first, place it; true when one did.
bool askHolders(QWidget* going);

} // namespace bc::app::RowFocus
