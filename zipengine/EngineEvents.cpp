#include "zipengine/EngineEvents.h"

#include <QCoreApplication>

namespace zipengine {

void LetEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void EngineEvents::RaiseItem(const QString &text, int percent, bool always)
{
    if (!itemThrottle_.Due(percent) && !always)
        return;
    // Pending clicks first, so a Cancel press reaches the handler of this event.
    LetEventsRun();
    bool cancel = false;
    emit ItemStatus(text, percent, cancel);
    cancelled_ = cancelled_ || cancel;
}

void EngineEvents::RaiseProgress(const QString &text, int percent, bool always)
{
    if (!progressThrottle_.Due(percent) && !always)
        return;
    LetEventsRun();
    bool cancel = false;
    emit Progress(text, percent, cancel);
    cancelled_ = cancelled_ || cancel;
}

} // namespace zipengine
