#pragma once
// A large, realistic workshop for the benchmarks, written once with plain SQL
// and kept on disk between runs: 50,000 parts, 2,000 places four deep,
// 150,000 stock rows, 500 kits, 1,000,000 history rows, plus a 1,000-line
// parts list and a 100,000-row import table.

#include <string>

#include "kit/store/Store.h"

namespace bench {

struct Workshop {
  std::string folder;      // where the cached files live
  std::string store;       // the store file (never changed by a benchmark)
  std::string partsList;   // a 1,000-line parts list, comma separated
  std::string importTable; // a 100,000-row table, comma separated
  std::string oldStore;    // the same store at layout 1's tables plus migrations to run
};

// Makes the files when they are missing (a few seconds) and returns their paths.
const Workshop& workshop();

// The workshop store, opened once for the whole run. Benchmarks that write
// wrap their work in begin() and end(false), so the file never changes.
bc::Store& workshopStore();

// A fresh copy of the store file in the cache folder, for benchmarks that write.
std::string copyOfStore(const std::string& name);

constexpr int kParts = 50000;
constexpr int kPlaces = 2000;
constexpr int kStockRows = 150000;
constexpr int kKits = 500;
constexpr int kHistoryRows = 1000000;
constexpr int kListLines = 1000;
constexpr int kImportRows = 100000;
constexpr int kBuildKit = 1;  // the kit with 200 lines, all in stock

} // namespace bench
