// Receipts kept with orders, and one year of orders written into a folder
// for the books.

#include <algorithm>
#include <filesystem>

#include <unicode/uchar.h>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Words.h"
#include "kit/buy/BuyInternal.h"
#include "kit/buy/Receive.h"

namespace bc::Receive {

using namespace BuyInternal;
namespace fs = std::filesystem;

namespace {

// The longest file name most file systems take, in bytes.
constexpr size_t nameLimit = 255;
// A longer "extension" is taken for part of the name.
constexpr size_t extensionLimit = 32;

// The first n user-perceived characters of a text.
std::string prefix(const std::string& text, size_t n) {
  bool simple = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c != '\r'; });
  if (simple) return text.substr(0, n);
  std::string out;
  size_t taken = 0;
  for (const std::string& g : Text::graphemes(text)) {
    if (taken++ == n) break;
    out += g;
  }
  return out;
}

// The text cut to at most limit bytes, at the end of a user-perceived character.
std::string cutToBytes(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  std::string out;
  for (const std::string& g : Text::graphemes(text)) {
    if (out.size() + g.size() > limit) break;
    out += g;
  }
  return out;
}

// A name for one entry of the export folder: the safe form, with control
// characters (a NUL would end the name early) as "-", a fallback for a name
// that is empty or only dots (the folder itself or its parent), and a name
// too long for the file system shortened, keeping its extension.
std::string entryName(const std::string& text, const std::string& fallback) {
  std::string name;
  for (char32_t c : Text::codePoints(safe(text)))
    name += u_charType(UChar32(c)) == U_CONTROL_CHAR ? std::string("-") : Text::fromCodePoint(c);
  if (name.find_first_not_of('.') == std::string::npos) return fallback;
  if (name.size() <= nameLimit) return name;
  std::string extension;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= extensionLimit) extension = name.substr(dot);
  std::string stem = name.substr(0, name.size() - extension.size());
  stem = Text::trimSpaces(cutToBytes(stem, nameLimit - extension.size()));
  if (stem.find_first_not_of('.') == std::string::npos) return fallback + extension;
  return stem + extension;
}

// An amount column: the number as the screens write numbers; empty when the
// stored value is no number.
std::string amountText(const SQLValue& v) {
  auto d = v.double_();
  return d ? Words::number(*d) : "";
}

ReceiptRow receiptRow(const SQLRow& r) {
  return {r["id"].int_().value_or(0), r["name"].string(), r["kind"].string(), r["added"].string()};
}

struct VendorTotal {
  std::string vendor;
  int64_t orders = 0;
  double paid = 0;
  int64_t withoutPaid = 0;
};

} // namespace

// ---- Receipts ----------------------------------------------------------------------

int64_t attach(Store& store, int64_t order, const std::string& name, const Bytes& data) {
  StoreOperation op(store);
  const std::string kind = kindOf(name);
  store.db->query("INSERT INTO receipts (order_id, name, kind, data, added) VALUES (?,?,?,?,?)",
                  {order, name, kind, data, Store::now()});
  int64_t id = store.db->lastID();
  // The history names the file; its bytes stay out of it.
  SQLRow after(std::map<std::string, SQLValue>{{"id", SQLValue::integer(id)},
                                               {"order_id", SQLValue::integer(order)},
                                               {"name", SQLValue::text(name)},
                                               {"kind", SQLValue::text(kind)}});
  store.log("add", "receipts", keyOf(id), std::nullopt, after);
  op.commit();
  return id;
}

std::string kindOf(const std::string& name) {
  // The extension is what follows the last point of the last path component.
  std::string file = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) return "file";
  std::string extension = Text::lower(file.substr(dot + 1));
  if (extension == "pdf") return "pdf";
  for (const char* photo : {"png", "jpg", "jpeg", "heic", "gif", "webp", "tif", "tiff"})
    if (extension == photo) return "photo";
  if (extension == "eml" || extension == "msg") return "email";
  return "file";
}

std::vector<ReceiptRow> receipts(Store& store, int64_t order) {
  std::vector<ReceiptRow> out;
  for (const SQLRow& r :
       store.db->query("SELECT id, name, kind, added FROM receipts WHERE order_id = ? AND gone = 0 ORDER BY id", {order}))
    out.push_back(receiptRow(r));
  return out;
}

Bytes receiptData(Store& store, int64_t receipt) {
  return store.db->blob("SELECT data FROM receipts WHERE id = ?", {receipt}).value_or(Bytes());
}

// ---- The year for the books -----------------------------------------------------------

