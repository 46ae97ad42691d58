#include "app/shell/StartSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "app/widgets/Trim.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

StartSheet::StartSheet(Model& model, QWidget* parent) : Sheet(parent), model_(model) {
  setWindowTitle(word("start_title"));
  auto* title = new QLabel(word("start_title"), this);
  Styles::font(title, Styles::Font::title2);

  company_ = new QLineEdit(this);
  who_ = new QLineEdit(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->addRow(word("start_company"), company_);
  form->addRow(word("start_who"), who_);

  cancel_ = new ActionButton(word("cancel"), this);
  save_ = new ActionButton(word("start_save"), this);
  save_->setProminent(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(title);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // 440 wide; as tall as its content.
  setFixedWidth(440);
  setFixedHeight(sizeHint().height());

  connect(company_, &QLineEdit::textChanged, this, &StartSheet::update);
  connect(who_, &QLineEdit::textChanged, this, &StartSheet::update);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &StartSheet::save);
  update();
}

void StartSheet::update() { save_->setEnabled(!Trim::isBlank(company_->text()) && !Trim::isBlank(who_->text())); }

void StartSheet::save() {
  if (!save_->isEnabled()) return;
  const QString company = Trim::spaces(company_->text());
  const auto at = FilePanels::saveFile(this, company + QStringLiteral(".brindlecove"));
  if (!at) return;
  model_.startOwn(company.toStdString(), who_->text().toStdString(), at->toStdString());
  accept();
}

} // namespace bc::app
