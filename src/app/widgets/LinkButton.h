#pragma once
// A link: its title in the link colour, underlined, that opens a web address
// in the user's browser through Opener (so only http and https addresses
// ever open). It hides itself while it has no address, and a double click
// opens the page once.
//
//   track_ = new LinkButton(this);
//   track_->setLink(Ui::word("track"), LinkButton::asWritten(Buy::trackingLink(typed)));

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

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void applyColour();

  std::optional<QUrl> address_;
  bool colouring_ = false;
};

} // namespace bc::app
