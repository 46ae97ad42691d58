#pragma once
// Stock use: taking stock from the oldest lots first and moving it between
// places, kits and their lines, checking, holding and building kits, restock
// wants, and shelf-life warnings.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/store/Store.h"

namespace bc {

// One piece of a take.
struct TakeRow {
  int64_t place = 0;
  std::optional<int64_t> lot;  // absent for stock no open lot covered
  double qty = 0;
  bool operator==(const TakeRow&) const = default;
};

// What a take did.
struct TakeResult {
  double taken = 0;
  double short_ = 0;  // what no stock covered
  std::vector<TakeRow> rows;
  bool operator==(const TakeResult&) const = default;
};

// One open lot of a part in a place.
struct OpenLot {
  int64_t id = 0;
  double left = 0;  // qty - used
  std::string received;
  bool operator==(const OpenLot&) const = default;
};

// One kit.
struct KitRow {
  int64_t id = 0;
  std::string name;
  bool operator==(const KitRow&) const = default;
};

// One line of a kit.
struct KitLine {
  int64_t id = 0;
  int64_t part = 0;
  std::string name;  // the part's name
  std::string unit;  // the part's unit
  double qty = 0;    // per kit
  bool operator==(const KitLine&) const = default;
};

// The availability of one kit line for a build.
struct KitCheck {
  int64_t part = 0;
  std::string name;
  std::string unit;
  double each = 0;            // per kit
  double need = 0;            // each times the number of kits
  std::optional<double> have; // absent when the part was never counted
  std::string status;         // "have", "short" or "count"
  double short_ = 0;          // the part of the need that is missing

  int64_t id() const { return part; }
  bool operator==(const KitCheck&) const = default;
};

// One held build.
struct HeldBuild {
  int64_t id = 0;
  int64_t kit = 0;
  std::string name;  // the kit's name
  double count = 0;  // number of kits
  std::string made;
  bool operator==(const HeldBuild&) const = default;
};

// The outcome of a build.
struct BuildResult {
  bool built = false;
  std::vector<std::string> short_;                     // names of the lines not "have", in check order
  std::vector<std::pair<std::string, double>> reorders;  // restock wants added: part name, quantity
  std::optional<int64_t> build;                        // the build row; absent when nothing was built
  bool operator==(const BuildResult&) const = default;
};

// One shelf-life warning about one lot.
struct ShelfWarning {
  int64_t lot = 0;
  std::string part;             // the part's name
  std::string kind;             // "expired", "open_too_long" or "expires_soon"
  std::string date;             // the stored expiry for the expiry kinds, else empty
  std::optional<int64_t> days;  // "expires_soon": days to the expiry (0 to 30)
  std::optional<int64_t> hours; // "open_too_long": whole hours open
  std::optional<double> life;   // "open_too_long": the part's floor life in hours

  // "lot-kind", e.g. "12-expired".
  std::string id() const;
  bool operator==(const ShelfWarning&) const = default;
};

namespace Kits {

// ---- Taking and moving stock ------------------------------------------------

// The take reasons in display order; "build" marks the takes of a build.
extern const std::vector<std::string> reasons;

// Takes qty of a part: from the given place alone, or from every place that
// holds it, places with the oldest open lots first; lots oldest first. Counts
// are lowered through Store::setCount and each piece is recorded in takes.
// What no stock covers is returned in short_. A quantity that is not finite is refused.
TakeResult take(Store& store, int64_t part, double qty, const std::string& reason, std::optional<int64_t> build,
                std::optional<int64_t> place, const std::string& note);
// Moves up to qty of a part from one place to another, whole lots or split
// ones, and returns the quantity moved.
double move(Store& store, int64_t part, int64_t from, int64_t to, double qty);
// The open lots of a part in a place, oldest first.
std::vector<OpenLot> lotsIn(Store& store, int64_t part, int64_t place);
// The places a take of the part visits, in order.
std::vector<int64_t> placesOldestFirst(Store& store, int64_t part);

// ---- Kits and kit lines -------------------------------------------------------

// Adds a kit (name trimmed of blanks and tabs) and returns its id.
int64_t addKit(Store& store, const std::string& name);
// Live kits by lower-cased name.
std::vector<KitRow> kits(Store& store);
// Puts a part in a kit with a quantity per kit (replacing the quantity of a
// live line of the part) and returns the line's id. The quantity must be a
// finite number above 0.
int64_t addLine(Store& store, int64_t kit, int64_t part, double qty);
// Changes a line's quantity per kit (a finite number above 0); writes
// nothing when it is already that.
void setLineQty(Store& store, int64_t line, double qty);
// The live lines of a kit whose part is live, by lower-cased part name.
std::vector<KitLine> lines(Store& store, int64_t kit);
// Names of the live kits with a live line for the part, without repeats, sorted.
std::vector<std::string> whereUsed(Store& store, int64_t part);

// ---- Builds, held builds and restock wants -----------------------------------

// The quantity of a part reserved by held builds.
double held(Store& store, int64_t part);
// On hand minus held; absent when the part was never counted.
std::optional<double> available(Store& store, int64_t part);
// Each line of a kit against stock for count kits; a held build's own
// reservation counts as available when its id is given.
std::vector<KitCheck> check(Store& store, int64_t kit, double count, std::optional<int64_t> build);
// Reserves the stock of count kits (a finite number above 0); returns the held build's id.
int64_t hold(Store& store, int64_t kit, double count);
// Held builds, oldest first.
std::vector<HeldBuild> heldBuilds(Store& store);
// Gives up a held build; refuses a build that is not held.
void release(Store& store, int64_t build);
// Writes a build's status and the time it was done.
void setBuild(Store& store, int64_t build, const std::string& status);
// Builds count kits (a finite number above 0), turning heldBuild into the
// build when given (it must be a held build of this kit). Short lines stop
// the build unless allowShort. Runs as one write operation.
BuildResult build(Store& store, int64_t kit, double count, std::optional<int64_t> heldBuild, bool allowShort);
// Adds a restock want for each part (of the list, or every part) that fell
// below its minimum and has no open want; returns (name, qty) per want added.
std::vector<std::pair<std::string, double>> reorder(Store& store, const std::optional<std::vector<int64_t>>& parts);

// ---- Shelf life ----------------------------------------------------------------

// Marks a lot opened at when (empty: now).
void openLot(Store& store, int64_t lot, const std::string& when);
// A stored day "yyyy-MM-dd" or time "yyyy-MM-ddTHH:mm:ssZ" as a point in time.
std::optional<std::chrono::system_clock::time_point> when(std::string_view text);
// Whole days from the UTC day of from to the UTC day of to.
int64_t dayDiff(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) noexcept;
// Expired, open-too-long and soon-expiring lots at the moment at (empty: now).
std::vector<ShelfWarning> shelf(Store& store, const std::string& at);

} // namespace Kits
} // namespace bc
