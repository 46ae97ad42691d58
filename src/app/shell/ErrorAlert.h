#pragma once
// The one alert of every failed change: shown while the model has a problem
// text, over one main window however many are open, with the title of the
// word "error_title", the text, and one button "OK". Closing it in any way
// clears the problem, so the next failure shows it again.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace bc::app {

class Model;

class ErrorAlert : public QObject {
  Q_OBJECT

public:
  // window() names the window to show the alert over (null: none yet; the
  // alert waits for sync()).
  ErrorAlert(Model& model, std::function<QWidget*()> window, QObject* parent = nullptr);

  // Shows, updates or closes the alert to match the model.
  void sync();
  // The alert on screen, or null.
  QMessageBox* box() const { return box_.data(); }

private:
  Model& model_;
  std::function<QWidget*()> window_;
  QPointer<QMessageBox> box_;
};

} // namespace bc::app
