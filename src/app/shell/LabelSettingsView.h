#pragma once
// The Labels tab: the printer's name, the label stock the labels screen
// starts on, and the printer nudges made with the test page, each with a
// button that removes it. Every edit writes "labels.json" at once, as one
// change of the file as it is then. The tab shows its copy of the file, read
// again each time it is shown, so what the labels screen saved meanwhile
// shows up.

#include <string>
#include <utility>
#include <vector>

#include "app/model/LabelSettings.h"
#include "app/shell/SettingsTab.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/KeyedRows.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace bc::app {

class ActionButton;

class LabelSettingsView : public SettingsTab {
  Q_OBJECT

public:
  explicit LabelSettingsView(Model& model, QWidget* parent = nullptr);

  const LabelSettings& settings() const { return settings_; }
  QLineEdit* printerField() const { return printer_; }
  KeyCombo* stockPicker() const { return stock_; }
  QLabel* noNudgesLabel() const { return none_; }
  // The nudge rows shown now: the text of each and its remove button.
  std::vector<std::pair<QString, ActionButton*>> nudgeRows() const;

  // A nudge key as shown: every "|" written as " · ".
  static QString keyText(const std::string& key);
  // A nudge's numbers as shown: each by Words::number, joined with ", ".
  static QString numbersText(const std::vector<double>& numbers);

protected:
  void refresh() override;
  void appear() override;

private:
  struct Nudge {
    std::string key;
    std::vector<double> numbers;
  };
  struct NudgeCells {
    QLabel* name;
    QLabel* numbers;
    ActionButton* remove;
  };
  using NudgeRows = KeyedRows<Nudge, NudgeCells, std::string>;

  void fillStocks();
  void fillNudges();
  // The nudges of the file in the order shown.
  std::vector<Nudge> nudgeList() const;

  LabelSettings settings_;
  QFormLayout* form_;
  QLineEdit* printer_;
  KeyCombo* stock_;
  QLabel* none_;
  NudgeRows* nudges_;
};

} // namespace bc::app
