#pragma once
// What the part sheet's sections share: the unit their quantities are shown
// in (the one chosen in the sheet's form, saved or not), and the way their
// rows of inputs and their list rows are laid out.

#include <QString>
#include <functional>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace bc::app {

class ActionButton;

// The unit key the sheet's form shows now.
using UnitOf = std::function<std::string()>;

namespace PartRows {

// A row of inputs at the end of a section's column, left to right.
QHBoxLayout* inputRow(QVBoxLayout* column);
// A field that shows its title inside itself while empty, about width wide
// (0: it takes the room the row leaves).
void titled(QLineEdit* field, const QString& title, int width = 0);
// A picker about width wide that gives up room before the row overflows.
void narrow(QComboBox* picker, int width);
// The small button at the trailing end of a list row.
ActionButton* smallButton(const QString& text);

} // namespace PartRows
} // namespace bc::app
