#include "app/widgets/Pickers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/Refresher.h"
#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"
#include "kit/store/Store.h"

namespace bc::app {

// ---- PickList --------------------------------------------------------------------

PickList::PickList(Model& model, QWidget* owner, Read read)
    : QAbstractListModel(owner), model_(model), read_(std::move(read)) {
  refresher_ = new Refresher(model_, owner, [this] {
    if (!onDemand_) refresh();
  });
}

PickList* PickList::parts(Model& model, QWidget* owner) {
  return new PickList(model, owner, [](Store& store) {
    // The parts of partsList("") in its order, without their stock: the
    // store's shared list, every picker viewing its names.
    const auto names = store.sharedNamesByName();
    Listing out;
    out.entries.reserve(names->size());
    for (size_t row = 0; row < names->size(); ++row) out.entries.push_back({names->id(row), names->name(row)});
    out.texts = names;
    return out;
  });
}

PickList* PickList::places(Model& model, QWidget* owner, PlaceText text) {
  auto* list = new PickList(model, owner, [text](Store& store) {
    const auto places = store.placesTree();
    auto texts = std::make_shared<std::vector<std::string>>();
    texts->reserve(places.size());
    for (const auto& place : places) {
      const QString shown =
          text == PlaceText::path ? Texts::placePath(place.path) : Texts::indented(place.name, int(place.depth));
      texts->push_back(shown.toStdString());
    }
    // Viewed only once every text is in place: the vector no longer moves them.
    Listing out;
    out.entries.reserve(places.size());
    for (size_t i = 0; i < places.size(); ++i) out.entries.push_back({places[i].id, (*texts)[i]});
    out.texts = std::move(texts);
    return out;
  });
  list->paths_ = text == PlaceText::path;
  return list;
}

QStringList PickList::longestTexts(size_t n) const {
  // Length in characters: the UTF-8 bytes that begin one.
  auto length = [](std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  std::vector<std::pair<size_t, std::string_view>> texts;
  texts.reserve(entries_->size());
  for (const Entry& e : *entries_) texts.emplace_back(length(e.text), e.text);
  n = std::min(n, texts.size());
  auto longer = [](const auto& a, const auto& b) { return a.first > b.first; };
  std::nth_element(texts.begin(), texts.begin() + std::ptrdiff_t(n), texts.end(), longer);
  QStringList out;
  for (size_t i = 0; i < n; ++i) out << Ui::text(texts[i].second);
  return out;
}

void PickList::refresh() {
  const auto store = model_.store();
  if (store.get() == readStore_ && model_.version() == readVersion_) return;
  readStore_ = store.get();
  readVersion_ = model_.version();
  ++reads_;
  Listing listing;
  try {
    if (store) listing = read_(*store);
  } catch (...) {
    listing = Listing{}; // a list that cannot be read offers nothing
  }
  apply(std::move(listing));
}

void PickList::apply(Listing listing) {
  const std::vector<Entry>& before = *entries_;
  const std::vector<Entry>& entries = listing.entries;
  if (entries == before) return;
  bool sameIds = entries.size() == before.size();
  for (size_t i = 0; sameIds && i < entries.size(); ++i) sameIds = entries[i].id == before[i].id;
  if (sameIds) {
    // Texts changed (a part renamed): those rows are shown again.
    std::vector<size_t> changed;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].text != before[i].text) changed.push_back(i);
    hold(std::move(listing));
    for (size_t i : changed) Q_EMIT dataChanged(index(int(i)), index(int(i)));
    return;
  }
  beginResetModel();
  hold(std::move(listing));
  // The rows by id are found again when first asked for: a screen shown
  // with no part chosen never needs them.
  rows_ = IdMap<int>();
  indexed_ = false;
  scanned_ = false;
  endResetModel();
}

void PickList::hold(Listing listing) {
  // The entries shared as one with their texts: whoever holds them keeps both.
  auto held = std::make_shared<const Listing>(std::move(listing));
  entries_ = std::shared_ptr<const std::vector<Entry>>(held, &held->entries);
}

