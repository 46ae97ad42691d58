#include "kit/stock/Kits.h"

#include <algorithm>

#include "kit/base/Clock.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/stock/KitsInternal.h"
#include "kit/store/StoreWrites.h"

namespace bc {

std::string ShelfWarning::id() const { return Number::integer(lot) + "-" + kind; }

namespace Kits {

// ---- Shelf life ----------------------------------------------------------------

void openLot(Store& store, int64_t lot, const std::string& when) {
  StoreOperation op(store);
  auto before = store.row("lots", "id = ?", {lot});
  if (!before) throw SQLError("No lot " + Number::integer(lot));
  std::string opened = when.empty() ? Store::now() : when;
  StoreWrites::updateLogged(store, "lots", lot, before, "UPDATE lots SET opened = ? WHERE id = ?", {opened, lot});
  op.commit();
}

std::optional<std::chrono::system_clock::time_point> when(std::string_view text) {
  // Lengths count characters; a text of plain ASCII (no CR, which pairs with
  // a following LF) has as many as it has bytes.
  size_t length = text.size();
  if (length >= 20) {
    bool simple = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c != '\r'; });
    if (!simple) length = Text::graphemeCount(text);
  }
  if (length < 10) return std::nullopt;
  if (length < 20) {
    auto d = Clock::readDay(text.substr(0, 10));
    if (!d) return std::nullopt;
    return std::chrono::system_clock::time_point(*d);
  }
  return Clock::readUTC(text.substr(0, 20));
}

int64_t dayDiff(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) noexcept {
  return (std::chrono::floor<std::chrono::days>(to) - std::chrono::floor<std::chrono::days>(from)).count();
}

std::vector<ShelfWarning> shelf(Store& store, const std::string& at) {
  auto now = when(at.empty() ? Store::now() : at);
  if (!now) return {};

  std::vector<ShelfWarning> out;
  // A workshop keeps tens of thousands of received lots, and most have
  // neither an expiry nor an opening: those are passed over in the scan of
  // the lots, before their part is looked up, and the rest is stepped
  // through rather than copied into rows. The lots are still scanned in
  // their stored order with each part looked up by its id, so warnings of
  // equal names keep the order they had.
  store.db->each("SELECT l.id, p.name, l.expiry, l.opened, p.floor_life FROM lots l JOIN parts p ON p.id = l.part "
                 "WHERE l.gone = 0 AND p.gone = 0 AND l.qty - l.used > 0 AND (l.expiry <> '' OR l.opened <> '')",
                 {}, [&](const SQLCursor& r) {
    auto id = r.int_(0);
    if (!id) throw SQLError("A stored lot id is not a number");
    const std::string_view expiry = r.text(2), opened = r.text(3);
    if (expiry.empty() && opened.empty()) return;
    const int64_t lot = *id;
    const std::string name(r.text(1));
    if (!expiry.empty()) {
      if (auto e = when(expiry)) {
        int64_t days = dayDiff(*now, *e);
        if (days < 0)
          out.push_back({lot, name, "expired", std::string(expiry), std::nullopt, std::nullopt, std::nullopt});
        else if (days <= 30)
          out.push_back({lot, name, "expires_soon", std::string(expiry), days, std::nullopt, std::nullopt});
      }
    }
    const auto life = r.double_(4);
    if (!opened.empty() && life && *life > 0) {
      if (auto o = when(opened); o && *o <= *now) {
        int64_t hours = std::chrono::duration_cast<std::chrono::seconds>(*now - *o).count() / 3600;
        if (double(hours) > *life) out.push_back({lot, name, "open_too_long", "", std::nullopt, hours, *life});
      }
    }
  });

  auto rank = [](const std::string& kind) { return kind == "expired" ? 0 : kind == "open_too_long" ? 1 : 2; };
  std::vector<std::pair<std::pair<int, std::string>, ShelfWarning>> keyed;
  keyed.reserve(out.size());
  for (ShelfWarning& w : out) keyed.push_back({{rank(w.kind), Text::lower(w.part)}, std::move(w)});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

} // namespace Kits
} // namespace bc
