// Wants and the buy list: what must be bought, summed per part into whole
// packs and grouped by the vendor of each part's pack.

#include <cmath>
#include <set>
#include <unordered_map>

#include "kit/base/Json.h"
#include "kit/base/Words.h"
#include "kit/buy/Buy.h"
#include "kit/buy/BuyInternal.h"
#include "kit/stock/Check.h"

namespace bc::Buy {

using namespace BuyInternal;

namespace {

// The statement every reader of the open wants shares.
constexpr const char* openWantsSQL =
    "SELECT id, part, qty, project, pack FROM wants WHERE gone = 0 AND order_id IS NULL ORDER BY id";

// Ids of the part's open wants, ascending.
std::vector<int64_t> openWantsOf(Store& store, int64_t part) {
  std::vector<int64_t> out;
  for (const SQLRow& r : store.db->query(openWantsSQL)) {
    auto id = r["id"].int_();
    if (id && r["part"].int_() == part) out.push_back(*id);
  }
  return out;
}

} // namespace

AddedWants addWants(Store& store, const CheckOutcome& outcome, const std::string& project) {
  AddedWants added;
  StoreOperation op(store);
  // What each part's open wants sum to, in the buy list's order, so that no
  // want makes a sum that is not a finite number.
  std::unordered_map<int64_t, double> open;
  for (const SQLRow& r : store.db->query(openWantsSQL))
    if (auto part = r["part"].int_(); part && r["id"].int_())
      if (auto qty = r["qty"].double_()) open[*part] += *qty;

  for (const CheckResult& r : outcome.results) {
    if (r.status != "short" && r.status != "buy") continue;
    requireFinite(r.short_, "A wanted quantity");
    if (!(r.short_ > 0)) continue;
    if (r.part && !std::isfinite(open[*r.part] + r.short_))
      throw SQLError("The wants of " + r.label + " would add up to more than can be counted");

    int64_t part;
    if (r.part) {
      part = *r.part;
    } else {
      // No lookup: two results of one label make two parts, as the user sees them.
      std::string package = r.line.package.empty() ? "" : Check::package(r.line.package);
      part = store.addPart(r.label, "", r.line.mpn, r.line.value, package, "piece", std::nullopt, "");
      added.new_.push_back(r.label);
    }
    StoreWrites::insertLogged(store, "wants", "INSERT INTO wants (part, qty, project, made) VALUES (?,?,?,?)",
                              {part, r.short_, project, Store::now()});
    open[part] += r.short_;
    ++added.wants;
  }
  op.commit();
  return added;
}

std::vector<BuyGroup> buyList(Store& store) {
  struct Gathered {
    int64_t part = 0;
    double qty = 0;
    std::set<std::string> projects;
    std::vector<int64_t> wants;
    std::optional<int64_t> preferred;
  };
  std::vector<Gathered> parts;
  std::unordered_map<int64_t, size_t> index;
  for (const SQLRow& r : store.db->query(openWantsSQL)) {
    auto id = r["id"].int_();
    auto part = r["part"].int_();
    auto qty = r["qty"].double_();
    if (!id || !part || !qty) continue;  // no writer stores such a want
    auto [it, added] = index.try_emplace(*part, parts.size());
    if (added) {
      parts.emplace_back();
      parts.back().part = *part;
    }
    Gathered& g = parts[it->second];
    g.qty += *qty;
    const SQLValue& project = r["project"];
    if (!project.textView().empty()) g.projects.insert(project.string());
    g.wants.push_back(*id);
    if (!g.preferred) g.preferred = r["pack"].int_();
  }
  if (parts.empty()) return {};

  // The packs and rows of every listed part in one statement each (what
  // Store::packsFor and Store::row give part by part), and each vendor's
  // search once, so a long list costs a few statements, not a few per line.
  std::vector<int64_t> ids;
  ids.reserve(parts.size());
  for (const Gathered& g : parts) ids.push_back(g.part);
  std::string idList = Json::idList(ids);
  std::unordered_map<int64_t, std::vector<PackRow>> offered;
  for (const SQLRow& r : store.db->query(
           "SELECT k.part, k.id, k.vendor, v.name, k.label, k.size, k.vendor_pn FROM packs k JOIN vendors v ON "
           "v.id = k.vendor WHERE k.part IN (SELECT value FROM json_each(?)) AND k.gone = 0 AND v.gone = 0 "
           "ORDER BY k.id",
           {idList}))
    if (auto pack = packRow(r))
      if (auto part = r["part"].int_()) offered[*part].push_back(std::move(*pack));
  // Read gone or not: the wants of a part marked gone stay on the list.
  std::unordered_map<int64_t, SQLRow> partRows;
  for (SQLRow& r : store.db->query(
           "SELECT id, name, unit, package, mpn FROM parts WHERE id IN (SELECT value FROM json_each(?))", {idList}))
    if (auto id = r["id"].int_()) partRows.emplace(*id, std::move(r));
  std::unordered_map<int64_t, std::optional<VendorSearch>> searches;

  std::vector<BuyGroup> groups;
  std::unordered_map<int64_t, size_t> groupOf;  // by vendor; -1 for the group without one
  for (Gathered& g : parts) {
    std::optional<PackRow> chosen;
    for (PackRow& p : offered[g.part]) {
      // A size that cannot be divided by makes a pack unusable here.
      if (!usableSize(p.size)) continue;
      if (!chosen) chosen = p;
      if (g.preferred && p.id == *g.preferred) {
        chosen = std::move(p);
        break;
      }
      if (!g.preferred) break;
    }

    auto partRow = partRows.find(g.part);
    auto column = [&](const char* name) {
      return partRow == partRows.end() ? std::string() : partRow->second[name].string();
    };
    BuyLine line;
    line.part = g.part;
    line.partName = column("name");
    line.unit = column("unit");
    line.qty = g.qty;
    line.projects.assign(g.projects.begin(), g.projects.end());
    sortByName(line.projects, [](const std::string& s) -> const std::string& { return s; });
    line.wants = std::move(g.wants);
    // The allowance keeps a sum a hair above whole packs (0.1 + 0.2 in
    // packs of 0.1) from costing one more pack; + 0.0 turns -0 into 0.
    double packs = chosen ? std::ceil(g.qty / chosen->size - packAllowance) + 0.0 : 0;
    // Wants that older copies let add up past the largest number cannot be
    // bought in packs: the line stays listed, without one, to be removed.
    if (chosen && !(std::isfinite(packs) && std::isfinite(chosen->size * packs))) chosen.reset();
    if (chosen) {
      line.pack = chosen->id;
      line.packs = packs;
      line.pieces = chosen->size * packs;
      line.packsText = packsText(packs, chosen->label, chosen->size);
      auto [search, added] = searches.try_emplace(chosen->vendor);
      if (added) search->second = vendorSearch(store, chosen->vendor);
      if (search->second)
        line.link = linkFor(*search->second, line.partName, column("package"), column("mpn"),
                            [&] { return chosen->vendorPN; });
    }

    int64_t key = chosen ? chosen->vendor : -1;
    auto [it, added] = groupOf.try_emplace(key, groups.size());
    if (added) {
      BuyGroup group;
      if (chosen) {
        group.vendor = chosen->vendor;
        group.vendorName = chosen->vendorName;
      }
      groups.push_back(std::move(group));
    }
    groups[it->second].lines.push_back(std::move(line));
  }

  for (BuyGroup& g : groups) sortByName(g.lines, [](const BuyLine& l) -> const std::string& { return l.partName; });
  std::vector<BuyGroup> sorted, without;
  for (BuyGroup& g : groups) (g.vendor ? sorted : without).push_back(std::move(g));
  sortByName(sorted, [](const BuyGroup& g) -> const std::string& { return *g.vendorName; });
  for (BuyGroup& g : without) sorted.push_back(std::move(g));
  return sorted;
}

void setWantPack(Store& store, int64_t part, int64_t pack) {
  StoreOperation op(store);
  for (int64_t id : openWantsOf(store, part)) {
    auto before = store.row("wants", "id = ?", {id});
    StoreWrites::updateLogged(store, "wants", id, before, "UPDATE wants SET pack = ? WHERE id = ?", {pack, id});
  }
  op.commit();
}

void removeWant(Store& store, int64_t part) {
  StoreOperation op(store);
  for (int64_t id : openWantsOf(store, part)) {
    auto before = store.row("wants", "id = ?", {id});
    StoreWrites::updateLogged(store, "wants", id, before, "UPDATE wants SET gone = 1 WHERE id = ?", {id}, "gone");
  }
  op.commit();
}

std::string packsText(std::optional<double> packs, const std::string& label, std::optional<double> size) {
  if (!packs || !size || !std::isfinite(*packs) || !std::isfinite(*size)) return "";
  return Words::t(label.empty() ? "packs_plain" : "packs_text",
                  {{"packs", Words::number(*packs)}, {"label", label}, {"size", Words::number(*size)}});
}

} // namespace bc::Buy
