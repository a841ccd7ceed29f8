/*
 * Draws three lamps side by side on a transparent picture: green at the right for ready, red at
 * the left for busy, amber for progress, with the unlit ones grey.
 */
#include "kestrow/mainwindow/Lights.h"

#include <QPainter>
#include <QRadialGradient>

namespace kestrow {

namespace {
// The gradient's centre lies a sixth of the box up and left of the middle, which makes the flat
// circle look like a lit ball.
void Lamp(QPainter &painter, const QRectF &box, const QColor &color)
{
    QRadialGradient glow(box.center() - QPointF(box.width() / 6, box.height() / 6), box.width() / 1.6);
    glow.setColorAt(0, color.lighter(170));
    glow.setColorAt(1, color);
    painter.setBrush(glow);
    painter.setPen(QPen(color.darker(180), 1));
    painter.drawEllipse(box);
}
} // namespace

QPixmap LightsPicture(int index, int size, qreal devicePixelRatio)
{
    // Drawn in device pixels, measured in logical ones: sharp on any screen.
    QPixmap picture(QSize(size * 3, size) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor off(90, 90, 90);
    const QColor red(210, 30, 30), amber(235, 170, 20), green(30, 170, 50);
    const double d = size - 2;
    QColor lamps[3] = {off, off, off};
    if (index == ReadyPicture) {
        lamps[2] = green;
    } else if (index == BusyPicture) {
        lamps[0] = red;
    } else {
        // Progress frames: the amber light runs across.
        lamps[index % 3] = amber;
        if (index >= 3)
            lamps[(index + 1) % 3] = amber;
    }
    for (int i = 0; i < 3; ++i)
        Lamp(painter, QRectF(1 + i * size, 1, d, d), lamps[i]);
    return picture;
}

} // namespace kestrow
