#pragma once
// The rows of a checked parts list: one per fitted line, keyed by the line's
// row, with the line's label, the need, the status word in its colour (and
// the substitute to use under it), what is on hand, the part, how the line
// was matched and its package.
//
// The part cell of a line that was only guessed, not matched or picked by
// hand holds a control: the part's name, "Yes" (a guess with a part: keep
// it) and a pick menu of every live part. Lines matched surely show the
// name alone and have no control, so a long list of sure lines costs no
// widgets; every pick menu shares the screen's one part list.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/widgets/RowTable.h"
#include "kit/stock/Check.h"

class QLabel;

namespace bc::app {

class ActionButton;
class IdPicker;
class PickList;

class CheckResults : public RowTable<CheckResult> {
  Q_OBJECT

public:
  // keep is called with a line's result and the part the user confirmed or
  // picked for it.
  using Keep = std::function<void(const CheckResult&, int64_t part)>;
  CheckResults(PickList* parts, Keep keep, QObject* parent = nullptr);

  // The line was not matched surely: its part cell offers the pick menu.
  static bool offersPick(const CheckResult& result);
  // It offers "Yes" too: a guess that found a part.
  static bool offersYes(const CheckResult& result);

  enum Columns { line, need, status, have, part, how, package };

private:
  // The columns; the part column's control calls back into self.
  static std::vector<Column<CheckResult>> columns(CheckResults* self);
  QWidget* makeCell(const CheckResult& result, QWidget* parent);
  // The result shown now in the row of a key (a control acts by key, never
  // by its position in the table).
  const CheckResult* current(int64_t row) const;

  PickList* parts_;
  Keep keep_;
};

// The control of a part cell.
class CheckPartCell : public QWidget {
  Q_OBJECT

public:
  CheckPartCell(PickList* parts, QWidget* parent);
  void showResult(const CheckResult& result);

  QLabel* name() const { return name_; }
  ActionButton* yes() const { return yes_; }
  IdPicker* pick() const { return pick_; }

private:
  QLabel* name_;
  ActionButton* yes_;
  IdPicker* pick_;
};

} // namespace bc::app
