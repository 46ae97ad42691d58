#pragma once
// The text of a PDF document behind one seam: the program reads the file
// with the engine's PDF reader; a test puts a PdfText::Fake in place.
//
// How a screen uses it (the supplier-document box's "choose PDF"):
//   const auto path = FilePanels::openFile(this, FilePanels::pdfFiles());
//   const auto text = path ? PdfText::read(path->toStdString()) : std::nullopt;
//   if (!text || Trim::whitespace(Ui::text(*text)).isEmpty()) message = word("doc_pdf_unreadable");
//
// In a test:
//   PdfText::Fake pdf;  pdf.texts["/tmp/invoice.pdf"] = "SKU 123 ...";

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/StandIn.h"

namespace bc::app::PdfText {

// The whole text of the PDF file at path, pages in reading order; absent
// when the file cannot be read or is no PDF, or is damaged or locked.
std::optional<std::string> read(const std::string& path);

// For tests: while one lives, read answers from texts (a path not in it
// reads as absent) and records the paths asked for.
class Fake : public StandIn<Fake> {
public:
  std::map<std::string, std::optional<std::string>> texts;
  std::vector<std::string> asked;
};

} // namespace bc::app::PdfText
