#pragma once
// The buy screen: the buy list, one box per vendor (the parts to buy in
// whole packs, with the pack picker and the make-order button), the restock
// button for parts below their minimum, every order newest first with the
// button that opens its sheet, and the year export box at the foot. The
// launch variable BC_ORDER names an order whose sheet opens each time the
// screen is shown while no sheet is open.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/KeyedRows.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/ScreenBase.h"
#include "kit/buy/Buy.h"

class QLabel;
class QVBoxLayout;

namespace bc::app {

class ActionButton;
class BuyGroupBox;
class GridTable;
class SheetHost;
class YearBox;

class BuyView : public ScreenBase {
  Q_OBJECT

public:
  explicit BuyView(Model& model, QWidget* parent = nullptr);

  struct GroupCells {
    BuyGroupBox* box;
  };
  using Groups = KeyedRows<BuyGroup, GroupCells>;
  // The orders, newest first: one row of the orders table each.
  using Orders = RowTable<OrderRow>;
  enum OrderColumn { vendor, made, number, status, lines, see };

  ActionButton* reorderButton() const { return reorder_; }
  // The result of the last restock; hidden until one succeeded.
  QLabel* reorderNote() const { return note_; }
  QLabel* emptyLabel() const { return empty_; }
  Groups* groups() const { return groups_; }
  // The box of a vendor (absent: of the wants without a pack), or null.
  BuyGroupBox* box(std::optional<int64_t> vendor) const;
  Orders* orders() const { return orders_; }
  GridTable* ordersTable() const { return ordersTable_; }
  // "orders_empty", shown instead of the table while there are no orders.
  QLabel* ordersEmpty() const { return ordersEmpty_; }
  YearBox* yearBox() const { return year_; }
  // The order sheet: present(order) opens it.
  SheetHost* sheets() const { return sheets_; }

  // A launch variable's text as an order id: a whole decimal number,
  // optionally signed, and nothing else.
  static std::optional<int64_t> orderID(const std::string& text);

protected:
  void refresh() override;
  void shown() override;

private:
  void reorder();
  // The keyboard order as the screen reads: the restock button, each box
  // (its make-order button, then its lines), the orders, the year box.
  void tabInScreenOrder(const std::vector<BuyGroup>& groups);
  // The keyboard focus on an order's row, no button current.
  void focusOrder(int64_t order);
  // The focus to the followed line's picker, in the box it is in now.
  void follow(const std::vector<BuyGroup>& groups);
  // The launch hook: the sheet of the order BC_ORDER names.
  void openNamedOrder();

  std::vector<VendorRow> vendors_; // of the last refresh
  std::optional<int64_t> ordered_; // made here since the last refresh
  QVBoxLayout* column_; // the page's
  ActionButton* reorder_;
  QLabel* note_;
  QLabel* empty_;
  Groups* groups_;
  // The part whose new pack was just stored: its line's picker keeps the
  // focus when the line moves to another box.
  std::optional<int64_t> followed_;
  Orders* orders_;
  GridTable* ordersTable_;
  QLabel* ordersEmpty_;
  YearBox* year_;
  SheetHost* sheets_;
};

} // namespace bc::app
