#include <algorithm>
#include <cmath>

#include "kit/base/Number.h"
#include "kit/base/Text.h"
#include "kit/base/Words.h"
#include "kit/labels/Labels.h"
#include "kit/labels/QR.h"

namespace bc::Labels {
namespace {

// Space kept free inside a label on every side, points.
constexpr double pad = 2.88;

// Plain ASCII without carriage returns is one character per byte; anything
// else is counted in user-perceived characters.
bool simple(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return false;
  return true;
}

size_t characters(const std::string& s) { return simple(s) ? s.size() : Text::graphemeCount(s); }

// The first n characters of a text that has more than n.
std::string firstCharacters(const std::string& s, size_t n) {
  if (simple(s)) return s.substr(0, n);
  auto all = Text::graphemes(s);
  std::string out;
  for (size_t i = 0; i < n && i < all.size(); ++i) out += all[i];
  return out;
}

// The character budget of a width at a font size: the Helvetica average of
// 0.55 em per character, and at least one character.
double budget(double width, double size) {
  double b = std::floor(width / (0.55 * size) + 0.01);
  return b >= 2 ? b : 1;  // also 1 when the division gives no number
}

// A text longer than the budget as its first budget − 1 characters and "…".
std::string cut(const std::string& text, size_t count, double b) {
  if (double(count) <= b) return text;
  return firstCharacters(text, size_t(b) - 1) + "\u2026";
}

// A place path longer than the budget: the first name, " › … › " and as many
// of the last names as fit, so that labels of neighbouring places differ by
// their own names; when even the last name does not fit beside the first, the
// last name alone, cut at its end.
std::string shortPath(const std::vector<std::string>& names, double b) {
  const std::string sep = " \u203A ";
  if (names.size() >= 3) {
    const size_t head = characters(names.front()) + 7;  // the first name and " › … › "
    size_t tail = 0, first = names.size();
    // At least one name in the middle gives way to "…".
    while (first > 2) {
      const size_t more = characters(names[first - 1]) + (tail > 0 ? 3 : 0);
      if (double(head + tail + more) > b) break;
      tail += more;
      --first;
    }
    if (first < names.size()) {
      std::string out = names.front() + sep + "\u2026";
      for (size_t i = first; i < names.size(); ++i) out += sep + names[i];
      return out;
    }
  }
  return cut(names.back(), characters(names.back()), b);
}

// Drawing needs a stock it can draw; the refusal names the stock and its first problem.
void checkReady(const LabelStock& stock) {
  if (ready(stock)) return;
  const std::string reason = problemText(problems(stock).front());
  throw SQLError(stock.name.empty() ? reason : stock.name + ": " + reason);
}

// A nudge in points; refused when it is not a finite number of millimetres
// within the limit, so it can never carry a page off to infinity.
std::pair<double, double> nudgePoints(Nudge nudge) {
  for (double v : {nudge.first, nudge.second})
    if (!(std::fabs(v) <= maxNudge)) throw SQLError(Words::t("labels_nudge_bad", {{"max", Words::number(maxNudge)}}));
  return {nudge.first * mm, nudge.second * mm};
}

std::pair<double, double> roundedPage(const LabelStock& stock) {
  auto [w, h] = pageSize(stock);
  return {r2(w), r2(h)};
}

void appendLabel(std::vector<LabelOp>& ops, const LabelItem& item, double x, double y, double w, double h, double dx,
                 double dy) {
  const double ih = h - 5.76;
  double tx, tw;
  if (item.code) {
    const QR::Matrix m = QR::encode(*item.code);
    const double module = ih / double(m.size());
    const double left = x + pad, top = y + pad;
    const double mh = r2(module);
    for (size_t r = 0; r < m.size(); ++r) {
      const double yr = r2(double(r) * module + top + dy);
      const auto& row = m[r];
      for (size_t i = 0; i < row.size();) {
        if (!row[i]) {
          ++i;
          continue;
        }
        size_t k = i;
        while (k < row.size() && row[k]) ++k;
        ops.emplace_back(LabelBox{r2(double(i) * module + left + dx), yr, r2(double(k - i) * module), mh});
        i = k;
      }
    }
    tx = x + pad + ih + pad;
    tw = w - (8.64 + ih);
  } else {
    tx = x + pad;
    tw = w - 5.76;
  }

  // An item without lines prints as one empty line: the code alone.
  static const std::vector<std::string> noLines{std::string()};
  const auto& lines = item.lines.empty() ? noLines : item.lines;
  std::vector<size_t> counts;
  counts.reserve(lines.size());
  size_t widest = 0;
  for (const auto& line : lines) {
    counts.push_back(characters(line));
    widest = std::max(widest, counts.back());
  }
  const double a = ih / (1.15 * double(lines.size()));
  const double b = tw / (0.55 * double(widest <= 1 ? 1 : widest));
  const double size = down2(a < 6 ? a : std::min(11.0, std::max(6.0, std::min(a, b))));
  const double fits = budget(tw, size);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const auto path = item.paths.find(i);
    const bool shorten = path != item.paths.end() && !path->second.empty() && double(counts[i]) > fits;
    std::string text = shorten ? shortPath(path->second, fits) : cut(lines[i], counts[i], fits);
    ops.emplace_back(LabelText{r2(dx + tx), r2(double(i) * (1.15 * size) + (y + pad) + size + dy), size,
                               std::move(text), i == 0});
  }
}

} // namespace

double r2(double v) { return std::floor(v * 100 + 0.5) / 100; }

double down2(double v) { return std::floor(v * 100) / 100; }

std::pair<double, double> pageSize(const LabelStock& stock) {
  if (stock.kind == "roll") return {72 * stock.labelW.value_or(0), 72 * stock.labelH.value_or(0)};
  return {72 * stock.pageW.value_or(0), 72 * stock.pageH.value_or(0)};
}

