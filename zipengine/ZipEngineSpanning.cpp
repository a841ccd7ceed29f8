// A zip action with spanning on (property 36): the whole archive is built in
// a work folder of the local temporary folder as usual, then written to the
// medium as a split set, each part as large as the medium's room.
#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"
#include "zipengine/ZipEngine.h"
#include "platform/Places.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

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

    QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("kw-span-XXXXXX")));
    if (!work.isValid())
        return ZipResult::TempFileFailure;
    const QString workArchive = work.filePath(QFileInfo(lastPart).fileName());
    bool base = false;
    if (target.exists() && target.size() > 0) {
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
    const int built = RunChanges(action, workArchive, base);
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
    split.room = [&](int number) -> qint64 {
        if (number > 1) {
            bool cancel = false;
            emit NextVolumeQuestion(number, targetFolder, cancel);
            if (cancel || cancelled_)
                return -1;
        }
        if (wipe) {
            QSet<QString> kept(written.cbegin(), written.cend());
            QStringList failed;
            WipeFolder(medium, kept, targetFolder, failed);
            for (const QString &path : std::as_const(failed))
                RaiseItem(QStringLiteral("Cannot delete ") + path, 0, true);
        }
        if (spanMedium_.partSize > 0)
            return spanMedium_.partSize;
        QStorageInfo volume(targetFolder);
        const qint64 free = platform::AvailableBytes(targetFolder);
        // One block stays free for the file's own records on the medium.
        const qint64 margin = volume.isValid() && volume.blockSize() > 0 ? volume.blockSize() : 4096;
        return std::max<qint64>(0, free - margin);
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
    // Moved files go only once every part holding them is written.
    RemoveMovedFiles(moves);
    return ZipResult::Ok;
}

} // namespace zipengine
