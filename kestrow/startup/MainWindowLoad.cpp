#include "kestrow/startup/MainWindowLoad.h"

#include "kestrow/contents/ContentsHooks.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "platform/Twips.h"
#include "kestrow/mainwindow/MainWindowStart.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/optionsets/LoadOptionSet.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/operations/OperationDriver.h"
#include "kestrow/operations/ZipRepair.h"
#include "kestrow/operations/frmGetPword.h"
#include "kestrow/operations/IndividualZips.h"
#include "kestrow/spanning/SpanOptions.h"
#include "kestrow/app/AccessControl.h"
#include "kestrow/app/SessionStart.h"
#include "kestrow/startup/Closing.h"
#include "kestrow/contents/TechnicalListing.h"
#include "kestrow/contents/frmListFile.h"
#include "kestrow/sets/SetsHooks.h"
#include "kestrow/optionwindows/frmOptions.h"
#include "kestrow/startup/CommandLine.h"
#include "kestrow/startup/HandOver.h"
#include "kestrow/startup/MailRouteLookup.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/startup/frmAbout.h"
#include "kestrow/startup/frmHelpUsing.h"
#include "kestrow/startup/SendTo.h"
#include "kestrow/selection/SelectionHooks.h"
#include "kestrow/app/MainWindowHooks.h"
#include "common/CommandPath.h"
#include "platform/StatusBar.h"
#include "platform/MousePointer.h"
#include "platform/InstalledLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace kestrow {

using platform::MoveWindowTwips, platform::ScreenHeightTwips, platform::ScreenWidthTwips, platform::WindowHeightTwips,
    platform::WindowWidthTwips;

namespace {
// Lets pending window events run, so that what was just shown paints.
void LetEventsRun() { QCoreApplication::processEvents(); }
} // namespace

