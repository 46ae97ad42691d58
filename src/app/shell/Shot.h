#pragma once
// Screenshot mode, for looking at the program as users will: with BC_SHOT
// set to a PNG path, the program saves a picture of its window once it is
// shown and settled, then quits. It changes nothing that is stored.
//
//   BC_SHOT=out.png        the file to write
//   BC_SHOT_SIZE=min       the main window at its minimum size (or WxH;
//                          the default size otherwise)
//   BC_SHOT_APPEARANCE=light|dark   shown so for this run only
//   BC_SHOT_SETTINGS=<tab> shoot the settings window on that tab instead
//   BC_SHOT_SHEET=start    with the start sheet open over the main window
//   BC_SHOT_DELAY=ms       how long to let it settle (default 600)
//   BC_SHOT_SCROLL=px      the open sheets scrolled down by px ("end": to
//                          their end), to see what lies below the fold

#include <QObject>
#include <optional>
#include <string>

namespace bc::app {

class App;

namespace Shot {

struct Options {
  std::string path;
  std::string size;
  std::string appearance;
  std::string settingsTab;
  std::string sheet;
  int delay = 600;
  std::string scroll;
};

// The options of the environment, when BC_SHOT is set.
std::optional<Options> fromEnvironment();
// Sets the window up as asked and schedules the picture and the quit.
void arrange(App& app, const Options& options);

} // namespace Shot

} // namespace bc::app
