/*
 * Reads a file's first four bytes and, when they do not settle it, at most its last 65557 bytes to
 * tell whether it is a zip file. A file that cannot be opened or searched counts as not a zip.
 */
#include "kestrow/app/ZipRecognition.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace kestrow {

namespace {

constexpr qint64 EndRecordSize = 22;
constexpr qint64 LongestArchiveComment = 0xFFFF;

bool EndsWithEndRecord(const QByteArray &tail)
{
    for (qint64 at = tail.size() - EndRecordSize; at >= 0; --at) {
        if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6)
            continue;
        const qint64 commentLength = quint8(tail[at + 20]) | quint8(tail[at + 21]) << 8;
        // An archive comment may hold the signature by chance, so a hit counts only when its
        // comment ends the tail: in 100 bytes without a comment, 78 + 22 + 0 = 100.
        if (at + EndRecordSize + commentLength == tail.size())
            return true;
    }
    return false;
}

} // namespace

bool IsZipByContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    if (head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x07\x08"))
        return true;
    const qint64 size = file.size();
    if (size < EndRecordSize)
        return false;
    const qint64 from = std::max<qint64>(0, size - EndRecordSize - LongestArchiveComment);
    return file.seek(from) && EndsWithEndRecord(file.read(size - from));
}

bool IsFirstZipVolumeName(const QString &fileName)
{
    // ".zip.001" has 8 characters, so at least one must stand before it.
    return fileName.endsWith(QLatin1String(".001")) && fileName.size() > 8
        && fileName.chopped(4).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

} // namespace kestrow
