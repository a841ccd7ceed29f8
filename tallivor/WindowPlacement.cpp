/*
 * Converts twips to pixels and uses the result to fix a window's size, then places a window by
 * sharing out the free space around it.
 */
#include "tallivor/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tallivor {

int TwipsToPixels(int twips)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // There are 1440 twips to an inch: 6585 twips at 96 dpi give 439 pixels. Adding 0.5 rounds to
    // nearest for sizes that are not negative.
    return int(twips * dpi / 1440.0 + 0.5);
}

void SizeInTwips(QWidget *window, int widthTwips, int heightTwips)
{
    const QSize needed = window->minimumSizeHint().expandedTo(window->sizeHint());
    window->setFixedSize(std::max(TwipsToPixels(widthTwips), needed.width()),
                         std::max(TwipsToPixels(heightTwips), needed.height()));
}

void PlaceOnScreen(QWidget *window, int leftDivisor, int topDivisor)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = window->frameSize().expandedTo(window->size());
    // A divisor of 2 centres the window; 3 leaves a third of the spare room before it. Neither may
    // be 0.
    window->move(free.left() + (free.width() - size.width()) / leftDivisor,
                 free.top() + (free.height() - size.height()) / topDivisor);
}

} // namespace tallivor
