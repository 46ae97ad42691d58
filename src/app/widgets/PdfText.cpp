#include "app/widgets/PdfText.h"

#include "kit/buy/Docs.h"

namespace bc::app::PdfText {

Result read(const std::string& path) {
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(path);
    if (fake->tooLarge.count(path)) return {std::nullopt, true};
    auto it = fake->texts.find(path);
    return {it != fake->texts.end() ? it->second : std::nullopt};
  }
  try {
    return {Docs::pdfText(path)};
  } catch (const Docs::TooLarge&) {
    return {std::nullopt, true};
  } catch (...) {
    return {}; // not readable as a PDF: the screen says so
  }
}

} // namespace bc::app::PdfText
