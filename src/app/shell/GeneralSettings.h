#pragma once
// The General tab: how the screens are coloured (one colour, a colour per
// screen, or a rainbow) with a preview, the order of the screen list, light
// or dark, and the user name written into the history. Every pick of
// colour, order or appearance is stored at once through Model::setStyle;
// the user name only on Return or "Save".

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <vector>

#include "app/shell/SettingsTab.h"
#include "app/widgets/KeyedRows.h"

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace bc {
struct Style;
}

namespace bc::app {

class ActionButton;
class ColorWell;

// One colour swatch of the single-colour grid: a filled circle with a ring
// when it is the chosen colour.
class Swatch : public QAbstractButton {
  Q_OBJECT

public:
  Swatch(QString name, std::string hex, QWidget* parent = nullptr);
  const std::string& hex() const { return hex_; }
  void setRinged(bool ringed);
  bool ringed() const { return ringed_; }
  QSize sizeHint() const override { return {34, 32}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::string hex_;
  bool ringed_ = false;
};

class GeneralSettings : public SettingsTab {
  Q_OBJECT

public:
  explicit GeneralSettings(Model& model, QWidget* parent = nullptr);

  // The controls, for tests and screenshots.
  struct OrderRow {
    QString name;
    ActionButton* up;
    ActionButton* down;
  };
  std::vector<QAbstractButton*> modeButtons() const;
  std::vector<Swatch*> swatches() const { return swatches_; }
  QWidget* singleBlock() const { return singleBlock_; }
  QWidget* sectionsBlock() const { return sectionsBlock_; }
  ColorWell* singleWell() const { return singleWell_; }
  QLineEdit* hexField() const { return hex_; }
  std::vector<ColorWell*> sectionWells() const;
  std::vector<QLabel*> previewIcons() const { return previewIcons_; }
  std::vector<OrderRow> orderRows() const;
  ActionButton* defaultsButton() const { return defaults_; }
  ActionButton* standardOrderButton() const { return standardOrder_; }
  QComboBox* appearancePicker() const { return appearance_; }
  QLineEdit* whoField() const { return who_; }
  ActionButton* saveWhoButton() const { return saveWho_; }

protected:
  void refresh() override;
  void appear() override;

private:
  QWidget* buildColours(QWidget* page);
  QWidget* buildOrder(QWidget* page);
  QWidget* buildAppearance(QWidget* page);
  QWidget* buildWho(QWidget* page);
  void fillSections();
  void fillPreview();
  void fillOrder();
  // Moves a screen by one place in the order.
  void move(const std::string& name, int by);
  // One change of the style, normalised, applied and stored.
  void change(const std::function<void(Style&)>& edit);
  void applyHex();
  void saveWho();

  QButtonGroup* modes_;
  std::vector<std::string> modeNames_;
  QWidget* singleBlock_;
  std::vector<Swatch*> swatches_;
  ColorWell* singleWell_;
  QLineEdit* hex_;
  struct ScreenColour {
    std::string name;
    QString title;
    QColor colour;
  };
  struct SectionCells {
    QLabel* name;
    ColorWell* well;
  };
  using SectionRows = KeyedRows<ScreenColour, SectionCells, std::string>;
  SectionRows* sectionsBlock_;
  QHBoxLayout* preview_;
  std::vector<QLabel*> previewIcons_;
  ActionButton* defaults_;
  struct OrderItem {
    std::string name;
    QColor colour;
    size_t index, count;
  };
  struct OrderCells {
    QLabel* icon;
    QLabel* title;
    ActionButton* up;
    ActionButton* down;
  };
  using OrderRows = KeyedRows<OrderItem, OrderCells, std::string>;
  OrderRows* order_;
  ActionButton* standardOrder_;
  QComboBox* appearance_;
  QLineEdit* who_;
  ActionButton* saveWho_;
};

} // namespace bc::app
