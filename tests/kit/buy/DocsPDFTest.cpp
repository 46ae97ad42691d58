// The text of PDF documents: small PDF files (MakePDF.h, one text line per
// drawn line, Helvetica), read back in reading order with a form feed
// ending each page; files that are no PDF, damaged, or without text; and
// documents past the limits of time and text.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "MakePDF.h"
#include "kit/base/Files.h"
#include "kit/base/SQLite.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"

using namespace bc;
namespace fs = std::filesystem;

namespace {

using test::makePDF;

std::string errorOf(std::string_view bytes) {
  try {
    Docs::pdfTextOf(bytes);
  } catch (const SQLError& e) {
    return e.description;
  }
  return "no error";
}

} // namespace

TEST(DocsPDF, TextOfEveryPageInReadingOrder) {
  std::string pdf = makePDF({{"Resistor 10K", "SKU: A-1234", "10 $0.50"}, {"LM358 (dual)", "SKU: A-3003", "3 1.00"}});
  std::string text = Docs::pdfTextOf(pdf);
  // As pdftotext writes it: lines, an empty line, a form feed per page.
  EXPECT_EQ(text, "Resistor 10K\nSKU: A-1234\n10 $0.50\n\n\fLM358 (dual)\nSKU: A-3003\n3 1.00\n\n\f");

  // A PDF's text reads as the document it shows.
  auto [kind, lines] = Docs::recognize(text);
  EXPECT_EQ(kind, "tayda_email");
  EXPECT_EQ(lines, (std::vector<DocLine>{{1, "A-1234", "", "Resistor 10K", 10, 0.05},
                                         {2, "A-3003", "", "LM358 (dual)", 3, 0.3333}}));
}

TEST(DocsPDF, AnInvoiceOverTwoPagesReadsAsItsText) {
  std::string pdf = makePDF({{"INVOICE 5521", "Bill to: Bench Works", "SKU Name Price Qty", "ABC-", "123",
                              "Resistor 10k", "0603 1%", "$1,234.50 2"},
                             {"LED-R3", "LED red 3mm", "0.05 50", "Grand Total $1,234.55"}});
  auto [kind, lines] = Docs::recognize(Docs::pdfTextOf(pdf));
  EXPECT_EQ(kind, "invoice_sku");
  // The extractor joins a word hyphenated at the end of a line ("ABC-" and
  // "123"), as it would in running text.
  EXPECT_EQ(lines, (std::vector<DocLine>{{1, "ABC123", "", "Resistor 10k 0603 1%", 2, 1234.5},
                                         {2, "LED-R3", "", "LED red 3mm", 50, 0.05}}));
}

TEST(DocsPDF, FilesThatGiveNoTextSayWhy) {
  std::string good = makePDF({{"Hello"}});
  EXPECT_EQ(errorOf("Qty,Part\n3,R1\n"), "not a PDF document");
  EXPECT_EQ(errorOf(""), "not a PDF document");
  EXPECT_EQ(errorOf("%PDF-1.4\nthis is not what a PDF holds\n"), "the PDF document is damaged");
  EXPECT_EQ(errorOf(good.substr(0, 20)), "the PDF document is damaged");
  // A scanned page: something drawn, nothing written.
  EXPECT_EQ(errorOf(makePDF({{"0 0 m 100 100 l S"}}, true)), "the PDF document has no text (is it a scan?)");
  EXPECT_EQ(errorOf(makePDF({{" ", ""}})), "the PDF document has no text (is it a scan?)");
  EXPECT_EQ(Text::trimWhitespace(Docs::pdfTextOf(good)), "Hello");
}

TEST(DocsPDF, ReadsAFileByItsPath) {
  fs::path folder = fs::temp_directory_path() / ("bc-pdf-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  Files::writeWhole(folder / "doc.pdf", makePDF({{"Line one"}}));
  Files::writeWhole(folder / "notes.txt", "just text");
  EXPECT_EQ(Text::trimWhitespace(Docs::pdfText((folder / "doc.pdf").string())), "Line one");
  try {
    Docs::pdfText((folder / "notes.txt").string());
    ADD_FAILURE() << "a text file read as a PDF";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, (folder / "notes.txt").string() + ": not a PDF document");
  }
  try {
    Docs::pdfText((folder / "missing.pdf").string());
    ADD_FAILURE() << "a missing file read";
  } catch (const SQLError& e) {
    EXPECT_EQ(e.description, (folder / "missing.pdf").string() + " could not be read");
  }
  fs::remove_all(folder);
}

TEST(DocsPDF, ADocumentPastItsLimitsIsRefusedAsTooLarge) {
  // Whatever the reader does inside, it is ended at the limits and nothing
  // of it is left behind. A second stands for the program's ten.
  const std::string inflating = test::makeInflatingPDF(10);
  ASSERT_LT(inflating.size(), 4096u);
  const std::string pages = makePDF({{"First page", "of three"}, {"Second page"}, {"Third page"}});
  const std::string whole = Docs::pdfTextOf(pages);
  const struct {
    const char* what;
    std::string pdf;
    Docs::PdfLimits limits;
  } cases[] = {
      {"a page that draws its one line a thousand million times", inflating, {1, Docs::largestText}},
      {"more text than the limit", pages, {10, whole.size() - 1}},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Docs::pdfTextOf(c.pdf, c.limits), Docs::TooLarge) << c.what;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.limits.seconds + 5) << c.what;
    // The reader was ended and waited for.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << c.what;
    EXPECT_EQ(errno, ECHILD) << c.what;
  }
  // Text of exactly the limit is read whole.
  EXPECT_EQ(Docs::pdfTextOf(pages, {10, whole.size()}), whole);

  // Through its path, the refusal keeps its kind.
  fs::path folder = fs::temp_directory_path() / ("bc-pdf-large-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  Files::writeWhole(folder / "inflating.pdf", inflating);
  EXPECT_THROW(Docs::pdfText((folder / "inflating.pdf").string(), {0.5, Docs::largestText}), Docs::TooLarge);
  fs::remove_all(folder);
}