std::vector<LabelCell> cells(const LabelStock& stock) {
  if (!ready(stock)) return {};
  const double w = r2(72 * *stock.labelW), h = r2(72 * *stock.labelH);
  if (stock.kind == "roll") return {{0, 0, w, h}};
  std::vector<LabelCell> out;
  out.reserve(size_t(*stock.rows * *stock.cols));
  for (int64_t i = 0; i < *stock.rows; ++i) {
    for (int64_t j = 0; j < *stock.cols; ++j) {
      out.push_back({r2(((*stock.gapX + *stock.labelW) * double(j) + *stock.left) * 72),
                     r2(((*stock.gapY + *stock.labelH) * double(i) + *stock.top) * 72), w, h});
    }
  }
  return out;
}

std::vector<LabelOp> labelOps(const LabelItem& item, double x, double y, double w, double h, double dx, double dy) {
  std::vector<LabelOp> ops;
  appendLabel(ops, item, x, y, w, h, dx, dy);
  return ops;
}

std::vector<LabelPage> draw(const LabelStock& stock, const std::vector<LabelItem>& items, int64_t copies,
                            int64_t start, Nudge nudge) {
  checkReady(stock);
  const auto [dx, dy] = nudgePoints(nudge);
  if (copies > maxCopies) throw SQLError(Words::t("labels_copies_max", {{"max", Number::integer(maxCopies)}}));
  if (items.empty()) return {};
  const int64_t each = std::max<int64_t>(copies, 1);
  if (int64_t(items.size()) > maxLabels / each)
    throw SQLError(Words::t("labels_too_many", {{"max", Number::integer(maxLabels)}}));

  const auto [w, h] = roundedPage(stock);
  const auto grid = cells(stock);
  const size_t n = grid.size();
  size_t cell = start >= 1 ? std::min<size_t>(size_t(start), n - 1) : 0;

  std::vector<LabelPage> pages;
  for (const auto& item : items) {
    for (int64_t c = 0; c < each; ++c) {
      if (pages.empty()) {
        pages.push_back({w, h, {}});
      } else if (cell >= n) {
        pages.push_back({w, h, {}});
        cell = 0;
      }
      const auto& [x, y, cw, ch] = grid[cell];
      appendLabel(pages.back().ops, item, x, y, cw, ch, dx, dy);
      ++cell;
    }
  }
  return pages;
}

LabelPage testPage(const LabelStock& stock, const std::string& text, Nudge nudge) {
  checkReady(stock);
  const auto [dx, dy] = nudgePoints(nudge);
  const auto [W, H] = pageSize(stock);
  LabelPage page{r2(W), r2(H), {}};
  auto line = [&](double x1, double y1, double x2, double y2, double width) {
    page.ops.emplace_back(LabelLine{r2(x1), r2(y1), r2(x2), r2(y2), width});
  };
  auto label = [&](double x, double y, double size, std::string s) {
    page.ops.emplace_back(LabelText{x, y, size, std::move(s), false});
  };

  const auto grid = cells(stock);
  for (const auto& [x, y, cw, ch] : grid) {
    const double x1 = x + dx, y1 = y + dy;
    line(x1, y1, x1 + cw, y1, 0.5);
    line(x1 + cw, y1, x1 + cw, y1 + ch, 0.5);
    line(x1, y1 + ch, x1 + cw, y1 + ch, 0.5);
    line(x1, y1, x1, y1 + ch, 0.5);
  }

  if (stock.kind != "sheet") {
    label(4, r2(H * 0.5), 7, fit(stock.name, W - 8, 7));
    return page;
  }

  // Millimetre rulers across the first label's left and top edges.
  const auto& [x, y, cw, ch] = grid.front();
  const double x1 = x + dx, y1 = y + dy, cx = x1 + cw / 2, cy = y1 + ch / 2;
  for (int k = -5; k <= 5; ++k) {
    const double t = (k == -5 || k == 0 || k == 5) ? 3.0 : 1.5;
    line(x1 + k * mm, cy - t, x1 + k * mm, cy + t, 0.3);
    line(cx - t, y1 + k * mm, cx + t, y1 + k * mm, 0.3);
  }
  line(x1 - 5 * mm, cy, x1 + 5 * mm, cy, 0.3);
  line(cx, y1 - 5 * mm, cx, y1 + 5 * mm, 0.3);
  for (int k : {-5, 0, 5}) {
    const std::string number = (k > 0 ? "+" : "") + Number::integer(k);
    label(r2(x1 + k * mm - 3), r2(cy + 9), 5, number);
    label(r2(cx + 5), r2(y1 + k * mm + 2), 5, number);
  }

  const auto lines = wrap(text, int64_t(std::floor((W - 72) / 4.95)));
  for (size_t j = 0; j < lines.size(); ++j) label(36, r2(double(j) * 9 * 1.3 + H * 0.5), 9, lines[j]);
  return page;
}

std::string fit(const std::string& text, double width, double size) {
  return cut(text, characters(text), budget(width, size));
}

std::vector<std::string> wrap(const std::string& text, int64_t limit) {
  std::vector<std::string> lines;
  std::string current;
  size_t currentCount = 0;
  for (auto& word : Text::split(text, ' ')) {
    if (word.empty()) continue;
    const size_t count = characters(word);
    if (current.empty()) {
      current = std::move(word);
      currentCount = count;
    } else if (int64_t(currentCount + 1 + count) <= limit) {
      current += ' ';
      current += word;
      currentCount += 1 + count;
    } else {
      lines.push_back(std::move(current));
      current = std::move(word);
      currentCount = count;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

} // namespace bc::Labels