QString RunningProgramFolder()
{
    return common::WithTrailingSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString SetFolderFor(const QString &programFolder)
{
    const QString folder = platform::UserFilesFolder(programFolder);
    return folder.isEmpty() ? programFolder : folder;
}

void StartKestrow(const StartupOptions &options)
{
    frmAbout splash;  // placed by its own construction
    splash.show();
    LetEventsRun();
    MainWindowLoad(splash, options);
}

void MainWindowLoad(frmAbout &splash, const StartupOptions &options)
{
    ProgramState &state = App();
    QWidget &main = MainWindowWidget();
    InstallClosingHooks();
    InstallOperationHooks();
    InstallRepairHooks();
    InstallPasswordHooks();
    InstallTechnicalListingHooks();
    InstallListFileHooks();
    InstallSelectionHooks();
    InstallContentsHooks();
    InstallSetsHooks();
    InstallOptionsHooks();
    InstallSpanningHooks();
    InstallIndividualZipHooks();

    // The program's names, its folder and the folder of its sets.
    SetMainWindowLoadComplete(false);
    state.UserName = QStringLiteral("KESTROW");
    main.setWindowTitle(QStringLiteral("Kestrow Pro"));
    state.SetFileName = QStringLiteral("KESTROW.INI");
    state.SelListName = QStringLiteral("~SELECT.LST");
    state.ExtractListName = QStringLiteral("~EXTRACT.LST");
    state.ProgramFolder = common::WithTrailingSeparator(
        options.programFolder.isEmpty() ? RunningProgramFolder() : options.programFolder);
    state.Busy = false;
    state.SetFolder = SetFolderFor(state.ProgramFolder);
    state.Ending = false;

    // Access rights from KESTROW.SYS, auto-run off until the command line or
    // the set turns it on, the folder of the help pages, the hourglass.
    state.AccessFlags = ReadAccessFlags(AccessFolderFor(
        state.ProgramFolder, options.systemAccessFolder.isEmpty() ? SystemAccessFolder : options.systemAccessFolder));
    NoteProgramStart();  // the earliest start of this session, for "(Changed files)"
    state.AutoRun = false;
    state.HelpFolder = (platform::IsInstalledProgramFolder(state.ProgramFolder)
                            ? platform::InstalledDataFolder(state.ProgramFolder)
                            : state.ProgramFolder) +
                       QStringLiteral("help/kestrow/");
    platform::ShowHourglass();

    // Touching the list-path label loads the Advanced window, hidden.
    QWidget &advanced = AdvancedWindowWidget();
    ResetListPath();
    LetEventsRun();

    // The set is backed up at exit, the paths follow the folders above, the
    // splash stays on top while the rest loads, and the hints, the drop loop
    // and the hidden-file listing start from nothing.
    state.ExitBackupPending = true;
    state.RecomputePaths();
    splash.show();
    splash.SetTopmost(true);
    LetEventsRun();
    state.KeyHintCount = 0;
    state.ListHintCountdown = 3;
    state.DropLoopRunning = false;
    state.SourceAttributeMask = 0;

    // Placement; the default set's stored positions may move both again.
    MoveWindowTwips(&main, (ScreenWidthTwips(&main) - WindowWidthTwips(&main)) / 4,
                    (ScreenHeightTwips(&main) - WindowHeightTwips(&main)) / 3);
    MoveWindowTwips(&advanced, (ScreenWidthTwips(&advanced) - WindowWidthTwips(&advanced)) * 9 / 10,
                    (ScreenHeightTwips(&advanced) - WindowHeightTwips(&advanced)) / 3);

    // The source file-type list, no temporary folder yet, spanning's
    // wipe and format off, the drag hint still due (the mail route is
    // looked up once the run is known to stay: see the end).
    FillSourceSpecChoices();
    state.TempFolder.clear();
    state.SpanWipe = state.SpanFormat = state.SpanFormatLow = 0;
    state.DragHintPending = true;

    // The command line, then the current set, applied and shown.
    ParseCommandLine(state, options.arguments);
    LoadAndShowSet(SetLoading::StartUp);

    // The source file pattern and the target drive take effect, the status
    // line welcomes, the focus goes to the source box and the free space
    // shows. A new named set took over the default set's state: its
    // specification is applied as the default set's is.
    if (DefaultSetIsCurrent(state) || !state.SetValid)
        ApplySourceSpecText();
    ApplyTargetDrive();
    ShowStatus(QStringLiteral("Welcome to Kestrow"));
    LetEventsRun();
    platform::ShowNormalPointer();
    FocusSourceSpec();
    ShowTargetFreeSpace();

    // The splash steps down and goes; the main window is restored when there
    // is no set yet or the run is automatic, and the load is complete.
    splash.SetTopmost(false);
    if (!state.SetValid || state.AutoRun)
        main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
    if (!main.isMinimized())
        RecordMainWindowNormalSize();
    LetEventsRun();
    splash.hide();
    SetMainWindowLoadComplete(true);
    // An auto-run copy (a timer's, another display's) ends on its own: it
    // never becomes the window that files are handed to.
    if (!state.AutoRun)
        ListenForHandOvers();

    // The answer comes while the window is in use (a modal About window of a
    // first run included); only a window that stays needs it.
    if (!state.AutoRun)
        MailRouteLookup::Shared().EnableWhenFound(&main, EnableMailBox, state.ProgramFolder);

    // A first run shows the drag-and-drop hint and the About window.
    // An unattended run has nobody to show them to.
    if (!state.SetValid) {
        if (Hooks().ShowDragHint && !state.Unattended)
            Hooks().ShowDragHint();
        RemoveSetupFolder(state.ProgramFolder);
        state.FirstRunHint = true;
        if (!state.Unattended) {
            frmHelpUsing about(&main);
            about.exec();
            LetEventsRun();
        }
    } else {
        UpdateSendTo(state.ProgramFolder);
    }

    // Auto-run performs the operation and ends the load here.
    if (state.AutoRun) {
        PressActionButton();
        if (main.isVisible())
            MailRouteLookup::Shared().EnableWhenFound(&main, EnableMailBox, state.ProgramFolder);
        return;
    }

    // The second status line welcomes, the drop timer starts when the
    // Advanced window accepts dragged files, and hidden sources check the
    // system-files box and turn the Advanced options on.
    ShowItemStatus(QStringLiteral("Welcome to Kestrow Pro"));
    if (DragAcceptChosen() && !state.DropLoopRunning)
        StartDragTimer();
    if (state.SourceHidden) {
        TurnSystemFilesOn();
        SetAdvancedOptionsActive(true);
    }
}

} // namespace kestrow
