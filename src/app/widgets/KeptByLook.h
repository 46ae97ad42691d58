#pragma once
// What labels of one kind measured, kept for all of them by look (a font
// and whatever else the measuring depends on) and then by text: the labels
// of long lists show the same texts over and over, in many lists at once.
// A few looks, a bounded number of texts each: past those, the oldest look
// goes, and a full table starts again, rather than grow.
//
//   static KeptByLook<Look, QSize> kept(8, 4096);
//   const QSize& size = kept.get(look, text, [&] { return measured; });

#include <QHash>
#include <QString>
#include <algorithm>
#include <vector>

namespace bc::app {

template <typename Look, typename Value>
class KeptByLook {
public:
  KeptByLook(size_t looks, qsizetype texts) : looks_(looks), texts_(texts) {}

  // The value kept for this text in this look; made by `make` and kept when
  // there is none. Good until the next call.
  template <typename Make>
  Value& get(const Look& look, const QString& text, Make make) {
    QHash<QString, Value>& byText = tableOf(look);
    auto kept = byText.find(text);
    if (kept != byText.end()) return *kept;
    if (byText.size() >= texts_) byText.clear();
    return *byText.insert(text, make());
  }
  // Everything forgotten (another style may measure the same texts otherwise).
  void clear() { kept_.clear(); }

private:
  struct OfLook {
    Look look;
    QHash<QString, Value> byText;
  };
  QHash<QString, Value>& tableOf(const Look& look) {
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const OfLook& k) { return k.look == look; });
    if (same != kept_.end()) return same->byText;
    if (kept_.size() >= looks_) kept_.erase(kept_.begin());
    kept_.push_back({look, {}});
    return kept_.back().byText;
  }

  std::vector<OfLook> kept_;
  size_t looks_;
  qsizetype texts_;
};

} // namespace bc::app
