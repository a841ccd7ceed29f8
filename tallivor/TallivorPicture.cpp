/*
 * Paints five bars of falling height in the upper two thirds of the widget and the name below
 * them. Sizes are worked out from the current rectangle at each paint, so nothing is stored
 * between paints.
 */
#include "tallivor/TallivorPicture.h"

#include <QPainter>

namespace tallivor {

TallivorPicture::TallivorPicture(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TallivorPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(8, 8, -8, -8);
    painter.fillRect(rect(), palette().base());
    // Bars of falling height, as a sorted summary shows them.
    const QColor colours[] = {QColor(0x2b, 0x6c, 0xb0), QColor(0x3f, 0x9b, 0x6e), QColor(0xd9, 0x8c, 0x1f),
                              QColor(0xb8, 0x3b, 0x3b), QColor(0x7a, 0x4f, 0xa8)};
    const int bars = 5;
    const int chartHeight = area.height() * 2 / 3;
    // Each bar is followed by a gap of its own width, hence twice the number of bars. At 160 by
    // 120 the area is 144 wide, so bars are 14 wide and start 28 apart.
    const int barWidth = std::max(4, area.width() / (bars * 2));
    for (int i = 0; i < bars; ++i) {
        // For a chart height of 69 the bars are 69, 55, 41, 27 and 13 high.
        const int height = chartHeight * (bars - i) / bars;
        const QRect bar(area.left() + i * barWidth * 2, area.top() + chartHeight - height, barWidth, height);
        painter.fillRect(bar, colours[i]);
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    painter.setFont(font);
    painter.setPen(palette().text().color());
    painter.drawText(QRect(area.left(), area.top() + chartHeight, area.width(), area.height() - chartHeight),
                     Qt::AlignCenter, QStringLiteral("Tallivor"));
}

} // namespace tallivor
