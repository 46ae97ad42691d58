#pragma once
// The open, save and folder panels, behind one seam: the program shows the
// platform's file dialogs, each starting in the user's home folder; a test puts a FilePanels::Fake in their place,
// which answers from a queue and records what was asked, so no test ever
// blocks on a dialog.
//
// How a screen uses it:
//   if (auto path = FilePanels::openFile(this, FilePanels::tableFiles())) load(*path);
//   if (auto paths = FilePanels::openFiles(this)) for (const QString& p : *paths) attach(p);
// In a test:
//   FilePanels::Fake panels;  panels.answers = {QString("/tmp/bom.csv")};
//   panels.lists = {QStringList{"/tmp/a.pdf", "/tmp/b.jpg"}};

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

#include "app/widgets/StandIn.h"

namespace bc::app::FilePanels {

enum class Kind { openFile, openFiles, saveFile, chooseFolder };

struct Request {
  Kind kind = Kind::openFile;
  QString proposed;    // saveFile: the proposed file name
  QString prompt;      // chooseFolder: the text of the confirm button
  QStringList filters; // openFile(s), saveFile: name filters ("Tables (*.csv *.tsv)"); empty: any file
  bool operator==(const Request&) const = default;
};

// One existing file, any type unless filters are given; absent on cancel.
std::optional<QString> openFile(QWidget* parent, const QStringList& filters = {});
// Several existing files at once (files only, no folders), in the order the
// panel gives them; absent on cancel.
std::optional<QStringList> openFiles(QWidget* parent, const QStringList& filters = {});

// The filters of a panel that opens a table: comma-separated text,
// tab-separated text and plain text, all three first, then each alone.
QStringList tableFiles();
// The filter of a panel that opens or saves a PDF document.
QStringList pdfFiles();
// Where to save a new file, the name field preset to proposed; the dialog
// asks before an existing file is chosen. With filters (pdfFiles()) only
// those files are offered, and a name typed without an extension gets the
// proposed name's. Absent on cancel.
std::optional<QString> saveFile(QWidget* parent, const QString& proposed, const QStringList& filters = {});
// A folder (new folders may be made in the dialog); absent on cancel.
std::optional<QString> chooseFolder(QWidget* parent, const QString& prompt);

// For tests: while one lives, the functions above ask it instead.
class Fake : public StandIn<Fake> {
public:
  // The answers, first asked first served; an empty queue answers "cancel".
  std::deque<std::optional<QString>> answers;
  // The answers of openFiles, the same way.
  std::deque<std::optional<QStringList>> lists;
  std::vector<Request> asked;
};

} // namespace bc::app::FilePanels
