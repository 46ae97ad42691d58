#pragma once
// What the part sheet's sections share: the unit their quantities are shown
// in (the one chosen in the sheet's form, saved or not), the way their rows
// of inputs and their list rows are laid out, and a list of texts that each
// have a Remove button.

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <cstdint>
#include <functional>
#include <string>

#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Ui.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace bc::app {


// The unit key the sheet's form shows now.
using UnitOf = std::function<std::string()>;

namespace PartRows {

// A row of inputs at the end of a section's column, left to right.
QHBoxLayout* inputRow(QVBoxLayout* column);
// A field that shows its title inside itself while empty, about width wide
// (0: it takes the room the row leaves). The title is its name for a screen
// reader too, which does not read a placeholder as one.
void titled(QLineEdit* field, const QString& title, int width = 0);
// A picker about width wide that gives up room before the row overflows.
void narrow(QComboBox* picker, int width);
// The small button at the trailing end of a list row.
ActionButton* smallButton(const QString& text);

// A list row of a text (shown as plain text, shortened to the row with the
// whole text in its tooltip) and its Remove button.
struct TextCells {
  ElidedLabel* text;
  ActionButton* remove;
};
template <class Entry>
using TextRows = KeyedRows<Entry, TextCells>;

// The cells of one such row; a click on Remove calls remove.
TextCells textCells(KeyedCells& row, std::function<void()> remove);

// Entries kept by their id, each shown as text(entry) with a Remove button
// that calls remove(id), the text taking the room left; put in column. A
// screen reader hears each Remove as the word removeName with the fill
// "name" = the row's text: the sheet has several lists of Remove buttons.
template <class Entry>
TextRows<Entry>* textRows(QVBoxLayout* column, QWidget* parent, std::function<std::string(const Entry&)> text,
                          const char* removeName, std::function<void(int64_t)> remove) {
  auto* rows = new TextRows<Entry>(
      [](const Entry& e) { return e.id; },
      [remove](const Entry& e, KeyedCells& row) { return textCells(row, [remove, id = e.id] { remove(id); }); },
      [text, removeName](const Entry& e, TextCells& c) {
        const std::string shown = text(e);
        c.text->setText(QString::fromStdString(shown));
        c.remove->setAccessibleName(Ui::word(removeName, {{"name", shown}}));
      },
      parent);
  rows->setStretchColumn(0);
  column->addWidget(rows);
  return rows;
}

} // namespace PartRows
} // namespace bc::app
