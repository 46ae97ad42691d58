/*
 * Builds a header label and a role picker for each column and keeps them in step with the stored
 * headers, roles and mapping. New columns go through rebuild, which adds or removes widgets at the
 * end and then calls showRoles; new roles or a new mapping need only showRoles. A pick is written
 * to mapping_ first, then shown on every picker, then reported through picked_. pickers_ and
 * headerLabels_ are indexed by column in both shapes, while blocks_ is filled only for the strip
 * and sampleLabels_ only for the grid.
 */
#include "app/widgets/ColumnMapping.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Ui.h"

namespace bc::app {

namespace {

constexpr int gridPickerWidth = 220;
constexpr int stripPickerWidth = 150;

QLabel* oneLine(QWidget* parent, Styles::Tone tone, Styles::Font font) {
  auto* label = Ui::label(QString(), parent, tone, font);
  // A header that happens to look like markup is shown as it is written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  return label;
}

} // namespace

ColumnMapping::ColumnMapping(Shape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
  if (shape_ == Shape::grid) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    // Column 3 stays empty and takes the spare width, so the three used columns keep together at
    // the leading side.
    grid->setColumnStretch(3, 1);
    return;
  }
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // As tall as its blocks (see rebuild): in a column it takes no more room,
  // which would centre the blocks in an empty band.
  scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget(scroll_);
  strip->setAutoFillBackground(false);
  line_ = new QHBoxLayout(strip);
  line_->setContentsMargins(0, 0, 0, 0);
  line_->setSpacing(12);
  // Stays the last item of the line: blocks are inserted before it and so gather at the leading
  // side.
  line_->addStretch(1);
  scroll_->setWidget(strip);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
}

void ColumnMapping::setTitles(const QStringList& titles) {
  // The strip's layout is a QVBoxLayout, for which the cast below would be wrong.
  if (shape_ != Shape::grid) return;
  auto* grid = static_cast<QGridLayout*>(layout());
  for (int c = 0; c < titles.size() && c < 3; ++c) {
    // Row 0 belongs to the titles; a label from an earlier call is used again, so calling twice
    // does not stack labels.
    auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, c) ? grid->itemAtPosition(0, c)->widget() : nullptr);
    if (!title) {
      title = oneLine(this, Styles::Tone::primary, Styles::Font::headline);
      grid->addWidget(title, 0, c);
    }
    title->setText(titles[c]);
  }
}

void ColumnMapping::setRoles(std::vector<KeyCombo::Entry> roles) {
  if (roles == roles_) return;
  roles_ = std::move(roles);
  for (KeyCombo* picker : pickers_) picker->setEntries(roles_);
  showRoles();
}

void ColumnMapping::setAbsentRole(std::string role) {
  absent_ = std::move(role);
  showRoles();
}

void ColumnMapping::setColumns(const std::vector<std::string>& headers, const std::vector<std::string>& samples) {
  if (headers == headers_ && samples == samples_) return;
  headers_ = headers;
  samples_ = samples;
  rebuild();
}

void ColumnMapping::setMapping(std::map<std::string, std::string> mapping) {
  // Replaces the whole map, earlier picks included: a header missing from the new one goes back to
  // the absent role.
  mapping_ = std::move(mapping);
  showRoles();
}

KeyCombo* ColumnMapping::picker(int column) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  return column >= 0 && size_t(column) < pickers_.size() ? pickers_[size_t(column)] : nullptr;
}

std::string ColumnMapping::roleOf(const std::string& header) const {
  auto it = mapping_.find(header);
  // Only a missing entry gives the absent role; a header mapped to an empty text gives that empty
  // text.
  return it != mapping_.end() ? it->second : absent_;
}

