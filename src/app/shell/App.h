#pragma once
// The application: the one model, its main windows, the one settings
// window and the one error alert. The appearance of the model's style goes
// to every window at once. With quitWithLastWindow the program ends when its
// last main window closes, even while the settings window is open.

#include <QObject>
#include <QPointer>
#include <vector>

namespace bc::app {

class ErrorAlert;
class MainWindow;
class Model;
class SettingsWindow;

class App : public QObject {
  Q_OBJECT

public:
  explicit App(Model& model, bool quitWithLastWindow = true, QObject* parent = nullptr);
  ~App() override;

  Model& model() const { return model_; }
  // Opens one more main window and shows it.
  MainWindow* newWindow();
  // The main windows open now, oldest first.
  std::vector<MainWindow*> windows() const;
  // Shows the settings window, made on first use, and brings it forward.
  SettingsWindow* showSettings();
  SettingsWindow* settings() const;
  ErrorAlert* alert() const { return alert_; }

private:
  QWidget* alertWindow() const;

  Model& model_;
  bool quitWithLastWindow_;
  std::vector<QPointer<MainWindow>> windows_;
  QPointer<SettingsWindow> settings_;
  ErrorAlert* alert_;
};

} // namespace bc::app
