#include "app/catalogue/FieldInput.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/widgets/IdCombo.h"
#include "app/widgets/Ui.h"

namespace bc::app {

FieldInput::FieldInput(FieldRow field, Binding value, QWidget* parent)
    : QWidget(parent), field_(std::move(field)), value_(std::move(value)) {
  title_ = new QLabel(Ui::text(field_.label), this);
  title_->setTextFormat(Qt::PlainText);
  const std::string now = value_.get();

  if (field_.kind == "yesno") {
    auto* box = new QCheckBox(this);
    box->setChecked(now == "yes");
    // clicked, not toggled: only the user's switching writes.
    connect(box, &QCheckBox::clicked, this, [this](bool on) { value_.set(on ? "yes" : "no"); });
    control_ = box;
  } else if (field_.kind == "choice") {
    auto* picker = new KeyCombo(true, this);
    std::vector<KeyCombo::Entry> entries;
    for (const auto& choice : field_.choices) entries.push_back({choice, Ui::text(choice)});
    picker->setEntries(std::move(entries));
    picker->setValue(now.empty() ? std::nullopt : std::optional<std::string>(now));
    picker->onPicked([this](const std::optional<std::string>& choice) { value_.set(choice.value_or("")); });
    control_ = picker;
  } else {
    auto* edit = new QLineEdit(Ui::text(now), this);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { value_.set(text.toStdString()); });
    control_ = edit;
  }
  // No buddy: a buddy would read an "&" in the label as a shortcut mark.
  control_->setAccessibleName(title_->text());

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Text fields take the form's width; a check box or picker keeps its own.
  const bool wide = field_.kind != "yesno" && field_.kind != "choice";
  layout->addWidget(control_, wide ? 1 : 0);
  if (!wide) layout->addStretch(1);
  setFocusProxy(control_);
}

} // namespace bc::app
