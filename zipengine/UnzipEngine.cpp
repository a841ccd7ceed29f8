#include "zipengine/UnzipEngine.h"

#include "platform/MessageService.h"
#include "zipengine/EntryReading.h"
#include "zipengine/ExtractTarget.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace zipengine {

using B = PropertyType;

// An archive opened for reading, after our own check of its layout.

UnzipEngine::UnzipEngine(QObject *parent)
    : EngineEvents(parent),
      properties_({
          {1, B::String, QString()},
          {2, B::String, QString()},
          {3, B::Int16, -1},
          {4, B::String, QString()},
          {6, B::Boolean, true},
          {7, B::Boolean, true},
          {8, B::Boolean, false},
          {9, B::Boolean, false},
          {10, B::Boolean, false},
          {11, B::Boolean, false},
          {12, B::Boolean, false},
          {13, B::Boolean, true},
          {14, B::Boolean, true},
          {15, B::Boolean, true},
          {16, B::Int16, 0},
          {17, B::String, QString()},
          {20, B::Boolean, false},
          {21, B::String, QString()},
          {23, B::Int16, 2},
          {24, B::Int16, 0},
          {26, B::Int32, QVariant(), true},
          {27, B::Int32, QVariant(), true},
          {31, B::String, QVariant(), true},
          {32, B::String, QVariant(), true},
          {33, B::Int32, QVariant(), true},
          {34, B::Int16, QVariant()},
          {35, B::Boolean, false},
          {49, B::Int16, 0},
          {50, B::Int16, 0},
      })
{
}

UnzipEngine::~UnzipEngine() = default;

void UnzipEngine::Reset()
{
    if (running_)
        return;  // an event handler may not pull the archive from under the action
    properties_.Reset();
    archive_.reset();
    stepIndex_ = 0;
}

QVariant UnzipEngine::Property(int number) const { return properties_.Get(number); }

bool UnzipEngine::SetProperty(int number, const QVariant &value)
{
    if (running_ || !properties_.Set(number, value))
        return false;
    if (number == ZipFile) {
        archive_.reset();
        stepIndex_ = 0;
    }
    if (number == Action) {
        running_ = true;
        const int result = Run(properties_.Int(Action));
        running_ = false;
        properties_.Report(Result, result);
    }
    return true;
}

int UnzipEngine::Run(int action)
{
    StartEvents();
    switch (action) {
    case Count: return CountEntries();
    case NextEntry: return StepEntry();
    case Extract: return ExtractEntries();
    default: return UnzipResult::SyntaxError;
    }
}

int UnzipEngine::OpenCurrent()
{
    if (archive_)
        return UnzipResult::Ok;
    auto archive = std::make_unique<OpenArchive>();
    const int code = archive->Open(properties_.String(ZipFile));
    if (code != UnzipResult::Ok)
        return code;
    archive_ = std::move(archive);
    return UnzipResult::Ok;
}

int UnzipEngine::CountEntries()
{
    archive_.reset();
    const int code = OpenCurrent();
    if (code != UnzipResult::Ok)
        return code;
    properties_.Report(EntryCount, int(std::min<zip_int64_t>(zip_get_num_entries(archive_->za, 0), 32767)));
    archive_.reset();  // nothing stays open between actions but the steps
    return UnzipResult::Ok;
}

int UnzipEngine::StepEntry()
{
    const int code = OpenCurrent();
    if (code != UnzipResult::Ok)
        return code;
    if (stepIndex_ >= zip_get_num_entries(archive_->za, 0))
        return UnzipResult::IndexOutOfBounds;
    const EntryInfo info = ReadInfo(archive_->za, zip_uint64_t(stepIndex_++));
    properties_.Report(EntrySize, info.size);
    properties_.Report(EntryCompressedSize, info.compressedSize);
    properties_.Report(EntryDateTime, QDateTime::fromSecsSinceEpoch(info.mtime).toString(QStringLiteral("MM/dd/yy HH:mm")));
    properties_.Report(EntryName, info.name);
    properties_.Report(EntryAttributes, AttributeWord(info));
    return UnzipResult::Ok;
}


