/*
 * Gets file and folder paths from the user through a modal dialog, or from a Fake while one is
 * current. Each request function packs its arguments into a Request; those wanting one path go
 * through ask(), while openFiles() takes the same steps for a list. A Fake gets the request
 * recorded before its next answer is taken, and show() is then not reached. An absent result means
 * that no choice was made.
 */
#include "app/widgets/FilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/widgets/Ui.h"

namespace bc::app::FilePanels {

namespace {

// The dialog for a request, shown; the chosen paths, or absent on cancel.
std::optional<QStringList> show(QWidget* parent, const Request& request);

std::optional<QString> ask(QWidget* parent, const Request& request) {
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(request);
    // With no answer queued the request counts as cancelled, just as with a queued absent answer,
    // but the latter is used up.
    if (fake->answers.empty()) return std::nullopt;
    const bool given = fake->answers.front().has_value();
    // Copied out before pop_front() destroys the element it comes from.
    const QString answer = given ? *fake->answers.front() : QString();
    fake->answers.pop_front();
    if (!given) return std::nullopt;
    return answer;
  }
  const auto chosen = show(parent, request);
  // An accepted dialog with no path, or an empty first one, counts as cancelled too. A Fake's
  // answer skips this check, so an empty string from it reaches the caller.
  if (!chosen || chosen->isEmpty() || chosen->front().isEmpty()) return std::nullopt;
  return chosen->front();
}

std::optional<QStringList> show(QWidget* parent, const Request& request) {
  QFileDialog dialog(parent);
  // The user's home, not the folder the program was started in (which,
  // started from a terminal, is anything from the source tree to /).
  dialog.setDirectory(QDir::homePath());
  switch (request.kind) {
  case Kind::openFiles:
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters);
    break;
  case Kind::openFile:
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters);
    break;
  case Kind::saveFile:
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.filters.isEmpty()) {
      dialog.setNameFilters(request.filters);
      // A proposed "parts.csv" gives the suffix "csv", so a typed "list" comes back as "list.csv".
      // A proposed name without a dot gives an empty suffix, and nothing is added.
      dialog.setDefaultSuffix(QFileInfo(request.proposed).suffix());
    }
    dialog.selectFile(request.proposed);
    break;
  case Kind::chooseFolder:
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty prompt leaves the accept button its usual label.
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    break;
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

// A name filter of the word table's file type and its extensions in both cases.
QString filter(const char* type, std::initializer_list<const char*> extensions) {
  // The extensions "tsv" and "tab" become "*.tsv *.tab *.TSV *.TAB"; a mixed "*.Tsv" is not
  // listed.
  QStringList patterns;
  for (const char* e : extensions) patterns << QStringLiteral("*.") + QLatin1String(e);
  for (const char* e : extensions) patterns << QStringLiteral("*.") + QString::fromLatin1(e).toUpper();
  return Ui::word({"file_types", type}) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

std::optional<QString> openFile(QWidget* parent, const QStringList& filters) {
  return ask(parent, {Kind::openFile, {}, {}, filters});
}

std::optional<QStringList> openFiles(QWidget* parent, const QStringList& filters) {
  const Request request{Kind::openFiles, {}, {}, filters};
  // Answers come from the Fake's lists, a queue apart from the single answers that ask() uses up.
  if (Fake* fake = Fake::current()) {
    fake->asked.push_back(request);
    if (fake->lists.empty()) return std::nullopt;
    auto answer = fake->lists.front();
    fake->lists.pop_front();
    return answer;
  }
  const auto chosen = show(parent, request);
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  return chosen;
}

QStringList tableFiles() {
  // The filter covering all the table extensions stands first, as the dialog starts on the first
  // one; the others narrow it to one type.
  return {filter("tables", {"csv", "tsv", "tab", "txt", "text"}), filter("csv", {"csv"}), filter("tsv", {"tsv", "tab"}),
          filter("text", {"txt", "text"})};
}

QStringList pdfFiles() { return {filter("pdf", {"pdf"})}; }

std::optional<QString> saveFile(QWidget* parent, const QString& proposed, const QStringList& filters) {
  // Request is filled by position: kind, proposed name, prompt, filters. A new field put between
  // them would shift the values in each of these calls.
  return ask(parent, {Kind::saveFile, proposed, {}, filters});
}

std::optional<QString> chooseFolder(QWidget* parent, const QString& prompt) {
  return ask(parent, {Kind::chooseFolder, {}, prompt, {}});
}

} // namespace bc::app::FilePanels
