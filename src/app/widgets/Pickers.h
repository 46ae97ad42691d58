#pragma once
// Pickers of a part or a place over one shared list per screen or sheet,
// and the entries of a picker of words.
//
// How a screen uses them:
//
//   places_ = PickList::places(model, this);              // once per screen or sheet
//   parts_ = PickList::parts(model, this);
//   to_ = new IdPicker(places_, IdPicker::First::dash, this);       // "—", then every place by path
//   inside_ = new IdPicker(places_, IdPicker::First::topLevel, this);
//   sub_ = new IdPicker(parts_, IdPicker::First::dash, this);
//   sub_->leaveOut(partId);                               // not the part being edited
//   sub_->onPicked([this](std::optional<int64_t> id) { newSub_ = id; });
//   sub_->setValue(std::nullopt);                         // shows "—" again
//
// A list reads the store once per change of Model::version (calling
// refresh() again in the same state reads nothing) and by itself, once per
// burst of changes while its owner is visible and when the owner is shown.
// It applies the differences: a refresh that finds the same entries touches
// nothing, so a picker keeps its choice and an open menu stays open. Every
// picker of a list shares its one model: the 50,000 entries of a large
// store are laid out only when a menu opens. A picker shows the value it is
// given; a value its list does not hold shows as no entry and is kept; it
// reports only choices the user makes, never what a refresh does.
//
// Word pickers (a kind, a role, a target) are KeyCombo with wordEntries:
//   kind_->setEntries(wordEntries("field_kinds", {"text", "number", "yesno"}));

#include <QAbstractListModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "kit/store/IdMap.h"

class QFrame;
class QListView;

namespace bc {
class Store;
}

namespace bc::app {

class Model;
class Refresher;

// The entries of a picker: an id and its text, in the list's order.
class PickList : public QAbstractListModel {
  Q_OBJECT

public:
  // The text stays in UTF-8 until a row is shown: a list of every part
  // converts only the rows a menu or table draws. It lies in the texts of
  // the read that gave it (Listing), kept as long as the entries are.
  struct Entry {
    int64_t id;
    std::string_view text;
    bool operator==(const Entry&) const = default; // by the texts, not where they lie
  };
  // One read's entries and what holds their texts.
  struct Listing {
    std::vector<Entry> entries;
    std::shared_ptr<const void> texts;
  };
  using Read = std::function<Listing(Store&)>;

  // Every live part, by name.
  static PickList* parts(Model& model, QWidget* owner);
  // How a place is named in a list of places.
  enum class PlaceText { path, indented };
  // Every live place in tree order: its path joined with " › ", or its name
  // after three blanks per level of depth.
  static PickList* places(Model& model, QWidget* owner, PlaceText text = PlaceText::path);

  // A list of other rows (vendors, kits): read gives the entries; a read
  // that throws gives none. It lives with owner and follows its visibility.
  PickList(Model& model, QWidget* owner, Read read);

  // Reads again unless the store and its version are the ones read last.
  void refresh();
  // Reads only when a picker's menu opens (and on refresh()), not on every
  // change: for a list whose pickers show no chosen entry, such as the menus
  // of a long result table, which would otherwise read every part again
  // after each change.
  void setOnDemand(bool onDemand) { onDemand_ = onDemand; }
  const std::vector<Entry>& entries() const { return *entries_; }
  // The same entries, shared: they stay as they are for whoever holds them,
  // whatever the list reads next (a long list is not copied to be shown twice).
  std::shared_ptr<const std::vector<Entry>> sharedEntries() const { return entries_; }
  // Whether the entries are place paths (a picker shortens them in the middle).
  bool holdsPaths() const { return paths_; }
  // The texts of the n longest entries by length, for measuring the widest
  // without measuring tens of thousands.
  QStringList longestTexts(size_t n) const;
  // The row of an id, or -1.
  int rowOf(int64_t id) const;
  // How many times the store was read (for tests).
  int reads() const { return reads_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  void apply(Listing listing);
  void hold(Listing listing);

  Model& model_;
  Read read_;
  std::shared_ptr<const std::vector<Entry>> entries_ = std::make_shared<const std::vector<Entry>>();
  mutable IdMap<int> rows_; // rows by id, made on the second rowOf after a change
  mutable bool indexed_ = false;
  mutable bool scanned_ = false; // the first rowOf after a change read the entries
  const void* readStore_ = nullptr;
  int64_t readVersion_ = -1;
  int reads_ = 0;
  bool onDemand_ = false;
  bool paths_ = false;
  Refresher* refresher_;
};

class PickerRows;

// A picker of one id of a PickList. Drawn too narrow, it shortens its entry
// (ElidingCombo): a place path in the middle, a name at its end.
class IdPicker : public ElidingCombo {
  Q_OBJECT

public:
  // The entry before the list's, which stands for no id: none at all, "—",
  // word "top_level" (a place at the top) or word "count_all" (all places).
  enum class First { none, dash, topLevel, countAll };

  IdPicker(PickList* list, First first, QWidget* parent = nullptr);

  // Leaves this id out of the entries (the part being edited), or none.
  void leaveOut(std::optional<int64_t> id);
  // The value to show: absent shows the first entry (or no entry without one).
  void setValue(const std::optional<int64_t>& id);
  const std::optional<int64_t>& value() const { return value_; }
  // Called with the entry's id (absent for the first entry) when the user
  // picks one.
  void onPicked(std::function<void(const std::optional<int64_t>&)> picked) { picked_ = std::move(picked); }
  PickList* list() const { return list_; }

  // Beyond this many entries the menu is a list of its own that lays out
  // only the rows it shows (the platform's menu measures every entry).
  static constexpr int longList = 1000;
  void showPopup() override;
  void hidePopup() override;
  // The long list's menu while it is open, or null.
  QListView* longMenu() const;

private:
  void showValue();
  void choose(int index);

  PickList* list_;
  PickerRows* rows_;
  QFrame* menu_ = nullptr;
  std::optional<int64_t> value_;
  std::function<void(const std::optional<int64_t>&)> picked_;
};

// An entry that shows the word of a group with the value as its entry key
// and stands for the value itself (a kind, a role, a target).
KeyCombo::Entry wordEntry(const std::string& group, const std::string& value);
std::vector<KeyCombo::Entry> wordEntries(const std::string& group, const std::vector<std::string>& values);

} // namespace bc::app
