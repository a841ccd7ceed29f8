#include "zipengine/EngineEvents.h"

#include <QCoreApplication>

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace zipengine {

void LetEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void PinLocalTimeZone()
{
    // Without TZ, glibc looks at /etc/localtime again on every localtime and
    // mktime (libzip converts every entry's DOS time with them). Naming the
    // same file once keeps the zone as it is and reads it once.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("TZ"))
            setenv("TZ", ":/etc/localtime", 0);
        tzset();
    });
}

void EngineEvents::StartEvents()
{
    PinLocalTimeZone();
    cancelled_ = false;
    itemThrottle_.Restart();
    progressThrottle_.Restart();
    windowEventsRan_ = -1;
}

void EngineEvents::LetWindowEventsRun()
{
    // Pending window events (a Cancel click) run before an event when 50 ms
    // have passed since they last ran: often enough for a person, not once
    // for every one of many small items.
    const qint64 now = CoarseMilliseconds();
    if (windowEventsRan_ >= 0 && now - windowEventsRan_ < EventThrottle::IntervalMs)
        return;
    LetEventsRun();
    windowEventsRan_ = CoarseMilliseconds();
}

void EngineEvents::RaiseItem(const QString &text, int percent, bool always)
{
    if (!itemThrottle_.Due(percent) && !always)
        return;
    // Pending clicks first, so a Cancel press reaches the handler of this event.
    LetWindowEventsRun();
    bool cancel = false;
    emit ItemStatus(text, percent, cancel);
    cancelled_ = cancelled_ || cancel;
}

void EngineEvents::RaiseProgress(const QString &text, int percent, bool always)
{
    if (!progressThrottle_.Due(percent) && !always)
        return;
    LetWindowEventsRun();
    bool cancel = false;
    emit Progress(text, percent, cancel);
    cancelled_ = cancelled_ || cancel;
}

} // namespace zipengine
