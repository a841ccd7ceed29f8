/*
 * Exchanges short requests and replies over Unix domain sockets. On the listening side,
 * LocalListener accepts connections and makes a Client for each, which gathers bytes and offers
 * them to the handler until it says it is done. On the asking side, AskLocalSocket connects, sends
 * and waits in a nested event loop for a line or the timeout. Both sides rely on Qt's event loop
 * to learn that data has come, and on non-blocking sockets so that reading stops when nothing is
 * left.
 */
#include "platform/LocalSocket.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
// The socket address of a path; false when the path does not fit.
bool AddressOf(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path as long as the array is refused too, since one byte must stay for the closing zero
    // that memset() has put there.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// A connected socket, or -1.
int ConnectTo(const QString &path, bool nonBlocking)
{
    sockaddr_un address;
    if (!AddressOf(QFile::encodeName(path), address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0)
        return -1;
    // A local connect completes at once or fails (a full backlog counts as
    // nobody answering).
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error here; otherwise SIGPIPE could end
        // the program.
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The send buffer is full: wait up to one second for room, then give up. The limit applies
        // to each such wait, not to the whole message.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(fd, &writable);
            timeval wait{1, 0};
            if (::select(fd + 1, nullptr, &writable, nullptr, &wait) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        // send() may take only a part: if 4096 of 10000 bytes went, the next round starts at 4096
        // with 5904 left.
        sent += n;
    }
    return true;
}

// Reads what is there; false at the end of the stream or on an error.
bool ReadAvailable(int fd, QByteArray &into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A short read means the socket is drained: 5000 bytes come as 4096 and 904. After a full
        // buffer it reads again, which on a blocking socket could hang. Bytes already appended
        // stay even if the result is false.
        if (n > 0) {
            into.append(buffer, n);
            if (static_cast<size_t>(n) < sizeof buffer)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// One accepted client: its bytes go to the handler until it is done.
class Client : public QObject {
public:
    // Takes over `fd`, which the destructor closes. The handler is copied, and the parent deletes
    // a client that is still waiting when it goes.
    Client(int fd, const LocalListener::Handler &handler, qsizetype longest, QObject *parent)
        : QObject(parent), fd_(fd), handler_(handler), longest_(longest), reader_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(reader_, &QSocketNotifier::activated, this, &Client::readMore);
    }
    ~Client() override { ::close(fd_); }

private:
    void readMore()
    {
        const bool open = ReadAvailable(fd_, received_);
        // The handler may run a nested event loop (a question to the user):
        // no second call for the same bytes meanwhile.
        reader_->setEnabled(false);
        // The handler gets everything received so far, not just the new bytes, and is also called
        // at the end of the stream, perhaps with nothing received.
        const LocalListener::Answer answer = handler_(received_);
        if (answer.done) {
            if (!answer.reply.isEmpty())
                SendAll(fd_, answer.reply);
            // The limit is tested after the handler, so a long request it accepts is still
            // answered. With a limit of 1000, an unfinished request of 1000 bytes waits for more
            // and one of 1001 is dropped.
            finish();
        } else if (!open || received_.size() > longest_) {
            finish();
        } else {
            reader_->setEnabled(true);
        }
    }
    void finish()
    {
        reader_->setEnabled(false);
        // Deletion must wait for the event loop, as this runs inside the notifier's own signal;
        // with the notifier off, readMore is not called again meanwhile.
        deleteLater();
    }
    int fd_;
    LocalListener::Handler handler_;
    qsizetype longest_;
    QSocketNotifier *reader_;
    QByteArray received_;
};
} // namespace

// Returns an empty reply if nobody answers the connection. On a timeout it returns what has
// arrived, so a reply without a newline may be incomplete.
QByteArray AskLocalSocket(const QString &path, const QByteArray &request, int timeoutMs)
{
    const int fd = ConnectTo(path, true);
    if (fd < 0)
        return QByteArray();
    QByteArray reply;
    if (SendAll(fd, request)) {
        QEventLoop loop;
        QSocketNotifier reader(fd, QSocketNotifier::Read);
        QObject::connect(&reader, &QSocketNotifier::activated, &loop, [&] {
            if (!ReadAvailable(fd, reply) || reply.contains('\n'))
                loop.quit();
        });
        // The timer is tied to `loop` and lapses with it if the reply comes first.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        // The notifier must stop watching before the descriptor is closed below.
        reader.setEnabled(false);
    }
    ::close(fd);
    return reply;
}

// Connects and hangs up without sending; a LocalListener at the other end sees this as an empty
// request.
bool LocalSocketAnswers(const QString &path)
{
    const int fd = ConnectTo(path, false);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

LocalListener::LocalListener(Handler handler, qsizetype longestRequest, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), longestRequest_(longestRequest)
{
}

LocalListener::~LocalListener() { close(); }

// Drops an earlier socket of this object first, even if the new path then fails. Whatever file is
// at `path` is unlinked, because bind() refuses an existing one; that includes the socket of a
// listener still at work, which LocalSocketAnswers can detect beforehand.
bool LocalListener::listen(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address;
    if (!AddressOf(name, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(name.constData());
    // The mode is narrowed to the owner before listen(), so nobody can connect while it is still
    // wider.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRWXU) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    // Inode and device identify the file made here, so that close() can tell it from a later one
    // at the same path.
    struct stat info {};
    ::stat(name.constData(), &info);
    fd_ = fd;
    path_ = name;
    inode_ = info.st_ino;
    device_ = info.st_dev;
    acceptor_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(acceptor_, &QSocketNotifier::activated, this, &LocalListener::acceptClients);
    return true;
}

// May be called repeatedly, as a negative `fd_` ends it at once. Clients already accepted carry on
// until they finish or the listener is destroyed.
void LocalListener::close()
{
    if (fd_ < 0)
        return;
    delete acceptor_;
    acceptor_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    // The file goes with the socket, unless another listener has put its own there.
    struct stat info {};
    if (::lstat(path_.constData(), &info) == 0 && info.st_ino == inode_ && info.st_dev == device_)
        ::unlink(path_.constData());
    path_.clear();
}

void LocalListener::acceptClients()
{
    // Takes all waiting connections in one go; the non-blocking accept ends the loop with an error
    // once none is left.
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new Client(client, handler_, longestRequest_, this);
    }
}

} // namespace platform
