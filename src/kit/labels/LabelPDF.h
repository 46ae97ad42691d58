#pragma once
// Label pages as a PDF file: one PDF page per label page, text in the
// standard fonts Helvetica and Helvetica-Bold (Windows encoding, which holds
// "…", "›", "µ", "±", "°"), Greek letters from the standard Symbol font,
// filled boxes and stroked lines, all in black. No font is embedded, so the
// file stays small; every viewer has these three.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/labels/Labels.h"

namespace bc::LabelPDF {

// Writes the pages to a file beside the target and renames it into place,
// so the target is either the whole new file or untouched; returns the number
// of pages. Throws SQLError with the word "labels_none" for no pages, and
// "Could not write " + the target's path when the file cannot be written
// (or a page holds a number that is not finite).
int64_t write(const std::vector<LabelPage>& pages, const std::filesystem::path& to);

// The fonts of the file's text.
enum class Font { helvetica, helveticaBold, symbol };

// A stretch of text in one font, as the bytes of that font's encoding.
struct Run {
  Font font = Font::helvetica;
  std::string bytes;
  bool operator==(const Run&) const = default;
};

// A text (UTF-8) as runs: what the Windows encoding holds in Helvetica (or
// Helvetica-Bold), Greek mu as the micro sign, other Greek letters in Symbol,
// and every other character (controls included) as Symbol's lozenge "◊".
std::vector<Run> runs(const std::string& text, bool bold);

} // namespace bc::LabelPDF
