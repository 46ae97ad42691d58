#pragma once
// A link: its title in the link colour, underlined, that opens a web address
// in the user's browser through Opener (so only http and https addresses
// ever open). It hides itself while it has no address, and a double click
// opens the page once. Narrower than its title (a small window), it shows
// the title shortened, and the whole title in its tooltip above the address.
//
//   track_ = new LinkButton(this);
//   track_->setLink(Ui::word("track"), LinkButton::asWritten(Buy::trackingLink(typed)));

#include <QHash>
#include <QPushButton>
#include <QUrl>
#include <optional>
#include <string_view>

namespace bc::app {

class LinkButton : public QPushButton {
  Q_OBJECT

public:
  explicit LinkButton(QWidget* parent = nullptr);

  // Shows the title and opens the address when clicked; hidden without one
  // (or with one that is not a web address).
  void setLink(const QString& title, const std::optional<QUrl>& address);
  const std::optional<QUrl>& address() const { return address_; }

  // A text as a web address exactly as written, no scheme put before it:
  // http or https with a host; absent otherwise.
  static std::optional<QUrl> asWritten(std::string_view text);

  // The title as it is drawn now: whole, or shortened.
  QString shownTitle() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

private:
  // What the button's size depends on for one title: the button's own
  // hint and the width of its title.
  struct Measured {
    QSize hint;
    int title;
  };
  void applyColour();
  // The room the title has, and the width it needs.
  int titleRoom() const;
  int titleWidth() const;
  Measured measured() const;

  QString title_; // as given, before "&" was doubled
  // Per title, for the font and style of now: a title is measured once,
  // however often the button is laid out.
  mutable QHash<QString, Measured> measured_;
  mutable int ellipsis_ = -1; // the width of "…"
  std::optional<QUrl> address_;
  bool colouring_ = false;
};

} // namespace bc::app
