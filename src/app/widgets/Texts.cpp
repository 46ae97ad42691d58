/*
 * Turns stored values into what cells, titles and tooltips show, keeping no state between calls.
 * Names and units arrive as UTF-8 and leave as QString through Ui::text. The two functions at the
 * end take finished QStrings and counter what Qt would read into them: shortcut marks and markup.
 */
#include "app/widgets/Texts.h"

#include <QTextDocument>
#include <algorithm>

#include "app/widgets/Ui.h"
#include "kit/base/Words.h"
#include "kit/store/Store.h"

namespace bc::app::Texts {

QString unit(const std::string& unit) {
  // Straight from the table: this runs for every unit cell drawn.
  const auto& all = Words::all();
  // A missing group, an unknown unit or an entry that is no string falls through to the unit as
  // stored.
  auto units = all.find("units");
  if (units != all.end() && units->is_object()) {
    auto entry = units->find(unit);
    if (entry != units->end() && entry->is_string()) return Ui::text(entry->get_ref<const std::string&>());
  }
  return Ui::text(unit);
}

QString placePath(const std::vector<std::string>& path) {
  QStringList names;
  names.reserve(qsizetype(path.size()));
  for (const auto& name : path) names.push_back(Ui::text(name));
  return names.join(pathSeparator);
}

QString indented(const std::string& name, int depth) {
  // Depth 2 gives six blanks; a negative depth counts as 0.
  return QString(qsizetype(std::max(depth, 0)) * 3, QLatin1Char(' ')) + Ui::text(name);
}

QString packOption(const PackRow& pack) {
  const Words::Fill fill{{"vendor", pack.vendorName}, {"label", pack.label}, {"size", Words::number(pack.size)}};
  return Ui::word(pack.label.empty() ? "pack_option_plain" : "pack_option", fill);
}

QColor statusColour(const std::string& status) {
  if (status == "have") return QColor::fromRgbF(0.15f, 0.6f, 0.25f);
  if (status == "short") return QColor::fromRgbF(0.85f, 0.55f, 0.0f);
  if (status == "buy") return QColor::fromRgbF(0.8f, 0.15f, 0.15f);
  return QColor(142, 142, 147);
}

QString plainTitle(const QString& text) {
  QString out = text;
  // Qt draws a doubled ampersand as a single one, so "R&D" has to become "R&&D" here.
  return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Escaped, on lines of its own as a plain tooltip is.
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace bc::app::Texts
