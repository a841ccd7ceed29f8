// A zip action with spanning on (property 36): the whole archive is built in
// a work folder of the local temporary folder as usual, then written to the
// medium as a split set, each part as large as the medium's room.
#include "zipengine/ArchiveLock.h"
#include "zipengine/ArchiveVerify.h"
#include "zipengine/LeftOvers.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SpanWorkFolder.h"
#include "zipengine/Spanning.h"
#include "zipengine/SplitSetCommit.h"
#include "zipengine/ZipEngine.h"
#include "platform/Places.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace zipengine {

namespace {

bool Inside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Deletes what the medium holds, except the parts already written (kept)
// and the folders on the way to the archive's folder. Links are deleted,
// never followed.
void WipeFolder(const QString &folder, const QSet<QString> &kept, const QString &targetFolder, QStringList &failed)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (kept.contains(path))
            continue;
        if (entry.isDir() && !entry.isSymLink()) {
            if (Inside(targetFolder, path))
                WipeFolder(path, kept, targetFolder, failed);
            else if (!QDir(path).removeRecursively())
                failed << path;
        } else if (!QFile::remove(path)) {
            failed << path;
        }
    }
}

// The bytes that `files` new files in the folder can hold together: its free
// blocks less those the file system spends on the files' own block maps
// (ext2 and ext3: an indirect block for every block/4 data blocks, and the
// heads of the double and triple indirect ones), a last block each file does
// not fill, and a block more for the folder. -1 when it cannot be told.
qint64 UsableBytes(const QString &folder, int files)
{
    struct statvfs st {};
    if (statvfs(QFile::encodeName(folder).constData(), &st) != 0 || st.f_frsize == 0)
        return -1;
    const qint64 block = qint64(st.f_frsize), blocks = qint64(st.f_bavail);
    const qint64 perMapBlock = std::max<qint64>(block / 4, 1);
    const qint64 metadata = (blocks + perMapBlock - 1) / perMapBlock + 1 + 4 * qint64(files);
    return std::max<qint64>(0, blocks - metadata) * block;
}

} // namespace

