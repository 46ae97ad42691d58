#pragma once
// The control of one custom field value in the part sheet, chosen by the
// field's kind (compared exactly): a check box for "yesno" (on only for the
// exact text "yes"; switching writes "yes" or "no"), a picker for "choice"
// ("—" for the empty text, then the choices; a value it does not list shows
// no entry), a text field for every other kind. It keeps no value of its
// own: it reads and writes through the binding its sheet gives it, and only
// when the user acts, so a value never touched is never written.

#include <QWidget>
#include <functional>
#include <string>

#include "kit/store/Store.h"

class QLabel;

namespace bc::app {

class FieldInput : public QWidget {
  Q_OBJECT

public:
  // A two-way link to the value text.
  struct Binding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
  };

  FieldInput(FieldRow field, Binding value, QWidget* parent = nullptr);

  const FieldRow& field() const { return field_; }
  // The field's title, its label as stored (plain text, never markup), for
  // the label column of a form.
  QLabel* title() const { return title_; }
  // The check box, picker or text field.
  QWidget* control() const { return control_; }

private:
  FieldRow field_;
  Binding value_;
  QLabel* title_;
  QWidget* control_;
};

} // namespace bc::app
