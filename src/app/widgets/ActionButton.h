#pragma once
// The push button of every action. A double click runs its action once: the
// platform delivers a double click as two clicks, and after an action that
// clears its input or shifts its rows the second click would act on
// something else (a row that moved up, an emptied field). The button never
// acts on Return unless it is focused and the user presses Space, so a
// sheet's fields never save or close it by accident.
//
// A button whose press changes the store or opens a panel or sheet is made
// with acting(): the focus never lands on it by itself when the row or box
// holding the focus goes (RowFocus), so a Space meant for what went acts on
// nothing. Only the user's Tab or click takes the focus there.

#include <QPushButton>

namespace bc::app {

class ActionButton : public QPushButton {
  Q_OBJECT

public:
  explicit ActionButton(const QString& text, QWidget* parent = nullptr);
  ActionButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
  // A button that acts (see above).
  static ActionButton* acting(const QString& text, QWidget* parent = nullptr);
  bool acts() const { return acts_; }

  // Filled with the accent colour: the one main action of a row or sheet.
  // A checkable button is filled so while it is checked.
  void setProminent(bool prominent);
  bool isProminent() const { return prominent_; }
  // The platform's small control size (row buttons such as "move up").
  void setSmall(bool small);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  friend class AccentKeeper;
  void applyProminence();
  bool prominent_ = false;
  bool acts_ = false;
};

} // namespace bc::app
