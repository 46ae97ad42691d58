// The text of a PDF document on poppler, as the receiving screen reads a
// vendor's PDF: every page's text in reading order, each ending in a form feed.

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

#include "kit/base/Files.h"
#include "kit/base/SQLite.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"

namespace bc::Docs {

namespace {

// Poppler reports every repair it makes on standard error; a damaged file
// is reported to the caller here instead.
void quiet(const std::string&, void*) {}

// Poppler looks for the start of a PDF in the first kilobyte.
bool looksLikePDF(std::string_view bytes) {
  return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

} // namespace

std::string pdfText(const std::string& path) {
  auto bytes = Files::read(path);
  if (!bytes) throw SQLError(path + " could not be read");
  try {
    return pdfTextOf(*bytes);
  } catch (const SQLError& e) {
    throw SQLError(path + ": " + e.description);
  }
}

std::string pdfTextOf(std::string_view bytes) {
  static std::once_flag silenced;
  std::call_once(silenced, [] { poppler::set_debug_error_function(quiet, nullptr); });

  if (!looksLikePDF(bytes)) throw SQLError("not a PDF document");
  poppler::byte_array data(bytes.begin(), bytes.end());  // the document takes the buffer over
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&data));
  if (!doc) throw SQLError("the PDF document is damaged");
  if (doc->is_locked()) throw SQLError("the PDF document is locked with a password");

  // Each page's text ends in a form feed, as a text extractor lays pages
  // out; one is put in where a page's text lacks it.
  std::string text;
  bool any = false;
  const int pages = doc->pages();
  for (int i = 0; i < pages; ++i) {
    if (!text.empty() && text.back() != '\f') text += '\f';
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) throw SQLError("the PDF document is damaged");
    poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    text.append(utf8.begin(), utf8.end());
    any = any || !Text::trimWhitespace(std::string_view(utf8.data(), utf8.size())).empty();
  }
  // A scanned document has pages of pictures and no text to read.
  if (!any) throw SQLError("the PDF document has no text (is it a scan?)");
  return Text::validUTF8(text);
}

} // namespace bc::Docs
