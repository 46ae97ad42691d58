/*
 * Collects the label, kind and choices of a new custom field and stores them through the model.
 * The kind picker drives kind_, which decides both whether the choices box shows and whether its
 * text is used. On add(), the editor's text passes through choicesText() and then choicesOf() to
 * become the stored list.
 */
#include "app/catalogue/FieldSheet.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"

namespace bc::app {

FieldSheet::FieldSheet(Model& model, QWidget* parent) : Sheet(model, Ui::word("add_field"), {440}, parent) {
  label_ = new QLineEdit(content());
  kindPicker_ = new KeyCombo(false, content());
  kindPicker_->setEntries(wordEntries("field_kinds", {kinds.begin(), kinds.end()}));
  // Shows the starting kind_, "text", which is also why the choices box starts hidden.
  kindPicker_->setValue(kind_);
  form()->addRow(Ui::word({"field_labels", "label"}), label_);
  form()->addRow(Ui::word({"field_labels", "kind"}), kindPicker_);

  choicesBox_ = new QWidget(content());
  auto* box = Ui::column(choicesBox_, 6);
  auto* caption = Ui::label(Ui::word({"field_labels", "choices"}), choicesBox_);
  choices_ = new QPlainTextEdit(choicesBox_);
  choices_->setFixedHeight(90);
  choices_->setTabChangesFocus(true);
  caption->setBuddy(choices_);
  box->addWidget(caption);
  box->addWidget(choices_);
  choicesBox_->hide();
  addSection(choicesBox_);

  cancel_ = addCancelButton();
  add_ = addPrimaryButton(Ui::word("add"));
  // The label starts empty and textChanged has not fired yet, so the button must be switched off
  // by hand.
  add_->setEnabled(false);
  kindPicker_->onPicked([this](const std::optional<std::string>& kind) {
    if (!kind) return;
    kind_ = *kind;
    // Hidden, not cleared: the text counts again if "choice" is picked again.
    choicesBox_->setVisible(kind_ == "choice");
  });
  connect(label_, &QLineEdit::textChanged, this, [this](const QString& label) { add_->setEnabled(!Trim::isBlank(label)); });
  connect(add_, &QPushButton::clicked, this, &FieldSheet::add);
}

std::vector<std::string> FieldSheet::choicesOf(const QString& text) {
  std::vector<std::string> out;
  // "red", a line of two spaces, " blue " and "red" give red, blue, red: the line of spaces is not
  // empty when split and drops out only after trimming.
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString choice = Trim::spaces(line);
    if (!choice.isEmpty()) out.push_back(choice.toStdString());
  }
  return out;
}

QString FieldSheet::choicesText() const {
  // The document's plain text would turn no-break spaces into plain ones;
  // its raw text keeps them, with its own marks where lines break.
  QString text = choices_->document()->toRawText();
  // choicesOf() splits at line feeds alone, so without these two replacements "a" and "b" on
  // separate lines would come out as one choice.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

void FieldSheet::add() {
  const QString label = Trim::spaces(label_->text());
  // add() is public and can be called without the button, so the label is checked again here.
  if (label.isEmpty()) return;
  const std::vector<std::string> choices =
      kind_ == "choice" ? choicesOf(choicesText()) : std::vector<std::string>{};
  model().attempt([&] {
    const auto store = model().store();
    const std::string key = store->fieldKey(label.toStdString());
    store->addField(key, label.toStdString(), kind_, choices);
  });
  accept();
}

} // namespace bc::app
