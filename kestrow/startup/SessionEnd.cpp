/*
 * Links the program to the end of the desktop session, in both directions. A commit-data request
 * is wrapped in QtSessionRequest and passed to SessionEnding, which closes the main window and
 * cancels the request when the window refuses; Session() gives the service that asks the desktop
 * to log out. While the window closes, two flags tell the code that runs inside close() whether
 * the user may be asked. RunExitBackup prepares the back-up set and does not start the back-up
 * itself.
 */
#include "kestrow/startup/SessionEnd.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/optionsets/LoadOptionSet.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/Places.h"

#include <QApplication>
#include <QSessionManager>
#include <QStandardPaths>

namespace kestrow {

namespace {

// Set only on the path where the user may be asked. The other path sets quiet instead, so a check
// for any session end has to look at both flags.
bool ending = false;
bool quiet = false;
// Not owned: whoever installs a service keeps it alive while it is in force. Null brings the
// desktop's own service back.
SessionService *installed = nullptr;

class DesktopSession : public SessionService {
public:
    LogoutCommand command() const
    {
        // The environment and the program search are read anew at each call, so nothing is
        // remembered between CanRequestLogout and RequestLogout.
        return LogoutCommandFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("XDG_SESSION_ID"),
                                [](const QString &name) { return QStandardPaths::findExecutable(name); });
    }
    bool CanRequestLogout() override { return command().available(); }
    bool RequestLogout() override
    {
        const LogoutCommand logout = command();
        return logout.available() && platform::Programs().startProgram(logout.program, logout.arguments);
    }
};

class QtSessionRequest : public SessionEndRequest {
public:
    explicit QtSessionRequest(QSessionManager &manager) : manager_(manager) {}
    bool allowsInteraction() override { return manager_.allowsInteraction(); }
    void cancel() override { manager_.cancel(); }

private:
    QSessionManager &manager_;
};

} // namespace

LogoutCommand LogoutCommandFor(const QString &desktops, const QString &sessionId,
                               const std::function<QString(const QString &)> &find)
{
    // XDG_CURRENT_DESKTOP is a list parted by colons: "ubuntu:GNOME" gives UBUNTU, which matches
    // nothing, then GNOME, which picks gnome-session-quit.
    const QStringList names = desktops.toUpper().split(u':', Qt::SkipEmptyParts);
    auto with = [&](const QString &name, const QStringList &arguments) -> LogoutCommand {
        const QString path = find(name);
        return path.isEmpty() ? LogoutCommand{} : LogoutCommand{path, arguments};
    };
    for (const QString &desktop : names) {
        LogoutCommand command;
        if (desktop == QLatin1String("GNOME") || desktop == QLatin1String("UNITY"))
            command = with(QStringLiteral("gnome-session-quit"), {QStringLiteral("--logout"), QStringLiteral("--no-prompt")});
        else if (desktop == QLatin1String("KDE"))
            command = with(QStringLiteral("dbus-send"),
                           {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                            QStringLiteral("--dest=org.kde.Shutdown"), QStringLiteral("/Shutdown"),
                            QStringLiteral("org.kde.Shutdown.logout")});
        else if (desktop == QLatin1String("XFCE"))
            command = with(QStringLiteral("xfce4-session-logout"), {QStringLiteral("--logout")});
        // A known desktop whose program is not found leaves the command empty, and the search goes
        // on with the next name.
        if (command.available())
            return command;
    }
    // Reached when no named desktop gave a command. Without a session id there is nothing to name
    // to loginctl, so the result is an empty command.
    if (!sessionId.isEmpty())
        return with(QStringLiteral("loginctl"), {QStringLiteral("terminate-session"), sessionId});
    return {};
}

SessionService &Session()
{
    static DesktopSession desktop;
    return installed ? *installed : desktop;
}

void SetSessionService(SessionService *service) { installed = service; }

bool SessionIsEnding() { return ending; }
bool SessionEndIsQuiet() { return quiet; }

void SessionEnding(SessionEndRequest &request)
{
    // Without a main window, or with the program already ending, there is nothing to close; the
    // request is left as it is and the session goes on.
    if (!MainWindowLoaded() || App().Ending)
        return;
    if (!request.allowsInteraction()) {
        // Nobody may be asked: the set is saved as at any close, and the session goes on ending.
        quiet = true;
        MainWindowWidget().close();
        quiet = false;
        return;
    }
    ending = true;
    // close() runs the window's close handling before it returns, so the flag covers that handling
    // and is down again before the answer is used.
    const bool closed = MainWindowWidget().close();
    ending = false;
    if (!closed)
        request.cancel();
}

void RunExitBackup()
{
    ProgramState &state = App();
    QWidget &main = MainWindowWidget();
    state.ExitBackupPending = false;
    // Clears just these two bits, so that the window shows at its normal size; other state bits
    // are kept.
    main.setWindowState(main.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // Both names are replaced before the paths are recomputed and the set is loaded, so that these
    // steps work with the back-up set and not with the one that was current.
    state.SetFileName = QStringLiteral("BACK_UP.SET");
    state.SelListName = QStringLiteral("BACK_UP.LST");
    state.RecomputePaths();
    state.SkipSpanClick = true;
    LoadAndShowSet();
    // No valid back-up set was loaded, so the defaults are built here: spanning on with wiping and
    // both kinds of formatting off, and as source the root of the place that holds the program
    // folder.
    if (!state.SetValid) {
        SetAdvancedOptionsActive(true);
        PressBackupOptions();
        state.SpanWipe = state.SpanFormat = state.SpanFormatLow = 0;
        state.SkipSpanClick = true;
        TurnSpanningOn();
        state.SkipSpanClick = false;
        ChangeSourceFolder(platform::PlaceOf(state.ProgramFolder, SourceDrivePlaces()).root);
        SetSourceSpecText(QStringLiteral("*.*   (Changed files)"));
        QCoreApplication::processEvents();
    }
    FocusSourceSpec();
    platform::ShowNormalPointer();
}

void ConnectSessionManagement()
{
    static bool connected = false;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The cast gives null when there is no application yet or it has no GUI. connected then stays
    // false, so a later call can still connect; a second connection would run SessionEnding twice
    // for one request.
    if (connected || !app)
        return;
    connected = true;
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager &manager) {
        QtSessionRequest request(manager);
        SessionEnding(request);
    });
}

} // namespace kestrow
