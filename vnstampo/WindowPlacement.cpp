/*
 * Converts window sizes from twips to pixels and moves a window to a set fraction of the free
 * space on its screen.
 */
#include "vnstampo/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vnstampo {

QSize TwipsToPixels(QWidget *window, int widthTwips, int heightTwips)
{
    const int dpiX = window->logicalDpiX() > 0 ? window->logicalDpiX() : 96;
    const int dpiY = window->logicalDpiY() > 0 ? window->logicalDpiY() : 96;
    // Integer division drops the fraction: 1000 twips at 96 dpi give 96000 / 1440 = 66 pixels.
    return {widthTwips * dpiX / 1440, heightTwips * dpiY / 1440};
}

void PlaceWindow(QWidget *window, int xDivisor, int yDivisor)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    // With 1000 pixels free and a 400 wide window, divisor 3 leaves 200 on the left.
    window->move(free.left() + (free.width() - size.width()) / xDivisor,
                 free.top() + (free.height() - size.height()) / yDivisor);
}

} // namespace vnstampo
