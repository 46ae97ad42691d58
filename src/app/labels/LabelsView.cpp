/*
 * Lets the user choose parts or places, a label stock and a layout, and hands the outcome to the
 * print box. what_, stockID_ and chosen_ hold the choices; stock_ is the full record that
 * showStock() looks up by stockID_ in the list last read. Changes of kind go through setKind() and
 * changes of stock through showStock(), and both pass the kind, id and stock on to print_. The
 * measure sheet gets its stock through measuring_, which has to be set before the sheet is
 * presented.
 */
#include "app/labels/LabelsView.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "app/labels/ChooserRows.h"
#include "app/labels/LayoutBox.h"
#include "app/labels/MeasureSheet.h"
#include "app/labels/PrintBox.h"
#include "app/model/LabelSettings.h"
#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/SheetHost.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

namespace {

// The position is the segment's button id, and the text is both the key of its words and the value
// setKind() takes: 0 is parts, 1 is places.
const char* const kindNames[] = {"parts", "places"};

QLabel* stockNote(QWidget* parent, Styles::Tone tone) {
  QLabel* note = Ui::label(QString(), parent, tone, Styles::Font::body, true);
  // Notes carry text from the stock records, so a "<" in a source shows as it is instead of being
  // read as markup.
  note->setTextFormat(Qt::PlainText);
  note->hide();
  return note;
}

void showNote(QLabel* note, const QString& text) {
  // An empty note is hidden, so it takes no line and no spacing in the stock box.
  note->setText(text);
  note->setVisible(!text.isEmpty());
}

} // namespace

