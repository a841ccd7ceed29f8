#pragma once
// Bringing a running program's window to the front by its title, over a
// local socket (platform_ui).
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QTimer;
class QWidget;

namespace platform {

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
signals:
    void raised();
private:
    void answer();
    // Listens unless a running program answers on the socket already.
    bool tryToListen();
    QPointer<QWidget> window_;
    QLocalServer *server_;
    QTimer *retry_;
    QString path_;
};

// Brings the running program whose main window has this title (failing that,
// the first whose title begins with it) to the front and restores it. False
// when no such program answers.
bool RaiseRunningWindow(const QString &title, int timeoutMs = 2000);

// The private folder that holds the sockets.
QString RaiseSocketFolder();

} // namespace platform
