// The text of PDF documents: small PDF files (MakePDF.h, one text line per
// drawn line, Helvetica), read back in reading order with a form feed
// ending each page; files that are no PDF, damaged, or without text;
// documents past the limits of time, text, memory and file size; and the
// reader, a program of its own holding nothing of the caller's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "MakePDF.h"
#include "TempDir.h"
#include "kit/base/Files.h"
#include "kit/base/SQLite.h"
#include "kit/base/Text.h"
#include "kit/buy/Docs.h"
#include "kit/buy/PdfReader.h"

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

// No child of this process is left, running or unwaited for.
bool noChildLeft() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// What a running reader holds: its program, its descriptors (what each
// points to), and its limits of processor time and address space (soft and
// hard, as /proc/<pid>/limits writes them).
struct ReaderSeen {
  std::string program;
  std::map<int, std::string> descriptors;
  std::pair<std::string, std::string> cpu, memory;
};

std::pair<std::string, std::string> procLimit(const std::string& limits, const std::string& name) {
  std::istringstream lines(limits);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name, 0) == 0) {
      std::istringstream values(line.substr(name.size()));
      std::pair<std::string, std::string> out;
      values >> out.first >> out.second;
      return out;
    }
  return {};
}

std::string readProcFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ReaderSeen seeReader(int pid, const std::string& document) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  // Until its exec the child runs this program, and until the document is
  // mapped the reader may still be loading its libraries: wait for the
  // reader with its document mapped (it is still reading: the documents
  // given take seconds).
  std::error_code error;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((fs::read_symlink(proc / "exe", error).filename() != PdfReader::kProgram ||
          readProcFile(proc / "maps").find(document) == std::string::npos) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ReaderSeen seen;
  seen.program = fs::read_symlink(proc / "exe", error).filename().string();
  for (const auto& entry : fs::directory_iterator(proc / "fd", error))
    seen.descriptors[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), error).string();
  const std::string limits = readProcFile(proc / "limits");
  seen.cpu = procLimit(limits, "Max cpu time");
  seen.memory = procLimit(limits, "Max address space");
  return seen;
}

// Watches the readers started while it lives.
struct WatchReaders {
  explicit WatchReaders(std::function<void(int)> started) { Docs::watchPdfReader(std::move(started)); }
  ~WatchReaders() { Docs::watchPdfReader({}); }
};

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