int PickList::rowOf(int64_t id) const {
  const std::vector<Entry>& entries = *entries_;
  if (!indexed_ && !scanned_) {
    // One lookup after a change (a picker leaving out the part it belongs
    // to) reads the entries once; a second makes the index.
    scanned_ = true;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].id == id) return int(i);
    return -1;
  }
  if (!indexed_) {
    rows_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      auto [row, added] = rows_.tryEmplace(uint64_t(entries[i].id));
      if (added) *row = int(i);
    }
    indexed_ = true;
  }
  const int* row = rows_.find(uint64_t(id));
  return row ? *row : -1;
}

int PickList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_->size()); }

QVariant PickList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= entries_->size()) return {};
  const Entry& e = (*entries_)[size_t(index.row())];
  if (role == Qt::DisplayRole) return Ui::text(e.text);
  if (role == Qt::UserRole) return QVariant(qlonglong(e.id));
  return {};
}

// ---- One picker's rows: the first entry, then the list's, one left out ------------

class PickerRows : public QAbstractListModel {
public:
  PickerRows(PickList* list, QString first, QObject* parent)
      : QAbstractListModel(parent), list_(list), first_(std::move(first)), offset_(first_.isEmpty() ? 0 : 1) {
    connect(list_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(list_, &QAbstractItemModel::modelReset, this, [this] {
      findHidden();
      endResetModel();
    });
    connect(list_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
      int a = from.row(), b = to.row();
      if (a == hidden_) ++a;
      if (b == hidden_) --b;
      if (a <= b) Q_EMIT dataChanged(index(toRow(a)), index(toRow(b)));
    });
  }

  void leaveOut(std::optional<int64_t> id) {
    if (id == left_) return;
    beginResetModel();
    left_ = id;
    findHidden();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    return list_->rowCount() + offset_ - (hidden_ >= 0 ? 1 : 0);
  }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (index.row() < offset_) return role == Qt::DisplayRole ? QVariant(first_) : QVariant();
    return list_->data(list_->index(toSource(index.row())), role);
  }

  // The row of an id (absent: the first entry), or -1.
  int rowOfId(const std::optional<int64_t>& id) const {
    if (!id) return offset_ > 0 ? 0 : -1;
    const int source = list_->rowOf(*id);
    if (source < 0 || source == hidden_) return -1;
    return toRow(source);
  }
  // The id a row stands for: absent for the first entry; false outside the rows.
  bool idAt(int row, std::optional<int64_t>& id) const {
    if (row < 0 || row >= rowCount()) return false;
    if (row < offset_) {
      id.reset();
      return true;
    }
    id = list_->entries()[size_t(toSource(row))].id;
    return true;
  }

private:
  void findHidden() { hidden_ = left_ ? list_->rowOf(*left_) : -1; }
  int toSource(int row) const {
    const int s = row - offset_;
    return hidden_ >= 0 && s >= hidden_ ? s + 1 : s;
  }
  int toRow(int source) const { return source + offset_ - (hidden_ >= 0 && source > hidden_ ? 1 : 0); }

  PickList* list_;
  QString first_;
  int offset_;
  std::optional<int64_t> left_;
  int hidden_ = -1;
};

// ---- IdPicker ------------------------------------------------------------------------

namespace {

QString firstText(IdPicker::First first) {
  switch (first) {
  case IdPicker::First::none: return {};
  case IdPicker::First::dash: return Texts::none;
  case IdPicker::First::topLevel: return Ui::word("top_level");
  case IdPicker::First::countAll: return Ui::word("count_all");
  }
  return {};
}

} // namespace

IdPicker::IdPicker(PickList* list, First first, QWidget* parent)
    : ElidingCombo(parent), list_(list), rows_(new PickerRows(list, firstText(first), this)) {
  if (list_->holdsPaths()) setElideMode(Qt::ElideMiddle);
  // Never measured by its entries: a long list costs nothing until it opens.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(16);
  setModel(rows_);
  if (auto* menu = qobject_cast<QListView*>(view())) menu->setUniformItemSizes(true);
  // After the box's own handling of a reset, which picks some entry.
  connect(rows_, &QAbstractItemModel::modelReset, this, &IdPicker::showValue);
  connect(this, &QComboBox::activated, this, &IdPicker::choose);
  showValue();
}

