#pragma once
// The rows of a checked parts list: one per fitted line, keyed by the line's
// row, with the line's label, the need, the status word in its colour (and
// the substitute to use under it), what is on hand, the part, how the line
// was matched and its package.
//
// The part cell of a line that was only guessed, not matched or picked by
// hand holds a control: the part's name, "Yes" (a guess with a part: keep
// it) and a pick menu of every live part. Lines matched surely show the
// name alone and have no control. The menus of all lines are one picker
// over the screen's part list, opened under the line's menu button, so a
// thousand lines cost a thousand small buttons, not a thousand pickers.

#include <QComboBox>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/widgets/RowTable.h"
#include "kit/stock/Check.h"

class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class IdPicker;
class PickList;

class CheckResults : public RowTable<CheckResult> {
  Q_OBJECT

public:
  // keep is called with a line's result and the part the user confirmed or
  // picked for it. The one picker of the menus is a hidden child of owner,
  // which holds the table.
  using Keep = std::function<void(const CheckResult&, int64_t part)>;
  CheckResults(PickList* parts, Keep keep, QWidget* owner);

  // The line was not matched surely: its part cell offers the pick menu.
  static bool offersPick(const CheckResult& result);
  // It offers "Yes" too: a guess that found a part.
  static bool offersYes(const CheckResult& result);

  enum Columns { line, need, status, have, part, how, package };

  // Opens the menu of every part for a line, under the widget given.
  void openMenu(int64_t row, QWidget* under);
  // The picker behind every line's menu, and the line it was last opened for.
  IdPicker* picker() const { return picker_; }
  const std::optional<int64_t>& menuRow() const { return menuRow_; }

private:
  // The columns; the part column's control calls back into self.
  static std::vector<Column<CheckResult>> columns(CheckResults* self);
  QWidget* makeCell(const CheckResult& result, QWidget* parent);
  // The result shown now in the row of a key (a control acts by key, never
  // by its position in the table).
  const CheckResult* current(int64_t row) const;

  Keep keep_;
  IdPicker* picker_;
  std::optional<int64_t> menuRow_;
};

// The menu button of a line: looks like a picker titled "Pick…" and asks
// for the shared menu when opened (click, Space, Alt+Down).
class CheckPickButton : public QComboBox {
  Q_OBJECT

public:
  explicit CheckPickButton(QWidget* parent = nullptr);
  void onOpen(std::function<void()> open) { open_ = std::move(open); }
  void showPopup() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  // The title in the button's text colour: a menu to open, not an empty choice.
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void()> open_;
};

// The control of a part cell.
class CheckPartCell : public QWidget {
  Q_OBJECT

public:
  explicit CheckPartCell(QWidget* parent);
  void showResult(const CheckResult& result);

  ElidedLabel* name() const { return name_; }
  ActionButton* yes() const { return yes_; }
  CheckPickButton* pick() const { return pick_; }

private:
  ElidedLabel* name_;
  ActionButton* yes_;
  CheckPickButton* pick_;
};

} // namespace bc::app
