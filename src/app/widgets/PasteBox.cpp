/*
 * Sets up a plain text editor for pasted text and converts its contents between QString and UTF-8.
 */
#include "app/widgets/PasteBox.h"

#include "app/widgets/Styles.h"
#include "app/widgets/Trim.h"

namespace bc::app {

PasteBox::PasteBox(const QString& placeholder, int height, QWidget* parent) : QPlainTextEdit(parent) {
  Styles::font(this, Styles::Font::monospace);
  setPlaceholderText(placeholder);
  setFixedHeight(height);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setAccessibleName(placeholder);
}

std::string PasteBox::text() const { return toPlainText().toStdString(); }

void PasteBox::setText(const std::string& text) {
  // Equal text is left alone, because setPlainText would reset the cursor and undo history and
  // emit textChanged.
  if (toPlainText().toStdString() != text) setPlainText(QString::fromStdString(text));
}

bool PasteBox::isBlank() const { return Trim::whitespace(toPlainText()).isEmpty(); }

} // namespace bc::app
