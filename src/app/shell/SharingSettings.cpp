/*
 * Builds a scrolled page with a hosting half above a joining half, then keeps both in step with
 * the model. Clicks only call model operations, and refresh() writes the resulting state back into
 * the controls from the model and the stored share settings. appear() touches just the two join
 * fields, and updateJoin() follows their text to switch the join button. The page holds no sharing
 * state of its own, so what it shows is as recent as the last refresh().
 */
#include "app/shell/SharingSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/model/Model.h"
#include "app/widgets/ActionButton.h"
#include "app/widgets/Trim.h"
#include "app/widgets/Ui.h"
#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/share/Share.h"

namespace bc::app {

using Ui::word;

SharingSettings::SharingSettings(Model& model, QWidget* parent) : SettingsTab(model, parent) {
  QVBoxLayout* column = Ui::scrollColumn(this, 14);
  // The layout's parent widget is the scrolled page inside this tab; the controls are created on
  // it so that they scroll together.
  QWidget* page = column->parentWidget();
  column->addWidget(Ui::note(word("share_intro"), page));
  column->addWidget(Ui::headline(word("share_title"), page));
  share_ = new QCheckBox(word("share_on"), page);
  column->addWidget(share_);

  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(new QLabel(word("share_key"), page));
  key_ = Ui::selectable(QString(), page);
  Styles::font(key_, Styles::Font::monospace);
  keyRow->addWidget(key_);
  newKey_ = ActionButton::acting(word("share_new_key"), page);
  keyRow->addWidget(newKey_);
  keyRow->addStretch(1);
  column->addLayout(keyRow);
  addresses_ = Ui::selectable(QString(), page);
  addresses_->setWordWrap(true);
  column->addWidget(addresses_);

  column->addWidget(Ui::divider(page));
  column->addWidget(Ui::headline(word("join_title"), page));

  // This row and joinFields_ follow each other in the column and stand for opposite states:
  // refresh() shows one and hides the other, so neither needs a visibility set here.
  joinedRow_ = new QWidget(page);
  auto* joinedColumn = Ui::column(joinedRow_, 14);
  joined_ = Ui::label(QString(), joinedRow_, Styles::Tone::primary, Styles::Font::body, true);
  joinedColumn->addWidget(joined_);
  auto* leaveRow = new QHBoxLayout;
  leave_ = ActionButton::acting(word("join_leave"), joinedRow_);
  leaveRow->addWidget(leave_);
  leaveRow->addStretch(1);
  joinedColumn->addLayout(leaveRow);
  column->addWidget(joinedRow_);

  joinFields_ = new QWidget(page);
  auto* fields = Ui::column(joinFields_, 14);
  address_ = new QLineEdit(joinFields_);
  address_->setPlaceholderText(word("join_address"));
  address_->setAccessibleName(word("join_address")); // a placeholder is no name to a screen reader
  address_->setFixedWidth(300);
  joinKey_ = new QLineEdit(joinFields_);
  joinKey_->setPlaceholderText(word("join_key"));
  joinKey_->setAccessibleName(word("join_key"));
  joinKey_->setFixedWidth(300);
  auto* goRow = new QHBoxLayout;
  join_ = ActionButton::acting(word("join_go"), joinFields_);
  goRow->addWidget(join_);
  goRow->addStretch(1);
  fields->addWidget(address_);
  fields->addWidget(joinKey_);
  fields->addLayout(goRow);
  column->addWidget(joinFields_);

  // clicked, not toggled: only the user's own click starts or stops sharing.
  connect(share_, &QCheckBox::clicked, this, [this](bool on) {
    if (on)
      this->model().startSharing();
    else
      this->model().stopSharing();
    // A failed start leaves sharing off: the box shows what is.
    share_->setChecked(this->model().sharingOn());
  });
  connect(newKey_, &QPushButton::clicked, this, [this] { this->model().newKey(); });
  connect(join_, &QPushButton::clicked, this, [this] {
    // The button's enabled state doubles as the check that both fields are filled, so a clicked
    // signal arriving while one is blank joins nothing.
    if (!join_->isEnabled()) return;
    this->model().join(address_->text().toStdString(), joinKey_->text().toStdString());
  });
  connect(leave_, &QPushButton::clicked, this, [this] { this->model().leave(); });
  connect(address_, &QLineEdit::textChanged, this, &SharingSettings::updateJoin);
  connect(joinKey_, &QLineEdit::textChanged, this, &SharingSettings::updateJoin);
  // These two signals cover the states that can change outside this tab's own clicks: the joined
  // host and whether sharing is on.
  refresher().follow(&model, &Model::joinedChanged);
  refresher().follow(&model, &Model::sharingOnChanged);
  // Both fields start empty and no textChanged has fired yet, so the button's first state has to
  // be set by hand.
  updateJoin();
}

// With addresses "a" and "b" and port 80 this gives "a:80 or b:80"; one address gives "a:80" with
// no separator. refresh() handles the empty list itself and does not call this for it.
std::string SharingSettings::addressesText(const std::vector<std::string>& addresses, int64_t port) {
  std::vector<std::string> each;
  for (const auto& address : addresses) each.push_back(address + ":" + Number::integer(port));
  return Text::join(each, " or ");
}

void SharingSettings::updateJoin() {
  join_->setEnabled(!Trim::isBlank(address_->text()) && !Trim::isBlank(joinKey_->text()));
}

void SharingSettings::appear() {
  // Empty fields take the host last joined; typed text stays.
  const UISettings settings = UISettings::load();
  // Each field is tested by itself, so a typed address can stand beside a remembered key.
  // setText() emits textChanged, which runs updateJoin(), so the button follows without a call
  // here.
  if (settings.join) {
    if (address_->text().isEmpty()) address_->setText(Ui::text(settings.join->address));
    if (joinKey_->text().isEmpty()) joinKey_->setText(Ui::text(settings.join->key));
  }
}

void SharingSettings::refresh() {
  const ShareSettings share = UISettings::shareSettings();
  key_->setText(Ui::text(share.key));
  share_->setChecked(model().sharingOn());
  // While a store from another machine is in use, the box still shows the state but cannot be
  // clicked; leaving that store makes it usable again at the next refresh.
  share_->setEnabled(!model().joined());
  // The addresses are asked for anew at each refresh and shown whether or not sharing is on.
  const auto addresses = Share::addresses();
  if (addresses.empty()) {
    addresses_->setText(word("share_no_address"));
    // Both branches set the tone because the label is reused: without the other call it would stay
    // grey after an address turns up.
    Styles::tone(addresses_, Styles::Tone::secondary);
  } else {
    addresses_->setText(word("share_join_with", {{"address", addressesText(addresses, share.port)}}));
    Styles::tone(addresses_, Styles::Tone::primary);
  }

  const auto& joined = model().joined();
  joinedRow_->setVisible(joined.has_value());
  joinFields_->setVisible(!joined);
  if (joined) {
    std::string company;
    // Reading the name can throw. It then stays empty, and the row still shows the address and the
    // button to leave.
    try {
      company = model().store()->company();
    } catch (...) {
    }
    joined_->setText(word("join_joined", {{"company", company}, {"address", *joined}}));
  }
}

} // namespace bc::app
