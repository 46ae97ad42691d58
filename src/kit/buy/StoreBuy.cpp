// Vendor listings and editing: the vendors screen, the pack picker of the buy
// list and the part editor read these.

#include "kit/base/Json.h"
#include "kit/buy/BuyInternal.h"
#include "kit/store/Store.h"

namespace bc {

using namespace BuyInternal;

std::vector<VendorRow> Store::vendorList() {
  std::vector<VendorRow> out;
  for (const SQLRow& r : db->query("SELECT id, name, site, search, by_words FROM vendors WHERE gone = 0")) {
    auto id = r["id"].int_();
    if (!id) continue;  // no writer stores one; such a row cannot be picked anyway
    // NULL, texts and any number but 0 mean words; a real is truncated first.
    bool byWords = r["by_words"].int_().value_or(1) != 0;
    out.push_back({*id, r["name"].string(), r["site"].string(), r["search"].string(), byWords});
  }
  sortByName(out, [](const VendorRow& v) -> const std::string& { return v.name; });
  return out;
}

std::vector<PackRow> Store::packsFor(int64_t part) {
  std::vector<PackRow> out;
  for (const SQLRow& r :
       db->query("SELECT k.id, k.vendor, v.name, k.label, k.size, k.vendor_pn FROM packs k JOIN vendors v ON "
                 "v.id = k.vendor WHERE k.part = ? AND k.gone = 0 AND v.gone = 0 ORDER BY k.id",
                 {part}))
    if (auto pack = packRow(r)) out.push_back(std::move(*pack));
  return out;
}

std::map<int64_t, std::vector<PackRow>> Store::packsForParts(const std::vector<int64_t>& parts) {
  std::map<int64_t, std::vector<PackRow>> out;
  if (parts.empty()) return out;
  for (const SQLRow& r : db->query(
           "SELECT k.part, k.id, k.vendor, v.name, k.label, k.size, k.vendor_pn FROM packs k JOIN vendors v ON "
           "v.id = k.vendor WHERE k.part IN (SELECT value FROM json_each(?)) AND k.gone = 0 AND v.gone = 0 "
           "ORDER BY k.id",
           {Json::idList(parts)}))
    if (auto pack = packRow(r))
      if (auto part = r["part"].int_()) out[*part].push_back(std::move(*pack));
  return out;
}

void Store::updateVendor(int64_t id, const std::map<std::string, SQLParam>& changes) {
  static const char* const columns[] = {"name", "site", "search", "by_words"};
  std::vector<std::pair<std::string, SQLParam>> kept;
  for (const char* c : columns) {
    auto it = changes.find(c);
    if (it == changes.end()) continue;
    if (std::string_view(c) == "by_words") {
      const bool* flag = std::get_if<bool>(&it->second.value());
      kept.emplace_back(c, SQLParam(int64_t(flag && *flag ? 1 : 0)));
    } else {
      kept.emplace_back(c, it->second);
    }
  }
  if (kept.empty()) return;

  StoreOperation op(*this);
  SQLRow before = requireRow(*this, "vendors", id, "vendor");
  bool differs = false;
  for (const auto& [column, value] : kept) {
    const SQLValue& stored = before[column];
    if (column == "by_words") {
      // NULL and texts never equal the flag: the row is then written with it.
      differs = stored.int_() != std::get<int64_t>(value.value());
    } else {
      const std::string* text = std::get_if<std::string>(&value.value());
      differs = !text || *text != stored.textView();
    }
    if (differs) break;
  }
  if (!differs) {
    op.commit();  // nothing written, nothing logged
    return;
  }

  updateRow(*this, "vendors", id, before, kept);
  op.commit();
}

} // namespace bc
