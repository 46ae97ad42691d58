#pragma once
// A sheet: the window-modal dialog in which a screen adds or edits one row.
//
// How a sheet uses it: derive, and in the constructor fill what the base
// made: form() gets the fields, addSection() the parts below the form
// (a Section, a grid, a note), and the bottom row gets its buttons through
// addLeadingButton (Remove), addCancelButton and addPrimaryButton (Save,
// Add). Read the edited row once in the constructor; re-read the lists the
// sheet shows in refresh(), which runs when the sheet opens and once per
// burst of changes while it is open. Save in one model().attempt(...) and
// then accept() (close) whatever the outcome.
//
//   PlaceSheet::PlaceSheet(Model& model, std::optional<int64_t> inside, QWidget* parent)
//       : Sheet(model, Ui::word("add_place"), {440}, parent) {
//     name_ = new QLineEdit(this);
//     form()->addRow(Ui::word({"place_labels", "name"}), name_);
//     addCancelButton();
//     add_ = addPrimaryButton(Ui::word("add"));
//     connect(add_, &QPushButton::clicked, this, &PlaceSheet::add);
//   }
//
// What every sheet does the same: the title in the second-level title font,
// the width given once, 20 around and the spacing between its parts; Return
// in a field neither saves nor closes it (no default button); Escape
// cancels; the focus is in the first field when it opens (the first text
// field of the form unless setFirstField names another); Tab goes through
// the sheet top to bottom, the button row last, whenever its rows were made
// (see focusOrder); and when another store is opened the sheet closes
// as Cancel does, since what it would save belongs to the store it was
// opened on. A screen opens its sheets through SheetHost.

#include <QDialog>
#include <QPointer>

class QFormLayout;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace bc::app {

class ActionButton;
class Model;
class Refresher;

class Sheet : public QDialog {
  Q_OBJECT

public:
  // The width, the space between the parts of the column, and the height:
  // with no heights the sheet is as tall as its content; with them the
  // content scrolls and the sheet is as tall as the content between least
  // and ideal (never taller than the window it covers), at most most.
  struct Shape {
    int width = 440;
    int spacing = 12;
    int leastHeight = 0;
    int idealHeight = 0;
    int mostHeight = 0;
  };

  Sheet(Model& model, const QString& title, Shape shape, QWidget* parent = nullptr);

  Model& model() const { return model_; }
  QLabel* title() const { return title_; }
  // The form below the title: labels right-aligned, fields growing.
  QFormLayout* form() const { return form_; }
  // The widget the sheet's own widgets are made in (the scrolled content of
  // a scrolling sheet); every add below parents to it.
  QWidget* content() const { return content_; }
  // Adds a part below the form and the parts added before it.
  void addSection(QWidget* section);
  // Buttons of the bottom row: leading ones at the left edge, then space,
  // then cancel (word "cancel": closes, saving nothing) and the primary
  // button (filled with the accent) at the right.
  ActionButton* addLeadingButton(const QString& text);
  ActionButton* addCancelButton();
  ActionButton* addPrimaryButton(const QString& text);
  // The field that has the focus when the sheet opens.
  void setFirstField(QWidget* field) { firstField_ = field; }
  QWidget* firstField() const;
  // Whether the sheet closes as Cancel does when another store is opened
  // (the default). Only a sheet that writes nothing into the open store
  // stays (the start sheet, which makes a store of its own).
  void setClosesWithStore(bool closes) { closesWithStore_ = closes; }

  // The widgets Tab and Shift+Tab go through, in the order of the sheet's
  // layout: the form row by row, the sections, then the button row; a grid
  // row by row. Rows made later (custom fields, the lines of a list) take
  // their place by where they are laid out, not by when they were made, as
  // Qt's own focus chain would have it. Hidden and disabled widgets are in
  // it too, and skipped while so.
  QList<QWidget*> focusOrder() const;
  // The one exception to the layout's order: a widget laid out among the
  // fields that Tab reaches after the sections, just before the button row.
  // For one that shows and hides while the user types (a link beside a
  // field), so the fields after it keep their place in the order.
  void setTabBeforeButtons(QWidget* widget) { beforeButtons_.append(widget); }

  Refresher& refresher() const { return *refresher_; }

protected:
  // Re-reads the lists the sheet shows (not the edited row).
  virtual void refresh() {}
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void fitHeight();
  void placeOverWindow();

  Model& model_;
  Shape shape_;
  QWidget* content_;
  QLabel* title_;
  QFormLayout* form_;
  QVBoxLayout* sections_;
  QHBoxLayout* buttons_;
  int leading_ = 0; // leading buttons placed so far
  QWidget* firstField_ = nullptr;
  QList<QPointer<QWidget>> beforeButtons_;
  bool opened_ = false;
  bool closesWithStore_ = true;
  Refresher* refresher_;
};

// A part of a sheet or screen that reads its own lists: the part sheet's
// stock, use, lots, nicknames, packs and substitutes, the receipts box, the
// year export box, the supplier-document box, the label print box.
//
// How it is used: derive, build the widgets in the constructor under the
// optional heading (column() is the place for them), and re-read in
// refresh(). It refreshes when first shown and once per burst of changes
// while shown, on its own; its owner only places it (Sheet::addSection, or a
// screen's layout). It is not a screen and includes none.
class Section : public QWidget {
  Q_OBJECT

public:
  // A heading in the headline font above the content, when not empty.
  Section(Model& model, const QString& heading, QWidget* parent = nullptr);

  Model& model() const { return model_; }
  QLabel* heading() const { return heading_; }
  // The column under the heading: no margins, 6 between its items.
  QVBoxLayout* column() const { return column_; }
  Refresher& refresher() const { return *refresher_; }

protected:
  virtual void refresh() = 0;

private:
  Model& model_;
  QLabel* heading_ = nullptr;
  QVBoxLayout* column_;
  Refresher* refresher_;
};

} // namespace bc::app
