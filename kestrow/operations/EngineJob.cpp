#include "kestrow/operations/EngineJob.h"

#include "zipengine/EngineEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace kestrow {

bool RunEngineJob(zipengine::EngineEvents &engine, const std::function<bool()> &action)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != engine.thread())
        return action();
    bool accepted = false, ended = false;
    QEventLoop waiting;
    const std::unique_ptr<QThread> job(QThread::create([&] { accepted = action(); }));
    job->setObjectName(QStringLiteral("engine job"));
    // Queued behind the job's last event, so each event is handled first.
    QObject::connect(job.get(), &QThread::finished, &waiting, [&] {
        ended = true;
        waiting.quit();
    });
    job->start();
    waiting.exec();
    if (!ended) {
        // The loop ends early only when the program quits: the job is told
        // to stop, and a question it asks meanwhile still gets its answer
        // here, so it cannot wait for a thread that waits for it.
        engine.RequestCancel();
        while (!job->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(&engine, QEvent::MetaCall);
    }
    job->wait();
    return accepted;
}

} // namespace kestrow