int UnzipEngine::ExtractEntries()
{
    archive_.reset();
    stepIndex_ = 0;
    OpenArchive archive;
    const int opened = archive.Open(properties_.String(ZipFile));
    if (opened != UnzipResult::Ok)
        return opened;
    zip_t *za = archive.za;

    QStringList patterns = SplitSelection(properties_.String(Entries));
    for (QString &pattern : patterns)
        pattern.replace(u'\\', u'/');
    QVector<zip_uint64_t> chosen;
    QVector<EntryInfo> infos;
    qint64 totalBytes = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryInfo info = ReadInfo(za, zip_uint64_t(i));
        bool take = patterns.isEmpty();
        for (const QString &pattern : std::as_const(patterns))
            take = take || WildcardMatch(pattern, info.name);
        if (!take)
            continue;
        totalBytes += info.size;
        chosen << zip_uint64_t(i);
        infos << info;
    }
    if (chosen.isEmpty())
        return UnzipResult::NothingToExtract;

    const bool test = properties_.Bool(TestOnly);
    const bool dropFolders = properties_.Bool(DropFolders) || properties_.Bool(DropFoldersToo);
    const bool freshen = properties_.Bool(Freshen);
    const bool newerOnly = properties_.Bool(NewerOnly);
    const bool quiet = properties_.Bool(Quiet);
    bool overwriteAll = properties_.Bool(Overwrite);
    const QByteArray password = properties_.Bool(Decrypt) ? properties_.String(Password).toUtf8() : QByteArray();
    const QString archiveName = QFileInfo(archive.path).fileName();
    const QString progressText = (test ? QStringLiteral("Testing ") : QStringLiteral("Expanding ")) + archiveName;

    std::unique_ptr<ExtractFolder> folder;
    if (!test) {
        folder = std::make_unique<ExtractFolder>(properties_.String(Destination));
        if (!folder->Ok())
            return UnzipResult::OutputFileError;
    }
    EntryReader reader(archive, password);
    qint64 bytesDone = 0;
    int result = UnzipResult::Ok;
    auto note = [&](int code) {
        if (result == UnzipResult::Ok)
            result = code;
    };
    RaiseProgress(progressText, 0, true);

    for (qsizetype k = 0; k < chosen.size(); ++k) {
        if (cancelled_)
            return UnzipResult::Cancelled;
        const EntryInfo &info = infos[k];
        const QString itemText = (test ? QStringLiteral("Inspecting ") : QStringLiteral("Inflating ")) + info.name;
        qint64 entryDone = 0;
        auto tick = [&](qint64 n) {
            entryDone += n;
            bytesDone += n;
            RaiseItem(itemText, info.size > 0 ? int(entryDone * 100 / info.size) : 100);
            RaiseProgress(progressText, totalBytes > 0 ? int(bytesDone * 100 / totalBytes) : 100);
            return !cancelled_;
        };
        RaiseItem(itemText, 0, true);
        int writeError = 0;
        if (test) {
            const int code = reader.Read(chosen[k], info, nullptr, tick, &writeError);
            if (code == UnzipResult::Cancelled)
                return code;
            if (code != UnzipResult::Ok)
                RaiseItem(info.name + QStringLiteral(": ") + GetResultText(0, code), 0, true);
            note(code);
            continue;
        }

        const EntryPath where = CheckEntryName(info.name, dropFolders);
        if (!where.refusal.isEmpty()) {
            RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": ") + where.refusal, 0, true);
            note(UnzipResult::OutputFileError);
            continue;
        }
        bool outside = false;
        const int dir = folder->OpenFolders(where.folders, &outside);
        if (dir < 0) {
            if (outside)
                RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": folder leads outside the destination"), 0, true);
            note(outside ? UnzipResult::OutputFileError : FromWriteErrno(errno));
            continue;
        }
        struct Closer {
            int fd;
            ~Closer() { close(fd); }
        } closer{dir};
        if (where.fileName.isEmpty())
            continue;  // a folder entry: the folder is made

        const QByteArray nativeName = QFile::encodeName(where.fileName);
        struct stat existing {};
        const bool exists = fstatat(dir, nativeName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (freshen && !exists)
            continue;
        if (exists && newerOnly && info.mtime <= existing.st_mtime)
            continue;
        if (exists && S_ISDIR(existing.st_mode)) {
            RaiseItem(QStringLiteral("Cannot replace folder ") + info.name, 0, true);
            note(UnzipResult::OutputFileError);
            continue;
        }
        if (exists && !overwriteAll) {
            if (quiet) {
                RaiseItem(QStringLiteral("Skipped ") + info.name + QStringLiteral(": file exists"), 0, true);
                continue;
            }
            const QString shown = QDir(folder->RootPath()).filePath(where.folders.isEmpty()
                                                                        ? where.fileName
                                                                        : where.folders.join(u'/') + u'/' + where.fileName);
            const platform::MessageAnswer answer = platform::ShowMessage(
                platform::MessageIcon::Question, QStringLiteral("Confirm File Replace"),
                QStringLiteral("Replace existing file\r\n") + shown + QStringLiteral(" ?"),
                platform::MessageButtons::YesAllNoCancel);
            if (answer == platform::MessageAnswer::Cancel)
                return UnzipResult::Cancelled;
            if (answer == platform::MessageAnswer::No)
                continue;
            if (answer == platform::MessageAnswer::YesToAll)
                overwriteAll = true;
        }

        if (info.link) {
            QByteArray target;
            const int code = reader.Read(chosen[k], info,
                                         [&](const char *data, size_t n) {
                                             target.append(data, qsizetype(n));
                                             return target.size() <= 4096;
                                         },
                                         tick, &writeError);
            if (code != UnzipResult::Ok) {
                note(code);
                continue;
            }
            if (!LinkStaysInside(where, QFile::decodeName(target))) {
                RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": link points outside the destination"), 0, true);
                note(UnzipResult::OutputFileError);
                continue;
            }
            const QByteArray temporary = ".~kwlink" + QByteArray::number(qint64(k));
            unlinkat(dir, temporary.constData(), 0);
            if (symlinkat(target.constData(), dir, temporary.constData()) != 0
                || renameat(dir, temporary.constData(), dir, nativeName.constData()) != 0) {
                unlinkat(dir, temporary.constData(), 0);
                note(FromWriteErrno(errno));
            }
            continue;
        }

        OutputFile out(dir, where.fileName);
        if (!out.Ok()) {
            note(FromWriteErrno(out.Error()));
            continue;
        }
        const int code = reader.Read(chosen[k], info,
                                     [&](const char *data, size_t n) {
                                         if (out.Write(data, n))
                                             return true;
                                         writeError = out.Error();
                                         return false;
                                     },
                                     tick, &writeError);
        if (code == UnzipResult::Cancelled)
            return code;
        if (code != UnzipResult::Ok) {
            out.Abandon();
            RaiseItem(info.name + QStringLiteral(": ") + GetResultText(0, code), 0, true);
            note(code);
            if (code == UnzipResult::DiskFull)
                return code;
            continue;
        }
        if (!out.Commit(FileMode(info), info.mtime))
            note(FromWriteErrno(out.Error()));
    }
    RaiseProgress(progressText, 100, true);
    return result;
}

} // namespace zipengine