// With SIGCHLD ignored the system reaps the reader itself and the wait for
// it fails: how it ended is not known, so its text is not taken as the whole
// document's.
TEST(DocsPDF, AReaderWhoseEndIsNotKnownIsNotRead) {
  test::TempDir dir;
  Files::writeWhole(dir.file("good.pdf"), makePDF({{"Line one"}}));
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  std::string error = "no error";
  try {
    Docs::pdfText(dir.file("good.pdf"));
  } catch (const SQLError& e) {
    error = e.description;
  }
  struct sigaction restored{};
  ASSERT_EQ(::sigaction(SIGCHLD, &before, &restored), 0);
  EXPECT_EQ(restored.sa_handler, SIG_IGN);
  EXPECT_EQ(error, dir.file("good.pdf") + ": the PDF document could not be read: how its reader ended is not known");
  // With the handler back, the same file reads, and no reader is left.
  EXPECT_EQ(Text::trimWhitespace(Docs::pdfText(dir.file("good.pdf"))), "Line one");
  EXPECT_TRUE(noChildLeft());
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

TEST(DocsPDF, TheReaderIsAFreshProgramHoldingOnlyItsPipeUnderItsLimits) {
  // A listening socket, as the sharing server holds one, and a file, neither
  // closed on exec.
  const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback), 0);
  ASSERT_EQ(::listen(listening, 4), 0);
  test::TempDir dir;
  Files::writeWhole(dir.file("inflating.pdf"), test::makeInflatingPDF(10));
  Files::writeWhole(dir.file("shop.brindlecove"), "a store");
  const int held = ::open(dir.file("shop.brindlecove").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);

  std::error_code error;
  const std::string standardError = fs::read_symlink("/proc/self/fd/2", error).string();
  const size_t memory = size_t(300) << 20;
  std::vector<ReaderSeen> seen;
  {
    std::string document = dir.file("inflating.pdf");
    WatchReaders watch([&](int pid) { seen.push_back(seeReader(pid, document)); });
    EXPECT_THROW(Docs::pdfText(document, {1, Docs::largestText, memory}), Docs::TooLarge);
    document = "/memfd:pdf";  // the bytes, as a file in memory
    EXPECT_THROW(Docs::pdfTextOf(test::makeInflatingPDF(10), {1, Docs::largestText, memory}), Docs::TooLarge);
  }
  ::close(listening);
  ::close(held);
  ASSERT_EQ(seen.size(), 2u);
  for (const ReaderSeen& reader : seen) {
    EXPECT_EQ(reader.program, PdfReader::kProgram);
    // Its input (nothing for a file it opens itself, the bytes in memory
    // otherwise), the pipe its text goes through, this program's standard
    // error, and at most the document it opened itself: no socket, no file
    // of the caller's.
    std::set<int> numbers;
    for (const auto& [fd, what] : reader.descriptors)
      if (fd <= 2 || what != dir.file("inflating.pdf")) numbers.insert(fd);
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2})) << (numbers.count(3) ? reader.descriptors.at(3) : "");
    for (const auto& [fd, what] : reader.descriptors) {
      EXPECT_EQ(what.rfind("socket:", 0), std::string::npos) << fd;
      EXPECT_NE(what, dir.file("shop.brindlecove")) << fd;
    }
    EXPECT_EQ(reader.descriptors.at(1).rfind("pipe:", 0), 0u) << reader.descriptors.at(1);
    EXPECT_EQ(reader.descriptors.at(2), standardError);
    // Processor time a second past the second allowed, then the end.
    EXPECT_EQ(reader.cpu, (std::pair<std::string, std::string>{"2", "3"}));
    if (Docs::pdfMemoryBounded)
      EXPECT_EQ(reader.memory, (std::pair<std::string, std::string>{std::to_string(memory), std::to_string(memory)}));
  }
  EXPECT_EQ(seen[0].descriptors.at(0), "/dev/null");
  EXPECT_EQ(seen[1].descriptors.at(0).rfind("/memfd:", 0), 0u) << seen[1].descriptors.at(0);
  EXPECT_TRUE(noChildLeft());

  // An exception once the reader runs ends it and waits for it.
  {
    WatchReaders watch([](int) { throw std::runtime_error("stopped"); });
    EXPECT_THROW(Docs::pdfTextOf(test::makeInflatingPDF(10), {10, Docs::largestText}), std::runtime_error);
  }
  EXPECT_TRUE(noChildLeft());

  // A reader that is not there.
  const char* named = std::getenv(PdfReader::kEnvironment);
  const std::string before = named ? named : "";
  ::setenv(PdfReader::kEnvironment, dir.file("no-reader").c_str(), 1);
  EXPECT_EQ(errorOf(makePDF({{"Hello"}})), "the PDF document could not be read: its reader " + dir.file("no-reader") +
                                              " is missing");
  ::setenv(PdfReader::kEnvironment, before.c_str(), 1);
}

TEST(DocsPDF, AReaderPastItsMemoryIsEndedAsTooLarge) {
  if (!Docs::pdfMemoryBounded) GTEST_SKIP() << "the reader's memory is not bounded under a sanitizer";
  // The page keeps every one of its lines drawn; within a small bound the
  // reader runs out of memory long before its time is up.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(Docs::pdfTextOf(test::makeInflatingPDF(10), {60, Docs::largestText, size_t(96) << 20}), Docs::TooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(noChildLeft());
}

TEST(DocsPDF, AFileLargerThanItsLimitIsRefusedUnread) {
  test::TempDir dir;
  // 100 MB that begins as a PDF does, on disk only where it was written.
  Files::writeWhole(dir.file("huge.pdf"), "%PDF-1.4\n");
  fs::resize_file(dir.file("huge.pdf"), 100'000'000);
  const std::string good = makePDF({{"Line one"}});
  Files::writeWhole(dir.file("good.pdf"), good);

  int started = 0;
  WatchReaders watch([&](int) { ++started; });
  EXPECT_THROW(Docs::pdfText(dir.file("huge.pdf")), Docs::TooLarge);
  EXPECT_EQ(started, 0);  // refused before any reader ran

  // A file of the limit is read; a byte more is refused, as its bytes are.
  Docs::PdfLimits limits;
  limits.fileBytes = good.size();
  EXPECT_EQ(Text::trimWhitespace(Docs::pdfText(dir.file("good.pdf"), limits)), "Line one");
  EXPECT_EQ(Text::trimWhitespace(Docs::pdfTextOf(good, limits)), "Line one");
  EXPECT_EQ(started, 2);
  limits.fileBytes = good.size() - 1;
  EXPECT_THROW(Docs::pdfText(dir.file("good.pdf"), limits), Docs::TooLarge);
  EXPECT_THROW(Docs::pdfTextOf(good, limits), Docs::TooLarge);
  EXPECT_EQ(started, 2);
}
