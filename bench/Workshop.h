#pragma once
// A large, realistic workshop for the benchmarks, written once with plain SQL
// and kept on disk between runs, at one size setting: at scale 1, 50,000
// parts, 2,000 places four deep in 4 rooms, 150,000 stock rows, 500 kits,
// 1,000,000 history rows, a 100,000-row import table and a store of 10,000
// orders; scale 2 doubles every count. Each room holds the same share of
// the store at every scale: its places, parts and stock rows are the same
// rows with the same ids, so what one room costs can be compared between
// scales. The 1,000-line parts list is the same at every scale.

#include <string>

#include "kit/store/Store.h"

namespace bench {

// The one size setting of every generated file.
struct Size {
  int scale = 1;

  int rooms() const { return 4 * scale; }
  int places() const { return rooms() * kPlacesPerRoom; }
  int parts() const { return rooms() * kPartsPerRoom; }
  int stockRows() const { return 3 * parts(); }
  int kits() const { return 500 * scale; }
  int historyRows() const { return 1000000 * scale; }
  int importRows() const { return 100000 * scale; }
  int orders() const { return 10000 * scale; }
  int orderParts() const { return 5000 * scale; }
  int openWants() const { return 2000 * scale; }

  // A room: itself, 8 shelves, 8 boxes on each, and 427 bins in the boxes.
  static constexpr int kPlacesPerRoom = 500;
  static constexpr int kPartsPerRoom = 12500;
};

// The scales every scaled benchmark runs at.
inline constexpr int kScales[] = {1, 2};

constexpr int kListLines = 1000;
constexpr int kListParts = 50000;  // the list names parts among the first this many
constexpr int kBuildKit = 1;       // the kit with 200 lines, all in stock, in room 1

struct Workshop {
  Size size;
  std::string folder;      // where the cached files live
  std::string store;       // the store file (never changed by a benchmark)
  std::string partsList;   // a 1,000-line parts list, comma separated
  std::string importTable; // an import table of size.importRows() rows, comma separated
};

// Makes the files when they are missing and returns their paths.
const Workshop& workshop(int scale = 1);

// The workshop store, opened once for the whole run. Benchmarks that write
// wrap their work in begin() and end(false), so the file never changes.
bc::Store& workshopStore(int scale = 1);

// The workshop store (scale 1) with orders of 5 lines each (10,000 unless
// asked otherwise), every line's part from a pack of the order's vendor,
// the older four fifths of them received whole into lots and the rest in
// part or not at all, and no open wants; with buyLines above 0 also that
// many parts wanted, one open want each with the part's pack chosen (one
// buy line each, spread over the 20 vendors). Made once from a copy of the
// workshop store and kept; its path. Benchmarks that write wrap their work
// in begin() and end(false).
std::string workshopWithOrders(int orders = 10000, int buyLines = 0);

// A fresh copy of the store file in the cache folder, for benchmarks that write.
std::string copyOfStore(const std::string& name);

// The cache folder (BC_BENCH_DATA, else bench-data in the working folder).
std::string cacheFolder();

} // namespace bench
