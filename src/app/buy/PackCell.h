#pragma once
// The pack cell of a buy line. A workshop's buy list can hold thousands of
// lines, and a picker per line (each with its own read of the part's packs)
// made the screen slow to show and to leave. So the cell draws the line's
// chosen pack as the picker would, and makes the real picker, with the
// part's packs read afresh, only when the user goes to the line: a click
// (which opens its menu, as on a picker) or the keyboard focus. The picker
// goes again once the focus leaves it. A part without packs shows
// "no packs" instead.
//
// A pack's label (packOption) names the vendor first, and the vendor's name
// is what a narrow cell loses first: "Harbour Pa…: tube (25)" keeps the
// pack and its size in sight. Only when even "…: tube (25)" does not fit is
// the text cut at its end. The menu shows every entry whole.
//
//   cell = new PackCell(look, [part] { return packs of part; });
//   cell->onPicked([](const std::optional<int64_t>& pack) { ... });
//   cell->setPacks(packs, chosen);   // on every refresh

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/IdCombo.h"
#include "kit/store/Store.h"

class QFontMetrics;
class QLabel;

namespace bc::app {

class PackCell : public QWidget {
  Q_OBJECT

public:
  using Read = std::function<std::vector<PackRow>()>;
  static constexpr int pickerWidth = 230;

  // look: a hidden picker of the same parent box that draws every cell;
  // read: the part's packs as they are now, read when the picker is made.
  PackCell(IdCombo* look, Read read, QWidget* parent = nullptr);

  // The part's packs and the one shown (the line's pack, else the first).
  void setPacks(std::vector<PackRow> packs, std::optional<int64_t> value);
  void onPicked(IdCombo::Picked picked) { picked_ = std::move(picked); }

  bool hasPacks() const { return !entries_.empty(); }
  // One entry per pack: its id and packOption.
  const std::vector<IdCombo::Entry>& entries() const { return entries_; }
  const std::optional<int64_t>& value() const { return value_; }
  // The entry drawn while the line is not being edited, whole.
  QString shownText() const;
  // The entry as it is drawn now: whole, or shortened to fit.
  QString drawnText() const;
  // A pack's label as drawn in room pixels: whole when it fits, else with
  // the vendor's name cut at its end (down to "…" alone), else
  // that text cut at its end.
  static QString fitted(const PackRow& pack, const QFontMetrics& metrics, int room);
  // "no packs", present while the part has none.
  QLabel* noPacks() const { return none_; }
  // The picker while the line is being edited, else null.
  IdCombo* picker() const { return picker_; }
  // Makes the picker (as a click or the focus does) and returns it; null
  // while the part has no packs.
  IdCombo* edit();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Back to drawing, once the picker lost the focus to anything but its menu.
  void drop();
  // The look picker showing this cell's entry, at this cell's size.
  IdCombo* dressedLook() const;
  // Makes a picker over these packs draw its entry as fitted() says.
  static void fitOn(IdCombo* picker, std::vector<PackRow> packs);

  IdCombo* look_;
  Read read_;
  IdCombo::Picked picked_;
  std::vector<PackRow> packs_;
  std::vector<IdCombo::Entry> entries_;
  std::optional<int64_t> value_;
  IdCombo* picker_ = nullptr;
  QLabel* none_ = nullptr;
};

} // namespace bc::app
