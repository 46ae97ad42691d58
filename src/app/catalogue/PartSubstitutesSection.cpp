/*
 * Shows the part's substitutes by name and lets the user add or remove them. Both actions go to
 * the store through the model's attempt(), and neither edits the rows itself: refresh() fills them
 * from a new read.
 */
#include "app/catalogue/PartSubstitutesSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/catalogue/PartRows.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

PartSubstitutesSection::PartSubstitutesSection(Model& model, int64_t part, PickList* parts, QWidget* parent)
    : Section(model, word("substitutes_title"), parent), part_(part) {
  // The lambda needs this->model(), because a plain model would name the constructor's parameter,
  // which it does not capture.
  rows_ = PartRows::textRows<SubstituteEntry>(
      column(), this, [](const SubstituteEntry& s) { return s.name; }, "remove_substitute",
      [this](int64_t sub) { this->model().attempt([&] { this->model().store()->removeSubstitute(part_, sub); }); });

  QHBoxLayout* row = PartRows::inputRow(column());
  auto* title = new QLabel(word("substitute_add"), this);
  row->addWidget(title);
  picker_ = new IdPicker(parts, IdPicker::First::dash, this);
  title->setBuddy(picker_);
  // Keeps the part itself out of the list, so it cannot be picked as its own substitute.
  picker_->leaveOut(part_);
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // add_ is looked up when a pick happens, so the button may be created after this handler is set,
  // but must exist before the first pick.
  picker_->onPicked([this](const std::optional<int64_t>& id) { add_->setEnabled(id.has_value()); });
  row->addWidget(picker_, 1);
  add_ = ActionButton::acting(word("add"), this);
  add_->setAccessibleName(word("add_substitute"));
  add_->setEnabled(false);
  connect(add_, &QPushButton::clicked, this, &PartSubstitutesSection::add);
  row->addWidget(add_);
}

void PartSubstitutesSection::refresh() {
  std::vector<SubstituteEntry> subs;
  try {
    subs = model().store()->substitutes(part_);
  } catch (...) {
    subs.clear();
  }
  rows_->setValues(subs);
}

void PartSubstitutesSection::add() {
  const std::optional<int64_t> sub = picker_->value();
  if (!sub) return;
  model().attempt([&] { model().store()->addSubstitute(part_, *sub); });
  picker_->setValue(std::nullopt);
  // Turned off explicitly, so the button's state does not depend on setValue() calling the pick
  // handler.
  add_->setEnabled(false);
}

} // namespace bc::app
