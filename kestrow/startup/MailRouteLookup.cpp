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
    if (!box || MailHelperPath(programFolder).isEmpty())
        return;
    if (known_) {
        if (*known_)
            box->setEnabled(true);
        return;
    }
    waiting_.append(box);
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
    const QList<QPointer<QWidget>> waiting = std::exchange(waiting_, {});
    for (const QPointer<QWidget> &box : waiting)
        if (box && available)
            box->setEnabled(true);
}

} // namespace kestrow
