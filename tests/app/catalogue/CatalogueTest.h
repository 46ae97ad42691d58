#pragma once
// The catalogue screens' tests: a model on a store of their own in memory,
// with a settings folder of their own, and short ways to fill the store and
// read its history.

#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTest.h"
#include "app/model/Model.h"
#include "kit/store/Store.h"

namespace bc::test {

class CatalogueTest : public SettingsTest {
protected:
  std::shared_ptr<Store> store = Store::create(":memory:", "ann", "Acme");
  app::Model model{store, ":memory:"};

  int64_t part(const std::string& name, std::optional<double> min = std::nullopt, const std::string& unit = "piece",
               const std::string& value = "", const std::string& package = "") {
    return store->addPart(name, "", "", value, package, unit, min, "");
  }
  int64_t place(const std::string& name) { return store->addPlace(name, std::nullopt, ""); }
  // Counts qty of the part at a place of its own.
  void count(int64_t part, double qty, bool about = false) {
    store->setCount(part, place("Shelf " + std::to_string(part)), qty, about);
  }
  size_t history() { return store->history().size(); }
  // "action table" of each history record after the first n.
  std::vector<std::string> historySince(size_t n) {
    auto all = store->history();
    std::vector<std::string> out;
    for (size_t i = n; i < all.size(); ++i) out.push_back(all[i]["action"].string() + " " + all[i]["tbl"].string());
    return out;
  }
};

} // namespace bc::test
