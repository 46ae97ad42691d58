/*
 * Shows the stored layout of one kind of label as numbered rows and turns each click into a change
 * of that layout. The widgets hold no layout of their own: refresh reads it from the store and
 * fills the rows, the add picker and the code picker from it. The row buttons, add and the code
 * picker all go through edit, which reads the layout again, applies one change and stores the
 * result. The pending pick in addField_ is the one choice kept here, and refresh puts it back into
 * the picker after replacing the entries.
 */
#include "app/labels/LayoutBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"

namespace bc::app {

using Ui::word;

LayoutBox::LayoutBox(Model& model, QWidget* parent) : Section(model, word("labels_layout"), parent) {
  column()->addWidget(Ui::note(word("labels_lines"), this));

  rows_ = new LineRows(
      [](const Line& l) { return l.index; },
      [this](const Line& l, KeyedCells& row) {
        auto* name = new ElidedLabel(nullptr, Qt::ElideRight);
        // A fixed width keeps the buttons of all rows in line, whatever the length of the name; a
        // longer name is cut at its right end.
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        name->setFixedWidth(150);
        LineCells cells{row.add(name), row.add(ActionButton::acting(word("move_up"))),
                        row.add(ActionButton::acting(word("move_down"))), row.add(ActionButton::acting(word("remove")))};
        for (ActionButton* b : {cells.up, cells.down, cells.remove}) b->setSmall(true);
        // Rows are their positions: the button of row i acts on line i of
        // the layout as stored when it is clicked.
        const int i = l.index;
        connect(cells.up, &QPushButton::clicked, this, [this, i] { move(i, -1); });
        connect(cells.down, &QPushButton::clicked, this, [this, i] { move(i, +1); });
        connect(cells.remove, &QPushButton::clicked, this, [this, i] {
          edit([i](LabelLayout& layout) {
            // The layout passed in may have become shorter than the one on screen, and erasing at
            // or past its end would be undefined.
            if (i < int(layout.lines.size())) layout.lines.erase(layout.lines.begin() + i);
          });
        });
        return cells;
      },
      [](const Line& l, LineCells& cells) {
        cells.name->setFullText(l.text);
        // A single line has index 0 and is also the last, so both of its move buttons are off.
        cells.up->setEnabled(l.index > 0);
        cells.down->setEnabled(!l.last);
      },
      this);
  rows_->setSpacing(6, 4);
  column()->addWidget(rows_);

  auto* addRow = new QHBoxLayout;
  addPicker_ = new KeyCombo(true, this);
  addPicker_->setFixedWidth(180);
  addPicker_->setAccessibleName(word("add"));
  add_ = ActionButton::acting(word("add"), this);
  addRow->addWidget(addPicker_);
  addRow->addWidget(add_);
  addRow->addStretch(1);
  column()->addLayout(addRow);

  auto* codeRow = new QHBoxLayout;
  auto* codeTitle = Ui::label(word("labels_code"), this);
  code_ = new KeyCombo(false, this);
  code_->setFixedWidth(180);
  code_->setEntries(wordEntries("label_codes", {"qr", "none"}));
  codeTitle->setBuddy(code_);
  codeRow->addWidget(codeTitle);
  codeRow->addWidget(code_);
  codeRow->addStretch(1);
  column()->addLayout(codeRow);

  addPicker_->onPicked([this](const std::optional<std::string>& key) {
    addField_ = key.value_or("");
    add_->setEnabled(!addField_.empty());
  });
  connect(add_, &QPushButton::clicked, this, &LayoutBox::add);
  // Only a pick by the user stores the code; showing it stores nothing.
  code_->onPicked([this](const std::optional<std::string>& code) {
    if (!code) return;
    const std::string chosen = *code;
    edit([&chosen](LabelLayout& layout) { layout.code = chosen; });
  });
  add_->setEnabled(false);
}

// The store is opened inside the try, so a store that cannot be opened also leads to the defaults.
// A kind without a default of its own gets the one for places.
LabelLayout LayoutBox::current(Model& model, const std::string& what) {
  try {
    return Labels::layout(*model.store(), what);
  } catch (...) {
    auto it = Labels::defaults().find(what);
    return it != Labels::defaults().end() ? it->second : Labels::defaults().at("places");
  }
}

std::vector<std::pair<std::string, QString>> LayoutBox::choices(Model& model, const std::string& what) {
  std::vector<std::pair<std::string, QString>> out;
  const std::vector<std::string> builtIn = what == "parts"
                                               ? std::vector<std::string>{"name", "value", "package", "mpn", "maker", "place"}
                                               : std::vector<std::string>{"place", "kind", "contents"};
  for (const auto& key : builtIn) out.emplace_back(key, word({"label_fields", key}));
  if (what != "parts") return out;
  try {
    // The prefix keeps custom fields apart from the built-in values: a custom field with the key
    // "name" is offered as "field:name" beside the plain "name".
    for (const auto& field : model.store()->fieldList()) out.emplace_back("field:" + field.key, Ui::text(field.label));
  } catch (...) {
    // The built-in values only.
  }
  return out;
}

void LayoutBox::setKind(const std::string& what) {
  if (what == what_) return;
  what_ = what;
  refresher().now();
}

void LayoutBox::refresh() {
  const LabelLayout layout = current(model(), what_);
  const auto offered = choices(model(), what_);
  auto nameOf = [&offered](const std::string& key) {
    for (const auto& [k, name] : offered)
      if (k == key) return name;
    // A stored line may name a value that is not offered, such as a custom field that is gone. It
    // shows its raw key, so the user can still see, move or remove it.
    return Ui::text(key);
  };

  std::vector<Line> lines;
  // For the lines "name" and "value" this gives index 0 with "1. " and index 1 with "2. " and last
  // set. The flag is part of the row's value because the down button depends on it.
  const int n = int(layout.lines.size());
  for (int i = 0; i < n; ++i)
    lines.push_back({i, Ui::text(Number::integer(i + 1)) + QStringLiteral(". ") + nameOf(layout.lines[size_t(i)]),
                     i == n - 1});
  rows_->setValues(lines);
  // lines() asks the rows for the indexes below this count, so it has to change together with
  // them.
  shown_ = n;

  std::vector<KeyCombo::Entry> entries;
  // Values already on a line are left out; one that is removed is offered again at the next
  // refresh.
  for (const auto& [key, name] : offered)
    if (std::find(layout.lines.begin(), layout.lines.end(), key) == layout.lines.end()) entries.push_back({key, name});
  // The entries come before the pending key, which can only show if it is among them.
  addPicker_->setEntries(std::move(entries));
  showAddField();
  code_->setValue(layout.code);
}

void LayoutBox::showAddField() {
  // A key the picker does not offer (chosen for the other kind) shows as no
  // entry and stays pending.
  addPicker_->setValue(addField_.empty() ? std::nullopt : std::optional<std::string>(addField_));
  // Follows the pending key and not what the picker shows, so Add also works for a key that shows
  // as no entry.
  add_->setEnabled(!addField_.empty());
}

void LayoutBox::edit(const std::function<void(LabelLayout&)>& change) {
  LabelLayout layout = current(model(), what_);
  change(layout);
  const std::string what = what_;
  // A failed store leaves the stored layout as it was: show that again.
  if (!model().attempt([&] { Labels::setLayout(*model().store(), what, layout); })) refresher().now();
}

// Swaps a line with its neighbour: with lines a, b, c, move(2, -1) gives a, c, b. Both positions
// are checked against the layout just read, since the row clicked may no longer exist there; in
// that case the layout is stored unchanged.
void LayoutBox::move(int index, int by) {
  edit([index, by](LabelLayout& layout) {
    const int other = index + by, n = int(layout.lines.size());
    if (index < 0 || index >= n || other < 0 || other >= n) return;
    std::swap(layout.lines[size_t(index)], layout.lines[size_t(other)]);
  });
}

// Appends at the end. The pending key is gone afterwards, so a second click finds nothing to add
// until the user picks again.
void LayoutBox::add() {
  if (addField_.empty()) return;
  const std::string key = addField_;
  edit([&key](LabelLayout& layout) { layout.lines.push_back(key); });
  // Cleared whether or not the layout was stored.
  addField_.clear();
  showAddField();
}

std::vector<LayoutBox::LineCells> LayoutBox::lines() const {
  std::vector<LineCells> out;
  for (int i = 0; i < shown_; ++i)
    if (const LineCells* cells = rows_->cells(i)) out.push_back(*cells);
  return out;
}

} // namespace bc::app
