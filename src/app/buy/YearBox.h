#pragma once
// The year export box at the foot of the buy screen: a year (the current
// one to start with) and a button that asks for a folder and writes that
// year's orders, their totals per vendor, a read-me and the receipts into a
// folder named after the company and the year inside it. The line under it
// says where the last export went.

#include <QString>

#include "app/widgets/Sheet.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;

class YearBox : public Section {
  Q_OBJECT

public:
  explicit YearBox(Model& model, QWidget* parent = nullptr);

  QLineEdit* yearField() const { return year_; }
  ActionButton* goButton() const { return go_; }
  // The result line; hidden until an export succeeded.
  QLabel* madeLabel() const { return made_; }

  // Asks for the parent folder and exports the year into it, in one change.
  void exportYear();

protected:
  void refresh() override {}

private:
  QLineEdit* year_;
  ActionButton* go_;
  QLabel* made_;
};

} // namespace bc::app
