#pragma once
// Positions and sizes are kept in twips (1/1440 inch) and converted at the
// window's edge with the screen's logical DPI: 15 twips per pixel at 96 dpi.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrow {

double TwipsPerPixel();
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QSize TwipsToPixels(QSize twips);
QPoint TwipsToPixels(QPoint twips);
QSize PixelsToTwips(QSize pixels);
// The free space of the primary screen, in twips (origin 0,0).
QRect ScreenTwips();

} // namespace kestrow