void IdPicker::leaveOut(std::optional<int64_t> id) { rows_->leaveOut(id); }

namespace {

// Escape closes the long list's menu, as it closes the platform's.
class MenuKeys : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      static_cast<QWidget*>(parent())->hide();
      return true;
    }
    return false;
  }
};

} // namespace

void IdPicker::showPopup() {
  list_->refresh(); // an on-demand list reads now; a list read already stays
  if (count() <= longList) {
    QComboBox::showPopup();
    return;
  }
  if (!menu_) {
    menu_ = new QFrame(this, Qt::Popup);
    menu_->setFrameShape(QFrame::StyledPanel);
    auto* list = new QListView(menu_);
    list->setModel(rows_);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setTextElideMode(elideMode()); // only in a screen narrower than an entry
    list->installEventFilter(new MenuKeys(menu_));
    auto* layout = new QVBoxLayout(menu_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list);
    // A click or Return picks, as in the platform's menu.
    auto pick = [this](const QModelIndex& index) {
      menu_->hide();
      if (!index.isValid()) return;
      setCurrentIndex(index.row());
      Q_EMIT activated(index.row());
    };
    connect(list, &QAbstractItemView::clicked, this, pick);
    connect(list, &QAbstractItemView::activated, this, pick);
  }
  auto* list = menu_->findChild<QListView*>();
  const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : fontMetrics().height() + 4;
  const int rows = std::min(count(), std::max(maxVisibleItems(), 10));
  // As wide as the widest entry: measured among the longest texts, as
  // measuring every one of 50,000 would take a while.
  int widest = 0;
  for (const QString& text : list_->longestTexts(50)) widest = std::max(widest, list->fontMetrics().horizontalAdvance(text));
  const int entryWidth = widest + 16 + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + 2;
  QSize size(std::max({width(), 320, entryWidth}), rows * rowHeight + 2);
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect room = screen->availableGeometry();
    size.setWidth(std::min(size.width(), room.width()));
    if (at.y() + size.height() > room.bottom()) at.setY(std::max(room.top(), mapToGlobal(QPoint()).y() - size.height()));
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
  }
  menu_->setGeometry(QRect(at, size));
  const QModelIndex current = rows_->index(std::max(currentIndex(), 0));
  list->setCurrentIndex(current);
  list->scrollTo(current, QAbstractItemView::PositionAtCenter);
  menu_->show();
  list->setFocus(Qt::PopupFocusReason);
}

void IdPicker::hidePopup() {
  if (menu_ && menu_->isVisible())
    menu_->hide();
  else
    QComboBox::hidePopup();
}

QListView* IdPicker::longMenu() const {
  return menu_ && menu_->isVisible() ? menu_->findChild<QListView*>() : nullptr;
}

void IdPicker::setValue(const std::optional<int64_t>& id) {
  value_ = id;
  showValue();
}

void IdPicker::showValue() {
  const QSignalBlocker quiet(this);
  const int row = rows_->rowOfId(value_);
  if (currentIndex() != row) setCurrentIndex(row);
}

void IdPicker::choose(int index) {
  std::optional<int64_t> id;
  if (!rows_->idAt(index, id)) return;
  value_ = id;
  if (picked_) picked_(value_);
}

// ---- Word entries -----------------------------------------------------------------

KeyCombo::Entry wordEntry(const std::string& group, const std::string& value) {
  return {value, Ui::word({group, value})};
}

std::vector<KeyCombo::Entry> wordEntries(const std::string& group, const std::vector<std::string>& values) {
  std::vector<KeyCombo::Entry> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(wordEntry(group, value));
  return out;
}

} // namespace bc::app
