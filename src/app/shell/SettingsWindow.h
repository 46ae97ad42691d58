#pragma once
// The settings window: one window, not modal, of six tabs in the order
// General, Stock, Labels, Sharing, Backups, Remembered, each working on the
// shared model. Its size is fixed, 620 x 600. Closing it never ends the
// program; the last main window does.

#include <QWidget>
#include <string>

class QTabWidget;

namespace bc::app {

class Model;

class SettingsWindow : public QWidget {
  Q_OBJECT

public:
  explicit SettingsWindow(Model& model, QWidget* parent = nullptr);

  static constexpr QSize fixedSize{620, 600};
  // The tab names in their order: "general", "stock", ...
  static const std::vector<std::string>& tabNames();

  QTabWidget* tabs() const { return tabs_; }
  // Shows the tab of that name; false for an unknown name.
  bool showTab(const std::string& name);
  // The page of a tab, cast to its view type (null for another type).
  template <typename View>
  View* tab(const std::string& name) const {
    return qobject_cast<View*>(page(name));
  }

protected:
  void changeEvent(QEvent* event) override;

private:
  QWidget* page(const std::string& name) const;
  void updateIcons();

  Model& model_;
  QTabWidget* tabs_;
};

} // namespace bc::app
