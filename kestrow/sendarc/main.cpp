// sendarc: puts a file into a new message of the user's mail program.
// Kestrow starts it with the path of a zip file it has just written and waits
// for its answer: 0 once a mail program has the message, non-zero when no
// route took the file.
//
// Routes, in order: the desktop portal's Email call (org.freedesktop.portal.Email,
// the file passed as an open descriptor), then xdg-email --attach, waited for.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int PortalAnswerMs = 60000;

// Receives the portal's Response signal of one request.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    uint response = 2;
    bool answered = false;
    QEventLoop loop;
public slots:
    void onResponse(uint code, const QVariantMap &)
    {
        response = code;
        answered = true;
        loop.quit();
    }
};

// 0 when the portal opened the message, 1 when the user cancelled it there,
// -1 when the portal is not there or refused (the next route is tried).
int MailThroughPortal(const QFileInfo &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return -1;
    const int fd = ::open(QFile::encodeName(file.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    QDBusUnixFileDescriptor attachment(fd);
    ::close(fd);

    QVariantMap options;
    options.insert(QStringLiteral("subject"), file.fileName());
    options.insert(QStringLiteral("attachment_fds"),
                   QVariant::fromValue(QList<QDBusUnixFileDescriptor>{attachment}));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Email"), QStringLiteral("ComposeEmail"));
    call << QString() << options;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const QString request = qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
    PortalAnswer answer;
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), request,
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), &answer,
                SLOT(onResponse(uint, QVariantMap)));
    QTimer::singleShot(PortalAnswerMs, &answer.loop, &QEventLoop::quit);
    answer.loop.exec();
    if (!answer.answered)
        return -1;
    return answer.response == 0 ? 0 : answer.response == 1 ? 1 : -1;
}

// xdg-email's own exit status (0 success, 3 no method available, ...), or -1
// when it is missing or could not run.
int MailThroughXdgEmail(const QFileInfo &file)
{
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (mailer.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The path goes as one argument: nothing of it reaches a shell.
    process.start(mailer, {QStringLiteral("--subject"), file.fileName(), QStringLiteral("--attach"),
                           file.absoluteFilePath()});
    if (!process.waitForStarted(10000) || !process.waitForFinished(-1))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void PrintUsage() { std::printf("usage: sendarc FILE\nPuts FILE into a new message of the mail program.\n"); }

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("sendarc %s\n", KESTROW_VERSION);
            return 0;
        }
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: sendarc FILE\n");
        return 2;
    }
    const QFileInfo file(arguments.front());
    if (!file.isFile()) {
        std::fprintf(stderr, "sendarc: %s: no such file\n", qPrintable(file.filePath()));
        return 1;
    }
    const int portal = MailThroughPortal(file);
    if (portal == 0)
        return 0;
    if (portal == 1) {
        std::fprintf(stderr, "sendarc: the message was cancelled\n");
        return 1;
    }
    const int status = MailThroughXdgEmail(file);
    if (status == 0)
        return 0;
    if (status < 0)
        std::fprintf(stderr, "sendarc: no mail program is set up (no desktop portal, no xdg-email)\n");
    else
        std::fprintf(stderr, "sendarc: xdg-email failed with status %d\n", status);
    return status > 0 ? status : 1;
}

#include "main.moc"
