#include "app/widgets/PickerNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace bc::app::PickerNames {

namespace {

// Qt's own reading of a picker (its menu and its field as children, opening
// the menu as its action), with the name read as every other control's is.
class PickerReading : public QAccessibleWidget {
public:
  explicit PickerReading(QComboBox* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

  QComboBox* picker() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    return picker()->isEditable() ? picker()->lineEdit()->text() : picker()->currentText();
  }

  int childCount() const override { return picker()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(picker()->view());
    if (index == 1 && picker()->isEditable()) return QAccessible::queryAccessibleInterface(picker()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == picker()->view()) return 0;
    if (picker()->isEditable() && child->object() == picker()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* field = picker()->isEditable() ? picker()->lineEdit() : nullptr;
    if (field && QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).contains(x, y)) return child(1);
    return nullptr;
  }
  // An editable picker passes its focus to its field.
  QAccessibleInterface* focusChild() const override { return picker()->isEditable() ? child(1) : nullptr; }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return;
    if (picker()->view()->isVisible())
      picker()->hidePopup();
    else
      picker()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Asked per class from the most derived up: answering for "QComboBox"
// reads every picker, whatever it derives as, before Qt's own reading.
QAccessibleInterface* readPicker(const QString& className, QObject* object) {
  if (className != QLatin1String("QComboBox")) return nullptr;
  auto* picker = qobject_cast<QComboBox*>(object);
  return picker ? new PickerReading(picker) : nullptr;
}

} // namespace

void install() {
  static const bool installed = [] {
    QAccessible::installFactory(&readPicker);
    return true;
  }();
  (void)installed;
}

} // namespace bc::app::PickerNames
