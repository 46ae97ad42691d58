#pragma once
// Small helpers every screen uses to build its widgets: words from the word
// table as QString, labels in a tone and font, and a divider line.

#include <QString>
#include <string>
#include <string_view>

#include "app/widgets/Styles.h"
#include "kit/base/Words.h"

class QFrame;
class QLabel;
class QMessageBox;
class QGridLayout;
class QVBoxLayout;
class QWidget;

namespace bc::app::Ui {

// Words::t as a QString.
QString word(const Words::Path& path, const Words::Fill& fill = {});
// A UTF-8 text of the engine as a QString.
inline QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A label; wrapped labels break long texts into lines. The labels made
// here show their text as plain text: a user's name that looks like markup
// ("<b>Amp</b>") is shown as typed.
QLabel* label(const QString& text, QWidget* parent, Styles::Tone tone = Styles::Tone::primary,
              Styles::Font font = Styles::Font::body, bool wrap = false);
// An unwrapped label in the body font showing its text as plain text: the
// cells and small texts that rows and cards fill in later.
QLabel* plain(const QString& text = QString(), QWidget* parent = nullptr, Styles::Tone tone = Styles::Tone::primary);
// A note or hint: secondary tone, wrapped.
QLabel* note(const QString& text, QWidget* parent);
// A headline above a group of controls.
QLabel* headline(const QString& text, QWidget* parent);
// A label whose text the user can select and copy.
QLabel* selectable(const QString& text, QWidget* parent);
// Shows every text of an alert as plain text, its message included: a
// message often names what the user typed (a part's name, a count). Call it
// once the texts are set.
void plainTexts(QMessageBox* alert);
// A horizontal line between groups.
QFrame* divider(QWidget* parent);
// A column laid on a widget: no margins of its own, the given spacing.
QVBoxLayout* column(QWidget* widget, int spacing);
// The grid of a list of rows laid on a widget: no margins of its own, 12
// between columns, 6 between rows, held at the top leading corner.
QGridLayout* rowGrid(QWidget* widget);
// A column's header above a list of rows: its text as it is, in the
// headline font.
QLabel* columnHeader(const QString& text, QWidget* parent);

// The margin around a screen's page, on every side.
constexpr int pageMargin = 16;

// Fills a page with a vertically scrolling area and returns the column
// inside it: margins of 20 on every side, the given spacing between items,
// as wide as the page, so wrapped texts use the whole width (a button that
// should keep its own width goes into a row with a stretch). Items end at
// the top; the rest of the height stays empty.
QVBoxLayout* scrollColumn(QWidget* page, int spacing);

} // namespace bc::app::Ui
