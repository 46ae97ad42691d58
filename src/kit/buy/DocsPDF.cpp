// The text of a PDF document on poppler, as the receiving screen reads a
// vendor's PDF: every page's text in reading order, each ending in a form feed.
//
// A small file may inflate into gigabytes of drawing and text, and poppler
// has no way to be stopped half way through a page, so the document is read
// in a child process of its own: the text comes back through a pipe, and the
// child is ended once the time or the text runs past the limits. A crash of
// the library on a damaged file ends only the child as well.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>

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

// How the child ends.
enum ChildEnd : int { kAllRead = 0, kDamaged = 2, kLocked = 3, kNoMemory = 4 };

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// In the child: every page's text into fd, a form feed between pages where
// a page's text lacks one, then the end. Never returns.
[[noreturn]] void readPages(std::string_view bytes, int fd) {
  int end = kDamaged;
  try {
    poppler::byte_array data(bytes.begin(), bytes.end());  // the document takes the buffer over
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&data));
    if (!doc) _exit(kDamaged);
    if (doc->is_locked()) _exit(kLocked);
    char last = 0;
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
      if (last && last != '\f') {
        if (!writeAll(fd, "\f", 1)) _exit(kDamaged);
        last = '\f';
      }
      std::unique_ptr<poppler::page> page(doc->create_page(i));
      if (!page) _exit(kDamaged);
      poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
      if (utf8.empty()) continue;
      if (!writeAll(fd, utf8.data(), utf8.size())) _exit(kDamaged);
      last = utf8.back();
    }
    end = kAllRead;
  } catch (const std::bad_alloc&) {
    end = kNoMemory;
  } catch (...) {
    end = kDamaged;
  }
  _exit(end);
}

// The child holds nothing of the program's but its end of the pipe: no
// store file and no listening socket stays open in it.
void closeAllBut(int fd) {
  if (fd > 3) ::close_range(3, unsigned(fd) - 1, 0);
  ::close_range(unsigned(fd) + 1, ~0U, 0);
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

} // namespace

std::string pdfText(const std::string& path, const PdfLimits& limits) {
  auto bytes = Files::read(path);
  if (!bytes) throw SQLError(path + " could not be read");
  try {
    return pdfTextOf(*bytes, limits);
  } catch (const TooLarge&) {
    throw;
  } catch (const SQLError& e) {
    throw SQLError(path + ": " + e.description);
  }
}

std::string pdfTextOf(std::string_view bytes, const PdfLimits& limits) {
  static std::once_flag silenced;
  std::call_once(silenced, [] { poppler::set_debug_error_function(quiet, nullptr); });

  if (!looksLikePDF(bytes)) throw SQLError("not a PDF document");
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw SQLError("the PDF document could not be read: no pipe to a reader");
  const pid_t child = ::fork();
  if (child < 0) {
    closeQuietly(pipe[0]);
    closeQuietly(pipe[1]);
    throw SQLError("the PDF document could not be read: no process to read it");
  }
  if (child == 0) {
    ::close(pipe[0]);
    closeAllBut(pipe[1]);
    readPages(bytes, pipe[1]);
  }
  ::close(pipe[1]);

  // The text as it comes, until the child closes its end, the text runs
  // past its limit, or the time is up.
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
  std::string text;
  bool ended = false, tooLarge = false;
  char buffer[1 << 16];
  while (!ended && !tooLarge) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      tooLarge = true;
      break;
    }
    pollfd wait{pipe[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 60000)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // the deadline is looked at again
    if (ready < 0) break;
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    ended = n == 0;
    tooLarge = text.size() + size_t(n) > limits.bytes;
    if (!tooLarge) text.append(buffer, size_t(n));
  }
  ::close(pipe[0]);
  // Past a limit, or a pipe that failed: the child is ended, not waited for.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (tooLarge) throw TooLarge();
  if (!ended) throw SQLError("the PDF document could not be read: the pipe from its reader failed");
  if (!WIFEXITED(status)) throw SQLError("the PDF document is damaged");  // the reader crashed on it
  switch (WEXITSTATUS(status)) {
    case kAllRead: break;
    case kLocked: throw SQLError("the PDF document is locked with a password");
    case kNoMemory: throw TooLarge();
    default: throw SQLError("the PDF document is damaged");
  }
  // A scanned document has pages of pictures and no text to read.
  if (Text::trimWhitespace(text).empty()) throw SQLError("the PDF document has no text (is it a scan?)");
  return Text::validUTF8(text);
}

} // namespace bc::Docs
