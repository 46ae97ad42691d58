/*
 * Lists the held builds as rows keyed by their id, with a note in their place when there are none.
 * refresh() reads the list from the store into builds_, and the rows, the note and find() all work
 * from that copy. A click on "build now" looks its build up there and hands it to the callback set
 * by onBuildNow(), while a release goes straight to the store through the model's attempt().
 */
#include "app/stock/HeldBuildsBox.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/Ui.h"
#include "kit/base/Words.h"

namespace bc::app {

using Ui::word;

HeldBuildsBox::HeldBuildsBox(Model& model, QWidget* parent) : Section(model, word("builds_title"), parent) {
  none_ = Ui::note(word("builds_none"), this);
  column()->addWidget(none_);
  rows_ = new KeyedRows<HeldBuild, Cells>(
      [](const HeldBuild& b) { return b.id; },
      [this](const HeldBuild& b, KeyedCells& cells) {
        // The empty widget in the third cell fills column 2, the stretching one, which pushes both
        // buttons to the trailing edge.
        Cells c{cells.add(ElidedLabel::inCell()), cells.add(Ui::label(QString(), nullptr, Styles::Tone::secondary)),
                cells.add(new QWidget), cells.add(ActionButton::acting(word("build_now"))),
                cells.add(ActionButton::acting(word("build_release")))};
        c.now->setSmall(true);
        c.release->setSmall(true);
        // The handlers keep the id and not the row's value, since refresh() replaces the list
        // while the buttons live on.
        const int64_t id = b.id;
        connect(c.now, &QPushButton::clicked, this, [this, id] {
          if (const HeldBuild* held = find(id); held && buildNow_) buildNow_(HeldBuild(*held)); // a copy: the build re-reads the list
        });
        connect(c.release, &QPushButton::clicked, this, [this, id] { release(id); });
        return c;
      },
      [](const HeldBuild& b, Cells& c) {
        c.what->setText(Ui::text(Words::number(b.count)) + QStringLiteral(" \u00D7 ") + Ui::text(b.name));
        // At most ten characters are kept; a shorter text is shown whole.
        c.day->setText(Ui::text(b.made.substr(0, 10)));
      },
      this);
  rows_->setSpacing(10, 6);
  rows_->setStretchColumn(2);
  column()->addWidget(rows_);
}

ActionButton* HeldBuildsBox::buildNowButton(int64_t build) const {
  const Cells* c = rows_->cells(build);
  return c ? c->now : nullptr;
}

ActionButton* HeldBuildsBox::releaseButton(int64_t build) const {
  const Cells* c = rows_->cells(build);
  return c ? c->release : nullptr;
}

// The pointer leads into builds_, so it holds until the next refresh(); null when the id is no
// longer listed.
const HeldBuild* HeldBuildsBox::find(int64_t build) const {
  for (const auto& b : builds_)
    if (b.id == build) return &b;
  return nullptr;
}

void HeldBuildsBox::release(int64_t build) {
  model().attempt([&] { Kits::release(*model().store(), build); });
}

void HeldBuildsBox::refresh() {
  std::vector<HeldBuild> builds;
  try {
    builds = Kits::heldBuilds(*model().store());
  } catch (...) {
    builds.clear(); // shown as none
  }
  builds_ = std::move(builds);
  none_->setVisible(builds_.empty());
  rows_->setValues(builds_);
}

} // namespace bc::app
