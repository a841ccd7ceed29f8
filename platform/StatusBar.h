#pragma once
// A status bar for long work (Kestrow's zip operations report into two of
// them): a text and a percentage bar, also set through numbered properties
// (1 = percentage, 4 = text).
#include <QElapsedTimer>
#include <QVariant>
#include <QWidget>

class QTimer;

namespace platform {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PercentProperty = 1;
    static constexpr int TextProperty = 4;

    explicit StatusBar(QWidget *parent = nullptr);

    // Numbered property access as the program uses it; false for an unknown
    // number or a value of the wrong type.
    bool SetProperty(int number, const QVariant &value);
    QVariant Property(int number) const;

    void setPercent(int percent);  // clamped to 0..100
    void setStatusText(const QString &text);
    int percent() const { return percent_; }
    QString statusText() const { return text_; }

    // Paints at once, even inside long work that runs on the window thread.
    void repaintNow();
    // Paints at once when the bar has not been painted for QuietMs; otherwise
    // the change waits for the paint already asked for, at most
    // PaintIntervalMs after the last one (about 20 times a second). For
    // texts that change with every item of long work: twice the interval, so
    // that the bar does not paint beside those.
    void PaintWhenDue();
    static constexpr int PaintIntervalMs = 50;
    static constexpr int QuietMs = 2 * PaintIntervalMs;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Changed();

    int percent_ = 0;
    QString text_;
    bool paintPending_ = false;   // asked for with update(), not painted yet
    QElapsedTimer lastPaint_;
    QTimer *paintTimer_ = nullptr;  // the paint of a change that came too soon after the last
};

} // namespace platform
