// The shelf-life box: one line per warning in the engine's order, orange for
// a lot expiring soon and red otherwise, on an orange tint; hidden, and so
// taking no room, when there is nothing to say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "app/catalogue/PartsView.h"
#include "app/catalogue/ShelfBox.h"
#include "app/widgets/Styles.h"
#include "app/widgets/Ui.h"
#include "catalogue/CatalogueTest.h"
#include "kit/FixedClock.h"
#include "kit/base/Words.h"

using namespace bc;
using namespace bc::app;

namespace {

// The tests fill lots directly in the database and read the box back through its list model. Those
// on the bare box call refresh() themselves; those that show a PartsView look at the box inside
// it, which the view has to keep up to date.
class ShelfBoxTest : public test::CatalogueTest {
protected:
  // All ages and days left in these tests are counted from this moment. Declared before the box,
  // so it is in place when the box is built.
  test::FixedClock clock{"2025-03-10T12:00:00Z"};
  ShelfBox box{model};
  int64_t shelf = place("Shelf");

  // An empty expiry stands for a lot without one, and no opening is stored as null.
  void lot(int64_t part, const std::string& expiry, std::optional<std::string> opened = std::nullopt) {
    store->db->query("INSERT INTO lots (part, place, qty, received, expiry, opened) VALUES (?, ?, 5, '2025-01-01', ?, ?)",
                     {part, shelf, expiry, opened});
  }
  // The hours may be a fraction, as the 168.5 below needs.
  void floorLife(int64_t part, double hours) { store->updatePart(part, {{"floor_life", hours}}); }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    auto* rows = box.lines()->model();
    for (int i = 0; i < rows->rowCount(); ++i) out.push_back(rows->index(i, 0).data().toString().toStdString());
    return out;
  }
  QColor colourOf(int line) { return box.lines()->model()->index(line, 0).data(Qt::ForegroundRole).value<QBrush>().color(); }
  static QColor tone(Styles::Tone t) { return Styles::color(t, QApplication::palette()); }
  static std::string kind(const std::string& k, const Words::Fill& fill) { return Words::t({"shelf_kinds", k}, fill); }
};

TEST_F(ShelfBoxTest, NothingToSayTakesNoRoom) {
  const int64_t p = part("Quiet");
  // A floor life alone gives no warning: it counts from the opening, and neither lot has been
  // opened.
  floorLife(p, 168);
  lot(p, "");           // neither an expiry nor an opening
  // 83 days ahead of the fixed clock.
  lot(p, "2025-06-01"); // expiring, but not soon
  box.refresh();
  EXPECT_TRUE(box.isHidden());
  EXPECT_TRUE(box.warnings().empty());

  PartsView view(model);
  view.resize(800, 500);
  view.show();
  view.start();
  EXPECT_TRUE(view.shelfBox()->isHidden());
  // A hidden widget gets no space from its layout, so the search field moves up to where the box
  // would be.
  EXPECT_EQ(view.searchField()->y(), 10) << "the bar starts at the top";
}

// Five parts give six lines, because Glue is both open too long and expiring soon and gets a line
// for each. The colon in the first part's name checks that a name is shown whole.
TEST_F(ShelfBoxTest, LinesTextsAndColours) {
  const int64_t old = part("Flux: no-clean"), soon = part("Paste"), open = part("MCU"), both = part("Glue");
  const int64_t halfLife = part("Sensor");
  lot(old, "2025-03-09");
  lot(soon, "2025-03-20");
  floorLife(open, 168);
  lot(open, "", "2025-03-02T04:00:00Z"); // 200 hours before now
  floorLife(halfLife, 168.5);
  lot(halfLife, "", "2025-03-02T04:00:00Z");
  floorLife(both, 24);
  // Opened nine days before now, which is 216 hours against a life of 24, and expiring in two
  // days.
  lot(both, "2025-03-12", "2025-03-01T12:00:00Z");
  box.refresh();

  EXPECT_FALSE(box.isHidden());
  EXPECT_EQ(box.heading()->text(), Ui::word("shelf_title"));
  // Gives every placeholder a value, so that a test line names only the ones its kind is about;
  // fill() lays those over these defaults.
  const Words::Fill none{{"date", ""}, {"days", "0"}, {"hours", "0"}, {"life", ""}};
  auto fill = [&](Words::Fill f) {
    Words::Fill all = none;
    for (auto& [k, v] : f) all[k] = v;
    return all;
  };
  // By kind (expired, open too long, expiring soon), then by name.
  const std::vector<std::string> want{
      "Flux: no-clean: " + kind("expired", fill({{"date", "2025-03-09"}})),
      "Glue: " + kind("open_too_long", fill({{"hours", "216"}, {"life", "24"}})),
      "MCU: " + kind("open_too_long", fill({{"hours", "200"}, {"life", "168"}})),
      "Sensor: " + kind("open_too_long", fill({{"hours", "200"}, {"life", "168.5"}})),
      "Glue: " + kind("expires_soon", fill({{"date", "2025-03-12"}, {"days", "2"}})),
      "Paste: " + kind("expires_soon", fill({{"date", "2025-03-20"}, {"days", "10"}})),
  };
  EXPECT_EQ(lines(), want);
  const QColor red = tone(Styles::Tone::red), orange = tone(Styles::Tone::orange);
  // One expired and three open too long in red, then the two expiring soon in orange.
  const std::vector<QColor> colours{red, red, red, red, orange, orange};
  for (int i = 0; i < int(colours.size()); ++i) EXPECT_EQ(colourOf(i), colours[size_t(i)]) << want[size_t(i)];
  // Every fill reaches the words, whichever a kind uses.
  EXPECT_NE(lines()[2].find("200"), std::string::npos);
  EXPECT_NE(lines()[5].find("10"), std::string::npos);
}

