#pragma once
// The Remembered tab: the column mappings and vendor document settings the
// open store remembers, imports first, then checked lists, then documents,
// each with a button that forgets it.

#include <string>
#include <utility>
#include <vector>

#include "app/shell/SettingsTab.h"

class QLabel;
class QVBoxLayout;

namespace bc::app {

class ActionButton;

class RememberedSettings : public SettingsTab {
  Q_OBJECT

public:
  explicit RememberedSettings(Model& model, QWidget* parent = nullptr);

  // (kind, name) in the order listed; empty when the store cannot be read.
  using Item = std::pair<std::string, std::string>;
  static std::vector<Item> items(Model& model);

  QLabel* noneLabel() const { return none_; }
  // The rows shown now, with their forget buttons.
  const std::vector<std::pair<Item, ActionButton*>>& rows() const { return rows_; }

protected:
  void refresh() override;

private:
  QLabel* none_;
  QWidget* list_;
  QVBoxLayout* rowsLayout_;
  std::vector<std::pair<Item, ActionButton*>> rows_;
};

} // namespace bc::app
