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

namespace bc::PdfReader {

// Its file name, beside the program that starts it (the build links it
// beside the tests and benchmarks too).
inline constexpr const char* kProgram = "brindlecove-pdftext";
// The environment variable that names another reader instead.
inline constexpr const char* kEnvironment = "BC_PDF_READER";

// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose
// runtime reserves far more address space at start than any bound on the
// reader's memory allows, and reports crashes with handlers of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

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
