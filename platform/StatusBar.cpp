#include "platform/StatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>

namespace platform {

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool StatusBar::SetProperty(int number, const QVariant &value)
{
    switch (number) {
    case PercentProperty: {
        bool ok = false;
        const int percent = value.toInt(&ok);
        if (!ok)
            return false;
        setPercent(percent);
        return true;
    }
    case TextProperty:
        if (!value.canConvert<QString>())
            return false;
        setStatusText(value.toString());
        return true;
    default:
        return false;
    }
}

QVariant StatusBar::Property(int number) const
{
    switch (number) {
    case PercentProperty: return percent_;
    case TextProperty: return text_;
    default: return {};
    }
}

void StatusBar::setPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_)
        return;
    percent_ = percent;
    Changed();
}

void StatusBar::setStatusText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    Changed();
}

// One request for a paint however many changes come before it: long work
// sets a bar for every item, and each update() call costs its region work.
// Work on another thread reports while the window's events run freely: a
// change within PaintIntervalMs of the last paint waits for the rest of the
// interval, so such a stream paints the bar about 20 times a second.
void StatusBar::Changed()
{
    if (paintPending_)
        return;
    paintPending_ = true;
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : PaintIntervalMs;
    if (since >= PaintIntervalMs) {
        update();
        return;
    }
    if (!paintTimer_) {
        paintTimer_ = new QTimer(this);
        paintTimer_->setSingleShot(true);
        connect(paintTimer_, &QTimer::timeout, this, [this] {
            if (paintPending_)
                update();
        });
    }
    if (!paintTimer_->isActive())
        paintTimer_->start(int(PaintIntervalMs - since));
}

void StatusBar::repaintNow() { repaint(); }

void StatusBar::PaintWhenDue()
{
    if (paintPending_ && (!lastPaint_.isValid() || lastPaint_.elapsed() >= QuietMs))
        repaint();
}

// The tool tip is the whole text, which the bar may show shortened; it is
// read when asked for instead of being set with every text.
bool StatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (text_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text_, this);
        return true;
    }
    return QWidget::event(event);
}

QSize StatusBar::sizeHint() const
{
    return {200, fontMetrics().height() + 8};
}

void StatusBar::paintEvent(QPaintEvent *)
{
    paintPending_ = false;
    lastPaint_.start();
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().window());
    // The percentage fills the bar from the left behind the text.
    if (percent_ > 0) {
        QRect done = frame.adjusted(1, 1, 0, 0);
        done.setWidth(done.width() * percent_ / 100);
        painter.fillRect(done, palette().highlight().color().lighter(160));
    }
    painter.setPen(palette().mid().color());
    painter.drawRect(frame);
    painter.setPen(palette().windowText().color());
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width() - 8);
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace platform
