#pragma once
// Where the Advanced window may stand: beside the main window, on a screen.
#include <QList>
#include <QPoint>
#include <QRect>

namespace kestrow {

// The Advanced window's place for the given frames (pixels) and screens'
// free areas: where it is, when that keeps it off the main window and on a
// screen; otherwise the first of these that does: 9/10 across and 1/3 down
// the free space of the main window's screen, right beside the main window,
// left beside it. When none does (the screen has no room for both), where it
// is when that is on a screen, else the first of them.
QPoint ClearAdvancedPosition(const QList<QRect> &screens, const QRect &main, const QRect &advanced);

// Moves the Advanced window by ClearAdvancedPosition (a stored position may
// have put it over the main window or off every screen).
void KeepAdvancedWindowClear();

} // namespace kestrow
