/*
 * Shows a wrapped line of text with two buttons beside it on a tinted strip. The banner opens
 * nothing itself: a click is only passed on as the signal startOwn or open, and whoever is
 * connected acts on it.
 */
#include "app/shell/ExampleBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/widgets/ActionButton.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"

namespace bc::app {

ExampleBanner::ExampleBanner(QWidget* parent) : QFrame(parent) {
  setObjectName("exampleBanner");
  auto* text = new QLabel(Ui::word("example_banner"), this);
  text->setWordWrap(true);
  Styles::font(text, Styles::Font::callout);
  start_ = ActionButton::acting(Ui::word("start_own"), this);
  start_->setProminent(true);
  open_ = ActionButton::acting(Ui::word("open"), this);
  open_->setFlat(true);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->addWidget(text, 1);
  row->addSpacing(12);
  row->addWidget(start_);
  row->addWidget(open_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  connect(start_, &QPushButton::clicked, this, &ExampleBanner::startOwn);
  connect(open_, &QPushButton::clicked, this, &ExampleBanner::open);
}

void ExampleBanner::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  QColor accent = palette().color(QPalette::Highlight);
  // At 12 percent opacity the background shows through. The accent is read at each paint, so a
  // changed palette shows without any stored colour to update.
  accent.setAlphaF(0.12f);
  p.fillRect(rect(), accent);
  QFrame::paintEvent(event);
}

} // namespace bc::app
