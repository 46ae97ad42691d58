#include "app/widgets/PdfText.h"

#include "kit/buy/Docs.h"

namespace bc::app::PdfText {

std::optional<std::string> read(const std::string& path) {
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(path);
    auto it = fake->texts.find(path);
    return it != fake->texts.end() ? it->second : std::nullopt;
  }
  try {
    return Docs::pdfText(path);
  } catch (...) {
    return std::nullopt; // not readable as a PDF: the screen says so
  }
}

} // namespace bc::app::PdfText
