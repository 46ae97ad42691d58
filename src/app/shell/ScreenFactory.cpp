#include "app/shell/ScreenFactory.h"

#include "app/catalogue/PartsView.h"
#include "app/shell/PlaceholderScreen.h"
#include "app/stock/CheckView.h"
#include "app/stock/KitsView.h"

namespace bc::app::ScreenFactory {

// One line per screen. A screen that is built replaces its placeholder line
// with its own constructor (and includes its header above), e.g.
//   case Screen::parts: return new PartsView(model, parent);
ScreenBase* make(Screen screen, Model& model, QWidget* parent) {
  switch (screen) {
  case Screen::parts: return new PartsView(model, parent);
  case Screen::check: return new CheckView(model, parent);
  case Screen::kits: return new KitsView(model, parent);
  case Screen::buy: return new PlaceholderScreen(model, screen, parent);
  case Screen::receive: return new PlaceholderScreen(model, screen, parent);
  case Screen::labels: return new PlaceholderScreen(model, screen, parent);
  case Screen::count: return new PlaceholderScreen(model, screen, parent);
  case Screen::places: return new PlaceholderScreen(model, screen, parent);
  case Screen::fields: return new PlaceholderScreen(model, screen, parent);
  case Screen::vendors: return new PlaceholderScreen(model, screen, parent);
  case Screen::import: return new PlaceholderScreen(model, screen, parent);
  }
  return new PlaceholderScreen(model, screen, parent);
}

} // namespace bc::app::ScreenFactory
