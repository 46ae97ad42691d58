#pragma once
// The open, save and folder panels, behind one seam: the program shows the
// platform's file dialogs, each starting in the user's home folder; a test puts a FilePanels::Fake in their place,
// which answers from a queue and records what was asked, so no test ever
// blocks on a dialog.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

#include "app/widgets/StandIn.h"

namespace bc::app::FilePanels {

enum class Kind { openFile, saveFile, chooseFolder };

struct Request {
  Kind kind = Kind::openFile;
  QString proposed;    // saveFile: the proposed file name
  QString prompt;      // chooseFolder: the text of the confirm button
  QStringList filters; // openFile: name filters ("Tables (*.csv *.tsv)"); empty: any file
  bool operator==(const Request&) const = default;
};

// One existing file, any type unless filters are given; absent on cancel.
std::optional<QString> openFile(QWidget* parent, const QStringList& filters = {});
// Where to save a new file, the name field preset to proposed; the dialog
// asks before an existing file is chosen. Absent on cancel.
std::optional<QString> saveFile(QWidget* parent, const QString& proposed);
// A folder (new folders may be made in the dialog); absent on cancel.
std::optional<QString> chooseFolder(QWidget* parent, const QString& prompt);

// For tests: while one lives, the functions above ask it instead.
class Fake : public StandIn<Fake> {
public:
  // The answers, first asked first served; an empty queue answers "cancel".
  std::deque<std::optional<QString>> answers;
  std::vector<Request> asked;
};

} // namespace bc::app::FilePanels
