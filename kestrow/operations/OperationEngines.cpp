#include "kestrow/operations/OperationEngines.h"

#include "kestrow/operations/EngineJob.h"
#include "kestrow/operations/frmPreflight.h"

#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/app/ProgramState.h"
#include "platform/MessageService.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <memory>
#include <mutex>
#include <type_traits>

namespace kestrow {

namespace {

// The handlers note the newest text and percentage in a bar, which marks it
// for painting; the bar is painted at once only when it has not been painted
// for a while (PaintWhenDue). The window thread is free while an action runs
// as a job, so what changed in between is painted as the window's events
// run, and many small items do not each pay for a paint.
void ItemStatus(zipengine::EngineEvents &engine, const QString &text, int percent)
{
    if (App().CancelRequested) {
        engine.RequestCancel();
        return;
    }
    if (!text.startsWith(u'I'))
        ShowStatusWhenDue(text);
    else
        ShowItemProgressWhenDue(text, percent);
}

// The item at work ("Including a.txt" and its percentage) from an action
// that runs as a job: the top bar shows only the newest, so while one is on
// its way to the window thread a later one takes its place there instead of
// queuing an event of its own (many small files raise one each, and each
// queued event wakes the window thread). Notices are each delivered, in
// order, as before; on the window thread every event is handled at once.
class NewestItem {
public:
    void Raised(zipengine::EngineEvents &engine, const QString &text, int percent)
    {
        if (QThread::currentThread() == engine.thread()) {
            ItemStatus(engine, text, percent);
            return;
        }
        if (!text.startsWith(u'I')) {
            QMetaObject::invokeMethod(
                &engine, [&engine, text, percent] { ItemStatus(engine, text, percent); }, Qt::QueuedConnection);
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            text_ = text;
            percent_ = percent;
            if (pending_)
                return;
            pending_ = true;
        }
        QMetaObject::invokeMethod(&engine, [this, &engine] { Deliver(engine); }, Qt::QueuedConnection);
    }

private:
    void Deliver(zipengine::EngineEvents &engine)
    {
        QString text;
        int percent;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            text.swap(text_);
            percent = percent_;
            pending_ = false;
        }
        ItemStatus(engine, text, percent);
    }

    std::mutex lock_;
    QString text_;
    int percent_ = 0;
    bool pending_ = false;
};

// The lights run on to their next frame at most every 50 ms: a new picture
// lays out and paints its label again.
void AdvanceLights()
{
    static QElapsedTimer lastFrame;
    if (lastFrame.isValid() && lastFrame.elapsed() < 50)
        return;
    lastFrame.start();
    const int frame = QRandomGenerator::global()->bounded(5);
    ShowLights(frame);
}

void Progress(zipengine::EngineEvents &engine, const QString &text, int percent)
{
    if (App().CancelRequested) {
        engine.RequestCancel();
        return;
    }
    ShowProgressWhenDue(text, percent);
    AdvanceLights();
}

// The unzip engine's question before it replaces a file, as a message box.
// Only Cancel, No and Yes to all change the course; any other answer replaces.
void AskOverwrite(const QString &path, zipengine::OverwriteAnswer &answer)
{
    const platform::MessageAnswer shown = platform::ShowMessage(
        platform::MessageIcon::Question, QStringLiteral("Confirm File Replace"),
        QStringLiteral("Replace existing file\r\n") + path + QStringLiteral(" ?"),
        platform::MessageButtons::YesAllNoCancel);
    switch (shown) {
    case platform::MessageAnswer::Cancel: answer = zipengine::OverwriteAnswer::Cancel; break;
    case platform::MessageAnswer::No: answer = zipengine::OverwriteAnswer::No; break;
    case platform::MessageAnswer::YesToAll: answer = zipengine::OverwriteAnswer::YesToAll; break;
    default: answer = zipengine::OverwriteAnswer::Yes; break;
    }
}

QPointer<zipengine::ZipEngine> zipEngine;
QPointer<zipengine::UnzipEngine> unzipEngine;

// The handlers touch widgets: they run on the window thread, queued there
// from an action that runs as a job (the engine lives on the window thread).
template <typename Engine>
Engine &EngineOf(QPointer<Engine> &slot)
{
    if (!slot) {
        Engine *engine = new Engine(QCoreApplication::instance());
        slot = engine;
        QObject::connect(engine, &zipengine::EngineEvents::ItemStatus, engine,
                         [engine, newest = std::make_shared<NewestItem>()](const QString &text, int percent) {
                             newest->Raised(*engine, text, percent);
                         },
                         Qt::DirectConnection);
        QObject::connect(engine, &zipengine::EngineEvents::Progress, engine,
                         [engine](const QString &text, int percent) { Progress(*engine, text, percent); });
        QObject::connect(engine, &Engine::PlanQuestion, engine, &AnswerPlanQuestion, Qt::DirectConnection);
        if constexpr (std::is_same_v<Engine, zipengine::UnzipEngine>)
            QObject::connect(engine, &zipengine::UnzipEngine::OverwriteQuestion, engine, &AskOverwrite,
                             Qt::DirectConnection);
    }
    return *slot;
}

int actionsRunning = 0;

// Marks an engine action as running for as long as the assignment lasts.
struct RunningAction {
    RunningAction() { ++actionsRunning; }
    ~RunningAction() { --actionsRunning; }
};

QString Refused(int number, const QVariant &value)
{
    return QStringLiteral("Property %1 does not accept the value %2").arg(number).arg(value.toString());
}

} // namespace

zipengine::ZipEngine &ZipControl() { return EngineOf(zipEngine); }

zipengine::UnzipEngine &UnzipControl() { return EngineOf(unzipEngine); }

bool EngineActionRunning() { return actionsRunning > 0; }

void CancelEngineActions()
{
    App().CancelRequested = true;
    if (zipEngine)
        zipEngine->RequestCancel();
    if (unzipEngine)
        unzipEngine->RequestCancel();
}

namespace {

// An action runs as a job, but where nobody watches (the batch run): there
// it runs to its end in the call. A step to the next entry is quick and
// raises no events: it runs in the call too.
template <typename Engine>
bool SetAndRun(Engine &engine, int number, const QVariant &value, bool job)
{
    if (number != Engine::Action)
        return engine.SetProperty(number, value);
    const RunningAction running;
    if (!job || App().Unattended)
        return engine.SetProperty(number, value);
    return RunEngineJob(engine, [&] { return engine.SetProperty(number, value); });
}

} // namespace

void SetZip(int number, const QVariant &value)
{
    if (!SetAndRun(ZipControl(), number, value, true))
        throw EngineError{Refused(number, value)};
}

void SetUnzip(int number, const QVariant &value)
{
    const bool job = value.toInt() != zipengine::UnzipEngine::NextEntry;
    if (!SetAndRun(UnzipControl(), number, value, job))
        throw EngineError{Refused(number, value)};
}

void ResetZipEngine() { ZipControl().Reset(); }
void ResetUnzipEngine() { UnzipControl().Reset(); }

void ClearStatusBars()
{
    ClearStatusBarsNow();
}

int CountZipEntries(const QString &zipPath)
{
    ResetUnzipEngine();
    ShowStatus(QStringLiteral("Reading Zip File Contents Table"));
    SetUnzip(zipengine::UnzipEngine::ZipFile, zipPath);
    SetUnzip(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
    if (UnzipControl().Property(zipengine::UnzipEngine::Result).toInt() != 0)
        return -1;
    return UnzipControl().Property(zipengine::UnzipEngine::EntryCount).toInt();
}

} // namespace kestrow
