#include "app/shell/RememberedSettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

RememberedSettings::RememberedSettings(Model& model, QWidget* parent) : SettingsTab(model, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  column->addWidget(Ui::note(word("remembered_intro"), this));
  none_ = Ui::label(word("remembered_none"), this, Styles::Tone::secondary);
  column->addWidget(none_);

  // The list: rows on the base colour, in a frame, scrolling when long.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setBackgroundRole(QPalette::Base);
  list_ = new QWidget(scroll);
  list_->setBackgroundRole(QPalette::Base);
  list_->setAutoFillBackground(true);
  rowsLayout_ = new QVBoxLayout(list_);
  rowsLayout_->setContentsMargins(10, 6, 10, 6);
  rowsLayout_->setSpacing(2);
  rowsLayout_->setAlignment(Qt::AlignTop);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
}

std::vector<RememberedSettings::Item> RememberedSettings::items(Model& model) {
  std::map<std::string, std::vector<std::string>> remembered;
  try {
    remembered = model.store()->remembered();
  } catch (...) {
    // Shown as nothing remembered.
  }
  std::vector<Item> out;
  for (const char* kind : {"import", "check", "doc"}) {
    auto found = remembered.find(kind);
    if (found == remembered.end()) continue;
    for (const auto& name : found->second) out.emplace_back(kind, name);
  }
  return out;
}

void RememberedSettings::refresh() {
  clearLayout(rowsLayout_);
  rows_.clear();
  const auto listed = items(model());
  none_->setVisible(listed.empty());
  for (size_t i = 0; i < listed.size(); ++i) {
    const Item item = listed[i];
    if (i > 0) rowsLayout_->addWidget(Ui::divider(list_));
    auto* row = new QHBoxLayout;
    auto* kind = Ui::label(word({"remembered_kinds", item.first}), list_, Styles::Tone::secondary);
    kind->setFixedWidth(130);
    auto* name = Ui::selectable(Ui::text(item.second), list_);
    auto* forget = new ActionButton(word("forget"), list_);
    forget->setSmall(true);
    row->addWidget(kind);
    row->addWidget(name, 1);
    row->addWidget(forget);
    rowsLayout_->addLayout(row);
    rows_.emplace_back(item, forget);
    connect(forget, &QPushButton::clicked, this,
            [this, item] { model().attempt([&] { model().store()->forget(item.first, item.second); }); });
  }
}

} // namespace bc::app
