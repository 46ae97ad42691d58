#pragma once
// The count screen: stock is counted one part at one place after the other.
// A run's queue comes from a scanned label (a part's label: every place that
// holds the part; a place's label: the place and the places below it), from
// the place picker (all places by default) or from the places due for a
// count. The user types what is found for each item, or weighs it, and each
// count is stored on its own. Below the start controls are the places due
// and the weekly number of places to propose.
//
// The queue is read once when a run begins and kept for the run, so going
// back shows an item as it was read. The launch variable BC_SCAN, even
// empty, is handled as a scan each time the screen is shown outside a run.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/stock/CountRun.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/stock/Counting.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace bc::app {

class ActionButton;
class IdPicker;
class SheetHost;
class WeighSheet;

class CountView : public ScreenBase {
  Q_OBJECT

public:
  explicit CountView(Model& model, QWidget* parent = nullptr);

  // One line of the queue table: its position in the run, and how far the
  // run has got (the items are read from the run by position).
  struct QueueRow {
    int64_t run = 0;      // changes with every new queue, so a new run redraws every row
    int64_t position = 0; // index into the run's items, and the row's key
    enum class State { ahead, current, passed } state = State::ahead;
    bool operator==(const QueueRow&) const = default;
  };

  // ---- What the screen holds ---------------------------------------------------
  // A queue is being counted: the count box shows, else the start box.
  bool counting() const { return run_.counting(); }
  const std::vector<CountItem>& items() const { return run_.items(); }
  size_t index() const { return run_.index(); }
  int countedTally() const { return run_.counted(); }
  int skippedTally() const { return run_.skipped(); }
  const std::optional<int64_t>& place() const { return place_; }

  // The reason a place is proposed: when it was counted, then how busy it is.
  static QString reason(const DuePlace& due);

  // ---- Its widgets (for the tests) -------------------------------------------------
  QLineEdit* scanField() const { return scan_; }
  QLabel* scanProblem() const { return scanProblem_; }
  QWidget* startBox() const { return startBox_; }
  QLabel* doneLine() const { return done_; }
  IdPicker* placePicker() const { return picker_; }
  ActionButton* startButton() const { return start_; }
  QLineEdit* perWeekField() const { return perWeek_; }
  QLabel* dueNone() const { return dueNone_; }
  QTableView* dueTable() const { return dueTable_; }
  RowTable<DuePlace>* dueRows() const { return dueRows_; }
  ActionButton* dueButton() const { return dueGo_; }

  QWidget* countBox() const { return countArea_; }
  QLabel* progress() const { return progress_; }
  QLabel* itemName() const { return name_; }
  QLabel* itemPath() const { return path_; }
  QLabel* was() const { return was_; }
  QLabel* countedOn() const { return countedOn_; }
  QLineEdit* countField() const { return count_; }
  QLabel* unit() const { return unit_; }
  ActionButton* weighButton() const { return weigh_; }
  QCheckBox* aboutToggle() const { return about_; }
  ActionButton* backButton() const { return back_; }
  ActionButton* skipButton() const { return skip_; }
  ActionButton* nextButton() const { return next_; }
  ActionButton* stopButton() const { return stop_; }
  QTableView* queueTable() const { return queueTable_; }
  RowTable<QueueRow>* queueRows() const { return queueRows_; }
  // The weighing sheet while it is open, or null.
  WeighSheet* weighSheet() const;

  // ---- Actions -----------------------------------------------------------------
  // The scan field's code read: its part's or place's queue begins, or the
  // field says the code did not read.
  void scanned();
  // The run's steps (CountRun), each followed on screen.
  // Begins a run with this queue; an empty one only says so.
  void begin(std::vector<CountItem> items);
  // Stores the typed count of the item shown and moves on; an empty field
  // skips; a text that is not a number is reported and stays.
  void next();
  // Shows the item step places on, or finishes past the last one.
  void move(int step);
  // Ends the run with its tallies.
  void finish();
  // Stores the per-week field when it holds a whole number.
  void storePerWeek();

protected:
  void refresh() override;
  void shown() override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void buildStartBox(QWidget* page);
  void buildCountBox(QWidget* page);
  // The places due now, at most the weekly number; empty when unreadable.
  std::vector<DuePlace> readDue() const;
  void showDue(std::vector<DuePlace> due);
  // The start or the count box, as the state says.
  void showState();
  // Shows where a step of the run left it.
  void follow(CountRun::Step step);
  // The start box again, with the run's tallies.
  void showFinished();
  void showItem();
  void showQueue();
  // Keyboard focus to the field, now and whenever the screen is shown again.
  void focus(QWidget* field);

  std::optional<int64_t> place_;
  CountRun run_;
  QWidget* focusTarget_ = nullptr;

  QLineEdit* scan_;
  QLabel* scanProblem_;

  QWidget* startBox_ = nullptr;
  QLabel* done_ = nullptr;
  IdPicker* picker_ = nullptr;
  ActionButton* start_ = nullptr;
  QLineEdit* perWeek_ = nullptr;
  QLabel* dueNone_ = nullptr;
  QTableView* dueTable_ = nullptr;
  RowTable<DuePlace>* dueRows_ = nullptr;
  ActionButton* dueGo_ = nullptr;

  QWidget* countArea_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* path_ = nullptr;
  QLabel* was_ = nullptr;
  QLabel* countedOn_ = nullptr;
  QLineEdit* count_ = nullptr;
  QLabel* unit_ = nullptr;
  ActionButton* weigh_ = nullptr;
  QCheckBox* about_ = nullptr;
  ActionButton* back_ = nullptr;
  ActionButton* skip_ = nullptr;
  ActionButton* next_ = nullptr;
  ActionButton* stop_ = nullptr;
  QTableView* queueTable_ = nullptr;
  RowTable<QueueRow>* queueRows_ = nullptr;

  SheetHost* sheets_ = nullptr;
};

} // namespace bc::app
