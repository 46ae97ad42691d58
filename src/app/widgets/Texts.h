#pragma once
// Texts that several screens show the same way, made in one place.
//
// How a screen uses them: call them where a cell or label is filled, e.g.
//   Texts::unit(part.unit)                        "m" for "metre", "piece" as stored when unknown
//   Texts::placePath(row.path)                    "Shelf A › Box 3"
//   Texts::indented(place.name, place.depth)      three blanks per level, then the name
//   Texts::packOption(pack)                       "Reichelt: Reel of 5000 (5000)" and the like
//   Texts::statusColour("short")                  the fixed colour of a status word
//   Texts::plainTitle(word("make_order", fill))   a title with a user's text: "R&D" stays "R&D"
//   Texts::plainTip(path)                         a tooltip shown exactly as typed

#include <QColor>
#include <QString>
#include <string>
#include <vector>

namespace bc {
struct PackRow;
}

namespace bc::app::Texts {

// "—": no value, and the picker entry that stands for no place or no part.
inline const QString none = QStringLiteral("\u2014");
// " › ": between the names of a place path.
inline const QString pathSeparator = QStringLiteral(" \u203A ");

// A unit's display name: its entry of the word group "units", else the
// unit as stored.
QString unit(const std::string& unit);
// The names of a place path, root first, joined with " › ".
QString placePath(const std::vector<std::string>& path);
// A name after three blanks per level of depth (a list of places as a tree).
QString indented(const std::string& name, int depth);
// The label of one pack choice: word "pack_option" when the pack has a
// label, else "pack_option_plain", filled with the vendor's name, the label
// and the size in pieces (Words::number).
QString packOption(const PackRow& pack);
// The colour of a check or availability status word: "have" green, "short"
// orange, "buy" red, every other word ("count") the standard gray. Fixed
// colours, the same in light and dark.
QColor statusColour(const std::string& status);

// A text made with a user's text as the title of a button, link or check
// box: every "&" shows as itself, and none becomes a keyboard shortcut.
QString plainTitle(const QString& text);
// A user's text as a tooltip, drawn exactly as typed: the platform draws a
// tooltip that looks like markup ("<b>Amp</b>") as rich text.
QString plainTip(const QString& text);

} // namespace bc::app::Texts