TEST_F(ShelfBoxTest, FollowsTheStoreAndHidesOnFailure) {
  const int64_t p = part("Paste");
  PartsView view(model);
  view.show();
  view.start();
  EXPECT_TRUE(view.shelfBox()->isHidden());
  // 1 March is nine days past, so the one lot gives one warning.
  model.attempt([&] { lot(p, "2025-03-01"); });
  test::pump();
  EXPECT_FALSE(view.shelfBox()->isHidden());
  EXPECT_EQ(view.shelfBox()->warnings().size(), 1u);

  // The drop goes past the model, so the box does not hear of it. Adding a part through the model
  // is what makes it read again, and that read fails with a warning still on show.
  store->db->exec("DROP TABLE lots");
  model.attempt([&] { part("Other"); });
  test::pump();
  EXPECT_TRUE(view.shelfBox()->isHidden());
  EXPECT_FALSE(model.problem()) << "nothing is reported";
}

TEST_F(ShelfBoxTest, DrawsAnOrangeTintInsideItsSideMargins) {
  lot(part("Paste"), "2025-03-01");
  box.refresh();
  box.resize(400, box.sizeHint().height());
  box.show();
  const QImage picture = box.grab().toImage();
  const QColor window = box.palette().color(QPalette::Window), orange = tone(Styles::Tone::orange);
  // Allows a difference of 2 in each channel, for rounding when the tint is blended.
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
  };
  // Blends from the window colour at 0 to full orange at 1. With k at 0.1, a channel of 1.0 in the
  // window and 0.5 in the orange becomes 0.95.
  auto mix = [&](double k) {
    return QColor::fromRgbF(float(window.redF() + (orange.redF() - window.redF()) * k),
                            float(window.greenF() + (orange.greenF() - window.greenF()) * k),
                            float(window.blueF() + (orange.blueF() - window.blueF()) * k));
  };
  const int middle = picture.height() / 2;
  // The samples at 4 and 14 pixels lie on either side of the tint's left edge.
  EXPECT_TRUE(near(picture.pixelColor(4, middle), window)) << "the side margin stays clear";
  EXPECT_TRUE(near(picture.pixelColor(14, middle), mix(0.1))) << "10 % orange inside";
  EXPECT_TRUE(near(picture.pixelColor(picture.width() - 4, middle), window));
}

TEST_F(ShelfBoxTest, ManyLinesScrollWithinTheBox) {
  for (int i = 0; i < 20; ++i) lot(part("Part " + std::to_string(i)), "2025-03-01");
  box.refresh();
  EXPECT_EQ(box.lines()->model()->rowCount(), 20) << "every warning is listed";
  // The first row's height serves for all, as each line holds one short text.
  const int line = box.lines()->sizeHintForRow(0);
  EXPECT_LT(box.lines()->height(), ShelfBox::visibleLines * line) << "the box keeps to six lines";
  // With the check above, the height lies between one row less than visibleLines and the full
  // number, so the box has grown to its limit and the other lines are reached by scrolling.
  EXPECT_GT(box.lines()->height(), (ShelfBox::visibleLines - 1) * line);
}

} // namespace
