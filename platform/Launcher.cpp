/*
 * Starts other programs through QProcess and opens folders through the desktop. startProgram
 * detaches at once, while handOver keeps hold of the process for a limited time to learn its exit
 * status.
 */
#include "platform/Launcher.h"
#include "platform/ServiceSlot.h"

#include <QDesktopServices>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {
ServiceSlot<Launcher, DesktopLauncher> slot;
}

Launcher &Programs() { return slot.get(); }

void SetLauncher(Launcher *launcher) { slot.set(launcher); }

bool DesktopLauncher::startProgram(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder)
{
    // Arguments go to the program as they are; nothing passes through a shell.
    return QProcess::startDetached(program, arguments, workingFolder);
}

int DesktopLauncher::handOver(const QString &program, const QStringList &arguments, int waitMs)
{
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    // Starting has its own limit of five seconds, not counted in `waitMs`, as the clock starts
    // afterwards.
    if (!process->waitForStarted(5000)) {
        delete process;
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    while (process->state() != QProcess::NotRunning && clock.elapsed() < waitMs) {
        // User input is handled here too, so the caller can be entered again before handOver
        // returns.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Sleeps up to 50 ms unless the program ends, which keeps the loop from spinning; the
        // total wait can thus run slightly past `waitMs`.
        process->waitForFinished(50);
    }
    if (process->state() != QProcess::NotRunning) {
        // Still composing: let it go on and clean up after itself.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return 0;
    }
    // A crash has no usable exit code and is reported as -1.
    const int status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return status;
}

bool DesktopLauncher::openFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace platform
