/*
 * Gives each application an icon that is drawn when it is asked for, not loaded from a file.
 * AppIcon puts a DrawnIconEngine into a QIcon; whichever way Qt then asks the engine for a
 * picture, the request ends in PaintIcon, which draws the shapes of the chosen kind on a 64-unit
 * grid.
 */
#include "platform/AppIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

// Paints the icon on its 64-unit grid, scaled into `rect`.
void PaintIcon(QPainter &p, const QRectF &rect, AppIconKind kind)
{
    // The painter may be the caller's, so its transform, pen and brush are put back by the
    // restore() at the end; each case must break and not return.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // In a 32-pixel square the factor is 0.5, so the 56-unit background is 28 pixels wide with a
    // margin of 2. A rectangle that is not square stretches the icon.
    p.scale(rect.width() / 64.0, rect.height() / 64.0);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case AppIconKind::Kestrow: {
        p.setBrush(QColor(0x2f, 0x6f, 0xb3));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(16, 10, 32, 44), 3, 3);
        p.setBrush(QColor(0x1d, 0x3f, 0x66));
        p.drawRect(QRectF(30, 10, 4, 26));
        // The teeth alternate left and right of the middle bar: the first at x 26, y 12, the next
        // at x 34, y 16. The last ends at y 35, just above the pull at 36.
        for (int i = 0; i < 6; ++i)
            p.drawRect(QRectF(i % 2 == 0 ? 26 : 34, 12 + 4 * i, 4, 3));
        p.setBrush(QColor(0xf2, 0xb2, 0x33));
        p.drawRoundedRect(QRectF(27, 36, 10, 12), 2, 2);
        break;
    }
    case AppIconKind::Tallivor:
        p.setBrush(QColor(0x3a, 0x8d, 0x4f));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
        p.setBrush(Qt::white);
        // Each bar's top and height add up to 52, where the base line starts: 34 + 18, 22 + 30 and
        // 14 + 38.
        p.drawRect(QRectF(14, 34, 10, 18));
        p.drawRect(QRectF(27, 22, 10, 30));
        p.drawRect(QRectF(40, 14, 10, 38));
        p.setBrush(QColor(0x1f, 0x4d, 0x2b));
        p.drawRect(QRectF(10, 52, 44, 3));
        break;
    case AppIconKind::VNStampo: {
        p.setBrush(QColor(0xb5, 0x53, 0x2f));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 32), 20, 20);
        const QColor hand(0x5a, 0x24, 0x12);
        p.setPen(QPen(hand, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(32, 18));
        p.drawLine(QPointF(32, 32), QPointF(42, 32));
        // The pen was needed for the two hands; without this the hub would get a thick outline.
        p.setPen(Qt::NoPen);
        p.setBrush(hand);
        p.drawEllipse(QPointF(32, 32), 3, 3);
        break;
    }
    }
    p.restore();
}

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(AppIconKind kind) : kind_(kind) {}
    // Mode and state are ignored, so a disabled or selected icon looks like the normal one.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        PaintIcon(*painter, rect, kind_);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, and the icon leaves its corners unpainted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // A size of 32 by 32 at scale 2 is drawn as 64 by 64 pixels and marked with ratio 2, so it
        // covers 32 by 32 on the screen.
        QPixmap result = pixmap(size * scale, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }
    // QIcon calls this when it needs an engine of its own; the caller owns the copy.
    QIconEngine *clone() const override { return new DrawnIconEngine(kind_); }

private:
    AppIconKind kind_;
};

} // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon AppIcon(AppIconKind kind) { return QIcon(new DrawnIconEngine(kind)); }

} // namespace platform
