#include "app/shell/ScreenFactory.h"

#include "app/buy/BuyView.h"
#include "app/buy/ReceiveView.h"
#include "app/buy/VendorsView.h"
#include "app/catalogue/FieldsView.h"
#include "app/catalogue/ImportView.h"
#include "app/catalogue/PartsView.h"
#include "app/catalogue/PlacesView.h"
#include "app/labels/LabelsView.h"
#include "app/shell/PlaceholderScreen.h"
#include "app/stock/CheckView.h"
#include "app/stock/CountView.h"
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
  case Screen::buy: return new BuyView(model, parent);
  case Screen::receive: return new ReceiveView(model, parent);
  case Screen::labels: return new LabelsView(model, parent);
  case Screen::count: return new CountView(model, parent);
  case Screen::places: return new PlacesView(model, parent);
  case Screen::fields: return new FieldsView(model, parent);
  case Screen::vendors: return new VendorsView(model, parent);
  case Screen::import: return new ImportView(model, parent);
  }
  return new PlaceholderScreen(model, screen, parent);
}

} // namespace bc::app::ScreenFactory
