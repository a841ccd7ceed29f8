#pragma once
#include <QSize>

class QWidget;

namespace vnstampo {

// Window sizes are given in twips (1440 to the inch of the screen's logical dpi).
QSize TwipsToPixels(QWidget *window, int widthTwips, int heightTwips);

// Places a window in the free screen space: left = (free width - width) / xDivisor,
// top = (free height - height) / yDivisor.
void PlaceWindow(QWidget *window, int xDivisor, int yDivisor);

} // namespace vnstampo
