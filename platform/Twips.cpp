/*
 * Converts between twips and pixels with the logical DPI of the widget's screen, separately for
 * each axis. The window functions build on this to read or move a window's frame, size it no
 * smaller than its controls need, or place it on the free screen area. With no screen at all,
 * conversions use 96 dpi, screen sizes are 0 and placing does nothing.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {
constexpr double TwipsPerInch = 1440.0;

double DpiX(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double DpiY(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
} // namespace

QScreen *ScreenOf(const QWidget *widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

int TwipsToPixelsX(double twips, const QWidget *widget) { return int(std::lround(twips * DpiX(widget) / TwipsPerInch)); }
int TwipsToPixelsY(double twips, const QWidget *widget) { return int(std::lround(twips * DpiY(widget) / TwipsPerInch)); }
double PixelsToTwipsX(int pixels, const QWidget *widget) { return pixels * TwipsPerInch / DpiX(widget); }
double PixelsToTwipsY(int pixels, const QWidget *widget) { return pixels * TwipsPerInch / DpiY(widget); }

QSize TwipsToPixels(double widthTwips, double heightTwips, const QWidget *widget)
{
    return {TwipsToPixelsX(widthTwips, widget), TwipsToPixelsY(heightTwips, widget)};
}

double WindowLeftTwips(const QWidget *window) { return PixelsToTwipsX(window->frameGeometry().x(), window); }
double WindowTopTwips(const QWidget *window) { return PixelsToTwipsY(window->frameGeometry().y(), window); }
double WindowWidthTwips(const QWidget *window) { return PixelsToTwipsX(window->frameGeometry().width(), window); }
double WindowHeightTwips(const QWidget *window) { return PixelsToTwipsY(window->frameGeometry().height(), window); }

void MoveWindowTwips(QWidget *window, double leftTwips, double topTwips)
{
    // move() places the frame's corner, the same point WindowLeftTwips and WindowTopTwips read.
    window->move(TwipsToPixelsX(leftTwips, window), TwipsToPixelsY(topTwips, window));
}

double ScreenWidthTwips(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? PixelsToTwipsX(screen->availableGeometry().width(), widget) : 0.0;
}

double ScreenHeightTwips(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? PixelsToTwipsY(screen->availableGeometry().height(), widget) : 0.0;
}

void FixSizeInTwips(QWidget *window, double widthTwips, double heightTwips)
{
    // expandedTo takes the larger width and the larger height separately, so an invalid hint (-1)
    // has no effect. At 96 dpi 3000 by 1500 twips are 200 by 100 pixels; with controls that need
    // 240 by 90 the window is fixed at 240 by 100.
    const QSize needed = window->minimumSizeHint().expandedTo(window->sizeHint());
    window->setFixedSize(TwipsToPixels(widthTwips, heightTwips, window).expandedTo(needed));
}

void GrowFromTwips(QWidget *window, double widthTwips, double heightTwips, FirstSize first)
{
    const QSize smallest = TwipsToPixels(widthTwips, heightTwips, window).expandedTo(window->minimumSizeHint());
    window->setMinimumSize(smallest);
    // Lifts the limit of an earlier fixed size, which would otherwise cap the resize below.
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(first == FirstSize::Preferred ? smallest.expandedTo(window->sizeHint()) : smallest);
}

void PlaceOnScreen(QWidget *window, int leftDivisor, int topDivisor)
{
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    // The divisors must not be 0. A divisor of 2 centres the window; with 1920 free pixels, a
    // width of 600 and a divisor of 3 it starts 440 pixels from the left edge.
    window->move(free.left() + (free.width() - size.width()) / leftDivisor,
                 free.top() + (free.height() - size.height()) / topDivisor);
}

} // namespace platform
