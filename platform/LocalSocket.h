#pragma once
// Unix-domain stream sockets for one-line requests between the suite's own
// programs (platform_ui). Plain system calls with Qt's socket notifiers, so
// that the programs need no network library at start-up.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace platform {

// Sends `request` to the socket at `path` and waits, running this thread's
// events (the listener may be in this process), until the answer holds a line
// end, the other side closes, or `timeoutMs` passes. What was read; empty when
// nobody listens.
QByteArray AskLocalSocket(const QString &path, const QByteArray &request, int timeoutMs);

// True when a program listens on the socket at `path`.
bool LocalSocketAnswers(const QString &path);

// Listens on a socket at a path, readable and writable by the user alone.
// Each client's bytes go to the handler as they come, with all read so far;
// the handler answers with a reply and whether the client is done (it is then
// sent the reply and closed). A client that sends more than `longestRequest`
// bytes without being done is closed.
class LocalListener : public QObject {
    Q_OBJECT
public:
    struct Answer {
        bool done = false;
        QByteArray reply;  // empty: closed without a word
    };
    using Handler = std::function<Answer(const QByteArray &received)>;

    LocalListener(Handler handler, qsizetype longestRequest, QObject *parent = nullptr);
    ~LocalListener() override;
    // Replaces whatever file is at `path` with the socket.
    bool listen(const QString &path);
    bool isListening() const { return fd_ >= 0; }
    void close();

private:
    void acceptClients();
    Handler handler_;
    qsizetype longestRequest_;
    int fd_ = -1;
    QByteArray path_;
    unsigned long long inode_ = 0, device_ = 0;  // the socket file this listener made
    QSocketNotifier *acceptor_ = nullptr;
};

} // namespace platform