std::string csv(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& f = fields[i];
    // A carriage return is quoted too: unquoted, a reader ends the row there.
    if (f.find_first_of(",\"\n\r") == std::string::npos) {
      out += f;
    } else {
      out += '"';
      out += Text::replaceAll(f, "\"", "\"\"");
      out += '"';
    }
  }
  out += '\n';
  return out;
}

std::string safe(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/' || c == '\\' || c == ':') c = '-';
  return Text::trimSpaces(out);
}

std::string yearFolder(Store& store, const std::string& year, const std::string& parent) {
  const std::string company = store.company();
  const fs::path folder = fs::path(parent) / entryName(company + " " + year, "Brindlecove");
  const fs::path receiptsFolder = folder / "receipts";
  fs::create_directories(receiptsFolder);

  struct Kept {
    std::string dateKey;  // the placed day, else the made time stamp
    std::string day;      // the placed day, else the UTC day it was made
    int64_t id = 0;
    SQLRow row;
  };
  std::vector<Kept> kept;
  for (SQLRow& r : store.db->query(
           "SELECT o.id, o.placed, o.made, v.name, o.number, o.paid, o.shipping, o.tax, (SELECT COUNT(*) FROM "
           "order_lines l WHERE l.order_id = o.id AND l.gone = 0) AS n FROM orders o JOIN vendors v ON v.id = "
           "o.vendor WHERE o.gone = 0")) {
    const SQLValue& placed = r["placed"];
    bool isPlaced = placed.kind() == SQLValue::Kind::text && !placed.textView().empty();
    std::string dateKey = isPlaced ? placed.string() : r["made"].string();
    if (prefix(dateKey, 4) != year) continue;
    std::string day = isPlaced ? dateKey : prefix(dateKey, 10);
    int64_t id = r["id"].int_().value_or(0);
    kept.push_back({std::move(dateKey), std::move(day), id, std::move(r)});
  }
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.dateKey != b.dateKey ? a.dateKey < b.dateKey : a.id < b.id; });

  // The receipts of every kept order in one statement, in ascending id.
  std::map<int64_t, std::vector<ReceiptRow>> receiptsOf;
  {
    std::vector<int64_t> ids;
    ids.reserve(kept.size());
    for (const Kept& k : kept) ids.push_back(k.id);
    for (const SQLRow& r : store.db->query("SELECT id, order_id, name, kind, added FROM receipts WHERE gone = 0 AND "
                                           "order_id IN (SELECT value FROM json_each(?)) ORDER BY id",
                                           {Json::idList(ids)}))
      receiptsOf[r["order_id"].int_().value_or(0)].push_back(receiptRow(r));
  }

  std::string orders = csv({"placed", "vendor", "number", "paid", "shipping", "tax", "lines"});
  std::map<std::string, VendorTotal> totals;
  for (const Kept& k : kept) {
    const SQLRow& r = k.row;
    const std::string& day = k.day;
    const std::string vendor = r["name"].string();
    const std::string number = r["number"].string();
    orders += csv({day, vendor, number, amountText(r["paid"]), amountText(r["shipping"]), amountText(r["tax"]),
                   Number::integer(r["n"].int_().value_or(0))});

    VendorTotal& total = totals[vendor];
    total.vendor = vendor;
    total.orders += 1;
    if (auto paid = r["paid"].double_())
      total.paid += *paid;
    else
      total.withoutPaid += 1;

    // Of two receipts whose names come out alike, the later one stays.
    for (const ReceiptRow& receipt : receiptsOf[k.id]) {
      std::vector<std::string> parts;
      for (const std::string* p : {&day, &vendor, &number, &receipt.name})
        if (!p->empty()) parts.push_back(*p);
      Bytes data = receiptData(store, receipt.id);
      Files::writeWhole(receiptsFolder / entryName(Text::join(parts, " "), "receipt"),
                        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
  }

  std::vector<VendorTotal> byName;
  for (auto& [name, total] : totals) byName.push_back(std::move(total));
  sortByName(byName, [](const VendorTotal& t) -> const std::string& { return t.vendor; });
  std::string totalsText = csv({"vendor", "orders", "paid", "orders_without_paid"});
  for (const VendorTotal& t : byName)
    totalsText += csv({t.vendor, Number::integer(t.orders), Words::number(roundTo(t.paid, 2)),
                       Number::integer(t.withoutPaid)});

  Files::writeWhole(folder / "orders.csv", orders);
  Files::writeWhole(folder / "totals-by-vendor.csv", totalsText);
  Files::writeWhole(folder / "README.txt", Words::t("year_readme", {{"company", company}, {"year", year}}));
  return folder.string();
}

} // namespace bc::Receive
