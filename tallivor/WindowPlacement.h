#pragma once
// Window sizes given in twips and placement on the free screen space.
class QWidget;

namespace tallivor {

int TwipsToPixels(int twips);

// Gives the window its size in twips, or the size its controls need when
// they need more (the fonts here are larger than the ones the sizes were made for).
void SizeInTwips(QWidget *window, int widthTwips, int heightTwips);

// left = (free width - width) / leftDivisor, top = (free height - height) / topDivisor.
void PlaceOnScreen(QWidget *window, int leftDivisor, int topDivisor);

} // namespace tallivor
