#pragma once
// The sheet that starts an own store: the company's name and the user's,
// then a save panel proposing "<company>.brindlecove" (the company's name
// made safe for a file name, as backups make it). The sheet closes once
// a place is chosen, whatever the model then reports (a refusal or failure
// shows in the main window's alert); a cancelled panel keeps it open.

#include "app/widgets/SheetHost.h"

class QLineEdit;

namespace bc::app {

class ActionButton;
class Model;

class StartSheet : public Sheet {
  Q_OBJECT

public:
  StartSheet(Model& model, QWidget* parent = nullptr);

  QLineEdit* companyField() const { return company_; }
  QLineEdit* whoField() const { return who_; }
  ActionButton* saveButton() const { return save_; }
  ActionButton* cancelButton() const { return cancel_; }

  // The save steps of the "start_save" button.
  void save();

private:
  void update();

  QLineEdit* company_;
  QLineEdit* who_;
  ActionButton* cancel_;
  ActionButton* save_;
};

} // namespace bc::app
