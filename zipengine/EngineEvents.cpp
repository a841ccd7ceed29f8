#include "zipengine/EngineEvents.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace zipengine {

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
}

// The events carry no answer back: a handler that wants the action stopped
// calls RequestCancel(), which the action reads at its next check.
void EngineEvents::RaiseItem(const QString &text, int percent, bool always)
{
    if (!itemThrottle_.Due(percent) && !always)
        return;
    emit ItemStatus(text, percent);
}

void EngineEvents::RaiseProgress(const QString &text, int percent, bool always)
{
    if (!progressThrottle_.Due(percent) && !always)
        return;
    emit Progress(text, percent);
}

} // namespace zipengine
