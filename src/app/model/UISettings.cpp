/*
 * Translates between the text of the settings file and the UISettings record. The decoding helpers
 * throw Bad on a value of the wrong kind, and `decode` catches it and returns an absent record, so
 * a caller never gets half of the settings. `encode` writes only the values that are present. As
 * each save writes the whole record, a new setting needs its line in both `decode` and `encode`,
 * or the next save drops it from the file.
 */
#include "app/model/UISettings.h"

#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "app/model/SettingsFile.h"
#include "kit/share/Share.h"

namespace bc::app {

namespace fs = std::filesystem;
using json = Json::json;

namespace {

// A decoding failure: one bad value voids the whole file.
struct Bad {};

// A null value counts as missing. The pointer leads into the parsed tree and is good only as long
// as that tree lives.
const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Missing and wrong are kept apart: without "who" the result is absent, with "who": 5 the whole
// file is void, and "who": "" is a present, empty text.
std::optional<std::string> optionalText(const json& object, const char* key) {
  const json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw Bad{};
  return v->get<std::string>();
}

// Members of a nested record are required: missing or null voids the file.
const json& required(const json& object, const char* key) {
  const json* v = member(object, key);
  if (!v) throw Bad{};
  return *v;
}

std::string requiredText(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_string()) throw Bad{};
  return v.get<std::string>();
}

bool requiredBool(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_boolean()) throw Bad{};
  return v.get<bool>();
}

int64_t requiredInteger(const json& object, const char* key) {
  const json& v = required(object, key);
  // The unsigned test must come first, since is_number_integer also holds for unsigned values.
  // 9223372036854775808 is refused here instead of wrapping to a negative number; 7341.0 is a
  // float and fails the test below. The port's range is not checked: 70000 decodes.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) throw Bad{};
    return int64_t(v.get<uint64_t>());
  }
  if (!v.is_number_integer()) throw Bad{};
  return v.get<int64_t>();
}

const json* optionalObject(const json& object, const char* key) {
  const json* v = member(object, key);
  if (v && !v->is_object()) throw Bad{};
  return v;
}

} // namespace

std::string UISettings::folder() {
  // A variable that is set but empty counts as set, and the file is then "ui.json" in the current
  // folder.
  if (const char* support = std::getenv("BC_SUPPORT")) return support;
  std::string data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  return (fs::path(data) / "Brindlecove").string();
}

std::string UISettings::file() { return (fs::path(folder()) / "ui.json").string(); }

std::optional<UISettings> UISettings::decode(std::string_view text) {
  auto parsed = Json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& top = *parsed;
  try {
    UISettings s;
    s.store = optionalText(top, "store");
    s.who = optionalText(top, "who");
    s.mode = optionalText(top, "mode");
    s.single = optionalText(top, "single");
    if (const json* v = optionalObject(top, "sections")) {
      // Made before the loop, so that an empty object gives a present, empty map and is written
      // back as "{}" rather than left out.
      s.sections.emplace();
      for (const auto& [screen, colour] : v->items()) {
        if (!colour.is_string()) throw Bad{};
        (*s.sections)[screen] = colour.get<std::string>();
      }
    }
    if (const json* v = member(top, "order")) {
      if (!v->is_array()) throw Bad{};
      s.order.emplace();
      for (const auto& name : *v) {
        if (!name.is_string()) throw Bad{};
        s.order->push_back(name.get<std::string>());
      }
    }
    s.appearance = optionalText(top, "appearance");
    // The braces fill the nested records by position, so the values must follow the order of the
    // fields in the header. {"on": true} alone voids the file, because the key and the port are
    // missing.
    if (const json* v = optionalObject(top, "share"))
      s.share = ShareSettings{requiredBool(*v, "on"), requiredText(*v, "key"), requiredInteger(*v, "port")};
    if (const json* v = optionalObject(top, "join"))
      s.join = JoinSettings{requiredText(*v, "address"), requiredText(*v, "key")};
    if (const json* v = optionalObject(top, "backup"))
      s.backup = BackupSettings{requiredBool(*v, "on"), requiredText(*v, "folder")};
    return s;
  } catch (const Bad&) {
    return std::nullopt;
  }
}

json UISettings::encode() const {
  // Starts as an object, so a record with nothing set is written as "{}"; a null there would be
  // refused by `decode`.
  json j = json::object();
  if (store) j["store"] = *store;
  if (who) j["who"] = *who;
  if (mode) j["mode"] = *mode;
  if (single) j["single"] = *single;
  if (sections) j["sections"] = json(*sections);
  if (order) j["order"] = json(*order);
  if (appearance) j["appearance"] = *appearance;
  // A list of pairs that each begin with a string becomes a JSON object, not an array.
  if (share) j["share"] = {{"on", share->on}, {"key", share->key}, {"port", share->port}};
  if (join) j["join"] = {{"address", join->address}, {"key", join->key}};
  if (backup) j["backup"] = {{"on", backup->on}, {"folder", backup->folder}};
  return j;
}

UISettings UISettings::load() { return SettingsFile::load<UISettings>(file()); }

void UISettings::save() const {
  // Owner only: the file may hold sharing keys.
  SettingsFile::save(file(), *this, fs::perms::owner_read | fs::perms::owner_write);
}

// The new record is saved at once so that later calls return the same key. If that save fails, the
// key lives only in the returned value and the next call makes another.
ShareSettings UISettings::shareSettings() {
  UISettings s = load();
  if (s.share) return *s.share;
  s.share = ShareSettings{false, Share::newKey(), ShareSettings::defaultPort};
  s.save();
  return *s.share;
}

} // namespace bc::app
