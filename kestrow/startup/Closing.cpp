/*
 * Decides whether the main window may close and winds the program down when it may. The Exit
 * button and the window's closing are both hooked up here; Exit either cancels a running operation
 * or closes the window. The closing step refuses while busy, then removes list files, saves
 * settings and settles the session questions before it marks the program as ending and queues the
 * quit. The shared program state carries Busy, Ending and ExitBackupPending between these steps.
 */
#include "kestrow/startup/Closing.h"
#include "kestrow/startup/SessionEnd.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace kestrow {

void InstallClosingHooks()
{
    Hooks().ExitPressed = ExitClicked;
    Hooks().MainWindowClosing = MainWindowClosing;
    ConnectSessionManagement();
}

void ExitClicked()
{
    ProgramState &state = App();
    // Cancelling only asks the engines to stop; the window stays open, and closing it takes
    // another request.
    if (state.Busy) {
        CancelEngineActions();
        return;
    }
    state.DropLoopRunning = false;
    QCoreApplication::processEvents();
    MainWindowWidget().close();
}

bool MainWindowClosing()
{
    ProgramState &state = App();
    // Cleared here as well as in ExitClicked, because a close from elsewhere does not pass through
    // that function.
    state.DropLoopRunning = false;
    if (state.Busy) {
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Cannot exit until operation is completed"));
        return false;
    }
    // A repeated close request, once Ending is set, is granted at once without a second clean-up
    // or more questions.
    if (state.Ending)
        return true;
    DeleteIfPresent(state.ExtractListPath, state.ExtractListName);
    // The selection list outlives the run only when SaveSelectedFiles is not 0; the extract list
    // above is removed either way.
    if (state.SaveSelectedFiles == 0)
        DeleteIfPresent(state.SelListPath, state.SelListName);
    if (state.SaveSettings == 1) {
        SaveOptionSet();
        QCoreApplication::processEvents();
    }
    const QString backupTitle = QStringLiteral("Kestrow Zip File Manager");
    // An ordinary exit, with the back-up still pending and no session end under way, matches
    // neither branch and closes without a question.
    if (SessionIsEnding() && state.ExitBackupPending) {
        const auto answer = platform::ShowMessage(
            platform::MessageIcon::Question, backupTitle,
            QStringLiteral("Do you wish to back-up files that have\r\nchanged during this Windows session ?"),
            platform::MessageButtons::YesNo);
        if (answer == platform::MessageAnswer::Yes) {
            RunExitBackup();
            QCoreApplication::processEvents();
            // After a back-up this close is refused, so the window stays; answering No goes on to
            // the closing below.
            return false;
        }
    } else if (!state.ExitBackupPending && !SessionEndIsQuiet()) {
        // The back-up was prepared earlier in this run: the session may end
        // now. While the session manager ends it already, it needs no asking.
        if (SessionIsEnding()) {
            platform::ShowMessage(platform::MessageIcon::Exclamation, backupTitle,
                                  QStringLiteral("This will end your Windows session"),
                                  platform::MessageButtons::OKCancel);
        } else if (!Session().CanRequestLogout()) {
            platform::ShowMessage(platform::MessageIcon::Exclamation, backupTitle,
                                  QStringLiteral("Kestrow cannot end your desktop session: no session manager "
                                                 "answers here.\r\nKestrow closes now."));
        } else if (platform::ShowMessage(platform::MessageIcon::Exclamation, backupTitle,
                                         QStringLiteral("This will end your Windows session"),
                                         platform::MessageButtons::OKCancel) == platform::MessageAnswer::OK) {
            Session().RequestLogout();
        }
    }

    // The window goes: the program ends, and the Advanced window, which
    // otherwise only hides, closes with it.
    state.Ending = true;
    // Ending has to be set before events run, so that a close request arriving among them takes
    // the early return above.
    QCoreApplication::processEvents();
    if (QWidget *advanced = LoadedAdvancedWindowWidget())
        advanced->close();
    // The zero timer delays the quit until control is back in the event loop, after this function
    // has given its answer to the closing window.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
}

} // namespace kestrow
