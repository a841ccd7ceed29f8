#include "zipengine/ArchiveVerify.h"

#include "zipengine/NativePaths.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace zipengine {

namespace {

// Clean pages of the file leave the cache, so the test reads what the disk
// holds. The file was fsynced, so every page is clean.
void DropCachedPages(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

bool OnlyForWantOfPassword(const QStringList &failed, const ArchiveCheck &check)
{
    if (failed.isEmpty())
        return false;
    const QString wantOfPassword = QStringLiteral(": ") + GetResultText(ResultTable::Unzip, UnzipResult::BadPassword);
    for (const QString &line : failed) {
        if (check.anyMayLackPassword && line.endsWith(wantOfPassword))
            continue;
        bool excused = false;
        for (const QByteArray &name : check.mayLackPassword)
            if (line.startsWith(ShownName(name) + QStringLiteral(": "))) {
                excused = true;
                break;
            }
        if (!excused)
            return false;
    }
    return true;
}

} // namespace

ArchiveCheckResult CheckWrittenArchive(const QString &path, const ArchiveCheck &check)
{
    ArchiveCheckResult result;
    DropCachedPages(path);
    // Kept entries whose bytes match the old archive's need no test; the
    // share of the data they hold goes first in the progress.
    KeptComparison compared;
    int comparedShare = 0;
    if (check.keptFrom) {
        compared = CompareKeptEntries(path, *check.keptFrom, check.poll);
        if (compared.cancelled) {
            result.cancelled = true;
            return result;
        }
        if (!compared.unread && compared.totalBytes > 0)
            comparedShare = int(compared.comparedBytes * 100 / compared.totalBytes);
    }
    const bool testAll = !check.keptFrom || compared.unread;
    UnzipEngine reader;
    if (check.expectedEntries >= 0) {
        reader.Reset();
        reader.SetProperty(UnzipEngine::ZipFile, path);
        reader.SetProperty(UnzipEngine::Action, UnzipEngine::Count);
        const int counted = reader.Property(UnzipEngine::Result).toInt();
        if (counted != UnzipResult::Ok) {
            result.readFailure = GetResultText(ResultTable::Unzip, counted);
            return result;
        }
        // The count property holds 16 bits: larger archives are not compared.
        if (check.expectedEntries <= 32767
            && reader.Property(UnzipEngine::EntryCount).toLongLong() != check.expectedEntries) {
            result.readFailure = QStringLiteral("entries missing");
            return result;
        }
    }
    if (!testAll && compared.toTest.isEmpty()) {
        result.sound = true;
        return result;
    }
    reader.Reset();
    reader.SetProperty(UnzipEngine::ZipFile, path);
    reader.SetProperty(UnzipEngine::TestOnly, true);
    if (!testAll)
        reader.SetChosenEntries(compared.toTest);
    if (!check.password.isEmpty()) {
        reader.SetProperty(UnzipEngine::Decrypt, true);
        reader.SetProperty(UnzipEngine::Password, QString::fromUtf8(check.password));
    }
    if (check.poll)
        QObject::connect(&reader, &EngineEvents::Progress, &reader,
                         [&check, &reader, comparedShare](const QString &, int percent) {
                             if (!check.poll(comparedShare + percent * (100 - comparedShare) / 100))
                                 reader.RequestCancel();
                         });
    reader.SetProperty(UnzipEngine::Action, UnzipEngine::Extract);
    const int tested = reader.Property(UnzipEngine::Result).toInt();
    if (tested == UnzipResult::Ok) {
        result.sound = true;
        return result;
    }
    if (tested == UnzipResult::Cancelled || tested == UnzipResult::Aborted) {
        result.cancelled = true;
        return result;
    }
    const QStringList failed = reader.FailedEntries();
    if (tested == UnzipResult::BadPassword && OnlyForWantOfPassword(failed, check)) {
        result.sound = true;
        return result;
    }
    if (!failed.isEmpty())
        result.failedEntry = failed.first();
    else
        result.readFailure = GetResultText(ResultTable::Unzip, tested);
    return result;
}

} // namespace zipengine
