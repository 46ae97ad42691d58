// The model's choice of the open local store and of the user name.

#include <filesystem>

#include "app/model/Model.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"

namespace bc::app {

namespace fs = std::filesystem;

std::string Model::examplePath() { return (fs::path(UISettings::folder()) / "Example Company.brindlecove").string(); }

Model::Example Model::openExample() {
  std::error_code ec;
  fs::create_directories(UISettings::folder(), ec);
  const std::string path = examplePath();
  if (fs::exists(path, ec)) {
    try {
      return {Store::open(path, exampleWho), path};
    } catch (...) {
      // A damaged example file stays as it is; the example is made in memory.
    }
  }
  // A new example's rows are recorded under the example data's own user;
  // the changes made afterwards under the example's name, as when the file
  // is opened again at the next start.
  for (const std::string& at : {path, std::string(":memory:")}) {
    try {
      auto made = Store::example(at);
      made->who = exampleWho;
      return {made, path};
    } catch (...) {
    }
  }
  // The shipped example data does not read: an empty store still lets the
  // program start, and the user can open or start a real one.
  return {Store::create(":memory:", exampleWho, exampleWho), path};
}

std::string Model::whoForChanges() {
  std::string who = Text::trimSpaces(UISettings::load().who.value_or(""));
  return who.empty() ? Words::t("who_unnamed") : who;
}

void Model::open(const std::string& path) {
  std::shared_ptr<Store> opened;
  try {
    opened = Store::open(path, whoForChanges());
    opened->company();  // a file that is no store fails here
  } catch (...) {
    setProblem(Words::t("error_open", {{"path", path}, {"error", say(std::current_exception())}}));
    return;
  }
  const bool example = path == examplePath();
  switchToLocal(std::move(opened), path, example);
  if (!example) {
    UISettings settings = UISettings::load();
    settings.store = path;
    settings.save();
  }
  raiseVersion();
}

void Model::startOwn(const std::string& company, const std::string& who, const std::string& at) {
  std::error_code ec;
  if (fs::symlink_status(at, ec).type() != fs::file_type::not_found) {
    setProblem(Words::t("error_exists"));
    return;
  }
  // One change of the store open now, which it leaves untouched: the new
  // store's own writes are made by create().
  attempt([&] {
    const std::string name = Text::trimSpaces(who);
    auto made = Store::create(at, name.empty() ? Words::t("who_unnamed") : name, company);
    switchToLocal(std::move(made), at, false);
    UISettings settings = UISettings::load();
    settings.store = at;
    if (name.empty())
      settings.who.reset();
    else
      settings.who = name;
    settings.save();
  });
}

void Model::setWho(const std::string& name) {
  const std::string trimmed = Text::trimSpaces(name);
  UISettings settings = UISettings::load();
  if (trimmed.empty())
    settings.who.reset();
  else
    settings.who = trimmed;
  settings.save();

  // A store records its user when it is made, so it is made again under the
  // new name: while sharing on the share host's connection (a second plain
  // connection would write past the host's lock and meet a locked file),
  // else the local file. The example keeps its own name, and a joined store
  // keeps the name it was joined with.
  if (!isExample_ && !joined_) {
    try {
      if (host_)
        setStore(storeOnHost());
      else
        setStore(Store::open(path_, whoForChanges()));
    } catch (...) {
      // The store open now stays, under the old name.
    }
  }
  raiseVersion();
}

void Model::setStyle(const Style& style) {
  style_ = style;
  Q_EMIT styleChanged();
  UISettings settings = UISettings::load();
  settings.mode = style.mode;
  settings.single = style.single;
  settings.sections = style.sections;
  settings.order = style.order;
  settings.appearance = style.appearance;
  settings.save();
}

} // namespace bc::app
