#pragma once
// Decides when a progress report is due: when the percentage moved or 50 ms
// have passed since the last one.
#include <QtGlobal>

#include <ctime>

namespace zipengine {

// Milliseconds of the coarse monotonic clock: a few milliseconds' grain,
// enough for throttling, and cheaper to read than the precise clock, which
// matters when it is read for every one of many thousand small entries.
inline qint64 CoarseMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class EventThrottle {
public:
    static constexpr qint64 IntervalMs = 50;

    EventThrottle() : started_(CoarseMilliseconds()) {}
    void Restart()
    {
        last_ = -1;
        started_ = CoarseMilliseconds();
    }
    bool Due(int percent)
    {
        const qint64 now = CoarseMilliseconds();
        if (percent == last_ && now - started_ < IntervalMs)
            return false;
        last_ = percent;
        started_ = now;
        return true;
    }

private:
    qint64 started_;
    int last_ = -1;
};

// Local times (DOS dates) are converted in the zone the system names, read
// once for the process instead of at every conversion.
void PinLocalTimeZone();

} // namespace zipengine
