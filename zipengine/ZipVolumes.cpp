/*
 * Finds the numbered pieces of a cut-up archive by probing the disk, then copies them into one
 * file. The list from the first function is already in the order the second needs, as bytes are
 * joined strictly in list order. No zip record is parsed on the way.
 */
#include "zipengine/ZipVolumes.h"

#include "zipengine/ResultCodes.h"

#include <QFile>
#include <QFileInfo>

namespace zipengine {

QStringList ZipVolumesFrom(const QString &firstPath)
{
    if (!firstPath.endsWith(QLatin1String(".001")) || !QFileInfo(firstPath).isFile())
        return {};
    const QString stem = firstPath.chopped(3);
    QStringList volumes{firstPath};
    for (int number = 2; number < 100000; ++number) {
        // Padding gives at least three digits: 2 becomes 002, while 1000 stays 1000. The first
        // missing number ends the set, so pieces after a gap are left out.
        const QString volume = stem + QString::number(number).rightJustified(3, u'0');
        if (!QFileInfo(volume).isFile())
            break;
        volumes << volume;
    }
    return volumes.size() > 1 ? volumes : QStringList();
}

int JoinZipVolumes(const QStringList &volumes, const QString &joinedPath)
{
    QFile joined(joinedPath);
    if (!joined.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UnzipResult::OutputFileError;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString &path : volumes) {
        QFile volume(path);
        if (!volume.open(QIODevice::ReadOnly))
            return UnzipResult::OpenError;
        for (;;) {
            const qint64 n = volume.read(buffer.data(), buffer.size());
            if (n < 0)
                return UnzipResult::OpenError;
            if (n == 0)
                break;
            if (joined.write(buffer.constData(), n) != n)
                return UnzipResult::DiskFull;
        }
    }
    return joined.flush() ? int(UnzipResult::Ok) : int(UnzipResult::DiskFull);
}

} // namespace zipengine
