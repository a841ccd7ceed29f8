#include "kestrow/operations/OperationEngines.h"

#include "kestrow/operations/frmPreflight.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/ProgramState.h"
#include "platform/MessageService.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"
#include "platform/StatusBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <optional>
#include <type_traits>

namespace kestrow {

namespace {

// The handlers note the newest text and percentage in a bar, which marks it
// for painting; the bar is painted at once only when it has not been painted
// for a while (PaintWhenDue). The engine lets window events run every 50 ms
// while it raises events, and those paint what changed in between, so many
// small items do not each pay for a paint and a bar never waits long.
void ItemStatus(const QString &text, int percent, bool &cancel)
{
    if (App().CancelRequested) {
        cancel = true;
        return;
    }
    frmKestrow &w = MainWindow();
    if (!text.startsWith(u'I')) {
        w.DZStat2->setStatusText(text);
        w.DZStat2->PaintWhenDue();
    } else {
        w.DZStat1->setPercent(percent);
        w.DZStat1->setStatusText(text);
        w.DZStat1->PaintWhenDue();
    }
}

// The lights run on to their next frame at most every 50 ms: a new picture
// lays out and paints its label again.
void AdvanceLights(frmKestrow &w)
{
    static QElapsedTimer lastFrame;
    if (lastFrame.isValid() && lastFrame.elapsed() < 50)
        return;
    lastFrame.start();
    const int frame = QRandomGenerator::global()->bounded(5);
    w.picLights->setPixmap(w.picHold[frame]->pixmap());
}

void Progress(const QString &text, int percent, bool &cancel)
{
    if (App().CancelRequested) {
        cancel = true;
        return;
    }
    frmKestrow &w = MainWindow();
    w.DZStat2->setPercent(percent);
    w.DZStat2->setStatusText(text);
    w.DZStat2->PaintWhenDue();
    AdvanceLights(w);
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

template <typename Engine>
Engine &EngineOf(QPointer<Engine> &slot)
{
    if (!slot) {
        slot = new Engine(QCoreApplication::instance());
        QObject::connect(slot, &zipengine::EngineEvents::ItemStatus, slot, &ItemStatus, Qt::DirectConnection);
        QObject::connect(slot, &zipengine::EngineEvents::Progress, slot, &Progress, Qt::DirectConnection);
        QObject::connect(slot, &Engine::PlanQuestion, slot, &AnswerPlanQuestion, Qt::DirectConnection);
        if constexpr (std::is_same_v<Engine, zipengine::UnzipEngine>)
            QObject::connect(slot, &zipengine::UnzipEngine::OverwriteQuestion, slot, &AskOverwrite, Qt::DirectConnection);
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

zipengine::ZipEngine &ZipControl()
{
    static QPointer<zipengine::ZipEngine> engine;
    return EngineOf(engine);
}

zipengine::UnzipEngine &UnzipControl()
{
    static QPointer<zipengine::UnzipEngine> engine;
    return EngineOf(engine);
}

bool EngineActionRunning() { return actionsRunning > 0; }

void SetZip(int number, const QVariant &value)
{
    const std::optional<RunningAction> running =
        number == zipengine::ZipEngine::Action ? std::optional<RunningAction>(std::in_place) : std::nullopt;
    if (!ZipControl().SetProperty(number, value))
        throw EngineError{Refused(number, value)};
}

void SetUnzip(int number, const QVariant &value)
{
    const std::optional<RunningAction> running =
        number == zipengine::UnzipEngine::Action ? std::optional<RunningAction>(std::in_place) : std::nullopt;
    if (!UnzipControl().SetProperty(number, value))
        throw EngineError{Refused(number, value)};
}

void ResetZipEngine() { ZipControl().Reset(); }
void ResetUnzipEngine() { UnzipControl().Reset(); }

void ClearStatusBars()
{
    frmKestrow &w = MainWindow();
    for (platform::StatusBar *bar : {w.DZStat1, w.DZStat2}) {
        bar->setPercent(0);
        bar->setStatusText(QString());
        bar->repaintNow();
    }
}

int CountZipEntries(const QString &zipPath)
{
    ResetUnzipEngine();
    MainWindow().DZStat2->setStatusText(QStringLiteral("Reading Zip File Contents Table"));
    SetUnzip(zipengine::UnzipEngine::ZipFile, zipPath);
    SetUnzip(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
    if (UnzipControl().Property(zipengine::UnzipEngine::Result).toInt() != 0)
        return -1;
    return UnzipControl().Property(zipengine::UnzipEngine::EntryCount).toInt();
}

} // namespace kestrow
