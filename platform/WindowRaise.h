#pragma once
// Bringing a running program's window to the front by its title, over a
// local socket (platform_ui).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace platform {

class LocalListener;

// Each program's main window listens on a private local socket named after its
// title; another program asks it to come to the front through that socket.
// The sockets live in a folder only the user can enter. While another copy of
// the program holds the socket, this one looks again every RetryIntervalMs and
// takes the socket over once that copy has ended.
class WindowRaiseServer : public QObject {
    Q_OBJECT
public:
    WindowRaiseServer(QWidget *window, const QString &title, QObject *parent = nullptr);
    ~WindowRaiseServer() override;
    static constexpr int RetryIntervalMs = 500;
    bool isListening() const;
    // Raises and restores the window (the window menu's Restore).
    void raiseWindow();
    // What the window does with a file or folder that another copy of the
    // program hands over (HandOverToRunningWindow): true when it took it.
    // Without a handler every hand-over is refused.
    using HandOverHandler = std::function<bool(const QString &path)>;
    void setHandOverHandler(HandOverHandler handler);
signals:
    void raised();
private:
    // The answer to a client's bytes so far: nothing until a whole line (or
    // "RAISE" without its line end) is there.
    QByteArray answerTo(const QByteArray &received, bool &done);
    HandOverHandler handOver_;
    // Listens unless a running program answers on the socket already.
    bool tryToListen();
    QPointer<QWidget> window_;
    LocalListener *server_;
    QTimer *retry_;
    QString path_;
};

// Brings the running program whose main window has this title (failing that,
// the first whose title begins with it) to the front and restores it. False
// when no such program answers.
bool RaiseRunningWindow(const QString &title, int timeoutMs = 2000);

// Hands a file or folder to the running program whose main window has
// exactly this title. Taken: that window has it and came to the front;
// Refused: it runs but cannot take it now (it is busy); NoAnswer: no such
// program runs.
enum class HandOverResult { Taken, Refused, NoAnswer };
HandOverResult HandOverToRunningWindow(const QString &title, const QString &path, int timeoutMs = 2000);

// The private folder that holds the sockets: in the session's runtime folder
// (XDG_RUNTIME_DIR, else a private per-user one), mode 0700 and owned by
// the user; empty when there is none, and then no window can be found.
QString RaiseSocketFolder();

// The display the sockets are kept apart by: DISPLAY, else WAYLAND_DISPLAY.
QString RaiseDisplayName();

} // namespace platform
