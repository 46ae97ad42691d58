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
  rows_ = new Rows([](const SubstituteEntry& s) { return s.id; },
                   [this](const SubstituteEntry& s, KeyedCells& row) {
                     Cells c{row.add(new QLabel), row.add(PartRows::smallButton(word("remove")))};
                     c.name->setTextFormat(Qt::PlainText);
                     const int64_t sub = s.id;
                     connect(c.remove, &QPushButton::clicked, this, [this, sub] {
                       this->model().attempt([&] { this->model().store()->removeSubstitute(part_, sub); });
                     });
                     return c;
                   },
                   [](const SubstituteEntry& s, Cells& c) { c.name->setText(Ui::text(s.name)); }, this);
  rows_->setStretchColumn(0);
  column()->addWidget(rows_);

  QHBoxLayout* row = PartRows::inputRow(column());
  row->addWidget(new QLabel(word("substitute_add"), this));
  picker_ = new IdPicker(parts, IdPicker::First::dash, this);
  picker_->leaveOut(part_);
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  picker_->onPicked([this](const std::optional<int64_t>& id) { add_->setEnabled(id.has_value()); });
  row->addWidget(picker_, 1);
  add_ = new ActionButton(word("add"), this);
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
  add_->setEnabled(false);
}

} // namespace bc::app