void ColumnMapping::rebuild() {
  // One set of widgets per column, kept while the column stays.
  const size_t n = headers_.size();
  // Surplus columns go from the end, so a picker's index never changes during its life, which the
  // callback below relies on. deleteLater, because a pick's callback may itself set new columns
  // and lead here while that picker is still at work.
  while (pickers_.size() > n) {
    pickers_.back()->deleteLater();
    headerLabels_.back()->deleteLater();
    pickers_.pop_back();
    headerLabels_.pop_back();
    if (!sampleLabels_.empty()) {
      sampleLabels_.back()->deleteLater();
      sampleLabels_.pop_back();
    }
    if (!blocks_.empty()) {
      blocks_.back()->deleteLater();
      blocks_.pop_back();
    }
  }
  while (pickers_.size() < n) {
    const size_t column = pickers_.size();
    QWidget* parent = shape_ == Shape::grid ? this : scroll_->widget();
    QWidget* block = parent;
    if (shape_ == Shape::strip) {
      block = new QWidget(parent);
      auto* stack = Ui::column(block, 4);
      stack->setAlignment(Qt::AlignTop | Qt::AlignLeading);
      blocks_.push_back(block);
      // With two blocks present the line holds block, block, stretch; index 2 puts the third one
      // before the stretch.
      line_->insertWidget(int(column), block);
    }
    // The grid's texts are shortened in a narrow window (a table of any
    // bytes may have headers of any length); the strip scrolls instead.
    QLabel* header = shape_ == Shape::strip ? oneLine(block, Styles::Tone::primary, Styles::Font::headline)
                                            : ElidedLabel::inCell(Qt::ElideRight, block);
    auto* picker = new KeyCombo(false, block);
    picker->setFixedWidth(shape_ == Shape::grid ? gridPickerWidth : stripPickerWidth);
    picker->setEntries(roles_);
    picker->onPicked([this, column](const std::optional<std::string>& role) {
      if (!role || column >= headers_.size()) return;
      // Looked up at the time of the pick, since the column may have been given another header
      // after its picker was made. A copy, because picked_ may call setColumns and replace
      // headers_ while the text is still in use.
      const std::string header = headers_[column];
      mapping_[header] = *role;
      showRoles(); // every column with that header
      if (picked_) picked_(header, *role);
    });
    headerLabels_.push_back(header);
    pickers_.push_back(picker);
    if (shape_ == Shape::grid) {
      ElidedLabel* sample = ElidedLabel::inCell(Qt::ElideRight, this);
      Styles::tone(sample, Styles::Tone::secondary);
      sampleLabels_.push_back(sample);
      auto* grid = static_cast<QGridLayout*>(layout());
      // One down for the titles: column 0 goes in row 1, even when no titles are set.
      const int row = int(column) + 1;
      grid->addWidget(header, row, 0);
      grid->addWidget(sample, row, 1);
      grid->addWidget(picker, row, 2);
    } else {
      block->layout()->addWidget(header);
      block->layout()->addWidget(picker);
    }
  }
  for (size_t c = 0; c < n; ++c) {
    // Grid headers are ElidedLabels and need their full text set, so that they can shorten it; the
    // strip's are plain labels, for which the cast gives null.
    if (auto* whole = qobject_cast<ElidedLabel*>(headerLabels_[c]))
      whole->setFullText(Ui::text(headers_[c]));
    else
      headerLabels_[c]->setText(Ui::text(headers_[c]));
    picker(int(c))->setAccessibleName(Ui::text(headers_[c]));
    if (c < sampleLabels_.size()) sampleLabels_[c]->setFullText(c < samples_.size() ? Ui::text(samples_[c]) : QString());
  }
  // Comes after the texts are set, since the height is taken from a block's size hint. The first
  // block can stand for the rest, as each is one header line above one picker.
  if (scroll_) {
    // As tall as a block and the scroll bar, never taller.
    const int blockHeight = blocks_.empty() ? 0 : blocks_.front()->sizeHint().height();
    scroll_->setFixedHeight(blockHeight + scroll_->horizontalScrollBar()->sizeHint().height() + 2);
  }
  showRoles();
}

void ColumnMapping::showRoles() {
  // With two columns headed "Qty", picking "price" on the first changes the one shared entry; this
  // loop then finds the second picker still on its old role and moves it along, while the first
  // already matches and is left alone.
  for (size_t c = 0; c < pickers_.size() && c < headers_.size(); ++c) {
    const std::string role = roleOf(headers_[c]);
    if (pickers_[c]->value() != role) pickers_[c]->setValue(role);
  }
}

} // namespace bc::app
