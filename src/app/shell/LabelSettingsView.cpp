/*
 * Edits the stored label settings: the printer, the default stock and the list of saved nudges.
 * settings_ is this tab's copy of them. appear() loads it again, and each edit goes through a
 * LabelSettings function whose result replaces the copy. refresh() shows the copy without loading
 * it, so changes made elsewhere reach the tab through appear() or with the next edit.
 */
#include "app/shell/LabelSettingsView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Ui.h"
#include "kit/base/Text.h"
#include "kit/labels/Labels.h"

namespace bc::app {

using Ui::word;

LabelSettingsView::LabelSettingsView(Model& model, QWidget* parent)
    : SettingsTab(model, parent), settings_(LabelSettings::load()) {
  printer_ = new QLineEdit(this);
  stock_ = new KeyCombo(false, this);
  stock_->setMinimumContentsLength(24);
  nudges_ = new NudgeRows(
      [](const Nudge& n) { return n.key; },
      [this](const Nudge& n, KeyedCells& row) {
        NudgeCells cells{row.add(new QLabel), row.add(new QLabel), row.add(ActionButton::acting(word("remove")))};
        // By default a QLabel renders text that looks like markup; a key has to appear exactly as
        // it is.
        cells.name->setTextFormat(Qt::PlainText);
        cells.remove->setSmall(true);
        // The handler keeps the key rather than a row number, so it removes the right nudge even
        // after other rows have come or gone.
        const std::string removed = n.key;
        connect(cells.remove, &QPushButton::clicked, this, [this, removed] {
          settings_ = LabelSettings::removeNudge(removed);
          fillNudges();
        });
        return cells;
      },
      [](const Nudge& n, NudgeCells& cells) {
        cells.name->setText(keyText(n.key));
        cells.numbers->setText(numbersText(n.numbers));
      },
      this);
  nudges_->setSpacing(12, 4);
  nudges_->setStretchColumn(1);
  nudges_->setEmptyText(word("labels_nudges_none"));
  none_ = nudges_->emptyLabel();

  form_ = new QFormLayout(this);
  form_->setContentsMargins(20, 20, 20, 20);
  form_->setVerticalSpacing(12);
  form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form_->addRow(word("labels_printer"), printer_);
  form_->addRow(word("labels_default_stock"), stock_);
  form_->addItem(new QSpacerItem(0, 6));
  form_->addRow(Ui::headline(word("labels_nudges"), this));
  form_->addRow(nudges_);

  // Each keystroke is an edit: the file follows the field as it is typed.
  // Every edit changes the file as it is now, so a nudge the labels screen
  // saved meanwhile is not written over with this tab's older copy.
  connect(printer_, &QLineEdit::textEdited, this, [this](const QString& text) {
    settings_ = LabelSettings::setPrinter(text.toStdString());
    // The settings returned may hold nudges saved elsewhere since the last load, so the rows are
    // filled again although only the printer was edited.
    fillNudges();
  });
  stock_->onPicked([this](const std::optional<std::string>& id) {
    if (id) settings_ = LabelSettings::setStock(*id);
  });
}

// For display only: "A|B" is shown as "A · B". Lookup and removal go on using the key itself.
QString LabelSettingsView::keyText(const std::string& key) {
  return Ui::text(Text::replaceAll(key, "|", " \u00B7 "));
}

QString LabelSettingsView::numbersText(const std::vector<double>& numbers) {
  std::vector<std::string> parts;
  for (double n : numbers) parts.push_back(Words::number(n));
  return Ui::text(Text::join(parts, ", "));
}

void LabelSettingsView::appear() {
  settings_ = LabelSettings::load();
}

void LabelSettingsView::refresh() {
  // Setting a line edit's text moves the cursor to the end, which would disturb someone typing in
  // the middle of the name.
  setTextUnlessEditing(printer_, Ui::text(settings_.printer));
  fillStocks();
  fillNudges();
}

void LabelSettingsView::fillStocks() {
  std::vector<KeyCombo::Entry> entries;
  try {
    for (const auto& stock : Labels::stocks(*model().store())) entries.push_back({stock.id, Ui::text(stock.name)});
  } catch (...) {
    // No options.
  }
  stock_->setEntries(std::move(entries));
  // Set after the entries, since the id refers to one of them. If the store throws, the list is
  // empty and the value is still set.
  stock_->setValue(settings_.stockOrDefault());
}

std::vector<LabelSettingsView::Nudge> LabelSettingsView::nudgeList() const {
  // Keys by code point after composition; the file's own order may differ.
  std::vector<std::pair<std::string, std::string>> keys;
  // Each key is paired with its composed form, so that an accented letter sorts alike whether it
  // is stored as one code point or as a letter plus accent. The original key is kept because at()
  // below and removeNudge() need the spelling used in the settings.
  for (const auto& [key, numbers] : settings_.nudge) keys.emplace_back(Text::nfc(key), key);
  // Comparing the bytes of UTF-8 text gives code point order. The stable sort keeps the settings'
  // order for two keys with the same composed form.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Nudge> out;
  for (const auto& [composed, key] : keys) out.push_back({key, settings_.nudge.at(key)});
  return out;
}

void LabelSettingsView::fillNudges() { nudges_->setValues(nudgeList()); }

// Goes through nudgeList() again to get the order on screen, and reads the texts back from the
// cells, so the result is what the rows really show. A nudge without a row is left out.
std::vector<std::pair<QString, ActionButton*>> LabelSettingsView::nudgeRows() const {
  std::vector<std::pair<QString, ActionButton*>> out;
  for (const Nudge& n : nudgeList())
    if (const NudgeCells* cells = nudges_->cells(n.key))
      out.emplace_back(cells->name->text() + QStringLiteral("  ") + cells->numbers->text(), cells->remove);
  return out;
}

} // namespace bc::app
