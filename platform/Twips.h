#pragma once
// Positions and sizes are kept in twips (1/1440 inch) and converted here, at
// the window's edge, with the screen's logical DPI (15 twips per pixel at 96 dpi).
#include <QPoint>
#include <QSize>

class QScreen;
class QWidget;

namespace platform {

// The screen of the widget, else the primary screen; nullptr only without any screen.
QScreen *ScreenOf(const QWidget *widget = nullptr);

int TwipsToPixelsX(double twips, const QWidget *widget = nullptr);
int TwipsToPixelsY(double twips, const QWidget *widget = nullptr);
double PixelsToTwipsX(int pixels, const QWidget *widget = nullptr);
double PixelsToTwipsY(int pixels, const QWidget *widget = nullptr);

QSize TwipsToPixels(double widthTwips, double heightTwips, const QWidget *widget = nullptr);

// A window's frame position (Top, Left) and size (Width, Height) in twips.
double WindowLeftTwips(const QWidget *window);
double WindowTopTwips(const QWidget *window);
double WindowWidthTwips(const QWidget *window);
double WindowHeightTwips(const QWidget *window);
void MoveWindowTwips(QWidget *window, double leftTwips, double topTwips);

// The available screen area in twips.
double ScreenWidthTwips(const QWidget *widget = nullptr);
double ScreenHeightTwips(const QWidget *widget = nullptr);

// Fixes a window's size at its size in twips, or at the size its controls
// need where they need more (the fonts here are larger than the ones the
// sizes were made for).
void FixSizeInTwips(QWidget *window, double widthTwips, double heightTwips);

// Lets a window grow from its size in twips, or from the size its controls
// need at least where they need more: that size is its smallest, and its
// first unless it opens at the size its controls prefer (where larger).
enum class FirstSize { Smallest, Preferred };
void GrowFromTwips(QWidget *window, double widthTwips, double heightTwips, FirstSize first = FirstSize::Smallest);

// Places a window on the free screen space of its screen:
// left = (free width - width) / leftDivisor, top = (free height - height) / topDivisor.
void PlaceOnScreen(QWidget *window, int leftDivisor, int topDivisor);

} // namespace platform
