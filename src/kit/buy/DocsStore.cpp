// Vendor documents against the store: matching lines to parts and to the
// order's lines, what arrived per order line, and the settings remembered
// per vendor.

#include <cmath>

#include "kit/base/Json.h"
#include "kit/buy/BuyInternal.h"
#include "kit/buy/Docs.h"
#include "kit/buy/Receive.h"
#include "kit/stock/Check.h"

namespace bc::Docs {

using namespace BuyInternal;

namespace {

std::string settingsKey(const std::string& vendor) { return "doc:" + vendor; }

} // namespace

std::vector<DocMatch> match(Store& store, int64_t order, const std::vector<DocLine>& lines) {
  std::map<int64_t, int64_t> lineOfPart;
  for (const ReceiveLine& l : Receive::lineRows(store, order)) lineOfPart[l.part] = l.id;  // the later line wins

  std::vector<DocMatch> out;
  out.reserve(lines.size());
  for (const DocLine& d : lines) {
    Line asked(d.row);
    asked.name = d.name;
    asked.mpn = d.mpn;
    asked.vendorPN = d.vendorPN;
    Match found = Check::match(store, asked);

    DocMatch m;
    m.row = d.row;
    m.label = !d.vendorPN.empty() ? d.vendorPN : !d.mpn.empty() ? d.mpn : d.name;
    m.part = found.part;
    m.how = found.how;
    if (found.part) {
      auto row = store.row("parts", "id = ?", {*found.part});
      m.partName = row ? (*row)["name"].string() : "";
      if (auto l = lineOfPart.find(*found.part); l != lineOfPart.end()) m.orderLine = l->second;
    }
    m.inOrder = m.orderLine.has_value();
    m.qty = d.qty;
    m.price = d.price;
    out.push_back(std::move(m));
  }
  return out;
}

std::map<int64_t, DocFill> fill(Store& store, int64_t order, const std::vector<DocMatch>& matches,
                                const std::string& qtyIn) {
  std::map<int64_t, double> sizeOf;  // lines ordered in packs of a usable size
  for (const ReceiveLine& l : Receive::lineRows(store, order))
    if (l.size) sizeOf[l.id] = *l.size;

  std::map<int64_t, DocFill> out;
  for (const DocMatch& m : matches) {
    if (!m.inOrder || !m.orderLine || !m.qty) continue;
    double qty = *m.qty;
    std::optional<double> price = m.price;
    if (auto size = sizeOf.find(*m.orderLine); qtyIn != "packs" && size != sizeOf.end()) {
      qty /= size->second;
      if (price) *price *= size->second;
    }
    // Nothing that receiving or a line price could not store is proposed: a
    // quantity (or running sum) that is not a finite number leaves the
    // match out, such a price counts as none.
    auto found = out.find(*m.orderLine);
    double arrived = found == out.end() ? qty : found->second.arrived + qty;
    if (!std::isfinite(arrived)) continue;
    if (price && !std::isfinite(roundTo(*price, 6))) price.reset();
    DocFill& entry = found == out.end() ? out[*m.orderLine] : found->second;
    entry.arrived = arrived;
    // A line without a price keeps the price an earlier line gave; a price
    // of 0 is a price like any other.
    if (price) entry.pricePack = roundTo(*price, 6);
  }
  return out;
}

std::optional<DocSettings> settings(Store& store, const std::string& vendor) {
  auto rows = store.db->query("SELECT value FROM meta WHERE key = ?", {settingsKey(vendor)});
  if (rows.empty()) return std::nullopt;
  auto json = Json::parse(rows.front()["value"].textView());
  if (!json || !json->is_object()) return std::nullopt;
  auto mapping = json->find("mapping");
  auto qtyIn = json->find("qty_in");
  if (mapping == json->end() || !mapping->is_object() || qtyIn == json->end() || !qtyIn->is_string())
    return std::nullopt;
  DocSettings out;
  for (const auto& [header, role] : mapping->items()) {
    if (!role.is_string()) return std::nullopt;
    out.mapping[header] = role.get<std::string>();
  }
  out.qty_in = qtyIn->get<std::string>();
  return out;
}

void saveSettings(Store& store, const std::string& vendor, const DocSettings& settings) {
  Json::json value = {{"mapping", settings.mapping}, {"qty_in", settings.qty_in}};
  store.db->query("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                  {settingsKey(vendor), Json::compactEscapingSlashes(value)});
}

std::string orderVendor(Store& store, int64_t order) {
  auto rows =
      store.db->query("SELECT v.name FROM orders o JOIN vendors v ON v.id = o.vendor WHERE o.id = ?", {order});
  if (rows.empty()) {
    requireRow(store, "orders", order, "order");
    throw SQLError("Order " + Number::integer(order) + " has no vendor");
  }
  return rows.front()["name"].string();
}

} // namespace bc::Docs
