/*
 * Lets the user export one year into a folder of their choice and shows where it went. The
 * constructor lays out the year field, the button and a hidden result line; exportYear() runs the
 * export through the model and fills that line on success.
 */
#include "app/buy/YearBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/FilePanels.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"

namespace bc::app {

using Ui::word;

YearBox::YearBox(Model& model, QWidget* parent) : Section(model, QString(), parent) {
  column()->addWidget(Ui::label(word("year_title"), this, Styles::Tone::primary, Styles::Font::title2));
  column()->addWidget(Ui::note(word("year_intro"), this));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(word("year_label"), this);
  year_ = new QLineEdit(this);
  year_->setFixedWidth(70);
  year_->setAccessibleName(word("year_label"));
  // The current local year; what is typed afterwards goes to the engine as it is.
  year_->setText(Ui::text(Buy::today().substr(0, 4)));
  label->setBuddy(year_);
  go_ = ActionButton::acting(word("year_go"), this);
  row->addWidget(label);
  row->addWidget(year_);
  row->addWidget(go_);
  row->addStretch(1);
  column()->addLayout(row);

  made_ = Ui::note(QString(), this);
  made_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  made_->hide();
  column()->addWidget(made_);

  connect(go_, &QPushButton::clicked, this, &YearBox::exportYear);
}

// The steps run from the folder panel to the export to the result line, and each one that yields
// nothing ends the method. A cancelled panel or a failed export leaves the result line as it was,
// so an earlier export's folder stays in view.
void YearBox::exportYear() {
  const auto parent = FilePanels::chooseFolder(this, QString());
  if (!parent || parent->isEmpty()) return;
  // Only the blanks around the year are removed: " 2024 " goes on as "2024", and other text is not
  // checked here.
  const std::string year = Trim::spaces(year_->text()).toStdString();
  const std::string at = parent->toStdString();
  std::string folder;
  // The result line only for an export that was committed.
  if (!model().attempt([&] { folder = Receive::yearFolder(*model().store(), year, at); })) return;
  made_->setText(word("year_done", {{"folder", folder}}));
  made_->show();
}

} // namespace bc::app
