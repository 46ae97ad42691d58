/*
 * Shows the screen's title centred in a secondary tone, set once in the constructor, so a later
 * change of the model does not alter it.
 */
#include "app/shell/PlaceholderScreen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/Styles.h"

namespace bc::app {

PlaceholderScreen::PlaceholderScreen(Model& model, Screen screen, QWidget* parent)
    : ScreenBase(model, parent), screen_(screen) {
  auto* name = new QLabel(QString::fromStdString(Screens::title(screen)), this);
  name->setObjectName("placeholderName");
  name->setAlignment(Qt::AlignCenter);
  Styles::font(name, Styles::Font::title);
  Styles::tone(name, Styles::Tone::secondary);
  auto* layout = new QVBoxLayout(this);
  // The stretch lets the label's cell fill the height, which centres it.
  layout->addWidget(name, 1, Qt::AlignCenter);
}

} // namespace bc::app
