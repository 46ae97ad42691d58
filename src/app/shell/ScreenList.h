#pragma once
// The main window's sidebar: one row per screen of the model's order, with
// its name and its icon in the screen's colour. Choosing a row chooses the
// screen; the selection can never be emptied, so one screen is always
// chosen, and it follows the model when another window changes the screen.

#include <QListWidget>

#include "app/model/Screen.h"

namespace bc::app {

class Model;

class ScreenList : public QListWidget {
  Q_OBJECT

public:
  explicit ScreenList(Model& model, QWidget* parent = nullptr);

  // The screens as listed, top to bottom.
  std::vector<Screen> listed() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void rebuild();
  void select();
  void chosen();

  Model& model_;
  bool filling_ = false;
};

} // namespace bc::app
