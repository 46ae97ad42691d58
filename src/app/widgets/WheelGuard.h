#pragma once
// The mouse wheel never changes a picker, a spin box or a slider, focused or
// not. A wheel step over a picker would otherwise report a choice as a pick
// from its menu does (on the buy screen it stored another pack), while the
// user only meant to scroll past it. The step goes on to what contains the
// control, which scrolls; and the wheel never gives such a control the focus
// (Qt would give it before any filter sees the step, so the filter takes the
// wheel out of the control's focus policy instead).
//
// One filter on the application does it for every window. ScreenBase and
// Sheet install it, so every screen, settings tab and sheet has it from its
// first widget on; installing again does nothing.

class QWidget;

namespace bc::app::WheelGuard {

void install();
// Whether the wheel is kept from this widget: a picker, a spin box, or a
// slider other than a scroll bar.
bool guards(const QWidget* widget);

} // namespace bc::app::WheelGuard
