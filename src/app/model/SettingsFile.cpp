/*
 * Lays out a JSON tree as text by recursion and replaces settings files whole. A write goes
 * through fixed steps: judge the file already there, copy it aside if it is refused, fill and
 * flush a temporary file, then rename that over the target. Until the rename the old file keeps
 * its place, so a failure in an earlier step leaves its contents as they were.
 */
#include "app/model/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "kit/base/Files.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"

namespace bc::app::SettingsFile {

namespace fs = std::filesystem;

namespace {

// The slash is escaped last, so a/b becomes a\/b. Escaped first, the added backslash would be
// doubled by Json::appendString.
void appendString(std::string& out, std::string_view s) {
  std::string quoted;
  Json::appendString(quoted, s);
  // Inside a JSON string a "/" may be escaped; these files always do.
  out += Text::replaceAll(quoted, "/", "\\/");
}

void appendNumber(std::string& out, double v) {
  // JSON has no spelling for infinity or NaN; to_chars would write "inf" or "nan", and the file
  // would no longer parse.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // The shortest form that reads back: 2, 1.5, -0.25, 1e+20.
  char buffer[32];
  // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
  // the error code needs no check.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

// The caller has already written the indentation and any key, so a value starts where the text
// ends; `indent` is the column of its closing bracket. For {"a":[1]} from column 0, the key stands
// at column 2, the 1 at column 4 and the "]" at column 2.
void appendValue(std::string& out, const Json::json& v, size_t indent) {
  using json = Json::json;
  const std::string inner(indent + 2, ' ');
  switch (v.type()) {
    case json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      // The library keeps an object's members ordered by key bytes.
      for (const auto& [key, member] : v.items()) {
        // The comma goes before each member but the first, which leaves none after the last, where
        // JSON forbids it.
        if (!first) out += ",\n";
        first = false;
        out += inner;
        appendString(out, key);
        out += " : ";
        appendValue(out, member, indent + 2);
      }
      out += '\n';
      out.append(indent, ' ');
      out += '}';
      return;
    }
    case json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ",\n";
        first = false;
        out += inner;
        appendValue(out, item, indent + 2);
      }
      out += '\n';
      out.append(indent, ' ');
      out += ']';
      return;
    }
    case json::value_t::string: appendString(out, v.get_ref<const std::string&>()); return;
    case json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case json::value_t::number_integer: Json::appendInteger(out, v.get<int64_t>()); return;
    // Kept apart from the signed case: 18446744073709551615 would come out as -1 through int64_t.
    case json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); return;
    case json::value_t::number_float: appendNumber(out, v.get<double>()); return;
    default: out += "null"; return;
  }
}

// One write call may take only part of the text, so the loop goes on from the first byte not yet
// taken.
bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal came before any byte was written; the same piece is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

} // namespace

std::string text(const Json::json& value) {
  std::string out;
  appendValue(out, value, 0);
  out += '\n';
  return out;
}

std::optional<std::string> read(const std::string& path) {
  std::error_code ec;
  // Folders and pipes are refused before opening; opening a pipe could wait forever for a writer.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return contents;
}

std::optional<std::string> keepAside(const std::string& path) {
  for (int n = 1; n <= 1000; ++n) {
    std::string aside = path + ".unreadable" + (n == 1 ? "" : "-" + Number::integer(n));
    std::error_code ec;
    // The name itself is looked at, not what a link points to, so a link to nothing counts as
    // taken. So does a name whose status cannot be found out.
    if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
    if (!fs::copy_file(path, aside, fs::copy_options::none, ec)) return std::nullopt;
    fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write, ec);
    return aside;
  }
  return std::nullopt;
}

bool write(const std::string& path, const std::string& text, std::optional<fs::perms> permissions,
           const std::function<bool(std::string_view)>& reads) {
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  // A link to nothing counts as present here too: it can be neither read nor copied aside, so the
  // write ends with false.
  if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
    auto present = read(path);
    if (!present || !reads(*present)) {
      if (!keepAside(path)) return false;
    }
  }

  // The temporary file is made with its final mode, before any byte is
  // written, so a key never lies readable in it; an ordinary file gets what
  // the umask leaves of 0666, as any new file would.
  const mode_t mode = permissions ? static_cast<mode_t>(*permissions) : 0666;
  Files::sweepLeftovers(target, "tmp");
  int fd;
  std::string temp;
  try {
    Files::Temporary made = Files::makeTemporary(target, "tmp", mode);
    fd = made.fd;
    temp = made.path.string();
  } catch (const fs::filesystem_error&) {
    return false;
  }
  // The umask may have taken bits from the mode at creation, so given permissions are set again
  // exactly. The flush comes before the rename, or a crash could leave the final name on contents
  // that never reached the disk.
  bool ok = (!permissions || ::fchmod(fd, mode) == 0) && writeAll(fd, text) && ::fsync(fd) == 0;
  // The close stands first so that the descriptor is released after a failure too; its own error
  // counts as a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

} // namespace bc::app::SettingsFile
