#include "app/widgets/FilePanels.h"

#include <QDir>
#include <QFileDialog>

namespace bc::app::FilePanels {

namespace {

std::optional<QString> ask(QWidget* parent, const Request& request) {
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(request);
    if (fake->answers.empty()) return std::nullopt;
    const bool given = fake->answers.front().has_value();
    const QString answer = given ? *fake->answers.front() : QString();
    fake->answers.pop_front();
    if (!given) return std::nullopt;
    return answer;
  }
  QFileDialog dialog(parent);
  // The user's home, not the folder the program was started in (which,
  // started from a terminal, is anything from the source tree to /).
  dialog.setDirectory(QDir::homePath());
  switch (request.kind) {
  case Kind::openFile:
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters);
    break;
  case Kind::saveFile:
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(request.proposed);
    break;
  case Kind::chooseFolder:
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    break;
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front();
}

} // namespace

std::optional<QString> openFile(QWidget* parent, const QStringList& filters) {
  return ask(parent, {Kind::openFile, {}, {}, filters});
}

std::optional<QString> saveFile(QWidget* parent, const QString& proposed) {
  return ask(parent, {Kind::saveFile, proposed, {}, {}});
}

std::optional<QString> chooseFolder(QWidget* parent, const QString& prompt) {
  return ask(parent, {Kind::chooseFolder, {}, prompt, {}});
}

} // namespace bc::app::FilePanels
