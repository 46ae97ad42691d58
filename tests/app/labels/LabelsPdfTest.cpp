// The PDF files the labels screen makes, read back as a printer would see
// them: each page rendered with pdftoppm, and each label cell on it decoded
// with zbarimg on its own, so every code is where its label belongs.
// Skipped where the tools are not installed.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "app/widgets/FilePanels.h"
#include "app/widgets/Opener.h"
#include "kit/base/Number.h"
#include "labels/LabelsTest.h"

using namespace bc;
using namespace bc::app;

namespace {

constexpr int dpi = 300;

class LabelsPdfTest : public test::LabelsTest {
protected:
  FilePanels::Fake panels;
  Opener::Fake opened;
  test::Scratch files;

  void SetUp() override {
    for (const char* tool : {"pdftoppm", "zbarimg"})
      if (QStandardPaths::findExecutable(tool).isEmpty())
        GTEST_SKIP() << tool << " is not installed, so the labels cannot be read back";
  }

  static QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  // Makes the labels of what is ticked on the chosen stock, through the
  // save panel; the first page, rendered.
  QImage make(const std::string& name) {
    const QString pdf = QString::fromStdString(files.path(name + ".pdf"));
    panels.answers = {pdf};
    print().makeButton()->click();
    EXPECT_EQ(model.problem(), std::nullopt);
    const QString png = QString::fromStdString(files.path(name));
    run("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, png});
    return QImage(png + ".png");
  }

  // What zbar reads in each of the first cells of the page, in reading
  // order: one label at a time, cut out with a white margin around it.
  std::vector<std::string> codes(const QImage& page, const LabelStock& stock, size_t cells) {
    std::vector<std::string> out;
    const double px = dpi / 72.0;
    int n = 0;
    const auto grid = Labels::cells(stock);
    for (size_t i = 0; i < cells && i < grid.size(); ++i) {
      const auto& [x, y, w, h] = grid[i];
      const QRect cell(int(x * px), int(y * px), int(w * px), int(h * px));
      QImage label(cell.size() + QSize(80, 80), QImage::Format_RGB32);
      label.fill(Qt::white);
      QPainter(&label).drawImage(QPoint(40, 40), page.copy(cell));
      const QString file = QString::fromStdString(files.path("cell-" + std::to_string(n++) + ".png"));
      label.save(file);
      out.push_back(run("zbarimg", {"--raw", "-q", file}).toStdString());
    }
    return out;
  }

  // Every code zbar finds on the whole page, sorted.
  std::vector<std::string> pageCodes(const std::string& name) {
    const QString all = run("zbarimg", {"--raw", "-q", QString::fromStdString(files.path(name + ".png"))});
    std::vector<std::string> out;
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.push_back(line.toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(LabelsPdfTest, PartLabelsDecodeCellByCell) {
  const int64_t r = part("Resistor 10k", std::nullopt, "piece", "10k", "0603");
  const int64_t c = part("Capacitor 100nF", std::nullopt, "piece", "100n", "0402");
  const int64_t u = part("Dual op-amp", std::nullopt, "piece", "", "SOIC-8");
  store->setCount(r, place("Drawer 1"), 100, false);
  for (int64_t id : {u, r, c}) tick(id);
  type(print().copiesField(), "2");
  type(print().startField(), "3");
  const LabelStock stock = *screen().stock();
  ASSERT_EQ(stock.id, "avery-6467");

  const QImage page = make("parts");
  ASSERT_FALSE(page.isNull());
  const std::string P = "BC1:P";
  auto id = [&](int64_t v) { return P + Number::integer(v); };
  // Rows by name (Capacitor, Dual op-amp, Resistor), each twice, from the third cell on.
  EXPECT_EQ(codes(page, stock, 9), (std::vector<std::string>{"", "", id(c), id(c), id(u), id(u), id(r), id(r), ""}));
  std::vector<std::string> all = {id(c), id(c), id(u), id(u), id(r), id(r)};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(pageCodes("parts"), all) << "and nothing else on the page";
}

TEST_F(LabelsPdfTest, PlaceLabelsDecodeCellByCell) {
  const int64_t shelf = place("Shelf A");
  const int64_t box = store->addPlace("Box 3", shelf, "box");
  const int64_t bin = store->addPlace("Bin 12", box, "bin");
  const int64_t cabinet = place("Cabinet");
  store->setCount(part("LM358"), bin, 12, false);
  kind("places");
  pick(screen().stockPicker(), "a4-3x8-70x37");
  for (int64_t id : {bin, shelf, cabinet, box}) tick(id);
  const LabelStock stock = *screen().stock();

  const QImage page = make("places");
  ASSERT_FALSE(page.isNull());
  const std::string L = "BC1:L";
  auto id = [&](int64_t v) { return L + Number::integer(v); };
  // Tree order: Shelf A, Box 3, Bin 12, Cabinet.
  EXPECT_EQ(codes(page, stock, 5), (std::vector<std::string>{id(shelf), id(box), id(bin), id(cabinet), ""}));
  std::vector<std::string> all = {id(shelf), id(box), id(bin), id(cabinet)};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(pageCodes("places"), all) << "and nothing else on the page";
}

} // namespace
