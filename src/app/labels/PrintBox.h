#pragma once
// The print box of the labels screen: copies and the first label cell, the
// printer's name and its nudge on the chosen stock, and the two files it
// makes: a test page of the stock, and the label pages of the chosen parts
// or places. Each file is saved where the user says and then opened; the
// program itself prints nothing. After label pages are saved a line says
// how many labels on how many pages went where.
//
// The printer and the nudges live in "labels.json" (LabelSettings): each
// edit of the printer field, and each edit of a nudge field by the user,
// is one change of the file as it stands. Making files writes nothing there.
//
// It reads the store only when it makes a file, so it has nothing to
// refresh: the screen tells it the kind, the stock and the chosen ids.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/LabelSettings.h"
#include "kit/labels/Labels.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;
class Model;

class PrintBox : public QWidget {
  Q_OBJECT

public:
  // chosen: the screen's set of chosen part or place ids.
  PrintBox(Model& model, const std::set<int64_t>& chosen, QWidget* parent = nullptr);

  // What the screen shows now: the kind, the chosen stock's id and the stock
  // itself (absent when no stock of the list has that id).
  void setChoice(const std::string& what, const std::string& stockID, const std::optional<LabelStock>& stock);
  // The chosen ids changed: the label button follows.
  void chosenChanged();

  // Saves a test page of the stock.
  void testPage();
  // Saves the label pages of the chosen ids still listed, in the list's order.
  void makeLabels();

  // The nudge of the printer on the chosen stock, millimetres (right, down).
  std::array<double, 2> nudge() const { return settings_.nudgeFor(stockID_); }
  const LabelSettings& settings() const { return settings_; }
  const std::optional<QString>& made() const { return made_; }

  QLineEdit* copiesField() const { return copies_; }
  QLineEdit* startField() const { return start_; }
  QLineEdit* printerField() const { return printer_; }
  QLineEdit* nudgeField(int i) const { return nudges_[size_t(i)]; }
  ActionButton* testButton() const { return test_; }
  ActionButton* makeButton() const { return make_; }
  QLabel* madeLabel() const { return madeLabel_; }

  // Typed numbers, strictly: a whole number (digits with an optional sign,
  // nothing else); copies below 2 are 1; the first cell counted from 0 (a
  // start of 1 or below, or one that does not read, is the first cell).
  static int64_t copiesOf(const QString& text);
  static int64_t firstCellOf(const QString& text);
  // A typed nudge: "," as "."; a finite decimal with an optional sign is
  // the new value, "" and "-" are 0, anything else keeps was.
  static double nudgeOf(const QString& text, double was);
  // The proposed file name: what + " " + the stock's name made safe as a
  // file name + ".pdf".
  static QString fileName(const std::string& what, const std::string& stockName);

private:
  void editNudge(int i, const QString& text);
  void showNudge();
  void enable();
  // Saves the pages where the user chooses and opens the file; the path, or
  // absent when cancelled or not written (the reason is in the problem).
  std::optional<QString> savePDF(const QString& proposed, const std::vector<LabelPage>& pages);
  // The ids of the chosen rows still listed, in the list's order.
  std::vector<int64_t> chosenIds() const;
  Nudge nudgePair() const;

  Model& model_;
  const std::set<int64_t>& chosen_;
  LabelSettings settings_;
  std::string what_ = "parts";
  std::string stockID_;
  std::optional<LabelStock> stock_;
  std::string shownKey_; // the nudge key the nudge fields show
  std::optional<QString> made_;

  QLineEdit* copies_;
  QLineEdit* start_;
  QLineEdit* printer_;
  std::array<QLineEdit*, 2> nudges_;
  ActionButton* test_;
  ActionButton* make_;
  QLabel* madeLabel_;
};

} // namespace bc::app
