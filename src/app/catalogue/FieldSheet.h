#pragma once
// The sheet that adds one custom field: its label, its kind and, for the
// kind "choice", its choices one per line. Add is enabled while the label
// holds more than blanks; it derives a free key from the trimmed label and
// stores the field in one change, then closes whatever the outcome (a
// failure shows in the main window's alert). Choices typed under another
// kind are kept while the sheet is open but stored only with "choice".

#include <array>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "app/widgets/Sheet.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace bc::app {

class ActionButton;

class FieldSheet : public Sheet {
  Q_OBJECT

public:
  // The kinds the picker offers, in its order.
  static constexpr std::array<const char*, 6> kinds{"text", "number", "yesno", "date", "choice", "link"};

  explicit FieldSheet(Model& model, QWidget* parent = nullptr);

  // The choices of a text: one per line, each trimmed of blanks, empty ones
  // left out, in their order and with repeats.
  static std::vector<std::string> choicesOf(const QString& text);

  QLineEdit* labelField() const { return label_; }
  KeyCombo* kindPicker() const { return kindPicker_; }
  const std::string& kind() const { return kind_; }
  // The caption and editor of the choices, shown for the kind "choice".
  QWidget* choicesBox() const { return choicesBox_; }
  QPlainTextEdit* choicesField() const { return choices_; }
  // The choices' text exactly as typed, each line break a line feed.
  QString choicesText() const;
  ActionButton* addButton() const { return add_; }
  ActionButton* cancelButton() const { return cancel_; }

  // Adds the field in one change, then closes.
  void add();

private:
  QLineEdit* label_;
  KeyCombo* kindPicker_;
  std::string kind_ = "text";
  QWidget* choicesBox_;
  QPlainTextEdit* choices_;
  ActionButton* cancel_;
  ActionButton* add_;
};

} // namespace bc::app