// The stock id comes from the saved settings before any stock is read. It is only an id until
// refresh() has filled the list and showStock() has found its record.
LabelsView::LabelsView(Model& model, QWidget* parent)
    : ScreenBase(model, parent), stockID_(LabelSettings::load().stockOrDefault()) {
  QVBoxLayout* column = Ui::scrollColumn(this, 14);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  QWidget* page = column->parentWidget();

  column->addWidget(Ui::label(word("labels_intro"), page, Styles::Tone::primary, Styles::Font::body, true));

  // The kind: two segments.
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  kinds_ = new QButtonGroup(page);
  kinds_->setExclusive(true);
  for (int i = 0; i < 2; ++i) {
    auto* segment = new ActionButton(word({"labels_for", kindNames[i]}), page);
    segment->setCheckable(true);
    segment->setChecked(i == 0);
    segment->setFixedWidth(130);
    kinds_->addButton(segment, i);
    segments->addWidget(segment);
  }
  segments->addStretch(1);
  column->addLayout(segments);
  // idClicked comes from clicks only, not from setChecked(), so setKind() can check a segment
  // without being called again.
  connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { setKind(kindNames[id]); });

  // The stock box.
  auto* stockBox = new QVBoxLayout;
  stockBox->setSpacing(6);
  auto* stockRow = new QHBoxLayout;
  auto* stockTitle = Ui::label(word("labels_stock"), page);
  stockPicker_ = new KeyCombo(false, page);
  stockPicker_->setMinimumContentsLength(20);
  stockPicker_->setMaximumWidth(380);
  stockPicker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  stockTitle->setBuddy(stockPicker_);
  measure_ = ActionButton::acting(word("labels_measure"), page);
  custom_ = ActionButton::acting(word("labels_custom"), page);
  stockRow->addWidget(stockTitle);
  stockRow->addWidget(stockPicker_, 1);
  stockRow->addWidget(measure_);
  stockRow->addWidget(custom_);
  stockRow->addStretch(0);
  stockBox->addLayout(stockRow);
  source_ = stockNote(page, Styles::Tone::secondary);
  layoutSource_ = stockNote(page, Styles::Tone::secondary);
  needed_ = stockNote(page, Styles::Tone::orange);
  problems_ = stockNote(page, Styles::Tone::orange);
  for (QLabel* note : {source_, layoutSource_, needed_, problems_}) stockBox->addWidget(note);
  column->addLayout(stockBox);

  // The chooser beside the layout box (below it in a narrow window).
  middle_ = new QBoxLayout(QBoxLayout::LeftToRight);
  middle_->setSpacing(24);
  chooserBox_ = new QWidget(page);
  auto* chooser = Ui::column(chooserBox_, 4);
  chooser->addWidget(Ui::headline(word("labels_choose"), chooserBox_));
  tables_ = new QStackedWidget(chooserBox_);
  tables_->setFrameShape(QFrame::StyledPanel);
  tables_->setFixedSize(280, 220);
  // print_ is created further down. The function reads it when a tick changes, so no tick may
  // change before the constructor gets there.
  auto toggled = [this] { print_->chosenChanged(); };
  // Both tables tick from the same set of plain ids, so part 7 and place 7 would be the same
  // entry. That is why setKind() empties the set when the kind changes.
  partRows_ = new ChooserRows(chosen_, toggled, this);
  placeRows_ = new ChooserRows(chosen_, toggled, this);
  partTable_ = ChooserRows::makeView(partRows_, tables_);
  placeTable_ = ChooserRows::makeView(placeRows_, tables_);
  partTable_->setAccessibleName(word({"labels_for", "parts"}));
  placeTable_->setAccessibleName(word({"labels_for", "places"}));
  tables_->addWidget(partTable_);
  tables_->addWidget(placeTable_);
  // Each list reads while its table is the one shown.
  parts_ = PickList::parts(model, partTable_);
  places_ = PickList::places(model, placeTable_, PickList::PlaceText::indented);
  partRows_->follow(parts_);
  placeRows_->follow(places_);
  chooser->addWidget(tables_);
  middle_->addWidget(chooserBox_, 0, Qt::AlignTop | Qt::AlignLeft);
  layout_ = new LayoutBox(model, page);
  layout_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  middle_->addWidget(layout_, 1, Qt::AlignTop);
  layout_->installEventFilter(this);
  column->addLayout(middle_);

  print_ = new PrintBox(model, chosen_, page);
  column->addWidget(print_);
  // Room left over goes below everything, never between the parts.
  column->addStretch(1);

  sheets_ = new SheetHost(this, [this](std::optional<int64_t>, QWidget* parent) -> Sheet* {
    // The factory's own id is not used. A sheet presented without measure() finds measuring_ empty
    // and starts from the blank stock.
    return new MeasureSheet(this->model(), measuring_.value_or(blankStock()),
                            [this](const std::string& id) {
                              // The stock just stored becomes the choice.
                              stockID_ = id;
                              // stockID_ has to be set before this, since showStock() looks the
                              // stock up by that id once the list is read again.
                              refresher().now();
                            },
                            parent);
  });
  // Forgets the stock when the sheet closes, so it cannot turn up in a later one.
  connect(sheets_, &SheetHost::closed, this, [this] { measuring_.reset(); });

  stockPicker_->onPicked([this](const std::optional<std::string>& id) {
    // A pick without an id leaves the present stock in place.
    if (!id) return;
    stockID_ = *id;
    showStock();
  });
  connect(measure_, &QPushButton::clicked, this, [this] {
    if (stock_) measure(*stock_);
  });
  connect(custom_, &QPushButton::clicked, this, [this] { measure(blankStock()); });
}

LabelStock LabelsView::blankStock() {
  LabelStock s;
  s.kind = "sheet";
  s.pageW = 8.5;
  s.pageH = 11.0;
  return s;
}

void LabelsView::setKind(const std::string& what) {
  const int id = what == "places" ? 1 : 0;
  // Done before the test below, so the segment is right after a call from code as well as after a
  // click. The group is exclusive, so checking one segment unchecks the other.
  if (QAbstractButton* segment = kinds_->button(id)) segment->setChecked(true);
  // Choosing the kind already shown stops here and keeps the ticks.
  if (what == what_) return;
  what_ = what;
  chosen_.clear();
  // Both tables draw their ticks from the set just emptied, so both are told, including the one
  // about to be hidden.
  partRows_->showChosen();
  placeRows_->showChosen();
  tables_->setCurrentWidget(id == 1 ? placeTable_ : partTable_);
  (id == 1 ? places_ : parts_)->refresh();
  layout_->setKind(what_);
  // The print box gets the new kind first, so the news of the changed ticks does not reach it
  // while it still holds the old one.
  print_->setChoice(what_, stockID_, stock_);
  print_->chosenChanged();
}

