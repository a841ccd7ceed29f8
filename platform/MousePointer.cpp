/*
 * Qt keeps override cursors on a stack: the hourglass is pushed only when none is set, and the
 * normal pointer pops them all, including those set elsewhere.
 */
#include "platform/MousePointer.h"

#include <QApplication>
#include <QCursor>

namespace platform {

void ShowHourglass()
{
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ShowNormalPointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool HourglassShown() { return QApplication::overrideCursor() != nullptr; }

} // namespace platform
