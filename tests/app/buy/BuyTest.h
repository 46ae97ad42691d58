#pragma once
// The purchasing screens' tests: the catalogue fixture (a model on a store in
// memory with its own settings folder) and short ways to add vendors, packs,
// wants and orders.

#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/CatalogueTest.h"
#include "kit/buy/Buy.h"
#include "kit/stock/Check.h"

namespace bc::test {

class BuyTest : public CatalogueTest {
protected:
  int64_t vendor(const std::string& name, const std::string& site = "", const std::string& search = "",
                 bool byWords = false) {
    return store->addVendor(name, site, search, byWords);
  }
  int64_t pack(int64_t part, int64_t vendor, double size, const std::string& label = "") {
    return store->addPack(part, vendor, size, label, "");
  }
  // One open want of qty for the part, as a parts-list check adds it.
  void want(int64_t part, double qty, const std::string& project = "Board") {
    CheckResult r;
    r.part = part;
    r.label = "line";
    r.status = "buy";
    r.short_ = qty;
    CheckOutcome outcome;
    outcome.results.push_back(r);
    Buy::addWants(*store, outcome, project);
  }
  // A part wanted from a vendor in packs of size: the vendor's order of it.
  int64_t order(int64_t vendor, const std::string& partName, double qty = 10, double size = 5) {
    const int64_t p = part(partName);
    pack(p, vendor, size);
    want(p, qty);
    return Buy::makeOrder(*store, vendor);
  }
  // Replaces the field's text as typing or pasting does.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    field->insert(text);
  }
};

} // namespace bc::test
