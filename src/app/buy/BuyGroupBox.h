#pragma once
// One vendor's box of the buy list: the vendor's name and the make-order
// button, and a row per part to buy with its projects, the quantity needed,
// the pack picker, the packs to buy, a link (the vendor's search for the
// part, else the vendor's site) and the remove button. The box of wants
// without a pack has no vendor and no make-order button.

#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "app/widgets/KeyedRows.h"
#include "kit/buy/Buy.h"

class QLabel;

namespace bc::app {

class ActionButton;
class ElidedLabel;
class LinkButton;
class Model;

// The address of a vendor's site: none for an empty text; a text that
// begins with "http" (that case exactly) as it is, any other with
// "https://" before it; none unless that reads as a web address (http or
// https, with a host).
std::optional<QUrl> siteURL(const std::string& site);

class BuyGroupBox : public QWidget {
  Q_OBJECT

public:
  struct LineCells {
    ElidedLabel* part;
    ElidedLabel* projects;
    QLabel* need;
    IdCombo* pack;     // shown when the part has packs
    QLabel* noPacks;   // shown instead when it has none
    ElidedLabel* packs;
    LinkButton* link;
    ActionButton* remove;
  };
  using Lines = KeyedRows<BuyLine, LineCells>;

  BuyGroupBox(Model& model, QWidget* parent = nullptr);

  // Shows the group; vendors are the live vendors (for the site link).
  void setGroup(const BuyGroup& group, const std::vector<VendorRow>& vendors);

  const BuyGroup& group() const { return group_; }
  ElidedLabel* title() const { return title_; }
  ActionButton* makeOrderButton() const { return makeOrder_; }
  Lines* lines() const { return lines_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void showLine(const BuyLine& line, LineCells& cells);
  // Turns the vendor's box into an order.
  void order();

  Model& model_;
  BuyGroup group_;
  std::optional<std::string> site_; // the vendor's site as stored, when listed
  ElidedLabel* title_;
  ActionButton* makeOrder_;
  Lines* lines_;
};

} // namespace bc::app
