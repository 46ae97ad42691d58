/*
 * Shows the kits in a list beside an editor for the selected one, with the held builds below it.
 * The selected kit's id lives in kit_; list clicks, added kits and builds of held ones set it
 * through select, and showKit carries it to the editor, the hint and the list. A refresh reads the
 * rows again but leaves kit_ alone. The list both reports selections and is given them, so
 * selecting_ is raised while the code itself changes them.
 */
#include "app/stock/KitsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/stock/HeldBuildsBox.h"
#include "app/stock/KitEditor.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Pickers.h"
#include "app/widgets/RowFocus.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"

namespace bc::app {

using Ui::word;

KitsView::KitsView(Model& model, QWidget* parent) : ScreenBase(model, parent) {
  auto* panes = new QHBoxLayout(this);
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);

  // Left: the kits, and the row that adds one.
  auto* left = new QWidget(this);
  left->setFixedWidth(240);
  auto* leftColumn = Ui::column(left, 8);
  std::vector<Column<KitRow>> columns(1);
  columns[0] = {.header = word({"screens", "kits"}), .text = [](const KitRow& k) { return Ui::text(k.name); }};
  // Rows are keyed by kit id, so the selection is kept as an id and looked up again after the rows
  // are replaced and may have shifted.
  kits_ = new RowTable<KitRow>([](const KitRow& k) { return k.id; }, std::move(columns), this);
  list_ = new QTableView(left);
  RowTableBase::setUp(list_, kits_);
  list_->horizontalHeader()->hide();
  list_->setAlternatingRowColors(false);
  list_->setAccessibleName(word({"screens", "kits"}));
  leftColumn->addWidget(list_, 1);
  auto* adding = new QHBoxLayout;
  adding->setContentsMargins(8, 8, 8, 8);
  adding->setSpacing(6);
  name_ = new QLineEdit(left);
  name_->setPlaceholderText(word("kit_name"));
  name_->setAccessibleName(word("kit_name"));
  new_ = ActionButton::acting(word("kit_new"), left);
  adding->addWidget(name_, 1, Qt::AlignVCenter);
  adding->addWidget(new_, 0, Qt::AlignVCenter);
  leftColumn->addLayout(adding);
  panes->addWidget(left);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  panes->addWidget(line);

  // Right: the selected kit and the held builds, scrolling.
  auto* right = new QWidget(this);
  QVBoxLayout* column = Ui::scrollColumn(right, 12);
  column->setContentsMargins(Ui::pageMargin, Ui::pageMargin, Ui::pageMargin, Ui::pageMargin);
  QWidget* content = column->parentWidget();
  column->addWidget(Ui::note(word("kits_intro"), content));
  parts_ = PickList::parts(model, this);
  editor_ = new KitEditor(model, parts_, content);
  editor_->hide();
  column->addWidget(editor_);
  none_ = Ui::note(word("kits_none"), content);
  none_->hide();
  column->addWidget(none_);
  column->addWidget(Ui::divider(content));
  held_ = new HeldBuildsBox(model, content);
  column->addWidget(held_);
  panes->addWidget(right, 1);

  // Connected after setUp, because a view gets a new selection model when a model is set on it. An
  // emptied selection gives no row and leaves kit_ as it was.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (selecting_) return;
    const int row = RowTableBase::selectedRow(list_);
    if (row >= 0) select(kits_->keyOf(row));
  });
  connect(new_, &QPushButton::clicked, this, &KitsView::newKit);
  connect(name_, &QLineEdit::returnPressed, this, &KitsView::newKit);
  held_->onBuildNow([this](const HeldBuild& held) { buildNow(held); });
}

QString KitsView::nameOf(int64_t kit) const {
  const int row = kits_->rowOf(kit);
  const KitRow* k = kits_->rowAt(row);
  return k ? Ui::text(k->name) : QString();
}

void KitsView::refresh() {
  std::vector<KitRow> kits;
  try {
    kits = Kits::kits(*model().store());
  } catch (...) {
    kits.clear(); // shown as no kits
  }
  selecting_ = true;
  kits_->setRows(std::move(kits));
  selecting_ = false;
  // A copy taken before showKit, which may put another kit in the editor. With kit 7 before and
  // after, the editor still has to read its data again.
  const auto shownKit = editor_->kit();
  showKit();
  if (editor_->kit() == shownKit) editor_->refresh(); // a new kit was read by showKit
}

void KitsView::shown() {
  // The first kit, when none is selected yet.
  if (!kit_ && !kits_->rows().empty()) select(kits_->rows().front().id);
}

void KitsView::select(std::optional<int64_t> kit) {
  kit_ = kit;
  showKit();
}

void KitsView::showKit() {
  editor_->setKit(kit_, kit_ ? nameOf(*kit_) : QString());
  editor_->setVisible(kit_.has_value());
  // With kits in the list but none selected, neither the editor nor the hint shows.
  none_->setVisible(!kit_ && kits_->rows().empty());
  // The list shows the selection without reporting it as a click.
  selecting_ = true;
  // With ids 4 and 9 listed and 9 in kit_, row is 1. It is negative when no kit is selected or its
  // id is not listed, and then the current index is cleared along with the selection.
  const int row = kit_ ? kits_->rowOf(*kit_) : -1;
  if (row < 0)
    list_->selectionModel()->clear();
  else if (RowTableBase::selectedRow(list_) != row)
    list_->selectionModel()->setCurrentIndex(kits_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selecting_ = false;
}

void KitsView::newKit() {
  const QString name = Trim::spaces(name_->text());
  if (name.isEmpty()) return; // the field keeps what was typed
  std::optional<int64_t> made;
  // made is filled only if addKit returns, and is used only when attempt reports success too, so a
  // failed add leaves the selection where it was.
  const bool added = model().attempt([&] { made = Kits::addKit(*model().store(), name.toStdString()); });
  name_->clear();
  if (added && made) select(made);
}

void KitsView::buildNow(const HeldBuild& held) {
  // Selecting first puts the editor on the held build's kit, since the build runs through the
  // editor. When buildHeld returns false, the focus is not moved here.
  select(held.kit);
  if (!editor_->buildHeld(held, nameOf(held.kit))) return;
  // The held build's row goes: the focus goes to the built kit's row in the
  // list (selected above), not on to the next held build's "build now".
  if (kits_->rowOf(held.kit) < 0) return;
  list_->setFocus(Qt::OtherFocusReason);
  RowFocus::revealSoon(list_);
}

} // namespace bc::app
