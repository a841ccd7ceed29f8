#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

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

} // namespace testsupport
