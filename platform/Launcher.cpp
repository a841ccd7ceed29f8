#include "platform/Launcher.h"
#include "platform/ServiceSlot.h"

#include <QDesktopServices>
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

bool DesktopLauncher::openFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace platform
