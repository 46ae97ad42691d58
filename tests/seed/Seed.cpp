/*
 * Fills the example store with kits, orders, lots, receipts and remembered settings, all through
 * the engine's calls. The seed function runs the steps in a fixed order inside one operation, and
 * seededStore creates the example store and passes it in. Steps find parts, places and vendors by
 * name through three small helpers that throw when one is absent, so the example must already hold
 * them. Kits come before purchasing because they affect what is short, and the green LED step
 * follows purchasing because both use the same drawer.
 */
#include "seed/Seed.h"

#include <stdexcept>

#include "kit/buy/Buy.h"
#include "kit/buy/Docs.h"
#include "kit/buy/Receive.h"
#include "kit/stock/Check.h"
#include "kit/stock/Counting.h"
#include "kit/stock/Kits.h"

namespace bc::test {

namespace {

// Turns a missing part into an exception that names it, so renaming a part in the example stops
// the seeding at once instead of passing on an empty id.
int64_t part(Store& store, const std::string& name) {
  auto id = store.partID(name);
  if (!id) throw std::runtime_error("seed: no part " + name);
  return *id;
}

// The path runs from the outermost place inwards and must not be empty, since the message takes
// its last element.
int64_t place(Store& store, const std::vector<std::string>& path) {
  auto id = store.findPlace(path);
  if (!id) throw std::runtime_error("seed: no place " + path.back());
  return *id;
}

int64_t vendor(Store& store, const std::string& name) {
  auto id = store.vendorID(name);
  if (!id) throw std::runtime_error("seed: no vendor " + name);
  return *id;
}

// Each addLine quantity is for one kit, so it is multiplied by the number held or built at the
// end.
void kits(Store& store) {
  const int64_t power = Kits::addKit(store, "Bench power supply");
  Kits::addLine(store, power, part(store, "LDO regulator 3.3 V"), 1);
  Kits::addLine(store, power, part(store, "Electrolytic capacitor 470uF"), 2);
  Kits::addLine(store, power, part(store, "Capacitor 100nF"), 4);
  Kits::addLine(store, power, part(store, "Screw terminal 2-pin 5.08 mm"), 2);
  Kits::addLine(store, power, part(store, "LED green 0805"), 1);
  Kits::addLine(store, power, part(store, "Resistor 1k"), 1);

  const int64_t logger = Kits::addKit(store, "Sensor logger");
  Kits::addLine(store, logger, part(store, "Microcontroller"), 1);
  Kits::addLine(store, logger, part(store, "Crystal 16 MHz"), 1);
  Kits::addLine(store, logger, part(store, "Capacitor 22pF"), 2);
  Kits::addLine(store, logger, part(store, "Capacitor 100nF"), 6);
  Kits::addLine(store, logger, part(store, "USB-C receptacle 16 pin"), 1);
  Kits::addLine(store, logger, part(store, "USB-UART bridge"), 1);
  Kits::addLine(store, logger, part(store, "EEPROM 256 kbit"), 1);
  Kits::addLine(store, logger, part(store, "Resistor 10k"), 4);

  const int64_t blinky = Kits::addKit(store, "Blinky workshop kit");
  Kits::addLine(store, blinky, part(store, "Timer"), 1);
  Kits::addLine(store, blinky, part(store, "LED red 0805"), 2);
  Kits::addLine(store, blinky, part(store, "Resistor 4.7k"), 2);
  Kits::addLine(store, blinky, part(store, "Capacitor 10uF"), 1);

  // Holding 2 power supplies calls for 2 * 4 = 8 of "Capacitor 100nF", and building 3 blinky kits
  // for 3 * 2 = 6 red LEDs. Both happen before purchasing, so its reorder call sees the stock they
  // leave.
  Kits::hold(store, power, 2);
  Kits::build(store, blinky, 3, std::nullopt, false);
}

// Substitutes are given in one direction per call. Here the red LED gets the green one; greenLed
// adds the opposite pair.
void names(Store& store) {
  store.addNickname(part(store, "Resistor 10k"), "10k 0603");
  store.addNickname(part(store, "Dual op-amp"), "LM358");
  store.addNickname(part(store, "Timer"), "NE555");
  store.addSubstitute(part(store, "Resistor 4.7k"), part(store, "Resistor 10k"));
  store.addSubstitute(part(store, "LED red 0805"), part(store, "LED green 0805"));
}

// The steps depend on each other: reorder creates wants, makeOrder turns a vendor's wants into an
// order, receiving its lines creates lots, and one of those lots is opened. Wants that should stay
// on the buy list are added after both makeOrder calls.
void purchasing(Store& store) {
  // Wants for everything under its minimum, then one order per vendor.
  Kits::reorder(store, std::nullopt);
  const int64_t voltmere = vendor(store, "Voltmere Components");
  const int64_t kestrel = vendor(store, "Kestrel Electronics");

  const int64_t first = Buy::makeOrder(store, voltmere);
  Buy::updateOrder(store, first, {{"placed", std::string("2025-02-03")}, {"number", std::string("VM-20250203-17")},
                                  {"tracking", std::string("1Z999AA10123456784")}, {"shipping", 6.5}, {"tax", 4.1}});
  // A copy taken before anything is received, so the quantities used in the loop and the part
  // looked up later are those of the order as made.
  const auto lines = Buy::orderLines(store, first);
  const int64_t drawer = place(store, {"Workshop", "Shelf A", "Drawer 4"});
  // Works for any number of lines: with fewer than three, the later cases do not occur, and lines
  // after the third just get a price. Prices rise by 1 per line: 2.4, 3.4, 4.4.
  for (size_t i = 0; i < lines.size(); ++i) {
    Buy::setLinePrice(store, lines[i].id, 2.4 + double(i));
    // The first line all in, the second half, the third closed short.
    if (i == 0) Receive::receive(store, lines[i].id, lines[i].qty, drawer, "2507", "2027-06-30", "2025-02-10");
    if (i == 1) Receive::receive(store, lines[i].id, lines[i].qty / 2, drawer, "", "2025-03-31", "2025-02-10");
    if (i == 2) Receive::closeRest(store, lines[i].id);
  }

  // One order still being prepared.
  try {
    Buy::makeOrder(store, kestrel);
  } catch (const std::exception&) {
    // The example wants nothing from this vendor: no second order.
  }

  // A parts list checked for a run of ten loggers: what it lacks stays on
  // the buy list, in the boxes of two more vendors.
  std::vector<Line> logger;
  // Quantities are for one logger. The run of 10 below raises them to 20 receptacles, 10 bridges,
  // 10 microcontrollers and 60 capacitors.
  for (const auto& [name, qty] : std::vector<std::pair<std::string, double>>{
           {"USB-C receptacle 16 pin", 2}, {"USB-UART bridge", 1}, {"Microcontroller", 1}, {"Capacitor 100nF", 6}}) {
    // Lines are numbered from 1, taken from the size before the push: the first gets 1 and the
    // fourth 4.
    Line line(int64_t(logger.size()) + 1);
    line.name = name;
    line.qty = qty;
    logger.push_back(line);
  }
  Buy::addWants(store, Check::run(store, logger, 10, {}), "Sensor logger rev B");

  // Shelf life: a lot that was opened long ago.
  const auto lots = Receive::lotsFor(store, lines.empty() ? 0 : lines.front().part);
  if (!lots.empty()) Kits::openLot(store, lots.front().id, "2025-02-11T08:00:00Z");

  // The order's paperwork: an invoice and a photo of the delivery note.
  const std::string invoice = "%PDF-1.4\n% invoice VM-20250203-17\n%%EOF\n";
  Receive::attach(store, first, "Invoice VM-20250203-17.pdf", Bytes(invoice.begin(), invoice.end()));
  Receive::attach(store, first, "Delivery note.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xD9});
  // Keyed by the vendor's name, not its id. Each pair maps a column heading in the vendor's
  // documents to the engine's field name.
  Docs::saveSettings(store, "Voltmere Components",
                     {{{"Qty", "qty"}, {"Part number", "vendor_pn"}, {"Unit price", "price"}}, "pieces"});
}

// One part with something in every section of its sheet: stock at two
// places after a move that split its lot, a take, two more packs (one
// without a label), nicknames and a substitute.
void greenLed(Store& store) {
  const int64_t led = part(store, "LED green 0805");
  const int64_t drawer = place(store, {"Workshop", "Shelf A", "Drawer 4"});
  const int64_t bench = place(store, {"Workshop", "Bench"});
  // The move has to come first, because the take draws on the bench: of the 20 pieces moved there,
  // 4 are taken and 16 remain.
  Kits::move(store, led, drawer, bench, 20);
  Kits::take(store, led, 4, "test", std::nullopt, bench, "");
  store.addPack(led, vendor(store, "Kestrel Electronics"), 4000, "reel of 4000", "KE-LTSTG0805");
  store.addPack(led, vendor(store, "Harbour Parts Supply"), 25, "", "HPS-0805-GRN");
  store.addNickname(led, "LTST-C171GKT");
  store.addNickname(led, "green 0805");
  store.addSubstitute(led, part(store, "LED red 0805"));
}

// Each check mapping is stored under "check:" and a file name, with column headings on the left
// and field names on the right.
void remembered(Store& store) {
  store.saveMapping("check:power-board-bom.csv", {{"Qty", "qty"}, {"Part", "name"}, {"Package", "package"}});
  store.saveMapping("check:logger-rev-b.csv", {{"Quantity", "qty"}, {"Value", "value"}, {"Ref", "reference"}});
  // The first row holds the headings that the mapping refers to, and the second is the single row
  // of data. All cells are text, even the quantity 500, and the place is a whole path in one cell.
  store.importRows({{"Name", "Package", "Place", "Qty"}, {"Resistor 2.2k", "0603", "Workshop › Reel rack", "500"}},
                   {{"Name", "name"}, {"Package", "package"}, {"Place", "place"}, {"Qty", "qty"}}, "stock-2024.csv");
}

} // namespace

// The steps share nothing but the store, so each one looks up again what earlier steps added. The
// commit comes last, so an exception in any step skips it and reaches the caller.
void seed(Store& store) {
  StoreOperation operation(store);
  kits(store);
  names(store);
  purchasing(store);
  greenLed(store);
  remembered(store);
  Counting::setPerWeek(store, 8);
  operation.commit();
}

// The example store must be made first, since the seed looks its parts, places and vendors up by
// name and would throw on an empty store.
std::shared_ptr<Store> seededStore(const std::string& path) {
  auto store = Store::example(path);
  seed(*store);
  return store;
}

} // namespace bc::test
