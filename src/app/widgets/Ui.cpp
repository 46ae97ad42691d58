/*
 * Builds configured labels, lines and layouts for the screens to fill. The functions plain, note,
 * headline and columnHeader go through label, while selectable sets up its own. Widgets belong to
 * the parent passed in; layouts are installed on the widget given, which must not have one yet. A
 * scrolling page nests these: page, scroll area, content widget, and the column handed back to the
 * caller.
 */
#include "app/widgets/Ui.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/WrapLabel.h"

namespace bc::app::Ui {

QString word(const Words::Path& path, const Words::Fill& fill) { return QString::fromStdString(Words::t(path, fill)); }

QLabel* label(const QString& text, QWidget* parent, Styles::Tone tone, Styles::Font font, bool wrap) {
  auto* l = wrap ? new WrapLabel(parent) : new QLabel(parent);
  // Set before the text, so that a name with markup in it is not taken for rich text even at
  // first.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  // Primary and body are what a new label starts with, so neither needs a call.
  if (tone != Styles::Tone::primary) Styles::tone(l, tone);
  if (font != Styles::Font::body) Styles::font(l, font);
  l->setWordWrap(wrap);
  return l;
}

QLabel* plain(const QString& text, QWidget* parent, Styles::Tone tone) { return label(text, parent, tone); }

QLabel* note(const QString& text, QWidget* parent) {
  return label(text, parent, Styles::Tone::secondary, Styles::Font::body, true);
}

QLabel* headline(const QString& text, QWidget* parent) {
  return label(text, parent, Styles::Tone::primary, Styles::Font::headline);
}

QLabel* selectable(const QString& text, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  l->setCursor(Qt::IBeamCursor);
  return l;
}

void plainTexts(QMessageBox* alert) {
  alert->setTextFormat(Qt::PlainText); // the title; the message's own label is made with its text
  // Reaches just the labels that exist now; one the box makes for a text set later is missed.
  for (QLabel* label : alert->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QGridLayout* rowGrid(QWidget* widget) {
  auto* grid = new QGridLayout(widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  // Holds the grid at its own size; without this, spare room would spread the rows and columns
  // apart.
  grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
  return grid;
}

QLabel* columnHeader(const QString& text, QWidget* parent) {
  auto* header = label(text, parent, Styles::Tone::primary, Styles::Font::headline);
  header->setTextFormat(Qt::PlainText);
  return header;
}

QVBoxLayout* scrollColumn(QWidget* page, int spacing) {
  auto* scroll = new QScrollArea(page);
  // The content follows the viewport's width, so wrapped texts break to fit it and the horizontal
  // bar can stay off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page shows through, as on a page without scrolling.
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  content->setObjectName("content");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(spacing);
  // Top only: a horizontal alignment would shrink the whole column to its
  // widest item, and a page of short wrapped texts to a narrow strip.
  column->setAlignment(Qt::AlignTop);
  // Comes after the column is laid on the content, as Qt's scroll area requires; it also takes
  // ownership of the content.
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  return column;
}

} // namespace bc::app::Ui
