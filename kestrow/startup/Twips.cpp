/*
 * Converts twips to pixels and back with the primary screen's logical DPI, read at each call, or
 * 96 when there is no screen.
 */
#include "kestrow/startup/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace kestrow {

double TwipsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

// Rounding to the nearest whole number loses a little: at 96 dpi 100 twips become 7 pixels, and
// these go back to 105 twips.
int TwipsToPixels(int twips) { return int(std::lround(twips / TwipsPerPixel())); }
int PixelsToTwips(int pixels) { return int(std::lround(pixels * TwipsPerPixel())); }
QSize TwipsToPixels(QSize twips) { return {TwipsToPixels(twips.width()), TwipsToPixels(twips.height())}; }
QPoint TwipsToPixels(QPoint twips) { return {TwipsToPixels(twips.x()), TwipsToPixels(twips.y())}; }
QSize PixelsToTwips(QSize pixels) { return {PixelsToTwips(pixels.width()), PixelsToTwips(pixels.height())}; }

QRect ScreenTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The free area's offset, such as a panel at the top, is dropped; only its size counts.
    return {0, 0, PixelsToTwips(free.width()), PixelsToTwips(free.height())};
}

} // namespace kestrow
