#include "app/shell/StockSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/stock/Counting.h"

namespace bc::app {

using Ui::word;

namespace {

// A field and its button, as one row of the form. The buttons of all rows
// end at the form's right edge, one under the other; a field that does not
// grow leaves the space between it and its button empty.
QWidget* fieldRow(QWidget* parent, QLineEdit* field, ActionButton* button) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  const bool grows = field->maximumWidth() == QWIDGETSIZE_MAX;
  layout->addWidget(field, grows ? 1 : 0);
  if (!grows) layout->addStretch(1);
  layout->addWidget(button);
  return row;
}

} // namespace

StockSettings::StockSettings(Model& model, QWidget* parent) : SettingsTab(model, parent) {
  file_ = new QLineEdit(this);
  file_->setReadOnly(true);
  file_->setFrame(false);
  file_->setFocusPolicy(Qt::ClickFocus);
  // No field of its own behind the path: the page shows through. Only that
  // role is set, so the text keeps following light and dark (a style sheet
  // would fix every colour as it was when the tab was made).
  QPalette clear;
  clear.setBrush(QPalette::Base, Qt::transparent);
  file_->setPalette(clear);
  company_ = new QLineEdit(this);
  perWeek_ = new QLineEdit(this);
  perWeek_->setMaximumWidth(90);
  perWeek_->setAlignment(Qt::AlignRight | Qt::AlignVCenter); // a number, as every number field
  saveCompany_ = ActionButton::acting(word("save"), this);
  savePerWeek_ = ActionButton::acting(word("save"), this);
  // The fields sit in a row with their button, apart from their titles: a
  // screen reader finds the titles only as names, and two Saves apart.
  company_->setAccessibleName(word("stock_company"));
  perWeek_->setAccessibleName(word("stock_per_week"));
  saveCompany_->setAccessibleName(word("save_company"));
  savePerWeek_->setAccessibleName(word("save_per_week"));

  auto* form = new QFormLayout(this);
  form->setContentsMargins(20, 20, 20, 20);
  form->setVerticalSpacing(12);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(word("stock_file"), file_);
  form->addRow(word("stock_company"), fieldRow(this, company_, saveCompany_));
  form->addRow(word("stock_per_week"), fieldRow(this, perWeek_, savePerWeek_));

  connect(company_, &QLineEdit::textChanged, this,
          [this] { saveCompany_->setEnabled(!Trim::isBlank(company_->text())); });
  connect(saveCompany_, &QPushButton::clicked, this, &StockSettings::saveCompany);
  connect(savePerWeek_, &QPushButton::clicked, this, &StockSettings::savePerWeek);
  saveCompany_->setEnabled(false);
}

void StockSettings::saveCompany() {
  if (Trim::isBlank(company_->text())) return;
  const std::string name = company_->text().toStdString();
  model().attempt([&] { model().store()->renameCompany(name); });
}

void StockSettings::savePerWeek() {
  const auto n = Number::readInteger(perWeek_->text().toStdString());
  if (!n) return;
  model().attempt([&] { Counting::setPerWeek(*model().store(), *n); });
}

void StockSettings::refresh() { file_->setText(Ui::text(model().path())); }

void StockSettings::appear() {
  // Unsaved edits give way to what is stored.
  std::string company;
  try {
    company = model().store()->company();
  } catch (...) {
  }
  company_->setText(Ui::text(company));
  int64_t perWeek = 5;
  try {
    perWeek = Counting::perWeek(*model().store());
  } catch (...) {
  }
  perWeek_->setText(Ui::text(Number::integer(perWeek)));
}

} // namespace bc::app
