#pragma once
// "ui.json" in the settings folder: the store to open at start, the user name
// for the history, the appearance, sharing, joining and backups. There is no
// cached copy: every reader loads the whole file, and every writer loads it,
// changes the keys it owns and saves it whole.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Json.h"

namespace bc::app {

// Sharing this machine's store.
struct ShareSettings {
  bool on = false;
  std::string key;     // four groups of four characters joined by "-"
  int64_t port = 7341; // kept as the file has it; validPort says whether it can be used
  bool operator==(const ShareSettings&) const = default;

  static constexpr int64_t defaultPort = 7341;
  // A TCP port a server can listen on: 1 to 65535.
  static bool validPort(int64_t port) { return port >= 1 && port <= 65535; }
};

// The host last joined, exactly as the user typed it.
struct JoinSettings {
  std::string address;
  std::string key;
  bool operator==(const JoinSettings&) const = default;
};

// Automatic daily backups.
struct BackupSettings {
  bool on = false;
  std::string folder; // empty when none is chosen
  bool operator==(const BackupSettings&) const = default;
};

struct UISettings {
  std::optional<std::string> store;
  std::optional<std::string> who;
  std::optional<std::string> mode;
  std::optional<std::string> single;
  std::optional<std::map<std::string, std::string>> sections;
  std::optional<std::vector<std::string>> order;
  std::optional<std::string> appearance;
  std::optional<ShareSettings> share;
  std::optional<JoinSettings> join;
  std::optional<BackupSettings> backup;
  bool operator==(const UISettings&) const = default;

  // The settings folder: $BC_SUPPORT when set (as given, relative to the
  // current folder when relative), else "Brindlecove" in the user's data
  // folder. Reading it creates nothing.
  static std::string folder();
  // folder() + "/ui.json".
  static std::string file();

  // The file's settings; every value absent when the file is missing or does
  // not read (one bad value voids the whole file).
  static UISettings load();
  // Writes the record over the file, owner-only (it may hold sharing keys);
  // an unreadable file is copied aside first. Failures are ignored.
  void save() const;

  // The "share" record, written first (off, a new key, the default port)
  // when the file has none.
  static ShareSettings shareSettings();

  // The file's contents as a record, or absent when they do not read.
  static std::optional<UISettings> decode(std::string_view text);
  Json::json encode() const;
};

} // namespace bc::app
