#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/startup/HandOver.h"
#include "kestrow/startup/MainWindowLoad.h"
#include "kestrow/startup/SendTo.h"
#include "common/ProgramInfo.h"
#include "platform/AppIcons.h"
#include "platform/UnattendedRun.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
const char Usage[] =
    "Usage: kestrow [FILE-OR-FOLDER]\n"
    "       kestrow /S<set> [/A]\n"
    "Kestrow Pro, a zip file manager.\n"
    "\n"
    "  FILE-OR-FOLDER  start with this source; a zip file is opened for unzipping\n"
    "  /S<set>         load the option set <set>\n"
    "  /A              with /S: run the set's operation at once, then close\n"
    "  --batch         with /S and /A, for timers and cron: no window, messages to\n"
    "                  standard error, questions answered so that nothing is lost\n"
    "                  (no replace, no repair, cancel), exit status the result\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Option sets and lists of an installed copy are kept in ~/.config/Kestrow/Kestrow/.\n";

// Takes --batch out of the command line; true when it was there.
bool TakeBatchSwitch(int &argc, char *argv[])
{
    bool batch = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0)
            batch = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return batch;
}

// A loose look for "/S<set>" and "/A" (either case, "/A" also right after the
// name): the command line's own reading decides the rest.
bool AsksForAutoRun(int argc, char *argv[])
{
    QByteArray line;
    for (int i = 1; i < argc; ++i)
        line += QByteArray(argv[i]).toLower() + ' ';
    return line.contains("/s") && line.contains("/a");
}
} // namespace

int main(int argc, char *argv[])
{
    if (common::PrintedProgramInfo(argc, argv, "kestrow", Usage))
        return 0;
    const bool batch = TakeBatchSwitch(argc, argv);
    if (batch && !AsksForAutoRun(argc, argv)) {
        std::fputs("kestrow: --batch runs an option set unattended: kestrow --batch /S<set> /A\n", stderr);
        return 2;
    }
    // Unattended: windows are drawn nowhere, so no display is needed.
    if (batch)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::unique_ptr<platform::StandardErrorMessageService> batchMessages;
    std::unique_ptr<platform::UnattendedDialogGuard> batchDialogs;
    if (batch) {
        batchMessages = std::make_unique<platform::StandardErrorMessageService>();
        platform::SetMessageService(batchMessages.get());
        batchDialogs = std::make_unique<platform::UnattendedDialogGuard>();
        kestrow::App().Unattended = true;
    }
    QApplication::setOrganizationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kestrow::KestrowDesktopId));
    QApplication::setWindowIcon(platform::AppIcon(platform::AppIconKind::Kestrow));
    // A file opened while Kestrow runs goes to the running window.
    if (kestrow::HandedToRunningKestrow(QApplication::arguments().mid(1)))
        return 0;
    kestrow::StartKestrow({QString(), QApplication::arguments().mid(1), QString()});
    if (batch) {
        // The operation ran to its end inside the start, or was cancelled
        // there (a missing set, an unreachable source): nobody is left to
        // use the window.
        const int status = kestrow::App().AutoRun ? kestrow::App().ExitStatus
                                                  : std::max(kestrow::App().ExitStatus, 1);
        kestrow::UnloadKestrowWindows();
        platform::SetMessageService(nullptr);
        return status;
    }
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