int ZipEngine::RunSpanned(int action, const QString &zipPath)
{
    const int bits = properties_.Int(Spanning) & 0xFFFF;
    if (!(bits & SpanOn) || (bits & ~(SpanOn | SpanFormat | SpanFormatLow | SpanWipe)))
        return ZipResult::InvalidMultiVolume;
    // A split set is written whole: there is nothing to freshen or delete in place.
    if (action != Add && action != Update)
        return ZipResult::InvalidMultiVolume;
    const bool wipe = bits & (SpanFormat | SpanFormatLow | SpanWipe);

    const QFileInfo target(zipPath);
    if (target.exists() && !target.isFile())
        return ZipResult::CannotCreateOutput;
    const QString lastPart = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    const QString targetFolder = QFileInfo(lastPart).absolutePath();
    if (!QFileInfo(targetFolder).isDir())
        return ZipResult::CannotCreateOutput;

    // The medium: a test's scratch folder, or the removable volume the
    // archive goes to. Wiping anything else is refused before anything is written.
    QString medium = spanMedium_.root.isEmpty() ? QString() : QDir(spanMedium_.root).absolutePath();
    if (medium.isEmpty()) {
        const platform::Place place = platform::PlaceOf(targetFolder);
        if (wipe && !place.removable)
            return ZipResult::InvalidMultiVolume;
        medium = place.root;
    }
    if (wipe && !Inside(targetFolder, medium))
        return ZipResult::InvalidMultiVolume;

    // One change of the set at a time, as for an archive (released while a
    // next medium is asked for, so that the last one can be taken out).
    const auto stillWanted = [this, &lastPart] {
        RaiseItem(QStringLiteral("Waiting for ") + QFileInfo(lastPart).fileName() + QStringLiteral(": in use"), 0);
        return !cancelled_;
    };
    std::optional<ArchiveLock> lock;
    lock.emplace(lastPart, stillWanted);
    if (cancelled_)
        return ZipResult::Cancelled;
    // What killed runs left: a set half put in place is completed first,
    // then their work files on the medium and work folders go.
    if (lock->Held()) {
        FinishSplitSetCommit(targetFolder);
        RemoveLeftOvers(targetFolder, LeftOverKind::WorkFile);
    }
    RemoveLeftOvers(QDir::tempPath(), LeftOverKind::SpanWorkFolder);

    const SpanWorkFolder work(QDir::tempPath());
    if (!work.IsValid())
        return ZipResult::TempFileFailure;
    const QString workArchive = work.FilePath(QFileInfo(lastPart).fileName());
    bool base = false;
    if (const QFileInfo now(lastPart); now.isFile() && now.size() > 0) {
        // An archive there already is added to: its entries go into the new set.
        if (IsLastPartOfSplitSet(lastPart)) {
            if (JoinSplitSet(lastPart, workArchive) != UnzipResult::Ok)
                return ZipResult::ImproperMultiVolume;
        } else if (!QFile::copy(lastPart, workArchive)) {
            return ZipResult::TempFileFailure;
        }
        base = true;
    }

    struct stat before {};
    const bool baseSeen = base && stat(QFile::encodeName(workArchive).constData(), &before) == 0;
    progressText_ = QStringLiteral("Writing ") + QFileInfo(lastPart).fileName();
    QList<QByteArray> moves;
    deferredMoves_ = &moves;
    planFolder_ = targetFolder;  // the names are checked for the medium, not the work folder
    const int built = RunChanges(action, workArchive, base);
    planFolder_.clear();
    deferredMoves_ = nullptr;
    if (built != ZipResult::Ok)
        return built;
    // Every file up to date: the archive there is not written again.
    struct stat after {};
    if (stat(QFile::encodeName(workArchive).constData(), &after) != 0
        || (baseSeen && after.st_ino == before.st_ino && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec
            && after.st_size == before.st_size))
        return ZipResult::Ok;

    QStringList written;
    SplitTarget split;
    bool oneMedium = false;
    split.holdsWholeSet = [&](uint64_t setBytes, int parts) {
        const qint64 usable = UsableBytes(targetFolder, parts);
        oneMedium = usable >= 0 && uint64_t(usable) >= setBytes;
        return oneMedium;
    };
    split.room = [&](int number) -> qint64 {
        if (number > 1) {
            // Across media the lock's folder handle would keep the medium in use.
            if (!oneMedium)
                lock.reset();
            bool cancel = false;
            AskOnOwnThread([&] { emit NextVolumeQuestion(number, targetFolder, cancel); });
            if (cancel || cancelled_)
                return -1;
            if (!lock)
                lock.emplace(lastPart, stillWanted);
            if (cancelled_)
                return -1;
        }
        // The medium was wiped before the first part: on the same medium the
        // parts under their work names and the old set stay until the end.
        if (wipe && !(oneMedium && number > 1)) {
            QSet<QString> kept(written.cbegin(), written.cend());
            QStringList failed;
            WipeFolder(medium, kept, targetFolder, failed);
            for (const QString &path : std::as_const(failed))
                RaiseItem(QStringLiteral("Cannot delete ") + path, 0, true);
        }
        if (spanMedium_.partSize > 0)
            return spanMedium_.partSize;
        return std::max<qint64>(0, UsableBytes(targetFolder, 1));
    };
    split.poll = [&](double fraction) {
        lastPercent_ = int(std::clamp(fraction, 0.0, 1.0) * 100);
        RaiseProgress(QStringLiteral("Spanning ") + QFileInfo(lastPart).fileName(), lastPercent_);
        return !cancelled_;
    };
    RaiseProgress(QStringLiteral("Spanning ") + QFileInfo(lastPart).fileName(), 0, true);
    const int code = WriteSplitSet(workArchive, lastPart, split, &written);
    if (code != ZipResult::Ok)
        return code;
    RaiseProgress(QStringLiteral("Spanning ") + QFileInfo(lastPart).fileName(), 100, true);
    // The archive was checked before it was cut into parts, and each part
    // read back as written; the set as a whole (its new directory, offsets
    // counted per part) is read back too where all its parts are at hand,
    // before the moved files go. Across media the earlier parts are gone.
    if (properties_.Int(VerifyWrites) != VerifyNever && (oneMedium || written.size() == 1)) {
        const QString progress = QStringLiteral("Verifying ") + QFileInfo(lastPart).fileName();
        ArchiveCheck check;
        check.anyMayLackPassword = true;
        check.poll = [this, &progress](int percent) {
            RaiseProgress(progress, percent);
            return !cancelled_;
        };
        RaiseProgress(progress, 0, true);
        const ArchiveCheckResult checked = CheckWrittenArchive(lastPart, check);
        if (checked.cancelled || cancelled_)
            return ZipResult::Cancelled;
        if (!checked.sound) {
            const QString failure = checked.failedEntry.isEmpty() ? checked.readFailure : checked.failedEntry;
            RaiseItem(QStringLiteral("Verify failed: ") + failure + QStringLiteral(" (files not moved)"), 0, true);
            NoteFailedInput(QStringLiteral("Verify failed: ") + failure);
            return ZipResult::WriteError;
        }
    }
    // Moved files go only once every part holding them is written.
    RemoveMovedFiles(moves);
    return ZipResult::Ok;
}

} // namespace zipengine
