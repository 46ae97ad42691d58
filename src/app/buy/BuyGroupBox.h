#pragma once
// One vendor's box of the buy list: the vendor's name and the make-order
// button, and a row per part to buy with its projects, the quantity needed,
// the pack picker, the packs to buy, a link (the vendor's search for the
// part, else the vendor's site) and the remove button. The box of wants
// without a pack has no vendor and no make-order button. A workshop's list
// can hold thousands of lines, so the lines are rows of a table of drawn
// cells (GridTable), whose pack picker is made real only for the line
// being edited.
//
// Where the window is too narrow for the whole of every line, the columns
// give way one after the other, each shortened with "…" and whole in its
// tooltip: first the link (to "…"), then the projects (to their title),
// then the part's name (to its first 8 characters), and last what to buy.
// The quantity, the pack picker and the remove button keep their width.

#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/Card.h"
#include "app/widgets/RowTable.h"
#include "kit/buy/Buy.h"

namespace bc::app {

class ActionButton;
class ElidedLabel;
class GridTable;
class Model;

// The address of a vendor's site: none for an empty text; a text that
// begins with "http" (that case exactly) as it is, any other with
// "https://" before it; none unless that reads as a web address (http or
// https, with a host).
std::optional<QUrl> siteURL(const std::string& site);

// A pack's label as drawn in room pixels: whole when it fits, else with the
// vendor's name cut at its end (down to "…" alone), else that text cut at
// its end. The name is what a narrow picker loses first: "Harbour Pa…: tube
// (25)" keeps the pack and its size in sight.
QString fittedPack(const PackRow& pack, const QFontMetrics& metrics, int room);

class BuyGroupBox : public Card {
  Q_OBJECT

public:
  using Lines = RowTable<BuyLine>;
  enum LineColumn { partColumn, projectsColumn, needColumn, packColumn, packsColumn, linkColumn, removeColumn };
  static constexpr int pickerWidth = 230;
  // The part's name gives way down to its first characters.
  static constexpr int nameLeast = 8;

  explicit BuyGroupBox(Model& model, QWidget* parent = nullptr);

  // Called with the new order's id after make-order succeeded.
  void onOrdered(std::function<void(int64_t)> ordered) { ordered_ = std::move(ordered); }
  // Shows the group; vendors are the live vendors (for the site link).
  void setGroup(const BuyGroup& group, const std::vector<VendorRow>& vendors);

  const BuyGroup& group() const { return group_; }
  ElidedLabel* title() const { return title_; }
  ActionButton* makeOrderButton() const { return makeOrder_; }
  Lines* lines() const { return lines_; }
  GridTable* table() const { return table_; }
  // The cell of a part's line in the table, invalid when it has none.
  QModelIndex cellOf(int64_t part, LineColumn column) const;

Q_SIGNALS:
  // A pack was chosen for a part's line and stored: the line may move to
  // another vendor's box, and its picker's focus with it.
  void picked(int64_t part);

private:
  // Turns the vendor's box into an order.
  void order();
  Choices choicesOf(const BuyLine& line) const;
  QString linkTitle(const BuyLine& line) const;
  std::optional<QUrl> linkOf(const BuyLine& line) const;

  Model& model_;
  BuyGroup group_;
  std::optional<std::string> site_; // the vendor's site as stored, when listed
  ElidedLabel* title_;
  ActionButton* makeOrder_;
  Lines* lines_;
  GridTable* table_;
  std::map<int64_t, std::vector<PackRow>> packs_; // by part, read once per showing
  std::function<void(int64_t)> ordered_;
};

} // namespace bc::app
