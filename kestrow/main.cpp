#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/startup/HandOver.h"
#include "kestrow/startup/MainWindowLoad.h"
#include "kestrow/startup/SendTo.h"
#include "common/ProgramInfo.h"
#include "platform/AppIcons.h"

#include <QApplication>
#include <QWidget>

namespace {
const char Usage[] =
    "Usage: kestrow [FILE-OR-FOLDER]\n"
    "       kestrow /S<set> [/A]\n"
    "Kestrow Pro, a zip file manager.\n"
    "\n"
    "  FILE-OR-FOLDER  start with this source; a zip file is opened for unzipping\n"
    "  /S<set>         load the option set <set>\n"
    "  /A              with /S: run the set's operation at once, then close\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Option sets and lists of an installed copy are kept in ~/.config/Kestrow/Kestrow/.\n";
} // namespace

int main(int argc, char *argv[])
{
    if (common::PrintedProgramInfo(argc, argv, "kestrow", Usage))
        return 0;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kestrow::KestrowDesktopId));
    QApplication::setWindowIcon(platform::AppIcon(platform::AppIconKind::Kestrow));
    // A file opened while Kestrow runs goes to the running window.
    if (kestrow::HandedToRunningKestrow(QApplication::arguments().mid(1)))
        return 0;
    kestrow::StartKestrow({QString(), QApplication::arguments().mid(1)});
    // An auto-run may have finished and closed every window already.
    int result = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            result = QApplication::exec();
            break;
        }
    }
    kestrow::UnloadKestrowWindows();
    return result != 0 ? result : kestrow::App().ExitStatus;
}
