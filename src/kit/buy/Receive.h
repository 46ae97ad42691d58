#pragma once
// Receiving: how far order lines and orders have come, what one piece of each
// line cost, receiving arrived goods into lots at places (raising the stock
// there), closing the rest of a line, the lots of a part, the files kept with
// an order (receipts), and a year of orders written out for the books.
//
// Conventions as in Buy.h: the caller's thread, one StoreOperation around
// every write of more than one statement, every row written logged with its
// images before and after.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/buy/Buy.h"
#include "kit/store/Store.h"

namespace bc {

// One live order line as seen when unpacking a delivery.
struct ReceiveLine {
  int64_t id = 0;
  int64_t part = 0;
  std::string partName;
  std::string unit;
  std::string packsText;
  std::string projects;
  std::optional<int64_t> pack;
  double packs = 0;            // whole packs ordered
  double qty = 0;              // pieces ordered
  std::optional<double> size;  // pieces per pack; absent without a pack of a size above 0
  double got = 0;              // pieces received into live lots
  double left = 0;             // pieces still expected
  std::string status;          // "done", "closed", "partial" or "waiting"
  bool operator==(const ReceiveLine&) const = default;
};

// One live lot of a part.
struct LotRow {
  int64_t id = 0;
  std::optional<int64_t> place;
  std::vector<std::string> path;  // the place's names from the top level; empty without a place
  double qty = 0;                 // pieces received into the lot
  std::string received;           // local "yyyy-MM-dd"
  std::string dateCode;
  std::string expiry;
  std::optional<double> cost;     // per piece
  double used = 0;
  double left = 0;                // max(qty - used, 0)
  std::string opened;
  bool operator==(const LotRow&) const = default;
};

// A part's cost per piece: of its last lot with a cost, and the average over
// its lots with a cost weighted by their pieces.
struct PartCosts {
  std::optional<double> last;
  std::optional<double> average;
  bool operator==(const PartCosts&) const = default;
};

// One live receipt of an order (its bytes are read on demand only).
struct ReceiptRow {
  int64_t id = 0;
  std::string name;   // the file name as attached
  std::string kind;   // "pdf", "photo", "email" or "file"
  std::string added;  // UTC "yyyy-MM-ddTHH:mm:ssZ"
  bool operator==(const ReceiptRow&) const = default;
};

// Cost per piece by order line id; absent where none can be worked out.
using LineCosts = std::map<int64_t, std::optional<double>>;

namespace Receive {

// ---- Statuses ----------------------------------------------------------------------

// Received quantities within this of what was ordered count as all of it.
inline constexpr double tolerance = 1e-9;

// Pieces received into the line's live lots.
double got(Store& store, int64_t line);

// The line status rule: "done" once got reaches qty (within the tolerance),
// else "closed" when the rest will not come, else "partial" when something
// arrived, else "waiting".
std::string lineStatus(double qty, double got, bool closed);

// Pieces still expected: 0 for a closed line, else max(qty - got, 0).
double left(double qty, double got, const std::string& status);

// Whether a stored closed value says the rest will not come: anything but a
// number that truncates to 0 (NULL and texts included).
bool isClosed(const SQLValue& closed);

// "received" when the order has lines (of existing parts) and each is done or
// closed; else "partial" when any line got something; else "placed" when the
// placed date is a non-empty text; else "open".
std::string orderStatus(Store& store, int64_t order);

// ---- Costs per piece -------------------------------------------------------------

// Each live line's cost per piece: its value (price times packs) plus its
// share of the extra (shipping and tax, or what was paid beyond the lines'
// values), over the pieces ordered. All absent while a line is unpriced,
// except that a one-line order with an amount paid costs paid / pieces;
// all absent too when a step of the way is no finite number (prices or
// amounts that older copies let overflow). Unrounded. Empty for an order
// without a row.
LineCosts lineCosts(Store& store, int64_t order);

// Writes each live lot of the order's live lines whose stored cost differs
// from its line's cost (exactly), one logged change per lot.
void recost(Store& store, int64_t order);

// The part's last and average cost per piece over its live lots with a
// cost (a finite one); no average when it would not be finite.
PartCosts partCosts(Store& store, int64_t part);

// A cost per piece as "%.4f" without trailing zeros or point ("0.0125", "3");
// empty when absent or not a finite number.
std::string each(std::optional<double> cost);

// ---- Receiving ---------------------------------------------------------------------

// The live orders whose status is not "received", ascending by id.
std::vector<OrderRow> openOrders(Store& store);

// The order's lines (as Buy::orderLines) with what arrived and what is expected.
std::vector<ReceiveLine> lineRows(Store& store, int64_t order);

// Receives qty pieces of an order line into a new lot at place, with the
// line's cost per piece, and adds them to the part's count there (an
// approximate count stays approximate). received empty means today; the date
// code and expiry lose their blanks at both ends. Returns the lot's id.
// Refuses a quantity that is not finite, one that would take the line's
// received total or the count at the place past a finite number, and a
// line id without a row.
int64_t receive(Store& store, int64_t line, double qty, int64_t place, const std::string& dateCode,
                const std::string& expiry, const std::string& received);

// Marks the rest of a line as never coming (logged on every call).
void closeRest(Store& store, int64_t line);

// The part's live lots, by received date text, then id; used-up ones included.
std::vector<LotRow> lotsFor(Store& store, int64_t part);

// ---- Receipts ----------------------------------------------------------------------

// Stores a file with an order and returns the receipt's id. The history
// records its id, order, name and kind, never the bytes. Nothing is checked.
int64_t attach(Store& store, int64_t order, const std::string& name, const Bytes& data);

// The kind by the lower-cased extension of the file name: "pdf"; "photo" for
// png, jpg, jpeg, heic, gif, webp, tif and tiff; "email" for eml and msg;
// "file" for any other or none.
std::string kindOf(const std::string& name);

// The order's live receipts, ascending by id.
std::vector<ReceiptRow> receipts(Store& store, int64_t order);

// A receipt's bytes (also of a gone one); empty without a row or bytes.
Bytes receiptData(Store& store, int64_t receipt);

// ---- The year for the books -----------------------------------------------------------

// Writes the year's live orders (by placed date, else by the UTC day they were
// made) into the folder "<company> <year>" under parent: "orders.csv",
// "totals-by-vendor.csv", "README.txt" and the orders' receipts in
// "receipts". Files are written whole through temporary files; other entries
// of the folder stay. Returns the folder's path. Throws database and file
// system errors; the tables are written last, after every receipt.
// Every name written is the safe form with control characters as "-",
// shortened to 255 bytes keeping its extension; a folder name that would be
// empty or only dots is "Brindlecove", a receipt's "receipt".
std::string yearFolder(Store& store, const std::string& year, const std::string& parent);

// One comma-separated line ending in "\n": a field holding a comma, a double
// quote, a line feed or a carriage return is quoted, its quotes doubled.
std::string csv(const std::vector<std::string>& fields);

// "/", "\" and ":" as "-", and no blanks (tabs, Unicode spaces) at either end.
std::string safe(std::string_view text);

} // namespace Receive
} // namespace bc
