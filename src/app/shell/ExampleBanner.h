#pragma once
// The strip above the screen while the example store is open: a line
// saying so, and the two ways out of it, start an own store or open one.

#include <QFrame>

namespace bc::app {

class ActionButton;

class ExampleBanner : public QFrame {
  Q_OBJECT

public:
  explicit ExampleBanner(QWidget* parent = nullptr);

  ActionButton* startButton() const { return start_; }
  ActionButton* openButton() const { return open_; }

Q_SIGNALS:
  void startOwn();
  void open();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ActionButton* start_;
  ActionButton* open_;
};

} // namespace bc::app
