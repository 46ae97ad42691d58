#pragma once
// The receiving screen: the user picks one of the orders not yet fully
// received and, for each of its lines, types how much arrived (in packs
// when the line is ordered in packs, else in the part's unit), chooses the
// place it goes to, optionally a date code and an expiry, and puts it away
// as a new lot; a line whose rest will not come is closed instead. Below
// the lines: a note on costs, the supplier-document box that fills the
// arrived quantities from a vendor's document, and the order's receipts.
//
// Launch hook BC_DOC: a document file whose text the box reads once, for
// the first order chosen.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/ScreenBase.h"
#include "kit/buy/Receive.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace bc::app {

class ActionButton;
class DocBox;
class ElidedLabel;
class IdPicker;
class PickList;
class ReceiptsBox;

class ReceiveView : public ScreenBase {
  Q_OBJECT

public:
  explicit ReceiveView(Model& model, QWidget* parent = nullptr);

  // One order in the picker: vendor, number and status word, the empty
  // ones left out, joined by " · ".
  static QString title(const OrderRow& order);
  // What a line's arrived field shows without an entry: the rest in whole
  // packs (a pack size of 0 or less counts as none), else the rest itself;
  // empty when nothing is left.
  static std::string defaultArrived(const ReceiveLine& line);

  // The place of the part's first stock row, whatever its quantity.
  std::optional<int64_t> defaultPlace(int64_t part) const;

  // Puts away what the line's arrived field says, at its place, as a lot.
  void putAway(int64_t line);
  // The rest of the line will not come.
  void closeRest(int64_t line);

  std::optional<int64_t> order() const { return order_; }
  const std::vector<OrderRow>& orders() const { return orders_; }
  const std::vector<ReceiveLine>& lines() const { return lines_; }
  const std::optional<QString>& done() const { return done_; }

  struct LineCells {
    QWidget* card;
    ElidedLabel* name;
    ElidedLabel* packs;
    QLabel* progress;
    QLabel* status;
    QWidget* inputs; // the fields and buttons, shown while something is left
    QLineEdit* arrived;
    QLabel* unit;
    IdPicker* place;
    QLineEdit* dateCode;
    QLineEdit* expiry;
    ActionButton* putAway;
    ActionButton* closeRest;
  };

  QLabel* noneLabel() const { return none_; }
  QWidget* pickerLine() const { return pickerLine_; }
  IdCombo* orderPicker() const { return picker_; }
  QWidget* body() const { return body_; }
  QLabel* doneLabel() const { return doneLabel_; }
  KeyedRows<ReceiveLine, LineCells>* rows() const { return rows_; }
  LineCells* cells(int64_t line) const { return rows_->cells(line); }
  DocBox* docBox() const { return docBox_; }
  ReceiptsBox* receiptsBox() const { return receipts_; }

protected:
  void refresh() override;
  void shown() override;

private:
  // Chooses an order: on a change, everything typed for the lines and what
  // the document box read are emptied, and the launch document is read
  // once for the first order chosen.
  void setOrder(std::optional<int64_t> order);
  void readLines();
  void showOrder();
  LineCells makeLine(const ReceiveLine& line, KeyedCells& row);
  void showLine(const ReceiveLine& line, LineCells& cells);
  const ReceiveLine* line(int64_t id) const;
  // The line's place: its entry, else its default.
  std::optional<int64_t> placeOf(const ReceiveLine& line) const;
  // A filled arrived text from the document box.
  void setArrived(int64_t line, const std::string& text);

  std::vector<OrderRow> orders_;
  std::vector<ReceiveLine> lines_;
  std::vector<int64_t> shown_; // the lines the rows show, in order
  // Before the rows show lines_: the focus out of a line whose inputs go.
  void handOverFromClosing();
  std::optional<int64_t> order_;
  std::map<int64_t, std::string> arrived_;
  std::map<int64_t, int64_t> place_;
  std::map<int64_t, std::string> dateCode_;
  std::map<int64_t, std::string> expiry_;
  std::optional<QString> done_;
  bool docHookDone_ = false;

  PickList* places_;
  QLabel* none_;
  QWidget* pickerLine_;
  IdCombo* picker_;
  QWidget* body_;
  QLabel* doneLabel_;
  KeyedRows<ReceiveLine, LineCells>* rows_;
  DocBox* docBox_;
  ReceiptsBox* receipts_;
};

} // namespace bc::app
