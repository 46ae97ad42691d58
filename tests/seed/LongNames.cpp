/*
 * Fills a store with records whose names are nearly all 60 characters long, using the names
 * declared in the header. The store function creates the store and hands it to fill, which adds
 * everything through the engine's calls inside one operation. Ids returned by the early steps feed
 * the later ones, so fields, places, vendors and parts come before packs, counts, kits and orders.
 * The order of the wants and the makeOrder calls decides what is ordered and what stays open.
 */
#include "seed/LongNames.h"

#include <string_view>

#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"
#include "kit/labels/Labels.h"
#include "kit/stock/Check.h"
#include "kit/stock/Counting.h"
#include "kit/stock/Kits.h"

namespace bc::test::LongNames {

namespace {

// Checked at compile time, so a name edited to another length stops the build. size() counts
// bytes, which equals characters here because the names are plain ASCII. The name northbridge is
// not in the list, being 52 long.
static_assert(std::string_view(part).size() == 60 && std::string_view(substitute).size() == 60 &&
              std::string_view(vendor).size() == 60 && std::string_view(room).size() == 60 &&
              std::string_view(cabinet).size() == 60 && std::string_view(drawer).size() == 60 &&
              std::string_view(kit).size() == 60 && std::string_view(project).size() == 60 &&
              std::string_view(textField).size() == 60 && std::string_view(choiceField).size() == 60 &&
              std::string_view(choice).size() == 60 && std::string_view(labelStock).size() == 60 &&
              std::string_view(packLabel).size() == 60 && std::string_view(nickname).size() == 60 &&
              std::string_view(receipt).size() == 60 && std::string_view(company).size() == 60);

// Open wants of qty for the part under the project, as a checked list adds them.
void want(Store& store, int64_t part, double qty) {
  // Builds by hand the single result a check would give for a part that is short, so the want
  // passes through the same addWants call as a real parts list.
  CheckResult r;
  r.part = part;
  r.label = "line";
  r.status = "buy";
  r.short_ = qty;
  CheckOutcome outcome;
  outcome.results.push_back(r);
  Buy::addWants(store, outcome, project);
}

} // namespace

void fill(Store& store) {
  StoreOperation operation(store);
  // addField returns the key that setPartField needs below, so both fields must exist before the
  // parts get their values.
  const std::string text = store.addField(store.fieldKey(textField), textField, "text", {});
  const std::string level = store.addField(store.fieldKey(choiceField), choiceField, "choice", {choice, "Level 1"});

  // Each place needs the id of its parent, so the path is built from the top down; nullopt marks a
  // place with no parent.
  const int64_t top = store.addPlace(room, std::nullopt, "room");
  const int64_t middle = store.addPlace(cabinet, top, "cabinet");
  const int64_t bottom = store.addPlace(drawer, middle, "drawer");

  const int64_t kestrel = store.addVendor(vendor, "kestrel-electronics.example",
                                          "https://kestrel-electronics.example/search?q={q}", false);
  const int64_t north = store.addVendor(northbridge, "northbridge-components.example", "", false);

  const int64_t cap = store.addPart(part, "Nichicon", "UHW1V471MPD", "470uF", "radial", "piece", 500, "");
  const int64_t other = store.addPart(substitute, "Rubycon", "50ZLH470MEFC", "470uF", "radial", "piece", 100, "");
  for (int64_t p : {cap, other}) {
    store.setPartField(p, text, "-40 to 105 degrees");
    store.setPartField(p, level, choice);
  }
  store.addNickname(cap, nickname);
  store.addSubstitute(cap, other);
  // The first part has a pack from both vendors, the substitute only one from Northbridge.
  store.addPack(cap, kestrel, 250, packLabel, "KE-UHW1V471MPD-CT");
  store.addPack(cap, north, 200, packLabel, "NB-470-35-LESR");
  store.addPack(other, north, 100, packLabel, "NB-470-50-HR");
  store.setCount(cap, bottom, 120, false);
  store.setCount(other, bottom, 40, false);

  const int64_t bench = Kits::addKit(store, kit);
  Kits::addLine(store, bench, cap, 2);
  Kits::addLine(store, bench, other, 1);
  // One kit needs 2 of the first part and 1 of the other, well within the 120 and 40 counted
  // above.
  Kits::hold(store, bench, 1);

  // Northbridge: its one order, not placed yet.
  want(store, other, 300);
  Buy::makeOrder(store, north);
  // Kestrel: an order placed and partly received into the drawer with its
  // invoice, and more of the part still wanted.
  want(store, cap, 1000);
  const int64_t order = Buy::makeOrder(store, kestrel);
  Buy::updateOrder(store, order, {{"placed", std::string("2025-02-03")}, {"number", std::string("KE-2025-0217")}});
  const auto lines = Buy::orderLines(store, order);
  // front() on an empty vector is undefined, so pricing and receiving wait for a line to exist.
  if (!lines.empty()) {
    Buy::setLinePrice(store, lines.front().id, 31.25);
    // Half of the line's own quantity, so the order stays partly received even if pack sizes or
    // wants change.
    Receive::receive(store, lines.front().id, lines.front().qty / 2, bottom, "2507", "2027-06-30", "2025-02-10");
  }
  const std::string invoice = "%PDF-1.4\n% invoice KE-2025-0217\n%%EOF\n";
  Receive::attach(store, order, receipt, Bytes(invoice.begin(), invoice.end()));
  // Must follow the Kestrel makeOrder call, or this quantity could be taken into that order
  // instead of staying open.
  want(store, cap, 500);

  // The sizes are the millimetres of the stock's name in inches: 40 / 25.4 is about 1.57, 25 /
  // 25.4 about 0.98 and 10 / 25.4 about 0.39.
  LabelStock roll;
  roll.name = labelStock;
  roll.kind = "roll";
  roll.pageW = 1.57;
  roll.pageH = 0.39;
  roll.labelW = 0.98;
  roll.labelH = 0.39;
  Labels::saveStock(store, roll);
  Counting::setPerWeek(store, 8);
  // Last on purpose: an exception in any step above leaves the function before the commit.
  operation.commit();
}

std::shared_ptr<Store> store(const std::string& path) {
  auto made = Store::create(path, "maker", company);
  fill(*made);
  return made;
}

} // namespace bc::test::LongNames