void LabelsView::refresh() {
  try {
    // If this fails, the picker is left empty and stock_ unset, but stockID_ stays, so the next
    // read that works brings the same choice back.
    stocks_ = Labels::stocks(*model().store());
  } catch (...) {
    stocks_.clear(); // no stock to choose
  }
  std::vector<KeyCombo::Entry> entries;
  entries.reserve(stocks_.size());
  for (const auto& s : stocks_) entries.push_back({s.id, Ui::text(s.name)});
  stockPicker_->setEntries(std::move(entries));
  // Comes after setEntries(), because it sets the picker's value from among those entries. After
  // it only the list on show is read again; the other is read when setKind() turns to it.
  showStock();
  (what_ == "places" ? places_ : parts_)->refresh();
}

void LabelsView::showStock() {
  // Cleared first, so an id that is no longer listed leaves no old record behind. The match is
  // copied, so it does not depend on stocks_ afterwards.
  stock_.reset();
  for (const auto& s : stocks_)
    if (s.id == stockID_) {
      stock_ = s;
      break;
    }
  // A stock id the list does not hold shows as no choice, and stays.
  stockPicker_->setValue(stockID_);
  measure_->setEnabled(stock_.has_value());

  QString problems;
  bool missing = false;
  if (stock_) {
    for (const auto& problem : Labels::problems(*stock_)) {
      // A missing measure gets the note that asks for measuring instead of a line among the
      // problems. With "missing" and two others, needed_ shows and problems_ holds two lines.
      if (problem.key == "missing") {
        missing = true;
        continue;
      }
      if (!problems.isEmpty()) problems += QLatin1Char('\n');
      problems += Ui::text(Labels::problemText(problem));
    }
  }
  showNote(source_, stock_ && !stock_->source.empty() ? word("labels_source", {{"source", stock_->source}}) : QString());
  showNote(layoutSource_, stock_ && !stock_->layoutSource.empty()
                              ? word("labels_layout_source", {{"source", stock_->layoutSource}})
                              : QString());
  showNote(needed_, missing ? word("labels_measure_needed") : QString());
  showNote(problems_, problems);
  print_->setChoice(what_, stockID_, stock_);
}

void LabelsView::resizeEvent(QResizeEvent* event) {
  ScreenBase::resizeEvent(event);
  placeMiddle();
}

bool LabelsView::eventFilter(QObject* watched, QEvent* event) {
  // The layout box grows with its lines and their buttons after the screen
  // was placed: its place is worked out again then too.
  if (watched == layout_ && event->type() == QEvent::LayoutRequest) placeMiddle();
  // The event is only watched, so the layout box still gets it.
  return ScreenBase::eventFilter(watched, event);
}

void LabelsView::placeMiddle() {
  // The screen never grows wider than the window.
  const int room = width() - 2 * 16 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The scroll bar's width is taken off whether or not it shows, so its coming and going does not
  // move the layout box. With a window of 900 and a bar of 16 the room is 900 - 32 - 16 = 852; a
  // chooser of 280 and a layout box of at least 400 need 704 and go side by side. At 700 the room
  // is 652, and the box goes below.
  const int sideBySide = chooserBox_->sizeHint().width() + 24 + layout_->minimumSizeHint().width();
  const bool beside = room >= sideBySide;
  middle_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  middle_->setSpacing(beside ? 24 : 14);
}

void LabelsView::measure(const LabelStock& stock) {
  // A copy, so reading the stocks again while the sheet is open does not change what it was given.
  measuring_ = stock;
  sheets_->present();
}

std::vector<QLabel*> LabelsView::stockNotes() const {
  std::vector<QLabel*> out;
  for (QLabel* note : {source_, layoutSource_, needed_, problems_})
    if (!note->isHidden()) out.push_back(note);
  return out;
}

bool LabelsView::layoutBeside() const { return middle_->direction() == QBoxLayout::LeftToRight; }

QTableView* LabelsView::chooser() const { return what_ == "places" ? placeTable_ : partTable_; }
ChooserRows* LabelsView::chooserRows() const { return what_ == "places" ? placeRows_ : partRows_; }

} // namespace bc::app
