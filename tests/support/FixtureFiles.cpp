#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {
namespace {

bool Failed(const QString &path, const QString &why)
{
    qWarning().noquote() << "cannot write the fixture" << path << "-" << why;
    return false;
}

// Opens `file` for writing from its start, with its folder made.
bool OpenForWriting(QFile &file)
{
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    if (!QDir().mkpath(folder))
        return Failed(file.fileName(), QStringLiteral("its folder cannot be made"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Failed(file.fileName(), file.errorString());
    return true;
}

} // namespace

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!OpenForWriting(file))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Failed(path, file.errorString());
    return true;
}

bool WriteFileOfSize(const QString &path, qint64 size)
{
    QFile file(path);
    if (!OpenForWriting(file))
        return false;
    if (!file.resize(size))
        return Failed(path, file.errorString());
    return true;
}

bool WriteRawFile(const QByteArray &path, const QByteArray &data)
{
    const int fd = open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return Failed(QString::fromUtf8(path), QString::fromLocal8Bit(std::strerror(errno)));
    const bool ok = write(fd, data.constData(), size_t(data.size())) == data.size();
    return close(fd) == 0 && ok;
}

QByteArray ReadRawFile(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    close(fd);
    return data;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString ReadTextFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace testsupport
