#pragma once
// A confirmation alert behind one seam: the program shows a window-modal
// alert; a test puts an Ask::Fake in place, which answers from a queue and
// records what was asked.
//
// How a screen uses it (the build-anyway question of the kits screen):
//   Ask::confirm(this, model_, {word("kit_build"), word("kit_short_ask", fill), word("kit_build")},
//                [this] { build(/*allowShort=*/true); });
// The alert does not block: confirm returns at once, and onConfirm runs
// later, only when the confirming button is chosen. Its buttons are the
// word "cancel" (also Escape, Return and closing the alert: the safe answer
// is the default) and the confirming one. The question is about the open
// store: when another store is opened the alert closes as cancel does.
//
// In a test:
//   Ask::Fake ask;  ask.answers = {true};  ...click build...;  ask.asked[0].message

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "app/widgets/StandIn.h"

class QWidget;

namespace bc::app {
class Model;
}

namespace bc::app::Ask {

struct Question {
  QString title;
  QString message;
  QString confirm; // the confirming button's text
  bool operator==(const Question&) const = default;
};

void confirm(QWidget* parent, Model& model, const Question& question, std::function<void()> onConfirm);

// The width of the alert's text, so that a list of names reads in a few lines.
constexpr int textWidth = 420;

// For tests: while one lives, confirm asks it instead; an empty queue
// answers cancel. Answers come at once, inside confirm.
class Fake : public StandIn<Fake> {
public:
  std::deque<bool> answers;
  std::vector<Question> asked;
};

} // namespace bc::app::Ask
