#pragma once
// Purchasing: wants and the buy list they add up to, vendor search links,
// orders with their lines, tracking links and the local date of today.
//
// Every operation runs on the caller's thread. Those that write bracket their
// writes in one StoreOperation (inside a caller's operation that only counts),
// and every row they write is read before and after and logged with
// Store::log under the key {"id": row id}. Quantities, prices and amounts
// that are not finite numbers are refused with an SQLError before anything
// is written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/store/Store.h"

namespace bc {

struct CheckOutcome;

// ---- Records --------------------------------------------------------------------

// One part to buy, summed over its open wants; identified by its part id.
struct BuyLine {
  int64_t part = 0;
  std::string partName;               // the part's name (empty when not text)
  std::string unit;                   // the part's unit (empty when not text)
  double qty = 0;                     // sum of the open wants, in want order
  std::vector<std::string> projects;  // distinct non-empty projects, by lower-cased text
  std::vector<int64_t> wants;         // the open wants' ids, ascending
  std::optional<int64_t> pack;        // the chosen pack; absent without a usable pack
  std::optional<double> packs;        // whole packs to buy
  std::optional<double> pieces;       // packs times the pack's size
  std::string packsText;              // packsText() of the pack; empty without one
  std::string link;                   // the vendor's search link; empty without one
  bool operator==(const BuyLine&) const = default;
};

// The buy lines of one vendor; the group without a vendor holds the parts
// that have no usable pack.
struct BuyGroup {
  std::optional<int64_t> vendor;
  std::optional<std::string> vendorName;
  std::vector<BuyLine> lines;

  // The vendor's id, or -1 for the group without a vendor.
  int64_t id() const { return vendor.value_or(-1); }
  bool operator==(const BuyGroup&) const = default;
};

// What addWants() added: the number of wants, and the names of the parts it
// created, in creation order ("new" in the screens' words; a C++ keyword).
struct AddedWants {
  int64_t wants = 0;
  std::vector<std::string> new_;
  bool operator==(const AddedWants&) const = default;
};

// One live order as listed.
struct OrderRow {
  int64_t id = 0;
  std::string vendorName;
  std::string made;      // UTC "yyyy-MM-ddTHH:mm:ssZ" when it was made
  std::string placed;    // local "yyyy-MM-dd"; empty when not placed
  std::string number;    // the vendor's order number
  std::string tracking;  // as typed
  std::optional<double> paid;
  int64_t lines = 0;     // live lines
  std::string status;    // "open", "placed", "partial" or "received"
  bool operator==(const OrderRow&) const = default;
};

// One live line of an order whose part exists.
struct OrderLine {
  int64_t id = 0;
  int64_t part = 0;
  std::string partName;
  std::string unit;
  std::optional<int64_t> pack;
  double packs = 0;             // whole packs ordered
  double qty = 0;               // pieces ordered
  std::optional<double> price;  // per pack
  std::string projects;         // joined with ", "
  std::string packsText;        // empty without a pack or its size
  bool operator==(const OrderLine&) const = default;
};

namespace Buy {

// ---- Wants and the buy list ---------------------------------------------------------

// Adds one want under project for every result of the check that is "short"
// or "buy" with a shortfall above 0, first creating a part (unit "piece",
// named by the result's label) for a result without one. Refuses a counted
// shortfall that is not finite, and one that would take the sum of its
// part's open wants past a finite number.
AddedWants addWants(Store& store, const CheckOutcome& outcome, const std::string& project);

// The open wants (not gone, not ordered) summed per part, rounded up to whole
// packs of the chosen pack, grouped by its vendor: groups by lower-cased
// vendor name, the group without a vendor last; lines by lower-cased part
// name. Lower-cased names are compared by code point in NFC, stably.
// The chosen pack is the pack of the part's oldest open want that names one,
// while Store::packsFor still lists it, else the first listed; a pack whose
// size is not a number above 0 is never chosen. Reads only.
std::vector<BuyGroup> buyList(Store& store);

// Stores pack on every open want of the part (each logged, also when unchanged).
void setWantPack(Store& store, int64_t part, int64_t pack);

// Marks every open want of the part gone.
void removeWant(Store& store, int64_t part);

// The description of a number of packs: word "packs_text" with the label,
// "packs_plain" without one; empty when packs or size is absent or not a
// finite number.
std::string packsText(std::optional<double> packs, const std::string& label, std::optional<double> size);

// ---- Search links ------------------------------------------------------------------

// The vendor's search template with every "{q}" replaced by the encoded
// term: the part's name (and package, unless the name holds it) for a vendor
// that searches by words, else the pack's vendor part number, the part's mpn
// or its name. Empty when the vendor has no row or no template.
std::string searchLink(Store& store, int64_t part, int64_t vendor, std::optional<int64_t> pack);

// A term for a link, byte by byte: A-Z a-z 0-9 - . _ ~ kept, a blank as "+",
// every other byte as "%XX".
std::string encode(std::string_view text);

// ---- Orders --------------------------------------------------------------------

// Turns the vendor's group of the buy list into a new order with one line per
// buy line, and links the group's wants to it. Returns the order's id; throws
// "Nothing to buy from that vendor" when the vendor has no group.
int64_t makeOrder(Store& store, int64_t vendor);

// Every live order of an existing vendor, ascending by id, with its status.
// A fixed number of statements, whatever the number of orders and lines.
std::vector<OrderRow> orders(Store& store);

// The one order as orders() lists it (the same row, read alone); absent for
// an order that is gone, missing or of a vendor without a row.
std::optional<OrderRow> order(Store& store, int64_t order);

// The order's live lines whose part exists, ascending by id.
std::vector<OrderLine> orderLines(Store& store, int64_t order);

// Writes the keys "placed", "number", "tracking", "paid", "shipping", "tax"
// and "note" found in changes (texts, doubles or absent for NULL; other keys
// are ignored) in one statement, all of them, when any differs from the
// stored row; then recomputes the costs of the order's lots. Writes nothing
// when none differs. Throws for an order id without a row, and refuses
// amounts that are not finite or would make the order's costs per piece so.
void updateOrder(Store& store, int64_t order, const std::map<std::string, SQLParam>& changes);

// Sets the price per pack of an order line (absent clears it) and recomputes
// the costs of its order's lots; does nothing when it is the stored price.
// Throws for a line id without a row, and refuses a price that is not finite
// or would make the order's costs per piece so.
void setLinePrice(Store& store, int64_t line, std::optional<double> price);

// ---- Tracking, patterns and today ---------------------------------------------------

// The carrier's tracking page for a tracking number (UPS, USPS or FedEx, by
// its form once white space and line breaks are removed and it is
// upper-cased); the empty text when no carrier's form fits.
std::string trackingLink(std::string_view tracking);

// Whether the whole text matches the ICU regular expression, to its very
// end (a final line break is not skipped); false for an invalid pattern.
bool full(std::string_view pattern, std::string_view text);

// Today's local date, "yyyy-MM-dd".
std::string today();

} // namespace Buy
} // namespace bc
