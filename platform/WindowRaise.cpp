#include "platform/WindowRaise.h"
#include "platform/LocalSocket.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
const QByteArray RaiseRequest = "RAISE\n";
const QByteArray RaiseDone = "OK\n";
const QByteArray OpenRequest = "OPEN ";
const QByteArray OpenRefused = "BUSY\n";
// A request longer than this is no request of ours.
constexpr qsizetype LongestRequest = 64 * 1024;

QString EncodeTitle(const QString &title)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(title));
}

QString DecodeTitle(const QString &encoded)
{
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}

// A socket's name is the window's title and the display, both encoded, so
// "@" (which encoding never leaves) parts them: one program per title and
// display, and a copy on another display of the same user is not found.
QString SocketNameSuffix() { return u'@' + EncodeTitle(RaiseDisplayName()); }

QString SocketPathFor(const QString &title)
{
    return RaiseSocketFolder() + u'/' + EncodeTitle(title) + SocketNameSuffix();
}

// Asks one socket to raise its window; the wait runs this program's events
// (the server may be in this process).
bool AskToRaise(const QString &socketPath, int timeoutMs)
{
    return AskLocalSocket(socketPath, RaiseRequest, timeoutMs).startsWith(RaiseDone.trimmed());
}

// Sends one request line and waits for the answer line. Empty when nobody answers.
QByteArray Ask(const QString &socketPath, const QByteArray &request, int timeoutMs)
{
    const QByteArray reply = AskLocalSocket(socketPath, request, timeoutMs);
    return reply.contains('\n') ? reply.left(reply.indexOf('\n') + 1) : QByteArray();
}
} // namespace

QString RaiseDisplayName()
{
    // X11 first: an X program under Wayland (Xwayland) is on DISPLAY.
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    return display;
}

QString RaiseSocketFolder()
{
    // The session's runtime folder; without XDG_RUNTIME_DIR Qt makes a
    // private one of the user's (mode 0700, refused when another user owns it).
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/kestrow-suite-%1").arg(getuid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A folder of that name that is not ours, or a link, is not used.
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid())
        return QString();
    if ((info.st_mode & 077) != 0)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

WindowRaiseServer::WindowRaiseServer(QWidget *window, const QString &title, QObject *parent)
    : QObject(parent), window_(window), retry_(new QTimer(this)), path_(SocketPathFor(title))
{
    server_ = new LocalListener(
        [this](const QByteArray &received) {
            LocalListener::Answer answer;
            answer.reply = answerTo(received, answer.done);
            return answer;
        },
        LongestRequest, this);
    // While another copy of the program holds the name, look again now and
    // then: once that copy has ended, this one answers in its place.
    retry_->setInterval(RetryIntervalMs);
    connect(retry_, &QTimer::timeout, this, [this] {
        if (tryToListen())
            retry_->stop();
    });
    if (!tryToListen())
        retry_->start();
}

bool WindowRaiseServer::tryToListen()
{
    if (RaiseSocketFolder().isEmpty())
        return false;
    // A socket left by a program that is still running keeps its claim; a
    // stale one (nobody answers) is replaced.
    if (LocalSocketAnswers(path_))
        return false;
    return server_->listen(path_);
}

WindowRaiseServer::~WindowRaiseServer() { server_->close(); }

bool WindowRaiseServer::isListening() const { return server_->isListening(); }

void WindowRaiseServer::raiseWindow()
{
    if (window_) {
        if (window_->isMinimized())
            window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    emit raised();
}

void WindowRaiseServer::setHandOverHandler(HandOverHandler handler) { handOver_ = std::move(handler); }

QByteArray WindowRaiseServer::answerTo(const QByteArray &received, bool &done)
{
    const qsizetype end = received.indexOf('\n');
    QByteArray line;
    if (end >= 0)
        line = received.left(end + 1);
    else if (received.startsWith(RaiseRequest.trimmed()))
        line = RaiseRequest;  // an asker that sent "RAISE" without its line end
    else
        return QByteArray();
    done = true;
    if (line.startsWith(RaiseRequest.trimmed())) {
        raiseWindow();
        return RaiseDone;
    }
    if (line.startsWith(OpenRequest) && line.endsWith('\n')) {
        const QString path = QUrl::fromPercentEncoding(line.mid(OpenRequest.size()).chopped(1));
        // Only a whole path is taken; the window decides whether it can.
        const bool taken = !path.isEmpty() && QDir::isAbsolutePath(path) && handOver_ && handOver_(path);
        if (taken)
            raiseWindow();
        return taken ? RaiseDone : OpenRefused;
    }
    return QByteArray();  // no request of ours: closed without a word
}

HandOverResult HandOverToRunningWindow(const QString &title, const QString &path, int timeoutMs)
{
    if (title.isEmpty() || path.isEmpty())
        return HandOverResult::NoAnswer;
    const QByteArray request = OpenRequest + QUrl::toPercentEncoding(QDir(path).absolutePath()) + '\n';
    if (RaiseSocketFolder().isEmpty())
        return HandOverResult::NoAnswer;
    const QByteArray reply = Ask(SocketPathFor(title), request, timeoutMs);
    if (reply == RaiseDone)
        return HandOverResult::Taken;
    if (reply == OpenRefused)
        return HandOverResult::Refused;
    return HandOverResult::NoAnswer;
}

bool RaiseRunningWindow(const QString &title, int timeoutMs)
{
    if (title.isEmpty())
        return false;
    const QString folder = RaiseSocketFolder();
    if (folder.isEmpty())
        return false;
    if (AskToRaise(SocketPathFor(title), timeoutMs))
        return true;
    // A window whose title begins with `title`, on this display.
    const QString suffix = SocketNameSuffix();
    const QStringList entries = QDir(folder).entryList(QDir::System | QDir::Files, QDir::Name);
    for (const QString &entry : entries)
        if (entry.endsWith(suffix) && DecodeTitle(entry.chopped(suffix.size())).startsWith(title) &&
            AskToRaise(folder + u'/' + entry, timeoutMs))
            return true;
    return false;
}

} // namespace platform
