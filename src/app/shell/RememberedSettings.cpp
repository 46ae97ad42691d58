/*
 * Lists what the open store remembers and lets the user forget single entries. Each refresh reads
 * the store again through items(), keeps the result in shown_ and hands it to the keyed rows. A
 * forget button changes only the store, through the model's attempt; the rows follow at the next
 * refresh.
 */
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

  // The list: rows on the base colour, in a frame, scrolling when long;
  // hidden, frame and all, while nothing is remembered.
  list_ = new QScrollArea(this);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setBackgroundRole(QPalette::Base);
  auto* page = new QWidget(list_);
  page->setBackgroundRole(QPalette::Base);
  page->setAutoFillBackground(true);
  auto* inner = new QVBoxLayout(page);
  inner->setContentsMargins(10, 6, 10, 6);
  // An item is its own key, so the content of a row never changes while its key lives, and the
  // update function further down is empty.
  rows_ = new Rows(
      [](const Item& item) { return item; },
      [this](const Item& item, KeyedCells& row) {
        // A braced list is evaluated from left to right, so the cells are added as columns 0, 1
        // and 2: kind, name, button. The stretch column 1 set below is therefore the name.
        Cells cells{row.add(Ui::label(word({"remembered_kinds", item.first}), nullptr, Styles::Tone::secondary)),
                    row.add(Ui::selectable(Ui::text(item.second), nullptr)),
                    row.add(ActionButton::acting(word("forget")))};
        cells.kind->setFixedWidth(130);
        // A remembered name that contains markup is shown as typed.
        cells.name->setTextFormat(Qt::PlainText);
        cells.forget->setSmall(true);
        // The item is captured by value, because the reference passed to this builder need not
        // last until a click.
        connect(cells.forget, &QPushButton::clicked, this,
                [this, item] { this->model().attempt([&] { this->model().store()->forget(item.first, item.second); }); });
        return cells;
      },
      [](const Item&, Cells&) {}, page);
  rows_->setSpacing(8, 4);
  rows_->setDividers(true);
  rows_->setStretchColumn(1);
  inner->addWidget(rows_);
  inner->addStretch(1);
  list_->setWidget(page);
  column->addWidget(list_, 1);
  // With the list hidden the intro and the note stay at the top.
  column->addStretch(0);
}

// Flattens the store's map in a fixed order of kinds; a kind outside the three is left out. With
// "doc" holding A and "import" holding B and C, the result is (import, B), (import, C), (doc, A).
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

// Exactly one of the note and the list is visible afterwards.
void RememberedSettings::refresh() {
  shown_ = items(model());
  rows_->setValues(shown_);
  none_->setVisible(shown_.empty());
  list_->setVisible(!shown_.empty());
}

// Follows the order of shown_ and skips an item that has no row.
std::vector<std::pair<RememberedSettings::Item, ActionButton*>> RememberedSettings::rows() const {
  std::vector<std::pair<Item, ActionButton*>> out;
  for (const Item& item : shown_)
    if (const Cells* cells = rows_->cells(item)) out.emplace_back(item, cells->forget);
  return out;
}

} // namespace bc::app
