#pragma once
// The labels screen: labels for parts or for places, the label stock they
// are printed on (with its notes and what it lacks), the parts or places to
// label, the layout of a label (LayoutBox) and the print box (PrintBox)
// that saves test pages and label pages as PDF files. Own stocks are
// measured in the measuring sheet (MeasureSheet).
//
// It starts on the stock "labels.json" names, else the default preset; a
// stock chosen here is not saved (the settings window sets the default).
// Switching between parts and places empties the chosen ids, nothing else.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "app/widgets/ScreenBase.h"
#include "kit/labels/Labels.h"

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QTableView;

namespace bc::app {

class ActionButton;
class ChooserRows;
class LayoutBox;
class PickList;
class PrintBox;
class SheetHost;

class LabelsView : public ScreenBase {
  Q_OBJECT

public:
  explicit LabelsView(Model& model, QWidget* parent = nullptr);

  // "parts" or "places".
  const std::string& kind() const { return what_; }
  void setKind(const std::string& what);
  const std::string& stockID() const { return stockID_; }
  // The stock of the list with the chosen id, if any.
  const std::optional<LabelStock>& stock() const { return stock_; }
  const std::set<int64_t>& chosen() const { return chosen_; }

  // The stock a new own stock starts from: a US letter sheet, nothing measured.
  static LabelStock blankStock();

  QButtonGroup* kindPicker() const { return kinds_; }
  KeyCombo* stockPicker() const { return stockPicker_; }
  ActionButton* measureButton() const { return measure_; }
  ActionButton* customButton() const { return custom_; }
  // The notes under the stock row, in order, as shown now.
  std::vector<QLabel*> stockNotes() const;
  // The table of the kind shown, and its rows.
  QTableView* chooser() const;
  ChooserRows* chooserRows() const;
  LayoutBox* layoutBox() const { return layout_; }
  PrintBox* printBox() const { return print_; }
  SheetHost* sheets() const { return sheets_; }

  // Whether the layout box stands beside the list (else below it).
  bool layoutBeside() const;

protected:
  void refresh() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Puts the layout box beside the list while both fit, else below it.
  void placeMiddle();
  void showStock();
  void measure(const LabelStock& stock);

  std::string what_ = "parts";
  std::string stockID_;
  std::vector<LabelStock> stocks_;
  std::optional<LabelStock> stock_;
  std::set<int64_t> chosen_;
  std::optional<LabelStock> measuring_;

  QButtonGroup* kinds_;
  KeyCombo* stockPicker_;
  ActionButton* measure_;
  ActionButton* custom_;
  QLabel* source_;
  QLabel* layoutSource_;
  QLabel* needed_;
  QLabel* problems_;
  QBoxLayout* middle_;
  QWidget* chooserBox_;
  QStackedWidget* tables_;
  PickList* parts_;
  PickList* places_;
  ChooserRows* partRows_;
  ChooserRows* placeRows_;
  QTableView* partTable_;
  QTableView* placeTable_;
  LayoutBox* layout_;
  PrintBox* print_;
  SheetHost* sheets_;
};

} // namespace bc::app
