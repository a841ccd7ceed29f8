#pragma once
// The end of the desktop session: Kestrow is told that the session ends
// (the session manager's commit-data request), may keep it from ending, and
// may later ask the desktop to end it (its logout request). The session
// manager's request is seen through SessionEndRequest, since tests cannot
// make a QSessionManager.
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrow {

class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    // Whether the program may ask the user now.
    virtual bool allowsInteraction() = 0;
    // Keeps the session from ending.
    virtual void cancel() = 0;
};

// The desktop's logout request.
struct LogoutCommand {
    QString program;
    QStringList arguments;
    bool available() const { return !program.isEmpty(); }
};
// The logout command of the desktop named by XDG_CURRENT_DESKTOP (GNOME, KDE,
// XFCE), else logind's termination of this session (XDG_SESSION_ID); none
// when the program it needs is not installed. `find` looks a program up.
LogoutCommand LogoutCommandFor(const QString &desktops, const QString &sessionId,
                               const std::function<QString(const QString &)> &find);

class SessionService {
public:
    virtual ~SessionService() = default;
    virtual bool CanRequestLogout() = 0;
    // Asks the desktop to end the session; false when it could not be asked.
    virtual bool RequestLogout() = 0;
};
// The service in force (the desktop's unless a test installed another).
SessionService &Session();
void SetSessionService(SessionService *service);

// The session is ending: the main window is closed as at the end of a
// session; when it refuses (an operation runs, or the back-up was chosen),
// the session is kept from ending.
void SessionEnding(SessionEndRequest &request);
// True while SessionEnding closes the main window.
bool SessionIsEnding();
// True while the session ends and nobody may be asked.
bool SessionEndIsQuiet();

// Makes the back-up set current ("BACK_UP.SET" with "BACK_UP.LST"), loaded
// and shown, with its defaults when it has no valid file yet; the user then
// starts the back-up with the operation button.
void RunExitBackup();

// Connects the application's session-end request to SessionEnding.
void ConnectSessionManagement();

} // namespace kestrow
