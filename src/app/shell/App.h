#pragma once
// The application: the one model, its main windows, the one settings
// window and the one error alert. The appearance of the model's style goes
// to every window at once. With quitWithLastWindow the program ends when its
// last main window closes, even while the settings window is open, which
// closes with it. Quit closes every window and ends the program; Ctrl+Q
// quits also while a sheet or an alert over a main window blocks that
// window's own shortcut, and what the sheet holds goes unsaved.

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

  // What the program sets on the QApplication before the model exists:
  // names, the Fusion style, and ending on the last main window (done here,
  // not by Qt, whose count would include the settings window).
  static void setUpApplication();

  Model& model() const { return model_; }
  // Opens one more main window and shows it.
  MainWindow* newWindow();
  // The main windows open now, oldest first.
  std::vector<MainWindow*> windows() const;
  // Shows the settings window, made on first use, and brings it forward.
  SettingsWindow* showSettings();
  SettingsWindow* settings() const;
  ErrorAlert* alert() const { return alert_; }
  // Closes the settings window and every main window, then ends the event
  // loop with status 0.
  void quit();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* alertWindow() const;
  // A sheet or an alert, modal over one of the main windows.
  bool blocksMainWindow(const QWidget* window) const;
  void windowGone(QObject* window);

  Model& model_;
  bool quitWithLastWindow_;
  // The open main windows, oldest first. Each is known by its QObject too:
  // its going is reported from QObject's destructor, when it is no longer a
  // MainWindow and must not be cast to one.
  struct Open {
    QObject* object;
    MainWindow* window;
  };
  std::vector<Open> windows_;
  QPointer<SettingsWindow> settings_;
  ErrorAlert* alert_;
};

} // namespace bc::app
