#pragma once
// Where the keyboard focus goes when the row holding it goes away (a line
// removed, ordered, built, put away, or gone because another window or
// machine changed the store). Left to itself, Qt hands it to whatever follows
// in the window's keyboard order, often a button, whose Space then orders,
// removes or opens a panel. The row lists (KeyedRows, GridTable) ask here
// instead, before the row's widgets go, and the focus never lands by
// itself on a button that acts (ActionButton::acting, a drawn button column
// marked so) nor on a link:
//   - the first picker or field of the row now at that place, else of the
//     row before;
//   - else the next control of the screen that only chooses or shows (a
//     picker, a field, a list), going round; never anything outside the
//     screen;
//   - else the screen's page, which takes no key.
// With the keyboard, the new focus is scrolled into view once the page is
// laid out anew; after a click the page stays where it is.
//
//   const auto held = RowFocus::held(cellsOfEachRow);   // before the rows go
//   if (held && !stays[held->row] && !RowFocus::focusNear(cellsOfEachRow, held->row, stays))
//     RowFocus::focusAfter(list);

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

// Whether pressing the widget acts: a button marked so where it is made
// (ActionButton::acting), or a link (Space opens the browser).
bool acts(const QWidget* widget);
// Whether a widget is a picker or a field: what the focus may land on in a
// row.
bool isEntry(const QWidget* widget);

// A widget that draws its pickers or fields and makes one real only while
// it is edited (a row table, GridTable): it puts the focus on its first one
// itself.
class DrawnEntries {
public:
  virtual bool focusFirstEntry() = 0;

protected:
  ~DrawnEntries() = default;
};

// Puts the focus on a cell as Tab does (what takes it in the cell), scrolled
// into view; false when nothing there takes it.
bool focusCell(QWidget* cell, Qt::FocusReason reason = Qt::OtherFocusReason);

// Puts the focus on the first picker or field in these cells (a row, or a
// box of rows); false when there is none. The column that held the focus
// plays no part: a button in the same column would act on Space.
bool focusRow(const std::vector<QWidget*>& cells, int heldColumn = 0);

// Row `from` goes: the focus on the first picker or field of the row now at
// its place (the first after it that stays), else of the row before it;
// false when neither has one.
bool focusNear(const std::vector<std::vector<QWidget*>>& rows, int from, const std::vector<bool>& stays);

// Puts the focus on the first control after the list in the keyboard order
// that only chooses or shows, outside the list and inside its screen (its
// window when it is on none), going round to the screen's first; with none,
// on the screen's page.
void focusAfter(QWidget* list);

// Whether the user's last input was a key (else a click): only then does the
// page scroll to where the focus went. watchInput (once, by every screen)
// starts noting it.
void watchInput();
bool byKeyboard();
// Scrolls the page so the focus widget (a list: its current row) is in view,
// once the page is laid out anew; only when the last input was a key.
void revealSoon(QWidget* widget);

} // namespace bc::app::RowFocus
