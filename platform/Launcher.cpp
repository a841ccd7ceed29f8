#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {
Launcher *installed = nullptr;
}

Launcher &Programs()
{
    static DesktopLauncher desktop;
    return installed ? *installed : desktop;
}

void SetLauncher(Launcher *launcher) { installed = launcher; }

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
