#pragma once
// Vendor documents: telling an order acknowledgement, an order e-mail and an
// invoice apart and reading their item lines; reading a table document
// through column roles; matching the lines to parts and to the lines of the
// order being received; summing them into what arrived per order line; the
// roles and unit remembered per vendor; and the text of a PDF document.
//
// The readers work on plain text and touch no store; the rest runs on the
// caller's thread inside the caller's store operation.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/base/Pattern.h"
#include "kit/base/SQLite.h"
#include "kit/buy/PdfReader.h"

namespace bc {

class Store;

// One item line of a vendor document.
struct DocLine {
  int64_t row = 0;              // item number, running number from 1, or table line
  std::string vendorPN;         // the vendor's part number (SKU)
  std::string mpn;              // the maker's part number
  std::string name;             // the description
  std::optional<double> qty;    // pieces, unless the vendor counts packs
  std::optional<double> price;  // of one unit of qty
  bool operator==(const DocLine&) const = default;
};

// One document line matched against the parts and the order.
struct DocMatch {
  int64_t row = 0;
  std::string label;                    // vendor part number, else mpn, else description
  std::optional<int64_t> part;
  std::optional<std::string> partName;  // absent when no part matched
  std::string how;                      // the matcher's stage, or "none"
  bool inOrder = false;                 // the part has a live line in the order
  std::optional<int64_t> orderLine;
  std::optional<double> qty;
  std::optional<double> price;
  bool operator==(const DocMatch&) const = default;
};

// A vendor's remembered document settings.
struct DocSettings {
  std::map<std::string, std::string> mapping;  // header text to role
  std::string qty_in;                          // "pieces" or "packs"
  bool operator==(const DocSettings&) const = default;
};

// What a document says arrived for one order line.
struct DocFill {
  double arrived = 0;                 // packs when the line has a pack size, else pieces
  std::optional<double> pricePack;    // of one pack (of one piece without a pack size)
  bool operator==(const DocFill&) const = default;
};

namespace Docs {

// The document kinds, in the order they are tried.
inline constexpr std::array<std::string_view, 4> kinds = {"digikey_ack", "tayda_email", "invoice_sku", "table"};

// The column roles of a table document.
inline constexpr std::array<std::string_view, 6> targets = {"skip", "vendor_pn", "mpn", "name", "qty", "price"};

// ---- Recognising --------------------------------------------------------------

// The most text a document may hold, in bytes of UTF-8: far beyond any real
// document (a few hundred lines), and read well within a second.
inline constexpr size_t largestText = size_t(1) << 20;

// A document past what the readers take: more text than largestText, or a
// PDF whose text is longer or takes longer to get than its limits allow.
struct TooLarge : SQLError {
  TooLarge() : SQLError("the document is too large to read") {}
};

// The expressions of the three layouts, compiled on first use.
const Pattern& dkItem();       // an acknowledgement's item line
const Pattern& dkMfg();        // "MFG : maker / part number"
const Pattern& dkDesc();       // "DESC: description"
const Pattern& dkPrice();      // unit price and extended price
const Pattern& taydaSKU();     // an e-mail's "SKU: ..." line
const Pattern& qtyAmount();    // an e-mail's quantity and amount line
const Pattern& invoiceHead();  // an invoice's "SKU Name Price Qty" head
const Pattern& priceQty();     // an invoice's price and quantity line

// The texts of the first match (index 0 the whole match, a group that took
// no part the empty text); absent when the expression matches nowhere.
std::optional<std::vector<std::string>> groups(const Pattern& pattern, std::string_view text);

// The document's kind and its item lines in document order (none for a
// "table"). Throws TooLarge for a text longer than largestText, before
// reading any of it; fails in no other way.
std::pair<std::string, std::vector<DocLine>> recognize(std::string_view text);

// The lines of one layout (recognize() calls them).
std::vector<DocLine> digikey(std::string_view text);
std::vector<DocLine> tayda(std::string_view text);
std::vector<DocLine> invoice(std::string_view text);

// The text cut at every line break: LF, CR, a CR LF pair (one break), vertical
// tab, form feed, NEL, and the line and paragraph separators.
std::vector<std::string> lines(std::string_view text);

// ---- Tables ----------------------------------------------------------------------

// A role for each header: the import's guess where it is a role, else
// "skip"; the first header whose matching form holds "shipped" is the
// quantity, and no other header is.
std::map<std::string, std::string> guessColumns(const std::vector<std::string>& headers,
                                                const std::map<std::string, std::string>& fields);

// The lines of a table (row 0 the header) through a mapping from header text
// to role. Cells are trimmed of blanks; numbers lose "$", "£" and "€" and go
// through Table::readNumber (absent when they do not read); the later of two
// columns of one role wins. Rows without a text field are dropped.
std::vector<DocLine> read(const std::vector<std::vector<std::string>>& rows,
                          const std::map<std::string, std::string>& mapping);

// ---- Matching, filling and settings ------------------------------------------------

// One match per line, in order: the part by the parts-list matcher, and the
// order's live line of that part (the later one when there are two).
std::vector<DocMatch> match(Store& store, int64_t order, const std::vector<DocLine>& lines);

// What arrived per order line, from the matches in the order that have a
// quantity: pieces become packs (and a piece price a pack price) for lines
// with a pack size unless qtyIn is "packs"; quantities add up; the price is
// the last one given for the line, rounded to 6 places (a line without a
// price leaves an earlier one standing). A quantity that would make the
// line's sum no finite number leaves its match out; such a price counts as
// none.
std::map<int64_t, DocFill> fill(Store& store, int64_t order, const std::vector<DocMatch>& matches,
                                const std::string& qtyIn);

// The settings saved for a vendor; absent when none are, or they do not read.
std::optional<DocSettings> settings(Store& store, const std::string& vendor);
// Saves the settings in meta "doc:" + vendor, without history.
void saveSettings(Store& store, const std::string& vendor, const DocSettings& settings);

// The name of the order's vendor; throws when the order or its vendor has no row.
std::string orderVendor(Store& store, int64_t order);

// ---- PDF documents -------------------------------------------------------------------

// Whether the reader's address space is bounded (PdfLimits::memory): not in
// a sanitizer build (PdfReader::kSanitized).
inline constexpr bool pdfMemoryBounded = !PdfReader::kSanitized;

// How long getting a PDF's text may take, how much text it may give, how
// much memory its reader may take and how large its file may be, before the
// document is refused as too large to read.
struct PdfLimits {
  double seconds = 10;
  size_t bytes = largestText;
  size_t memory = size_t(512) << 20;  // the reader's address space
  uint64_t fileBytes = uint64_t(64) << 20;  // far above any vendor's document
};

// The whole text of a PDF file in reading order, as a text extractor lays
// it out: lines end in "\n", every page ends in a form feed, and a word
// hyphenated at a line end is joined again. A file larger than its limit is
// refused before anything of it is read; else the file is read by the PDF
// reader program (PdfReader.h), started afresh with nothing of this
// program's open and under limits of memory and processor time, and ended at
// the limits. Throws TooLarge past the limits (or when the reader runs out
// of memory or processor time), and SQLError for a file that cannot be read,
// is no PDF, is damaged or locked, or has no text (a scanned page).
std::string pdfText(const std::string& path, const PdfLimits& limits = {});
// The same for the file's bytes.
std::string pdfTextOf(std::string_view bytes, const PdfLimits& limits = {});

// For tests: called with the reader's process id right after it is started,
// before any of its text is read; the reader is ended and waited for when
// the call throws. An empty function stops the calls.
void watchPdfReader(std::function<void(int pid)> started);

} // namespace Docs
} // namespace bc
