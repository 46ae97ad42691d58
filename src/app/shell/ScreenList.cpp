/*
 * Fills the sidebar from the model's screens and passes the user's choice back to the model. A
 * click reaches chosen(), which sets the model's screen; the model's screenChanged runs select(),
 * which marks the matching row. Since filling and selecting by code emit the same selection signal
 * as a click, filling_ tells the two apart.
 */
#include "app/shell/ScreenList.h"

#include <QEvent>
#include <QPainter>

#include "app/model/Model.h"
#include "app/widgets/Colors.h"
#include "app/widgets/Icons.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"

namespace bc::app {

namespace {
// Each row keeps its Screen as an int under this role, so rows are matched by value and not by
// title.
constexpr int screenRole = Qt::UserRole + 1;
}

ScreenList::ScreenList(Model& model, QWidget* parent) : QListWidget(parent), model_(model) {
  setObjectName("screenList");
  setAccessibleName(Ui::word("screen_list"));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setIconSize(QSize(18, 18));
  setSpacing(1);
  setMinimumWidth(160);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // The background is painted in paintEvent instead.
  viewport()->setAutoFillBackground(false);

  connect(this, &QListWidget::itemSelectionChanged, this, &ScreenList::chosen);
  connect(&model_, &Model::styleChanged, this, &ScreenList::rebuild);
  connect(&model_, &Model::screenChanged, this, &ScreenList::select);
  rebuild();
}

QSize ScreenList::sizeHint() const { return {180, QListWidget::sizeHint().height()}; }

std::vector<Screen> ScreenList::listed() const {
  std::vector<Screen> out;
  for (int i = 0; i < count(); ++i) out.push_back(Screen(item(i)->data(screenRole).toInt()));
  return out;
}

// Clearing the list changes the selection, so filling_ is set first; otherwise chosen() would take
// it for the user's choice. The flag is dropped before select(), which raises it again for its own
// changes.
void ScreenList::rebuild() {
  filling_ = true;
  clear();
  const Style& style = model_.style();
  const QColor selectedText = palette().color(QPalette::HighlightedText);
  for (Screen screen : model_.screens()) {
    const QColor tint = Colors::fromHex(style.color(Screens::raw(screen)));
    auto* row = new QListWidgetItem(Icons::icon(Screens::symbol(screen), tint, selectedText),
                                    QString::fromStdString(Screens::title(screen)), this);
    row->setData(screenRole, int(screen));
    row->setSizeHint(QSize(0, 30));
  }
  filling_ = false;
  select();
}

// If the model's screen is not among the rows, the selection is left as it was.
void ScreenList::select() {
  filling_ = true;
  for (int i = 0; i < count(); ++i)
    if (Screen(item(i)->data(screenRole).toInt()) == model_.screen()) {
      setCurrentRow(i);
      item(i)->setSelected(true);
    }
  filling_ = false;
}

// With single selection the first selected item is the only one.
void ScreenList::chosen() {
  if (filling_) return;
  const auto rows = selectedItems();
  // An emptied selection (a click beside the rows, Ctrl+click) keeps the screen.
  if (rows.isEmpty()) {
    select();
    return;
  }
  model_.setScreen(Screen(rows.front()->data(screenRole).toInt()));
}

void ScreenList::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  // The icons of a selected row are drawn in the palette's highlighted text.
  if (event->type() == QEvent::PaletteChange) rebuild();
}

// The painter is confined to a block so that it ends before the base class paints the rows on the
// same viewport; two painters cannot be active on one widget.
void ScreenList::paintEvent(QPaintEvent* event) {
  {
    // A sidebar a shade apart from the window, in light and in dark.
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QColor window = pal.color(QPalette::Window);
    p.fillRect(viewport()->rect(), Styles::isDark(pal) ? window.lighter(112) : window.darker(104));
  }
  QListWidget::paintEvent(event);
}

} // namespace bc::app
