#pragma once
// The receipts of one order (invoices, photos, e-mails, any file): listed
// by name and kind, attached from disk (several files at once, each its own
// change), opened in the default program and removed (marked gone, the
// bytes stay in the store). The order sheet and the receiving screen show it.
//
//   receipts_ = new ReceiptsBox(model, this);
//   receipts_->setOrder(order);            // absent: no order, nothing to attach to
//
// A receipt opens from a copy in a folder of the user's own ("Brindlecove
// receipts" in the runtime folder, else the cache folder, mode 0700), so
// another user of the machine cannot plant a file or a link where the copy
// goes.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/buy/Receive.h"

class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;

class ReceiptsBox : public Section {
  Q_OBJECT

public:
  explicit ReceiptsBox(Model& model, QWidget* parent = nullptr);

  // The order whose receipts the box shows; absent shows none and attaches
  // nothing.
  void setOrder(std::optional<int64_t> order);
  const std::optional<int64_t>& order() const { return order_; }

  struct Cells {
    ElidedLabel* name; // shortened in the middle, whole in its tooltip
    QLabel* kind;
    ActionButton* open;
    ActionButton* remove;
  };
  using Rows = KeyedRows<ReceiptRow, Cells>;
  Rows* rows() const { return rows_; }
  ActionButton* addButton() const { return add_; }

  // Attaches the files chosen in the open panel, in its order; a file that
  // cannot be read is skipped.
  void attach();
  // Copies the receipt into openFolder() and opens the copy.
  void open(const ReceiptRow& receipt);
  // Marks the receipt gone, without asking.
  void remove(int64_t receipt);

  // The folder opened receipts are copied to, made when missing; absent when
  // it cannot be made, or what is there is not a folder of this user alone.
  static std::optional<std::string> openFolder();

protected:
  void refresh() override;

private:
  std::optional<int64_t> order_;
  std::vector<ReceiptRow> listed_; // as shown now
  ActionButton* add_;
  Rows* rows_;
};

} // namespace bc::app
