#pragma once
// The layout box of the labels screen: which values stand on the lines of a
// part label or a place label, in which order, and whether the label has a
// QR code. The layouts live in the open store, so every machine that uses
// the store prints the same labels; each edit is stored at once, starting
// from the layout as stored at that moment. Showing the box writes nothing.
//
// The field chosen in the add row is the screen's: it stays pending across
// a change of kind, and Add appends it to the kind shown then.

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/ElidedLabel.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/labels/Labels.h"

namespace bc::app {

class ActionButton;

class LayoutBox : public Section {
  Q_OBJECT

public:
  LayoutBox(Model& model, QWidget* parent = nullptr);

  // The kind whose layout is shown: "parts" or "places".
  void setKind(const std::string& what);
  const std::string& kind() const { return what_; }

  // The layout of a kind as stored, else the kind's default (also when the
  // store cannot be read).
  static LabelLayout current(Model& model, const std::string& what);
  // What a line of the kind can show: (key, name) pairs; for parts the six
  // built-in values, then each custom field as "field:" + its key.
  static std::vector<std::pair<std::string, QString>> choices(Model& model, const std::string& what);

  // For tests: what the rows show and their buttons.
  struct LineCells {
    ElidedLabel* name; // the position from 1, ". " and the value's name
    ActionButton* up;
    ActionButton* down;
    ActionButton* remove;
  };
  std::vector<LineCells> lines() const;
  KeyCombo* addPicker() const { return addPicker_; }
  ActionButton* addButton() const { return add_; }
  KeyCombo* codePicker() const { return code_; }
  const std::string& addField() const { return addField_; }

protected:
  void refresh() override;

private:
  struct Line {
    int index;
    QString text;
    bool last;
    bool operator==(const Line&) const = default;
  };
  using LineRows = KeyedRows<Line, LineCells, int>;

  // Stores the layout as it is now, changed by change, in one attempt.
  void edit(const std::function<void(LabelLayout&)>& change);
  void move(int index, int by);
  void add();
  void showAddField();

  std::string what_ = "parts";
  std::string addField_;
  int shown_ = 0; // lines shown
  LineRows* rows_;
  KeyCombo* addPicker_;
  ActionButton* add_;
  KeyCombo* code_;
};

} // namespace bc::app
