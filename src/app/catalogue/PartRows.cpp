/*
 * Builds the small layout pieces the part sheet's sections share: input rows, titled fields,
 * narrow pickers and text rows with a Remove button.
 */
#include "app/catalogue/PartRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Ui.h"

namespace bc::app::PartRows {

QHBoxLayout* inputRow(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  column->addLayout(row);
  return row;
}

void titled(QLineEdit* field, const QString& title, int width) {
  field->setPlaceholderText(title);
  field->setAccessibleName(title);
  if (width > 0) field->setFixedWidth(width);
}

void narrow(QComboBox* picker, int width) {
  // Sizes the picker by a fixed number of characters, so one long entry cannot widen the row.
  picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  picker->setMinimumContentsLength(6);
  // A width of 130 lets the picker shrink to 110; a width of 90 gives 90 for both limits, so the
  // least never exceeds the most.
  picker->setMinimumWidth(std::min(width, 110));
  picker->setMaximumWidth(width);
  picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ActionButton* smallButton(const QString& text) {
  auto* button = ActionButton::acting(text);
  button->setSmall(true);
  return button;
}

TextCells textCells(KeyedCells& row, std::function<void()> remove) {
  // The text is added first and so is column 0, which textRows stretches.
  TextCells c{row.add(ElidedLabel::inCell()), row.add(smallButton(Ui::word("remove")))};
  c.text->setLeast(120);
  QObject::connect(c.remove, &QPushButton::clicked, c.remove, [remove = std::move(remove)] { remove(); });
  return c;
}

} // namespace bc::app::PartRows
