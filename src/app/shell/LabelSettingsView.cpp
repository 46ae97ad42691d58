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
  none_ = Ui::label(word("labels_nudges_none"), this, Styles::Tone::secondary, Styles::Font::body, true);
  auto* nudgeBox = new QWidget(this);
  auto* nudgeColumn = Ui::column(nudgeBox, 6);
  nudgeColumn->addWidget(none_);
  nudges_ = new QVBoxLayout;
  nudges_->setSpacing(4);
  nudgeColumn->addLayout(nudges_);

  form_ = new QFormLayout(this);
  form_->setContentsMargins(20, 20, 20, 20);
  form_->setVerticalSpacing(12);
  form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form_->addRow(word("labels_printer"), printer_);
  form_->addRow(word("labels_default_stock"), stock_);
  form_->addItem(new QSpacerItem(0, 6));
  form_->addRow(Ui::headline(word("labels_nudges"), this));
  form_->addRow(nudgeBox);

  // Each keystroke is an edit: the file follows the field as it is typed.
  // Every edit changes the file as it is now, so a nudge the labels screen
  // saved meanwhile is not written over with this tab's older copy.
  connect(printer_, &QLineEdit::textEdited, this, [this](const QString& text) {
    settings_ = LabelSettings::setPrinter(text.toStdString());
    fillNudges();
  });
  stock_->onPicked([this](const std::optional<std::string>& id) {
    if (id) settings_ = LabelSettings::setStock(*id);
  });
}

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
  stock_->setValue(settings_.stockOrDefault());
}

void LabelSettingsView::fillNudges() {
  clearLayout(nudges_);
  nudgeRows_.clear();
  none_->setVisible(settings_.nudge.empty());
  // Keys by code point after composition; the file's own order may differ.
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& [key, numbers] : settings_.nudge) keys.emplace_back(Text::nfc(key), key);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QWidget* parent = none_->parentWidget();
  for (const auto& [composed, key] : keys) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(keyText(key), parent);
    auto* numbers = new QLabel(numbersText(settings_.nudge.at(key)), parent);
    auto* remove = new ActionButton(word("remove"), parent);
    remove->setSmall(true);
    row->addWidget(name);
    row->addSpacing(12);
    row->addWidget(numbers);
    row->addStretch(1);
    row->addWidget(remove);
    nudges_->addLayout(row);
    nudgeRows_.emplace_back(name->text() + QStringLiteral("  ") + numbers->text(), remove);
    const std::string removed = key;
    connect(remove, &QPushButton::clicked, this, [this, removed] {
      settings_ = LabelSettings::removeNudge(removed);
      fillNudges();
    });
  }
}

} // namespace bc::app
