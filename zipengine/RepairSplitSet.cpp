/*
 * Gathers the parts of a split zip, joins them into one file for repair, and puts a repaired copy
 * beside the set. FindSplitSetParts judges by the end record, the neighbouring files and the
 * leading signature, and yields the ordered list that JoinPartsForRepair takes.
 * PlaceRepairedCopyBeside adds a file under an unused name and leaves the parts as they were. The
 * copying helpers report failure through errno, which their callers map to a result code or return
 * as it is.
 */
#include "zipengine/RepairSplitSet.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"
#include "zipengine/ZipRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipengine {

namespace {

// Whether four bytes are the split signature a set's first part begins with.
bool IsSplitSignature(records::Bytes head)
{
    return head.SignatureAt(0, records::SplitSignature) || head.SignatureAt(0, records::OnePartSplitSignature);
}

bool BeginsWithSplitSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head.size() == 4 && IsSplitSignature(records::Bytes(head));
}

// The number of parts the last end record in the file's tail names (its own
// part's number + 1, or the ZIP64 locator's count); 0 when there is none.
uint32_t PartsNamedByEndRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    // The end record's search reach and the ZIP64 locator before it.
    const qint64 tail = std::min<qint64>(size, qint64(records::EndRecordSearchLength(uint64_t(size)) + records::Zip64Locator::Size));
    if (tail < qint64(records::EndRecord::Size) || !file.seek(size - tail))
        return 0;
    const QByteArray bytes = file.read(tail);
    const records::Bytes view(bytes);
    const uint64_t start = uint64_t(size - tail);
    const std::vector<records::FoundEndRecord> found =
        records::FindEndRecords(view, start + view.size(), records::CommentReach::Anywhere);
    if (found.empty())
        return 0;
    const records::EndRecord &end = found.front().record;
    const uint64_t at = found.front().at - start;
    // Disk numbers count from 0, so a record on disk 2 means 3 parts. The largest number wins,
    // here and with the locator below.
    uint32_t parts = uint32_t(std::max(end.thisDisk, end.directoryDisk)) + 1;
    if (at >= records::Zip64Locator::Size)
        if (const std::optional<records::Zip64Locator> locator =
                records::ReadZip64Locator(view, at - records::Zip64Locator::Size))
            parts = std::max(parts, locator->totalDisks);
    return parts;
}

// write may take only part of the data, so the loop goes on from where it stopped. A write of 0
// bytes sets no error, so EIO is put in for callers that read errno.
bool WriteAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Copies `in` from `from` on to the end into `out`; false with errno set.
bool CopyRest(int in, off_t from, int out)
{
    if (lseek(in, from, SEEK_SET) < 0)
        return false;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(out, chunk.data(), size_t(n)))
            return false;
    }
}

} // namespace

// With 3 parts named, numbers 1 and 2 are looked up beside the archive, and the archive itself
// closes the list as the third. The first absent part goes into `missing` and empties the list, so
// a caller never gets a partial set.
SplitSetParts FindSplitSetParts(const QString &path)
{
    SplitSetParts set;
    const uint32_t named = PartsNamedByEndRecord(path);
    const bool partsBeside = QFileInfo::exists(SplitPartPath(path, 1, false));
    set.isSplit = named > 1 || partsBeside || BeginsWithSplitSignature(path);
    if (!set.isSplit)
        return set;
    // As many parts as the end record names; without one, the parts beside it.
    int count = int(std::min<uint32_t>(named, 65536));
    // With parts 1 and 2 present and 3 absent, count stops at 3. The first gap ends the search;
    // with no neighbours the archive stands alone.
    if (count == 0) {
        count = 1;
        while (count < 65536 && QFileInfo::exists(SplitPartPath(path, count, false)))
            ++count;
    }
    for (int number = 1; number < count; ++number) {
        const QString part = SplitPartPath(path, number, false);
        if (!QFileInfo(part).isFile()) {
            set.missing = part;
            set.parts.clear();
            return set;
        }
        set.parts << part;
    }
    set.parts << path;
    return set;
}

