#include "kestrow/startup/frmAbout.h"

#include "platform/Twips.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace kestrow {

using platform::MoveWindowTwips, platform::PixelsToTwipsX, platform::ScreenHeightTwips, platform::ScreenWidthTwips,
    platform::TwipsToPixels, platform::TwipsToPixelsX, platform::WindowHeightTwips, platform::WindowWidthTwips;

namespace {
constexpr int SplashWidthTwips = 6000;
constexpr int SplashHeightTwips = 3600;
} // namespace

QPixmap SplashPicture(qreal devicePixelRatio, int width)
{
    // Drawn at 340 by 190 and scaled to the width asked for, in device
    // pixels, so that it is sharp on any screen.
    const QSize size(width, (190 * width + 170) / 340);
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(width / 340.0, width / 340.0);
    const QRect design(0, 0, 340, 190);
    QLinearGradient sky(0, 0, 0, design.height());
    sky.setColorAt(0, QColor(24, 64, 120));
    sky.setColorAt(1, QColor(70, 130, 180));
    painter.setBrush(sky);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(design, 12, 12);
    // A kestrel's wing over a zip's teeth.
    painter.setPen(QPen(QColor(250, 210, 90), 3));
    for (int x = 30; x < 310; x += 14)
        painter.drawLine(x, 150, x + 7, (x / 14) % 2 ? 140 : 160);
    QFont title(QStringLiteral("Sans Serif"), 26, QFont::Bold);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 30, design.width(), 50), Qt::AlignCenter, QStringLiteral("Kestrow Pro"));
    QFont line(QStringLiteral("Sans Serif"), 11);
    painter.setFont(line);
    painter.drawText(QRect(0, 82, design.width(), 24), Qt::AlignCenter, QStringLiteral("Zip File Manager"));
    painter.drawText(QRect(0, 104, design.width(), 24), Qt::AlignCenter, QStringLiteral("Version 32.00"));
    return picture;
}

frmAbout::frmAbout(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Kestrow Pro"));
    setFixedSize(TwipsToPixels(SplashWidthTwips, SplashHeightTwips, this));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(244, 244, 240));
    setPalette(background);
    setAutoFillBackground(true);
    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(SplashPicture(devicePixelRatioF()));
    picLogo->adjustSize();

    // Centred on the screen at a third of the free height; the picture
    // centred and then moved 100 twips to the right.
    MoveWindowTwips(this, (ScreenWidthTwips(this) - WindowWidthTwips(this)) / 2,
                    (ScreenHeightTwips(this) - WindowHeightTwips(this)) / 3);
    const double pictureLeft = 100 + (WindowWidthTwips(this) - PixelsToTwipsX(picLogo->width(), this)) / 2;
    picLogo->move(TwipsToPixelsX(pictureLeft, this), (height() - picLogo->height()) / 2);
}

void frmAbout::SetTopmost(bool topmost)
{
    // Changing the flag re-creates the native window; keep it where it is.
    const QPoint at = pos();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    move(at);
    if (visible)
        show();
}

} // namespace kestrow
