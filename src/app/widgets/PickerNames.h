#pragma once
// What a screen reader hears of a picker: the name of what it picks (its
// accessible name, else the label it is the buddy of), and apart from that
// the entry it shows as its value. Qt 6.4 on Linux reads a picker's shown
// entry as its name, so a form of pickers read as a row of values ("pcs",
// "—", "Vendor") with nothing to say what each one is for.
//
//   PickerNames::install();   // once, when the program starts

namespace bc::app::PickerNames {

// Reads every picker made from now on, and every one not read yet, this way.
// Once is enough; again changes nothing.
void install();

} // namespace bc::app::PickerNames
