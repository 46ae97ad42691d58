/*
 * Turns link text into a QUrl and hands it to the desktop, with every opening ending in the one
 * local open(). Text is parsed by webAddress, a ready QUrl is tested by isWebAddress, and both
 * demand http or https and a host. openFile skips that test, since its URLs have the file scheme.
 */
#include "app/widgets/Opener.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "kit/base/Text.h"

namespace bc::app::Opener {

namespace {

bool open(const QUrl& url) {
  // A current Fake reports success, so callers go on as they would after a real opening.
  if (Fake* fake = Fake::current()) {
    fake->opened.push_back(url);
    return true;
  }
  return QDesktopServices::openUrl(url);
}

bool isWeb(const QString& scheme) {
  const QString s = scheme.toLower();
  return s == QLatin1String("http") || s == QLatin1String("https");
}

} // namespace

std::optional<QUrl> webAddress(std::string_view text) {
  const QString link = QString::fromStdString(Text::trimWhitespace(text));
  if (link.isEmpty()) return std::nullopt;

  QString address;
  static const QRegularExpression schemed(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  // "host:8080/path" is a host with a port, not a scheme named "host".
  static const QRegularExpression port(QStringLiteral("^[0-9]+([/?#].*)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
  const auto match = schemed.match(link);
  if (match.hasMatch() && !port.match(match.captured(2)).hasMatch()) {
    if (!isWeb(match.captured(1)) || !match.captured(2).startsWith(QLatin1String("//"))) return std::nullopt;
    address = link;
  } else if (link.startsWith(QLatin1String("//"))) {
    address = QStringLiteral("https:") + link;
  } else {
    address = QStringLiteral("https://") + link;
  }

  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid() || !isWeb(url.scheme()) || url.host().isEmpty()) return std::nullopt;
  return url;
}

bool openLink(std::string_view text) {
  const auto url = webAddress(text);
  return url && open(*url);
}

bool isWebAddress(const QUrl& address) {
  return address.isValid() && isWeb(address.scheme()) && !address.host().isEmpty();
}

bool openAddress(const QUrl& address) { return isWebAddress(address) && open(address); }

bool openFile(const std::string& path) {
  if (path.empty()) return false;
  return open(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace bc::app::Opener
