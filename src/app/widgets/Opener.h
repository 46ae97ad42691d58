#pragma once
// Opening files and links in the user's default programs, behind one seam:
// a test puts an Opener::Fake in place and reads what would have opened.
//
// Links are built from store text (a vendor's site, a search template, a
// tracking link), and a shared store may come from another machine, so only
// web addresses ever open: http and https as written, a bare host or path
// with "https://" put before it; a link with any other scheme (file:, a
// program's own scheme, javascript:) is not opened.

#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/widgets/StandIn.h"

namespace bc::app::Opener {

// The web address a link text stands for, or absent.
std::optional<QUrl> webAddress(std::string_view text);
// Opens webAddress(text); returns whether there was one to open.
bool openLink(std::string_view text);
// Opens an address already made (a vendor's site, a tracking page) when it
// is a web address: http or https, with a host. Returns whether it opened.
bool openAddress(const QUrl& address);
// Whether an address is one openAddress opens.
bool isWebAddress(const QUrl& address);
// Opens a file the program wrote (a receipt, a label PDF).
bool openFile(const std::string& path);

// For tests: while one lives, nothing is opened; what would be is recorded.
class Fake : public StandIn<Fake> {
public:
  std::vector<QUrl> opened;
};

} // namespace bc::app::Opener
