/*
 * Builds the form for one new place and turns it into a single store call. The picker writes each
 * choice straight into inside_, while the name and kind stay in their fields until add() reads
 * them.
 */
#include "app/catalogue/PlaceSheet.h"

#include <QFormLayout>
#include <QLineEdit>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"

namespace bc::app {

PlaceSheet::PlaceSheet(Model& model, std::optional<int64_t> inside, QWidget* parent)
    : Sheet(model, Ui::word("add_place"), {440}, parent), inside_(inside) {
  name_ = new QLineEdit(content());
  kind_ = new QLineEdit(content());
  insidePicker_ = new IdPicker(PickList::places(model, this), IdPicker::First::topLevel, content());
  insidePicker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); // as wide as the fields: paths are long
  insidePicker_->setValue(inside_);
  insidePicker_->onPicked([this](const std::optional<int64_t>& id) { inside_ = id; });
  form()->addRow(Ui::word({"place_labels", "name"}), name_);
  form()->addRow(Ui::word({"place_labels", "kind"}), kind_);
  form()->addRow(Ui::word({"place_labels", "inside"}), insidePicker_);

  cancel_ = addCancelButton();
  add_ = addPrimaryButton(Ui::word("add"));
  // The name field starts empty and textChanged has not fired yet, so Add is switched off by hand.
  add_->setEnabled(false);
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& name) { add_->setEnabled(!Trim::isBlank(name)); });
  connect(add_, &QPushButton::clicked, this, &PlaceSheet::add);
}

void PlaceSheet::add() {
  // add() is public and can run without the button, so the name is tested again: three blanks trim
  // to nothing, and the sheet stays open with nothing stored.
  const QString name = Trim::spaces(name_->text());
  if (name.isEmpty()) return;
  const std::string kind = kind_->text().toStdString(); // as typed, blanks and all
  model().attempt([&] { model().store()->addPlace(name.toStdString(), inside_, kind); });
  accept();
}

} // namespace bc::app
