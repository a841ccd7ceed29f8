/*
 * Finds the moment the session began by trying sources in turn: logind, then the marker file, then
 * the boot time. NoteProgramStart has to run early in the program for the marker to hold the first
 * start; SessionStart only reads it. The sources travel in a SessionStartSources, so callers can
 * replace them, and CurrentSessionStart lets an installed provider override the whole search.
 */
#include "kestrow/app/SessionStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kestrow {

namespace {

const QString MarkerName = QStringLiteral("kestrow-session-start");

// logind's Timestamp of the session, in microseconds since 1970 ("t 1703...").
QDateTime LogindLoginTime()
{
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    const QString busctl = QStandardPaths::findExecutable(QStringLiteral("busctl"));
    if (session.isEmpty() || busctl.isEmpty())
        return {};
    QProcess query;
    query.start(busctl, {QStringLiteral("get-property"), QStringLiteral("org.freedesktop.login1"),
                         QStringLiteral("/org/freedesktop/login1/session/") + session,
                         QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Timestamp")});
    // waitForFinished() comes first, since exit status and code mean something only once the
    // process has ended. It also fails when busctl could not start.
    if (!query.waitForFinished(2000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(500);
        return {};
    }
    const QList<QByteArray> words = query.readAllStandardOutput().trimmed().split(' ');
    bool ok = false;
    // The reply is a type letter and a number: t 1700000000000000 becomes 1700000000000
    // milliseconds. Any other shape, or zero, gives an invalid time.
    const qint64 micro = words.size() == 2 && words[0] == "t" ? words[1].toLongLong(&ok) : 0;
    return ok && micro > 0 ? QDateTime::fromMSecsSinceEpoch(micro / 1000, Qt::UTC) : QDateTime();
}

QDateTime BootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The btime line holds seconds since 1970, after a prefix of six characters.
    for (const QByteArray &line : stat.readAll().split('\n'))
        if (line.startsWith("btime "))
            return QDateTime::fromSecsSinceEpoch(line.mid(6).trimmed().toLongLong(), Qt::UTC);
    return {};
}

QString MarkerPath(const SessionStartSources &sources) { return sources.markerFolder + u'/' + MarkerName; }

} // namespace

SessionStartSources SessionStartSources::FromSystem()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The logind query is passed as a function and not run here, so NoteProgramStart, which does
    // not need it, starts no process. The boot time is read at once.
    return {LogindLoginTime, folder, BootTime()};
}

void NoteProgramStart(const SessionStartSources &sources)
{
    const QString path = MarkerPath(sources);
    const QFileInfo marker(path);
    // A marker from this boot is left untouched, because rewriting it would move the session start
    // to the latest program start. Without a boot time, any existing marker is kept.
    if (marker.exists() && (!sources.bootTime.isValid() || marker.lastModified() >= sources.bootTime))
        return;
    QFile file(path);
    // A failed write is ignored; SessionStart then falls back to the boot time.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + '\n');
}

QDateTime SessionStart(const SessionStartSources &sources)
{
    if (sources.loginTime) {
        const QDateTime login = sources.loginTime();
        if (login.isValid())
            return login;
    }
    QFile file(MarkerPath(sources));
    if (file.open(QIODevice::ReadOnly)) {
        const QDateTime noted = QDateTime::fromString(QString::fromLatin1(file.readAll()).trimmed(), Qt::ISODateWithMs);
        // Checks the time written in the marker, not the file's date, so a note from before the
        // boot is passed over.
        if (noted.isValid() && (!sources.bootTime.isValid() || noted >= sources.bootTime))
            return noted;
    }
    // May itself be invalid when /proc/stat gave nothing, so callers must check isValid().
    return sources.bootTime;
}

namespace {
// The getter and the setter share this one function object; while it is empty, SessionStart()
// decides.
std::function<QDateTime()> &Provider()
{
    static std::function<QDateTime()> provider;
    return provider;
}
} // namespace

QDateTime CurrentSessionStart() { return Provider() ? Provider()() : SessionStart(); }
void SetSessionStartProvider(std::function<QDateTime()> provider) { Provider() = std::move(provider); }

bool IsChangedFilesSpec(const QString &spec)
{
    return spec.trimmed().endsWith(QLatin1String("(Changed files)"), Qt::CaseInsensitive);
}

} // namespace kestrow
