#pragma once
// The sheet of one order: its number, tracking number (with a link to the
// carrier's page while one fits), the amounts paid, shipping and tax, the day
// it was placed and a note, the price per pack of each line, and the
// order's receipts. It reads the order when it is shown, trying again on each
// showing while it could not; what is typed stays until Save, which writes
// everything in one change and closes the sheet whatever the outcome. A sheet
// that read nothing saves nothing: it says so in the main window's alert.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/Sheet.h"
#include "kit/buy/Buy.h"

class QLabel;
class QLineEdit;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class LinkButton;
class ReceiptsBox;

class OrderSheet : public Sheet {
  Q_OBJECT

public:
  OrderSheet(Model& model, int64_t order, QWidget* parent = nullptr);

  // The part, the packs and the projects are shortened to the sheet's
  // width, each whole in its tooltip.
  struct LineCells {
    ElidedLabel* part;
    ElidedLabel* packs;
    QLabel* qty;
    QLineEdit* price;
    ElidedLabel* projects;
  };
  using Lines = KeyedRows<OrderLine, LineCells>;

  int64_t order() const { return order_; }
  bool loaded() const { return loaded_; }
  // The fields, by their key of the word group "order_labels".
  QLineEdit* field(const std::string& key) const;
  LinkButton* trackLink() const { return track_; }
  ActionButton* markPlacedButton() const { return markPlaced_; }
  Lines* lines() const { return lines_; }
  ReceiptsBox* receipts() const { return receipts_; }
  ActionButton* saveButton() const { return save_; }

  // Writes the fields and the prices in one change; then closes.
  void save();

protected:
  // The title and the lines, read again after every change.
  void refresh() override;

private:
  void load();
  // The order as the order list shows it, read alone; none when it is gone
  // or missing, or the read fails.
  std::optional<OrderRow> row() const;

  int64_t order_;
  bool loaded_ = false;
  bool linesLoaded_ = false; // the prices were read at load
  std::map<std::string, QLineEdit*> fields_;
  std::map<int64_t, QString> prices_;
  LinkButton* track_;
  ActionButton* markPlaced_;
  Lines* lines_;
  ReceiptsBox* receipts_;
  ActionButton* save_;
};

} // namespace bc::app
