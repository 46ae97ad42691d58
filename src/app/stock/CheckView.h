#pragma once
// The parts-list check: the user pastes a parts list or chooses a file, says
// for how many boards, and sees for every line which part it is, how much is
// needed and on hand, and whether the stock covers it. A line's part can be
// confirmed or picked (a nickname is kept, so the next check matches by
// itself), and what is short or must be bought goes on the buy list under a
// project name.
//
// The list is read (as a table with a header row, or as text lines) only
// when a file is chosen, on "Check" and by the launch hook; reading forgets
// the parts picked and the last confirmations. Everything else (a column's
// role, a pick, any change of the store while a result is shown) checks the
// list as read again. The roles of a file's columns are remembered under
// "check:" and the file's name on every check, outside any change.
//
// Launch variables: BC_CHECK names a list file that is checked when the
// screen is shown without a result; BC_BOARDS, the number of boards for it.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/ScreenBase.h"
#include "kit/stock/Check.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTableView;
class QVBoxLayout;

namespace bc::app {

class ActionButton;
class CheckResults;
class ColumnMapping;
class PasteBox;
class PickList;

class CheckView : public ScreenBase {
  Q_OBJECT

public:
  explicit CheckView(Model& model, QWidget* parent = nullptr);

  // What the user does.
  void choose();
  void go();
  void keep(const CheckResult& result, int64_t part);
  void addToBuyList();

  // The number of boards a typed text stands for: 1 for an empty text, one
  // that is no number and anything below 1; fractions stay.
  static double boards(const QString& text);
  // The project a list file proposes: its name without the last extension.
  static QString projectOf(const std::string& source);
  // The column roles, in the order the pickers offer them.
  static const std::vector<std::string>& roles();

  const std::optional<CheckOutcome>& outcome() const { return outcome_; }
  const std::map<std::string, std::string>& mapping() const { return mapping_; }
  const std::map<int64_t, int64_t>& picked() const { return picked_; }
  const std::string& source() const { return source_; }
  bool tableMode() const { return tableMode_; }

  PasteBox* listBox() const { return list_; }
  ActionButton* chooseButton() const { return choose_; }
  QLineEdit* boardsField() const { return boards_; }
  ActionButton* goButton() const { return go_; }
  ColumnMapping* roleStrip() const { return roles_; }
  QLabel* summaryLabel() const { return summary_; }
  QLabel* keptLabel() const { return kept_; }
  QWidget* buyRow() const { return buyRow_; }
  QLineEdit* projectField() const { return project_; }
  ActionButton* addButton() const { return add_; }
  QLabel* addedLabel() const { return added_; }
  QLabel* notesLabel() const { return notes_; }
  QLabel* noneLabel() const { return none_; }
  QTableView* table() const { return table_; }
  CheckResults* results() const { return results_; }
  PickList* parts() const { return parts_; }

protected:
  void refresh() override;
  void shown() override;

private:
  // Reads the list from the box (no store change).
  void read();
  // Checks the lines as read; writes only the remembered column roles.
  void run();
  // Shows the outcome, the confirmations and the buttons' states.
  void showOutcome();
  void showButtons();
  // Puts the confirmation of added wants after the add button, or on a line
  // of its own below the row while the row is hidden.
  void placeAdded(bool inRow);

  // What the user typed or chose, and the last result.
  std::string source_;
  std::vector<std::vector<std::string>> rows_;
  bool tableMode_ = false;
  std::map<std::string, std::string> mapping_;
  std::map<int64_t, int64_t> picked_;
  std::optional<CheckOutcome> outcome_;
  std::optional<QString> keptText_;
  std::optional<QString> addedText_;

  QVBoxLayout* column_;
  PasteBox* list_;
  ActionButton* choose_;
  QLineEdit* boards_;
  ActionButton* go_;
  ColumnMapping* roles_;
  QWidget* result_;
  QLabel* summary_;
  QLabel* kept_;
  QVBoxLayout* resultColumn_;
  QWidget* buyRow_;
  QHBoxLayout* buyLayout_;
  QLineEdit* project_;
  ActionButton* add_;
  QLabel* added_;
  QScrollArea* notesArea_;
  QLabel* notes_;
  QLabel* none_;
  PickList* parts_;
  CheckResults* results_;
  QTableView* table_;
};

} // namespace bc::app