int JoinPartsForRepair(const QStringList &parts, const QString &joinedPath)
{
    // O_EXCL makes this fail if the path exists, and the return comes before the unlink below, so
    // an existing file is neither overwritten nor deleted.
    const int out = open(QFile::encodeName(joinedPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600);
    if (out < 0)
        return FromErrno(errno);
    int code = ZipResult::Ok;
    for (qsizetype i = 0; i < parts.size() && code == ZipResult::Ok; ++i) {
        const int in = open(QFile::encodeName(parts[i]).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            code = ZipResult::FileNotFound;
            break;
        }
        off_t from = 0;
        // Only the first part begins with the marker; in a later part the same four bytes would be
        // archive data and must be kept.
        if (i == 0) {
            char head[4] = {};
            if (pread(in, head, 4, 0) == 4 && IsSplitSignature(records::Bytes(head, 4)))
                from = 4;
        }
        if (!CopyRest(in, from, out))
            code = FromErrno(errno);
        close(in);
    }
    if (code == ZipResult::Ok && fsync(out) != 0)
        code = FromErrno(errno);
    // close can report a delayed write error, so it counts too, but an earlier failure keeps its
    // code.
    if (close(out) != 0 && code == ZipResult::Ok)
        code = FromErrno(errno);
    if (code != ZipResult::Ok)
        unlink(QFile::encodeName(joinedPath).constData());
    return code;
}

int PlaceRepairedCopyBeside(const QString &copyPath, const QString &besidePath, QString *placedPath)
{
    const QFileInfo beside(besidePath);
    const QString folder = beside.absolutePath();
    const QByteArray copy = QFile::encodeName(copyPath);
    // The copy goes beside the set first, as a locked work file, so that the
    // final step is a link within one folder that never replaces a file.
    QByteArray work = QFile::encodeName(QDir(folder).filePath(QStringLiteral("_zXXXXXX")));
    const int out = mkostemp(work.data(), O_CLOEXEC);
    if (out < 0)
        return errno;
    flock(out, LOCK_EX | LOCK_NB);
    int failure = 0;
    const int in = open(copy.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || !CopyRest(in, 0, out))
        failure = errno ? errno : EIO;
    if (in >= 0)
        close(in);
    struct stat st {};
    // mkostemp makes the file 0600; here it takes on the permission bits of besidePath, without
    // set-id or sticky bits.
    if (!failure && stat(QFile::encodeName(besidePath).constData(), &st) == 0 && fchmod(out, st.st_mode & 0777) != 0)
        failure = errno;
    if (!failure && fsync(out) != 0)
        failure = errno;
    if (!failure) {
        failure = EEXIST;
        // For "data.zip" the names tried are "data repaired.zip", "data repaired 001.zip" and so
        // on to 999. Only EEXIST moves on to the next name, and it is what the caller gets if all
        // are taken.
        for (int number = 0; number < 1000 && failure == EEXIST; ++number) {
            const QString name = beside.completeBaseName() + QStringLiteral(" repaired")
                                 + (number == 0 ? QString() : QStringLiteral(" %1").arg(number, 3, 10, QLatin1Char('0')))
                                 + QStringLiteral(".zip");
            const QString path = QDir(folder).filePath(name);
            const QByteArray target = QFile::encodeName(path);
            failure = link(work.constData(), target.constData()) == 0 ? 0 : errno;
            // File systems without hard links (vfat): a rename that never replaces.
            if (failure == EPERM || failure == EOPNOTSUPP || failure == EMLINK)
                failure = renameat2(AT_FDCWD, work.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0
                              ? 0
                              : errno;
            if (failure == 0)
                *placedPath = path;
        }
    }
    close(out);
    // After a link this drops the placed file's second name, after a rename there is nothing left
    // to drop, and after a failure it removes the unfinished copy.
    unlink(work.constData());
    if (!failure) {
        // Syncing the folder asks for the new name to reach the disk before the source copy is
        // deleted. On failure the source copy stays.
        const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        unlink(copy.constData());
    }
    return failure;
}

} // namespace zipengine
