#pragma once
// The Remembered tab: the column mappings and vendor document settings the
// open store remembers, imports first, then checked lists, then documents,
// each with a button that forgets it.

#include <string>
#include <utility>
#include <vector>

#include "app/shell/SettingsTab.h"
#include "app/widgets/KeyedRows.h"

class QLabel;
class QScrollArea;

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
  std::vector<std::pair<Item, ActionButton*>> rows() const;
  QScrollArea* list() const { return list_; }

protected:
  void refresh() override;

private:
  struct Cells {
    QLabel* kind;
    QLabel* name;
    ActionButton* forget;
  };
  using Rows = KeyedRows<Item, Cells, Item>;

  QLabel* none_;
  QScrollArea* list_;
  Rows* rows_;
  std::vector<Item> shown_;
};

} // namespace bc::app
