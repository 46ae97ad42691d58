#pragma once
// What the engine (buy/DocsPDF.cpp) and the PDF reader program
// (src/pdftext) agree on: the program's name, how it is called and how it
// ends. The reader is a program of its own, linked to poppler alone, so that
// poppler runs in a fresh process under limits of its own.
//
//   brindlecove-pdftext LARGEST [PATH]
//
// writes the text of the PDF file at PATH (standard input when no path is
// given) to standard output; a file of more than LARGEST bytes is not read.

#include "kit/base/Sanitized.h"

namespace bc::PdfReader {

// Its file name, beside the program that starts it (the build links it
// beside the tests and benchmarks too).
inline constexpr const char* kProgram = "brindlecove-pdftext";
// The environment variable that names another reader instead.
inline constexpr const char* kEnvironment = "BC_PDF_READER";

// Whether the reader runs unbounded and without its crash handler.
using bc::kSanitized;

// How it ends (its exit status).
enum End : int {
  kAllRead = 0,
  kUsage = 1,      // called wrongly
  kDamaged = 2,    // not a PDF poppler opens, or a page it cannot read
  kLocked = 3,     // locked with a password
  kNoMemory = 4,   // out of memory (its address space is bounded)
  kTooLarge = 5,   // the file is larger than LARGEST
  kUnreadable = 6, // the file could not be opened or mapped
  kNotStarted = 127,  // set up or exec failed (in the child, before the program ran)
};

} // namespace bc::PdfReader
