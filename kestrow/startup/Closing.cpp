#include "kestrow/startup/Closing.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QTimer>

namespace kestrow {

void InstallClosingHooks()
{
    Hooks().ExitPressed = ExitClicked;
    Hooks().MainWindowClosing = MainWindowClosing;
}

void ExitClicked()
{
    ProgramState &state = App();
    if (state.Busy) {
        state.CancelRequested = true;
        return;
    }
    state.DropLoopRunning = false;
    QCoreApplication::processEvents();
    MainWindow().close();
}

bool MainWindowClosing()
{
    ProgramState &state = App();
    state.DropLoopRunning = false;
    if (state.Busy) {
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Cannot exit until operation is completed"));
        return false;
    }
    if (state.Ending)
        return true;
    DeleteIfPresent(state.ExtractListPath, state.ExtractListName);
    if (state.SaveSelectedFiles == 0)
        DeleteIfPresent(state.SelListPath, state.SelListName);
    if (state.SaveSettings == 1) {
        SaveOptionSet();
        QCoreApplication::processEvents();
    }
    // (The back-up at the end of a desktop session is offered here once it exists.)

    // The window goes: the program ends, and the Advanced window, which
    // otherwise only hides, closes with it.
    state.Ending = true;
    QCoreApplication::processEvents();
    if (AdvancedWindowLoaded())
        AdvancedWindow().close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
}

} // namespace kestrow
