#pragma once
// The sheet that adds one place: its name, its kind and the place it lies
// in (word "top_level" for none). Add is enabled while the name holds more
// than blanks; it stores the name trimmed and the kind as typed, then
// closes whatever the outcome (a failure shows in the main window's alert).

#include <cstdint>
#include <optional>

#include "app/widgets/Sheet.h"

class QLineEdit;

namespace bc::app {

class ActionButton;
class IdPicker;

class PlaceSheet : public Sheet {
  Q_OBJECT

public:
  // inside: the parent the picker starts on (absent: the top level). A
  // parent no longer listed shows no choice and is used as it is unless the
  // user picks another.
  PlaceSheet(Model& model, std::optional<int64_t> inside, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* kindField() const { return kind_; }
  IdPicker* insidePicker() const { return insidePicker_; }
  const std::optional<int64_t>& inside() const { return inside_; }
  ActionButton* addButton() const { return add_; }
  ActionButton* cancelButton() const { return cancel_; }

  // Adds the place in one change, then closes.
  void add();

private:
  QLineEdit* name_;
  QLineEdit* kind_;
  IdPicker* insidePicker_;
  std::optional<int64_t> inside_;
  ActionButton* cancel_;
  ActionButton* add_;
};

} // namespace bc::app
