/*
 * Lists a part's nicknames and adds or removes them through the store. The row helpers in PartRows
 * build the list and its Remove buttons; refresh() refills it, and a failed read shows as an empty
 * list. Both writes run inside the model's attempt.
 */
#include "app/catalogue/PartNicknamesSection.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

PartNicknamesSection::PartNicknamesSection(Model& model, int64_t part, QWidget* parent)
    : Section(model, word("nicknames_title"), parent), part_(part) {
  rows_ = PartRows::textRows<NicknameEntry>(
      column(), this, [](const NicknameEntry& n) { return n.text; }, "remove_nickname",
      [this](int64_t id) { this->model().attempt([&] { this->model().store()->markGone("nicknames", id); }); });

  QHBoxLayout* row = PartRows::inputRow(column());
  new_ = new QLineEdit(this);
  PartRows::titled(new_, word("nickname_add"));
  row->addWidget(new_, 1);
  add_ = ActionButton::acting(word("add"), this);
  add_->setAccessibleName(word("add_nickname"));
  // Disabled by hand, since textChanged does not fire for a field that starts empty.
  add_->setEnabled(false);
  connect(new_, &QLineEdit::textChanged, this, [this](const QString& text) { add_->setEnabled(!Trim::isBlank(text)); });
  connect(add_, &QPushButton::clicked, this, &PartNicknamesSection::add);
  row->addWidget(add_);
}

void PartNicknamesSection::refresh() {
  std::vector<NicknameEntry> names;
  try {
    names = model().store()->nicknames(part_);
  } catch (...) {
    names.clear();
  }
  rows_->setValues(names);
}

void PartNicknamesSection::add() {
  // add() is public and can be called without the button, so it repeats the blank check.
  if (Trim::isBlank(new_->text())) return;
  // As typed: the store trims it and skips one it has already.
  const std::string text = new_->text().toStdString();
  model().attempt([&] { model().store()->addNickname(part_, text); });
  // Clearing also fires textChanged, which disables Add again.
  new_->clear();
}

} // namespace bc::app
