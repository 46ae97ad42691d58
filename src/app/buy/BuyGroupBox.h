#pragma once
// One vendor's box of the buy list: the vendor's name and the make-order
// button, and a row per part to buy with its projects, the quantity needed,
// the pack picker, the packs to buy, a link (the vendor's search for the
// part, else the vendor's site) and the remove button. The box of wants
// without a pack has no vendor and no make-order button. A workshop's list
// can hold thousands of lines, so the lines are drawn, and a line gets its
// widgets only while the user is at it (DrawnRows).
//
// Where the window is too narrow for the whole of every line, the columns
// give way one after the other, each shortened with "…" and whole in its
// tooltip: first the link, then the projects, then what to buy, and last
// the part's name, down to its first 12 characters. The quantity, the pack
// picker and the remove button keep their width.

#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/Card.h"
#include "app/widgets/IdCombo.h"
#include "app/widgets/DrawnRows.h"
#include "app/widgets/RowFocus.h"
#include "kit/buy/Buy.h"

class QLabel;

namespace bc::app {

class ActionButton;
class PackCell;
class ElidedLabel;
class LinkButton;
class Model;

// The address of a vendor's site: none for an empty text; a text that
// begins with "http" (that case exactly) as it is, any other with
// "https://" before it; none unless that reads as a web address (http or
// https, with a host).
std::optional<QUrl> siteURL(const std::string& site);

class BuyGroupBox : public Card, public RowFocus::DrawnEntries {
  Q_OBJECT

public:
  struct LineCells {
    ElidedLabel* part;
    ElidedLabel* projects;
    QLabel* need;
    PackCell* pack;    // the pack picker, made when the line is edited; "no packs" without packs
    ElidedLabel* packs;
    LinkButton* link;
    ActionButton* remove;
  };
  using Lines = DrawnRows<BuyLine, LineCells>;

  // packLook: a hidden picker (packLook()) that draws the pack cells not
  // being edited, shared by the boxes of a screen.
  BuyGroupBox(Model& model, IdCombo* packLook, QWidget* parent = nullptr);
  // The hidden picker that draws pack cells, as wide as a pack picker.
  static IdCombo* packLook(QWidget* parent);

  // Shortened no narrower than this: what to buy, in pixels (a text that
  // needs fewer keeps its own width).
  static constexpr int packsLeast = 48;

  // Called with the new order's id after make-order succeeded.
  void onOrdered(std::function<void(int64_t)> ordered) { ordered_ = std::move(ordered); }
  // The focus on the first line's pack picker, when that line has packs.
  bool focusFirstEntry() override;

  // Shows the group; vendors are the live vendors (for the site link).
  void setGroup(const BuyGroup& group, const std::vector<VendorRow>& vendors);

  const BuyGroup& group() const { return group_; }
  ElidedLabel* title() const { return title_; }
  ActionButton* makeOrderButton() const { return makeOrder_; }
  Lines* lines() const { return lines_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showLine(const BuyLine& line, LineCells& cells);
  // Sets the width of each column for the lines' width now (see above).
  void fitColumns();
  // Turns the vendor's box into an order.
  void order();

  Model& model_;
  BuyGroup group_;
  std::optional<std::string> site_; // the vendor's site as stored, when listed
  ElidedLabel* title_;
  ActionButton* makeOrder_;
  Lines* lines_;
  IdCombo* packLook_;  // hidden, shared: draws the pack cells not being edited
  std::map<int64_t, std::vector<PackRow>> packs_;  // by part, read once per showing, drawn from
  std::function<void(int64_t)> ordered_;
};

} // namespace bc::app
