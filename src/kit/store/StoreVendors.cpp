// Vendors and packs: the shops parts are bought from, and the form in which
// one vendor sells one part.

#include <cmath>

#include "kit/base/Number.h"
#include "kit/store/Store.h"
#include "kit/store/StoreWrites.h"

namespace bc {

// Nothing here looks for a vendor already using the name. The insert and its history record share
// one operation, so they are kept together once commit runs.
int64_t Store::addVendor(const std::string& name, const std::string& site, const std::string& search, bool byWords) {
  StoreOperation op(*this);
  int64_t id = StoreWrites::insertLogged(*this, "vendors",
                                         "INSERT INTO vendors (name, site, search, by_words) VALUES (?, ?, ?, ?)",
                                         {name, site, search, byWords ? 1 : 0});
  op.commit();
  return id;
}

// NOCASE folds ASCII letters only: "ACME" finds "Acme", but "É" does not find "é". Vendors marked
// gone are passed over, so their names give nullopt.
std::optional<int64_t> Store::vendorID(const std::string& name) {
  auto rows = db->query("SELECT id FROM vendors WHERE gone = 0 AND name = ? COLLATE NOCASE", {name});
  if (rows.empty()) return std::nullopt;
  return rows.front()["id"].int_();
}

// The size is checked before the operation opens, so a refused pack writes nothing. NaN needs the
// isfinite test, because NaN <= 0 is false.
int64_t Store::addPack(int64_t part, int64_t vendor, double size, const std::string& label,
                       const std::string& vendorPN) {
  // Ordering and receiving divide by the size, so a pack must hold something.
  if (!std::isfinite(size) || size <= 0) throw SQLError("A pack must hold a number of pieces above 0");
  StoreOperation op(*this);
  int64_t id = StoreWrites::insertLogged(*this, "packs",
                                         "INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)",
                                         {part, vendor, vendorPN, label, size});
  op.commit();
  return id;
}

// Of several live packs for the pair, the lowest id wins: with 4 and 9 the result is 4.
std::optional<int64_t> Store::packID(int64_t part, int64_t vendor) {
  auto rows = db->query("SELECT id FROM packs WHERE gone = 0 AND part = ? AND vendor = ? ORDER BY id", {part, vendor});
  if (rows.empty()) return std::nullopt;
  return rows.front()["id"].int_();
}

// The lookup is by id alone, so a gone pack still converts. The number of packs may be a fraction:
// 2.5 packs of 100 give 250 pieces.
double Store::pieces(int64_t pack, double packs) {
  auto r = row("packs", "id = ?", {pack});
  if (!r) throw SQLError("No pack with id " + Number::integer(pack));
  auto size = (*r)["size"].double_();
  if (!size) throw SQLError("Pack " + Number::integer(pack) + " has no size");
  return packs * *size;
}

} // namespace bc
