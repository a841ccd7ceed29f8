#include "kestrow/startup/MailRouteLookup.h"

#include "kestrow/app/SharedHelpers.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QWidget>

#include <utility>

namespace kestrow {

MailRouteLookup::MailRouteLookup(std::function<bool()> route) : route_(std::move(route)) {}

MailRouteLookup &MailRouteLookup::Shared()
{
    static MailRouteLookup shared(MailRouteAvailable);
    return shared;
}

void MailRouteLookup::EnableWhenFound(QWidget *box, const QString &programFolder)
{
    EnableWhenFound(box, [box] { box->setEnabled(true); }, programFolder);
}

void MailRouteLookup::EnableWhenFound(QObject *owner, std::function<void()> enable, const QString &programFolder)
{
    if (!owner || MailHelperPath(programFolder).isEmpty())
        return;
    if (known_) {
        if (*known_)
            enable();
        return;
    }
    waiting_.append(Waiting{owner, std::move(enable)});
    if (running_)
        return;
    running_ = true;
    // The application waits for its pool threads when it ends, so the answer
    // never comes to a lookup that is gone; it is handed to the window's
    // thread, where every other member is used.
    QThreadPool::globalInstance()->start([this, route = route_] {
        const bool available = route && route();
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [this, available] { Answered(available); }, Qt::QueuedConnection);
    });
}

void MailRouteLookup::Answered(bool available)
{
    running_ = false;
    known_ = available;
    const QList<Waiting> waiting = std::exchange(waiting_, {});
    for (const Waiting &box : waiting)
        if (box.owner && available)
            box.enable();
}

} // namespace kestrow
