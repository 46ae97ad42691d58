#include "app/shell/ErrorAlert.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "app/model/Model.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

ErrorAlert::ErrorAlert(Model& model, std::function<QWidget*()> window, QObject* parent)
    : QObject(parent), model_(model), window_(std::move(window)) {
  connect(&model_, &Model::problemChanged, this, &ErrorAlert::sync);
}

void ErrorAlert::sync() {
  const auto& problem = model_.problem();
  if (!problem) {
    if (box_) box_->close();
    return;
  }
  const QString text = QString::fromStdString(*problem);
  if (box_) {
    box_->setInformativeText(text);
    return;
  }
  QWidget* window = window_();
  if (!window) return;
  auto* box = new QMessageBox(window);
  box->setObjectName("errorAlert");
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(QString::fromStdString(Words::t("app")));
  box->setText(QString::fromStdString(Words::t("error_title")));
  box->setInformativeText(text);
  Ui::plainTexts(box); // a failure may quote what was typed
  // The button's text is the literal "OK", not a word of the table.
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setWindowModality(Qt::WindowModal);
  // Wide enough that a message with a file path reads in a few lines.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(380, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QDialog::finished, this, [this] {
    // However the alert went away, the problem is done with.
    if (model_.problem()) model_.setProblem(std::nullopt);
  });
  box_ = box;
  box->open();
}

} // namespace bc::app
