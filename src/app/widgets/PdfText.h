#pragma once
// The text of a PDF document behind one seam: the program reads the file
// with the engine's PDF reader; a test puts a PdfText::Fake in place.
//
// How a screen uses it (the supplier-document box's "choose PDF"):
//   const auto path = FilePanels::openFile(this, FilePanels::pdfFiles());
//   const auto read = PdfText::read(path->toStdString());
//   if (read.tooLarge) message = word("doc_too_large");
//   else if (!read.text || Trim::whitespace(Ui::text(*read.text)).isEmpty()) message = word("doc_pdf_unreadable");
//
// In a test:
//   PdfText::Fake pdf;  pdf.texts["/tmp/invoice.pdf"] = "SKU 123 ...";  pdf.tooLarge.insert("/tmp/huge.pdf");

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/StandIn.h"

namespace bc::app::PdfText {

// What reading a PDF gave.
struct Result {
  // The whole text, pages in reading order; absent when the file cannot be
  // read, is no PDF, is damaged or locked, has no text, or is too large.
  std::optional<std::string> text;
  // Refused because its text is longer, or takes longer to get, than any
  // real document's (Docs::PdfLimits).
  bool tooLarge = false;
  bool operator==(const Result&) const = default;
};

Result read(const std::string& path);

// For tests: while one lives, read answers from texts (a path not in it
// reads as absent) and tooLarge, and records the paths asked for.
class Fake : public StandIn<Fake> {
public:
  std::map<std::string, std::optional<std::string>> texts;
  std::set<std::string> tooLarge;
  std::vector<std::string> asked;
};

} // namespace bc::app::PdfText
