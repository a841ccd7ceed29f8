/*
 * Picks a spot for the Advanced window from plain rectangles, then moves the real window there.
 * The choice is a pure calculation that can run without any window, while KeepAdvancedWindowClear
 * gathers the screens and frames for it.
 */
#include "kestrow/mainwindow/WindowPlacement.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrow {

namespace {

constexpr int Gap = 8;

// The whole window must fit on one screen; one that straddles two screens counts as off screen.
bool OnAScreen(const QList<QRect> &screens, const QRect &window)
{
    for (const QRect &screen : screens)
        if (screen.contains(window))
            return true;
    return false;
}

bool Clear(const QList<QRect> &screens, const QRect &main, const QRect &advanced)
{
    return !advanced.intersects(main) && OnAScreen(screens, advanced);
}

} // namespace

QPoint ClearAdvancedPosition(const QList<QRect> &screens, const QRect &main, const QRect &advanced)
{
    if (Clear(screens, main, advanced))
        return advanced.topLeft();
    // The first screen serves when the main window's centre lies on none of them.
    QRect screen = screens.isEmpty() ? QRect() : screens.front();
    for (const QRect &candidate : screens)
        if (candidate.contains(main.center()))
            screen = candidate;
    const QSize size = advanced.size();
    // On a 1920 x 1040 area at 0,0 a 400 x 300 window gets x = 1520 * 9 / 10 = 1368 and y = 740 /
    // 3 = 246. QRect::right() is the last pixel inside, hence the + 1: a main window from 100 to
    // 699 puts the second place at 708.
    const QPoint candidates[] = {
        {screen.left() + (screen.width() - size.width()) * 9 / 10, screen.top() + (screen.height() - size.height()) / 3},
        {main.right() + 1 + Gap, main.top()},
        {main.left() - Gap - size.width(), main.top()},
    };
    for (const QPoint &place : candidates)
        if (Clear(screens, main, QRect(place, size)))
            return place;
    // No room beside the main window at all (a small screen): it stays where
    // it is when it is on a screen.
    return OnAScreen(screens, advanced) ? advanced.topLeft() : candidates[0];
}

void KeepAdvancedWindowClear()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    frmAdvanced &advanced = AdvancedWindow();
    // Frame rectangles include the title bar and borders, and move() also places the frame's
    // corner, so the compared and the moved positions agree.
    const QRect frame = advanced.frameGeometry();
    const QPoint place = ClearAdvancedPosition(screens, MainWindow().frameGeometry(), frame);
    if (place != frame.topLeft())
        advanced.move(place);
}

} // namespace kestrow
