#pragma once
// Decides when a progress report is due: when the percentage moved or 50 ms
// have passed since the last one. Cancel is polled at the same points.
#include <QElapsedTimer>

namespace zipengine {

class EventThrottle {
public:
    static constexpr qint64 IntervalMs = 50;

    EventThrottle() { timer_.start(); }
    void Restart()
    {
        last_ = -1;
        timer_.restart();
    }
    bool Due(int percent)
    {
        if (percent == last_ && timer_.elapsed() < IntervalMs)
            return false;
        last_ = percent;
        timer_.restart();
        return true;
    }

private:
    QElapsedTimer timer_;
    int last_ = -1;
};

// Lets pending window events run, so a Cancel click reaches its handler.
void LetEventsRun();

// Local times (DOS dates) are converted in the zone the system names, read
// once for the process instead of at every conversion.
void PinLocalTimeZone();

} // namespace zipengine
