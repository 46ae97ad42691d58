#pragma once
// The box a parts list or a vendor's document is pasted into: plain text
// in the monospaced font, a fixed height, and a placeholder in the
// secondary tone while it is empty. Tab moves on to the next control.
//
// How a screen uses it:
//   paste_ = new PasteBox(Ui::word("check_paste"), 90, this);
//   connect(paste_, &QPlainTextEdit::textChanged, this, [this] { go_->setEnabled(!paste_->isBlank()); });
//   Check::linesFromText(paste_->text());

#include <QPlainTextEdit>
#include <string>

namespace bc::app {

class PasteBox : public QPlainTextEdit {
  Q_OBJECT

public:
  PasteBox(const QString& placeholder, int height, QWidget* parent = nullptr);

  // The text as UTF-8, as typed (not trimmed).
  std::string text() const;
  void setText(const std::string& text);
  // Empty once blanks and line breaks are trimmed from both ends.
  bool isBlank() const;
};

} // namespace bc::app
