/*
 * Shows a part's chosen pack as a picture of a picker and makes a real IdCombo only while the cell
 * has the focus. setPacks() supplies the list and value; at rest, paintEvent() dresses look_ with
 * them and draws it. Focus or a click goes through edit(), which puts a live picker over the cell,
 * and losing the focus ends in drop(), which returns to drawing. Without packs a label takes the
 * place of both.
 */
#include "app/buy/PackCell.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

#include "app/widgets/Texts.h"
#include "app/widgets/Ui.h"

namespace bc::app {

// look_ must be valid from here on, as its name and size hint are used; it is not deleted by this
// cell. read may be empty, in which case edit() uses the packs already held.
PackCell::PackCell(IdCombo* look, Read read, QWidget* parent) : QWidget(parent), look_(look), read_(std::move(read)) {
  // Tab and a click reach it as they reach a picker; the wheel never does.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(look_->accessibleName());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

std::vector<IdCombo::Entry> entriesOf(const std::vector<PackRow>& packs) {
  std::vector<IdCombo::Entry> entries;
  entries.reserve(packs.size());
  for (const PackRow& p : packs) entries.push_back({p.id, Texts::packOption(p)});
  return entries;
}

} // namespace

// Shortens the vendor's name first, so that the rest of the label stays readable. The end of the
// label is cut only when there is no vendor name or when even "…" in its place is too wide.
QString PackCell::fitted(const PackRow& pack, const QFontMetrics& metrics, int room) {
  const QString whole = Texts::packOption(pack);
  if (metrics.horizontalAdvance(whole) <= room) return whole;
  const QString vendor = Ui::text(pack.vendorName);
  if (vendor.isEmpty()) return metrics.elidedText(whole, Qt::ElideRight, room);
  // The label with the first `kept` characters of the vendor's name and "…".
  auto keeping = [&](qsizetype kept) {
    // A character stored as two units is not split, and no space is left before "…": for "Acme
    // Tools", keeping 5 gives "Acme…", the same as keeping 4.
    if (kept > 0 && vendor.at(kept - 1).isHighSurrogate()) --kept;
    while (kept > 0 && vendor.at(kept - 1).isSpace()) --kept;
    PackRow shortened = pack;
    shortened.vendorName = (vendor.left(kept) + QChar(0x2026)).toStdString();
    return Texts::packOption(shortened);
  };
  // The most of the name that fits.
  qsizetype low = 0, high = vendor.size() - 1, best = -1;
  while (low <= high) {
    const qsizetype mid = (low + high) / 2;
    if (metrics.horizontalAdvance(keeping(mid)) <= room) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (best >= 0) return keeping(best);
  return metrics.elidedText(keeping(0), Qt::ElideRight, room);
}

void PackCell::fitOn(IdCombo* picker, std::vector<PackRow> packs) {
  // The function owns its packs and finds them by index, so they must be in the order of the
  // picker's entries. An index outside the list gets plain shortening.
  picker->setShorten([packs = std::move(packs), picker](int index, const QFontMetrics& metrics, int room) {
    if (index >= 0 && size_t(index) < packs.size()) return fitted(packs[size_t(index)], metrics, room);
    return metrics.elidedText(picker->itemText(index), Qt::ElideRight, room);
  });
}

void PackCell::setPacks(std::vector<PackRow> packs, std::optional<int64_t> value) {
  const bool had = hasPacks();
  packs_ = std::move(packs);
  entries_ = entriesOf(packs_);
  value_ = value;
  if (picker_) {
    picker_->setEntries(entries_);
    fitOn(picker_, packs_);
    picker_->setValue(value_);
  }
  // The second condition covers a first call with an empty list: hasPacks() has not changed, but
  // the label does not exist yet.
  if (hasPacks() != had || (!hasPacks() && !none_)) {
    if (hasPacks()) {
      delete none_;
      none_ = nullptr;
      setFocusPolicy(picker_ ? Qt::NoFocus : Qt::StrongFocus);
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
      if (picker_) drop();
      none_ = Ui::label(Ui::word("no_packs"), this, Styles::Tone::secondary);
      none_->setGeometry(rect());
      none_->show();
      setFocusPolicy(Qt::NoFocus);
      setSizePolicy(none_->sizePolicy());
    }
    updateGeometry();
  }
  update();
}

QString PackCell::shownText() const {
  for (const auto& e : entries_)
    if (value_ && e.id == *value_) return e.text;
  return QString();
}

QString PackCell::drawnText() const {
  if (none_) return QString();
  return picker_ ? picker_->shownText() : dressedLook()->shownText();
}

// Sets entries, value and size anew on each call, so the result must be used at once, before look_
// is dressed again.
IdCombo* PackCell::dressedLook() const {
  look_->setEntries(entries_);
  // A copy: the look outlives the cell.
  fitOn(look_, packs_);
  look_->setValue(value_);
  look_->resize(size());
  return look_;
}

QSize PackCell::sizeHint() const {
  if (none_) return none_->sizeHint();
  return {pickerWidth, look_->sizeHint().height()};
}

QSize PackCell::minimumSizeHint() const {
  if (none_) return none_->minimumSizeHint();
  return sizeHint();
}

void PackCell::paintEvent(QPaintEvent*) {
  if (none_ || picker_) return;
  QPainter painter(this);
  dressedLook()->drawOn(painter);
}

void PackCell::resizeEvent(QResizeEvent*) {
  if (none_) none_->setGeometry(rect());
  if (picker_) picker_->setGeometry(rect());
}

// Returns the picker already there, or null when there are no packs, so callers must check.
IdCombo* PackCell::edit() {
  if (picker_ || !hasPacks()) return picker_;
  picker_ = new IdCombo(false, this);
  picker_->setFixedWidth(pickerWidth);
  picker_->setAccessibleName(accessibleName());
  picker_->setGeometry(rect());
  // The part's packs as they are now.
  std::vector<PackRow> fresh;
  // The fresh list goes to the picker alone; packs_ and entries_ stay as setPacks() left them. A
  // failed read falls back to those.
  try {
    fresh = read_ ? read_() : packs_;
  } catch (...) {
    fresh = packs_;
  }
  picker_->setEntries(entriesOf(fresh));
  fitOn(picker_, std::move(fresh));
  picker_->setValue(value_);
  picker_->onPicked([this](const std::optional<int64_t>& pack) {
    if (picked_) picked_(pack);
  });
  picker_->installEventFilter(this);
  // Where this cell is in the keyboard order, and the cell itself no
  // longer takes the focus: Tab and Shift+Tab reach the picker alone.
  QWidget::setTabOrder(this, picker_);
  setFocusPolicy(Qt::NoFocus);
  picker_->setVisible(true);
  return picker_;
}

// The order matters: picker_ is cleared and the filter removed before hiding, since hiding a
// focused widget sends FocusOut, which would lead back here. Deletion is deferred because the call
// can come from the picker's own event.
void PackCell::drop() {
  if (!picker_) return;
  IdCombo* gone = picker_;
  picker_ = nullptr;
  gone->removeEventFilter(this);
  gone->hide();
  gone->deleteLater();
  if (hasPacks()) setFocusPolicy(Qt::StrongFocus);
  update();
}

void PackCell::focusInEvent(QFocusEvent* event) {
  if (IdCombo* picker = edit()) picker->setFocus(event->reason());
}

// If the click's focus has already made the picker, edit() returns that one. Opening the list here
// lets a single click do what it does on a real picker.
void PackCell::mousePressEvent(QMouseEvent* event) {
  IdCombo* picker = edit();
  if (!picker || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  picker->setFocus(Qt::MouseFocusReason);
  picker->showPopup();
}

bool PackCell::event(QEvent* event) {
  // The whole entry as the tooltip while it is drawn shortened, as on the picker.
  if (event->type() == QEvent::ToolTip && !none_ && !picker_) {
    const QString whole = shownText();
    // Drawn and whole text differ only when the entry was shortened; otherwise the event goes on
    // to the base class.
    if (dressedLook()->shownText() != whole) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Texts::plainTip(whole), this, rect());
      return true;
    }
  }
  return QWidget::event(event);
}

bool PackCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picker_ && event->type() == QEvent::FocusOut) {
    auto* focus = static_cast<QFocusEvent*>(event);
    // Opening the list takes the focus from the picker itself, so the picker is kept then;
    // dropping it would close the list before a choice is made.
    const bool menuOpen = picker_->view() && picker_->view()->isVisible();
    if (focus->reason() != Qt::PopupFocusReason && !menuOpen) drop();
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace bc::app
