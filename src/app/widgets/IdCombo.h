#pragma once
// A picker of one row by its id, over entries of its own: for short lists a
// screen builds itself (units, a field's choices, label stocks, vendors,
// word entries of Pickers.h). Parts and places come from IdPicker over a
// shared PickList instead (Pickers.h). Drawn too narrow, it shortens its
// entry (ElidingCombo).
//
// Its first entry "—" stands for none (unless made without it, or given
// another text with setNoneText: "Vendor" above a list of vendors). It shows the
// stored value it is given; a stored value it does not list shows as no
// entry at all rather than as some other row. It reports only choices the
// user makes (activated), never the changes a refresh makes, so re-reading
// its entries writes nothing; the same entries again change nothing.
//
//   vendor_ = new IdCombo(true, this);
//   vendor_->onPicked([this](const std::optional<int64_t>& id) { packVendor_ = id; });
//   vendor_->setEntries(entries);   // in refresh()

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/ElidingCombo.h"

namespace bc::app {

template <typename Id>
class IdComboOf : public ElidingCombo {
public:
  struct Entry {
    Id id;
    QString text;
    bool operator==(const Entry&) const = default;
  };
  using Picked = std::function<void(const std::optional<Id>&)>;

  static constexpr const char* noneText = "\u2014";

  explicit IdComboOf(bool withNone = true, QWidget* parent = nullptr) : ElidingCombo(parent), withNone_(withNone) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    QObject::connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
    fill();
  }

  // Replaces the entries; the stored value stays and is shown again. The
  // same entries again change nothing (an open menu stays as it is).
  void setEntries(std::vector<Entry> entries) {
    if (entries == entries_ && count() == int(entries_.size()) + (withNone_ ? 1 : 0)) return;
    entries_ = std::move(entries);
    fill();
  }
  const std::vector<Entry>& entries() const { return entries_; }

  // The text of the entry that stands for none, instead of "—".
  void setNoneText(const QString& text) {
    noneText_ = text;
    if (withNone_) setItemText(0, noneText_);
  }

  // The stored value to show: absent shows "—" (or no entry without it).
  void setValue(const std::optional<Id>& id) {
    value_ = id;
    show();
  }
  const std::optional<Id>& value() const { return value_; }

  // Called with the entry's id (absent for "—") when the user picks one.
  void onPicked(Picked picked) { picked_ = std::move(picked); }

private:
  void fill() {
    const QSignalBlocker quiet(this);
    clear();
    if (withNone_) addItem(noneText_);
    for (const auto& e : entries_) addItem(e.text);
    show();
  }

  void show() {
    const QSignalBlocker quiet(this);
    const int offset = withNone_ ? 1 : 0;
    int index = -1;
    if (!value_) {
      index = withNone_ ? 0 : -1;
    } else {
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == *value_) {
          index = int(i) + offset;
          break;
        }
    }
    setCurrentIndex(index);
  }

  void choose(int index) {
    const int offset = withNone_ ? 1 : 0;
    if (index < 0) return;
    if (index < offset)
      value_.reset();
    else if (size_t(index - offset) < entries_.size())
      value_ = entries_[size_t(index - offset)].id;
    else
      return;
    if (picked_) picked_(value_);
  }

  bool withNone_;
  QString noneText_ = QString::fromUtf8(noneText);
  std::vector<Entry> entries_;
  std::optional<Id> value_;
  Picked picked_;
};

// Rows with an integer id (parts, places, vendors, orders).
using IdCombo = IdComboOf<int64_t>;
// Things with a text id (label stocks, custom fields).
using KeyCombo = IdComboOf<std::string>;

} // namespace bc::app
