#include "app/widgets/Ask.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/model/Model.h"
#include "app/widgets/Ui.h"

namespace bc::app::Ask {

void confirm(QWidget* parent, Model& model, const Question& question, std::function<void()> onConfirm) {
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(question);
    const bool yes = !fake->answers.empty() && fake->answers.front();
    if (!fake->answers.empty()) fake->answers.pop_front();
    if (yes && onConfirm) onConfirm();
    return;
  }
  auto* alert = new QMessageBox(parent);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  alert->setIcon(QMessageBox::Warning);
  alert->setWindowTitle(question.title);
  alert->setText(question.title);
  alert->setInformativeText(question.message);
  Ui::plainTexts(alert);
  QPushButton* cancel = alert->addButton(Ui::word("cancel"), QMessageBox::RejectRole);
  QPushButton* yes = alert->addButton(question.confirm, QMessageBox::AcceptRole);
  alert->setEscapeButton(cancel);
  // Return answers with the button that changes nothing.
  alert->setDefaultButton(cancel);
  // The box would be as narrow as its buttons, a name or two to a line.
  if (auto* grid = qobject_cast<QGridLayout*>(alert->layout()))
    grid->addItem(new QSpacerItem(textWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  // Confirming would act on a store the question was not about.
  QObject::connect(&model, &Model::otherStoreOpened, alert, &QDialog::reject);
  QPointer<QPushButton> confirming = yes;
  QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirming, onConfirm = std::move(onConfirm)] {
    if (confirming && alert->clickedButton() == confirming && onConfirm) onConfirm();
  });
  alert->open();
}

} // namespace bc::app::Ask
