#include "app/shell/StartSheet.h"

#include <QFormLayout>
#include <QLineEdit>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Ui.h"
#include "app/widgets/Trim.h"
#include "kit/base/Table.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

StartSheet::StartSheet(Model& model, QWidget* parent) : Sheet(model, word("start_title"), {440}, parent) {
  company_ = new QLineEdit(this);
  who_ = new QLineEdit(this);
  form()->addRow(word("start_company"), company_);
  form()->addRow(word("start_who"), who_);
  cancel_ = addCancelButton();
  save_ = addPrimaryButton(word("start_save"));
  // It writes nothing into the open store: its own save opens another one.
  setClosesWithStore(false);

  connect(company_, &QLineEdit::textChanged, this, &StartSheet::update);
  connect(who_, &QLineEdit::textChanged, this, &StartSheet::update);
  connect(save_, &QPushButton::clicked, this, &StartSheet::save);
  update();
}

void StartSheet::update() { save_->setEnabled(!Trim::isBlank(company_->text()) && !Trim::isBlank(who_->text())); }

void StartSheet::save() {
  if (!save_->isEnabled()) return;
  const QString company = Trim::spaces(company_->text());
  // The company's name may hold "/" or other characters a file name cannot:
  // the proposal is made safe as backups are; the store keeps the name as typed.
  const QString proposed = Ui::text(Table::safeFileName(company.toStdString())) + QStringLiteral(".brindlecove");
  const auto at = FilePanels::saveFile(this, proposed);
  if (!at) return;
  model().startOwn(company.toStdString(), who_->text().toStdString(), at->toStdString());
  accept();
}

} // namespace bc::app
