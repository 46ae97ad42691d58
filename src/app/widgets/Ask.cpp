#include "app/widgets/Ask.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/widgets/Ui.h"

namespace bc::app::Ask {

void confirm(QWidget* parent, const Question& question, std::function<void()> onConfirm) {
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
  alert->setDefaultButton(yes);
  QPointer<QPushButton> confirming = yes;
  QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirming, onConfirm = std::move(onConfirm)] {
    if (confirming && alert->clickedButton() == confirming && onConfirm) onConfirm();
  });
  alert->open();
}

} // namespace bc::app::Ask
