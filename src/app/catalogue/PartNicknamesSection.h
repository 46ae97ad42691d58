#pragma once
// The part sheet's nicknames: the other names the part goes by when parts
// lists are matched, each with a Remove button, and a row that adds one.
// The store trims a new nickname and keeps one of each spelling (letters
// and digits, case ignored); the field is emptied after every Add.

#include <cstdint>

#include "app/catalogue/PartRows.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/store/Store.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;

class PartNicknamesSection : public Section {
  Q_OBJECT

public:
  struct Cells {
    QLabel* text;
    ActionButton* remove;
  };
  using Rows = KeyedRows<NicknameEntry, Cells>;

  PartNicknamesSection(Model& model, int64_t part, QWidget* parent = nullptr);

  Rows* rows() const { return rows_; }
  QLineEdit* newField() const { return new_; }
  ActionButton* addButton() const { return add_; }

  void add();

protected:
  void refresh() override;

private:
  int64_t part_;
  Rows* rows_;
  QLineEdit* new_;
  ActionButton* add_;
};

} // namespace bc::app
