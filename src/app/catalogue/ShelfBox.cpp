#include "app/catalogue/ShelfBox.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QBrush>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Words.h"

namespace bc::app {

namespace {

// Around the background: left, right and above it, so it sits in the screen
// as the search bar below it does (10 on every side).
constexpr int outerMargin = 10;
constexpr int innerMargin = 10; // around the lines, inside the background
constexpr int lineGap = 4;

// Draws a line as plain text flush with the heading above it: no item
// padding, no focus or hover frame, the gap below each line.
class LineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect line = option.rect.adjusted(0, 0, 0, -lineGap);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->drawText(line, Qt::AlignLeading | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, line.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    return {option.fontMetrics.horizontalAdvance(text), option.fontMetrics.height() + lineGap};
  }
};

} // namespace

// The warnings as list rows, their texts made when the view draws them.
class ShelfLines : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  void setWarnings(std::vector<ShelfWarning> warnings) {
    beginResetModel();
    warnings_ = std::move(warnings);
    endResetModel();
  }
  const std::vector<ShelfWarning>& warnings() const { return warnings_; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(warnings_.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || size_t(index.row()) >= warnings_.size()) return {};
    const ShelfWarning& w = warnings_[size_t(index.row())];
    if (role == Qt::DisplayRole) return ShelfBox::lineText(w);
    if (role == Qt::ForegroundRole) return QBrush(Styles::color(ShelfBox::tone(w), QApplication::palette()));
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

private:
  std::vector<ShelfWarning> warnings_;
};


// The warning fill behind the heading and the lines, inset from the sides and
// the top; its bottom edge meets the search bar.
ShelfBox::ShelfBox(Model& model, QWidget* parent)
    : Card({8, QMarginsF(outerMargin, outerMargin, outerMargin, 0), [](const QPalette& p) { return Styles::warningFill(p); },
            {}},
           parent),
      model_(model) {
  heading_ = Ui::headline(Ui::word("shelf_title"), this);
  rows_ = new ShelfLines(this);
  lines_ = new QListView(this);
  lines_->setModel(rows_);
  lines_->setAccessibleName(Ui::word("shelf_title"));
  lines_->setFrameShape(QFrame::NoFrame);
  lines_->setSelectionMode(QAbstractItemView::NoSelection);
  lines_->setFocusPolicy(Qt::NoFocus);
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setUniformItemSizes(true);
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lines_->setItemDelegate(new LineDelegate(lines_));
  lines_->setContextMenuPolicy(Qt::NoContextMenu);
  // The box's own background shows through the list.
  QPalette clear = lines_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  lines_->setPalette(clear);
  lines_->viewport()->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(outerMargin + innerMargin, outerMargin + innerMargin, outerMargin + innerMargin, innerMargin);
  column->setSpacing(lineGap);
  column->addWidget(heading_);
  column->addWidget(lines_);
  setHidden(true);
}

const std::vector<ShelfWarning>& ShelfBox::warnings() const { return rows_->warnings(); }

QString ShelfBox::lineText(const ShelfWarning& w) {
  const Words::Fill fill{
      {"date", w.date},
      {"days", Number::integer(w.days.value_or(0))},
      {"hours", Number::integer(w.hours.value_or(0))},
      {"life", w.life ? Words::number(*w.life) : std::string()},
  };
  return Ui::text(w.part + ": " + Words::t({"shelf_kinds", w.kind}, fill));
}

Styles::Tone ShelfBox::tone(const ShelfWarning& w) {
  return w.kind == "expires_soon" ? Styles::Tone::orange : Styles::Tone::red;
}

void ShelfBox::refresh() {
  std::vector<ShelfWarning> warnings;
  try {
    warnings = Kits::shelf(*model_.store(), "");
  } catch (...) {
    warnings.clear();
  }
  rows_->setWarnings(std::move(warnings));
  setHidden(rows_->warnings().empty());
  fitLines();
}

void ShelfBox::fitLines() {
  // As tall as its lines, up to visibleLines of them; the rest scroll.
  const int count = rows_->rowCount();
  if (count == 0) return;
  // Each line carries the gap below it; the last one's is not needed.
  const int row = lines_->sizeHintForRow(0);
  const int shown = std::min(count, visibleLines);
  lines_->setFixedHeight(shown * row - lineGap);
  lines_->setVerticalScrollBarPolicy(count > visibleLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

} // namespace bc::app
