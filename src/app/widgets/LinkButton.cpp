#include "app/widgets/LinkButton.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

#include "app/widgets/Opener.h"
#include "app/widgets/Texts.h"

namespace bc::app {

LinkButton::LinkButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  // May be narrower than its title: see minimumSizeHint.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAutoDefault(false);
  setDefault(false);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  applyColour();
  hide();
  connect(this, &QPushButton::clicked, this, [this] {
    if (address_) Opener::openAddress(*address_);
  });
}

void LinkButton::setLink(const QString& title, const std::optional<QUrl>& address) {
  address_ = address && Opener::isWebAddress(*address) ? address : std::nullopt;
  title_ = title;
  // Titles hold a user's text (a vendor's name): never a keyboard shortcut.
  setText(Texts::plainTitle(title));
  setToolTip(address_ ? Texts::plainTip(address_->toDisplayString()) : QString());
  setVisible(address_.has_value());
}

std::optional<QUrl> LinkButton::asWritten(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const QUrl url(QString::fromUtf8(text.data(), qsizetype(text.size())), QUrl::TolerantMode);
  if (!Opener::isWebAddress(url)) return std::nullopt;
  return url;
}

LinkButton::Measured LinkButton::measured() const {
  auto kept = measured_.constFind(text());
  if (kept != measured_.constEnd()) return *kept;
  // Few titles ever: a list that shows many starts again rather than grow.
  if (measured_.size() >= 64) measured_.clear();
  const Measured m{QPushButton::sizeHint(), fontMetrics().size(Qt::TextShowMnemonic, text()).width()};
  measured_.insert(text(), m);
  return m;
}

int LinkButton::titleWidth() const { return measured().title; }

int LinkButton::titleRoom() const { return titleWidth() - (sizeHint().width() - width()); }

QString LinkButton::shownTitle() const {
  if (titleRoom() >= titleWidth()) return title_;
  return fontMetrics().elidedText(title_, Qt::ElideRight, std::max(titleRoom(), 0));
}

QSize LinkButton::sizeHint() const { return measured().hint; }

QSize LinkButton::minimumSizeHint() const {
  // As narrow as "…" with the button's margins.
  if (ellipsis_ < 0) ellipsis_ = fontMetrics().horizontalAdvance(QStringLiteral("\u2026"));
  const Measured m = measured();
  return {m.hint.width() - m.title + ellipsis_, m.hint.height()};
}

namespace {

// The outline of a focused button: Fusion draws none around a flat one, so
// a link reached with Tab showed nothing. The same outline as a focused
// button's, in the highlight a shade darker (and never lighter than Fusion
// lets it be), only while the keyboard moves the focus, as for a button.
void drawFocusMark(QPainter& painter, const QStyleOptionButton& option) {
  const auto focused = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  if ((option.state & focused) != focused) return;
  QColor outline = option.palette.color(QPalette::Highlight).darker(125);
  if (outline.value() > 160) outline.setHsl(outline.hue(), outline.saturation(), 160);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -1.5, -0.5), 2.0, 2.0);
  painter.restore();
}

} // namespace

void LinkButton::paintEvent(QPaintEvent* event) {
  QStyleOptionButton option;
  initStyleOption(&option);
  if (titleRoom() >= titleWidth()) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    drawFocusMark(painter, option);
    return;
  }
  QStylePainter painter(this);
  option.text = Texts::plainTitle(shownTitle());
  painter.drawControl(QStyle::CE_PushButton, option);
  drawFocusMark(painter, option);
}

bool LinkButton::event(QEvent* event) {
  // Shortened, the whole title goes above the address in the tooltip.
  if (event->type() == QEvent::ToolTip && titleRoom() < titleWidth()) {
    QString tip = title_;
    if (address_) tip += QLatin1Char('\n') + address_->toDisplayString();
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Texts::plainTip(tip), this, rect());
    return true;
  }
  return QPushButton::event(event);
}

void LinkButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The platform sends a double click as a click and a double click: the
  // first opened the page already.
  event->accept();
  setDown(false);
}

void LinkButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  const auto type = event->type();
  if (type == QEvent::FontChange || type == QEvent::StyleChange) {
    measured_.clear();
    ellipsis_ = -1;
  }
  if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) applyColour();
}

void LinkButton::applyColour() {
  // The link colour of the palette the button inherits, also after the
  // appearance changes. Only the text colour is the button's own: every
  // other role keeps following the window, and a new appearance reaches the
  // button as a change of them.
  if (colouring_) return;
  const QPalette app = QApplication::palette(this);
  const QPalette now = palette();
  bool same = testAttribute(Qt::WA_SetPalette);
  for (auto group : {QPalette::Active, QPalette::Inactive})
    same = same && now.color(group, QPalette::ButtonText) == app.color(group, QPalette::Link);
  if (same) return;
  colouring_ = true;
  QPalette own;
  for (auto group : {QPalette::Active, QPalette::Inactive})
    own.setColor(group, QPalette::ButtonText, app.color(group, QPalette::Link));
  setPalette(own);
  colouring_ = false;
}

} // namespace bc::app
