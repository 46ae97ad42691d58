#pragma once
// Small PDF files for tests: one text line per drawn line, in Helvetica, or
// pages of raw drawing only (as a scanned page has no text to give), and a
// page whose text inflates without end.

#include <string>
#include <vector>

namespace bc::test {

// A PDF text string: backslash and parentheses escaped.
inline std::string pdfString(const std::string& s) {
  std::string out = "(";
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// A PDF of the given objects (object n is objects[n - 1], the first the catalogue).
inline std::string pdfOf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::string digits = std::to_string(o);
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A PDF of the given pages; each page draws its lines top down, each line
// one text run. A page's "lines" may instead be raw content (drawing only).
inline std::string makePDF(const std::vector<std::vector<std::string>>& pages, bool rawContent = false) {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  const size_t n = pages.size();
  std::string kids;
  for (size_t i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < n; ++i) {
    std::string content;
    if (rawContent) {
      for (const auto& l : pages[i]) content += l + "\n";
    } else {
      content = "BT /F1 11 Tf 14 TL 56 780 Td\n";
      for (const auto& l : pages[i]) content += pdfString(l) + " Tj T*\n";
      content += "ET\n";
    }
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  return pdfOf(objects);
}

// A PDF of one page, some 2 KB on disk, whose one line of text a reader
// draws ten to the power of (levels - 1) times: the page draws a form, each
// form draws the next ten times, and the last writes the line. A reader
// takes seconds over five levels and days over ten.
inline std::string makeInflatingPDF(int levels) {
  // Objects 1 to 4: catalogue, pages, the page, its content; 5 to 4 + levels:
  // the forms, each drawing the next; then the font.
  const int font = 5 + levels;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Resources << /XObject << /X 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length 5 >>\nstream\n/X Do\nendstream"};
  for (int level = 0; level < levels; ++level) {
    std::string content, resources;
    if (level + 1 < levels) {
      for (int k = 0; k < 10; ++k) content += "/Y Do ";
      resources = "/XObject << /Y " + std::to_string(6 + level) + " 0 R >>";
    } else {
      content = "BT /F1 11 Tf 56 780 Td (hello world) Tj ET";
      resources = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
    }
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 612 842] /Resources << " + resources +
                      " >> /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return pdfOf(objects);
}

} // namespace bc::test
