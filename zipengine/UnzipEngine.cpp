#include "zipengine/UnzipEngine.h"

#include "zipengine/EntryReading.h"
#include "zipengine/ExtractWorkers.h"
#include "zipengine/ExtractTarget.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace zipengine {

using B = PropertyType;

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
          {16, B::Int16, 0, true},
          {17, B::String, QString()},
          {20, B::Boolean, false},
          {21, B::String, QString()},
          {23, B::Int16, 2},
          {24, B::Int16, 0, true},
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
    // Links and all decisions are made here, in order; the data of files is
    // read and written by the workers.
    EntryReader reader(archive, password);
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    ExtractWorkers workers(archive.path, password, threads);
    const QString verb = test ? QStringLiteral("Inspecting ") : QStringLiteral("Inflating ");
    QVector<QPair<qsizetype, int>> failures;  // entry order, code
    auto note = [&](qsizetype k, int code) { failures.append({k, code}); };
    auto collect = [&] {
        for (const ExtractWorkers::Outcome &outcome : workers.TakeOutcomes()) {
            if (outcome.code == UnzipResult::Ok)
                continue;
            if (outcome.code != UnzipResult::Cancelled)
                RaiseItem(outcome.name + QStringLiteral(": ") + GetResultText(ResultTable::Unzip, outcome.code), 0, true);
            note(outcome.order, outcome.code);
        }
    };
    auto pump = [&] {
        const ExtractWorkers::Current current = workers.CurrentItem();
        if (!current.name.isEmpty())
            RaiseItem(verb + current.name, current.size > 0 ? int(current.done * 100 / current.size) : 100);
        RaiseProgress(progressText, totalBytes > 0 ? int(workers.BytesDone() * 100 / totalBytes) : 100);
        collect();
        return !cancelled_;
    };
    auto finish = [&](int code) {
        if (code == UnzipResult::Cancelled)
            workers.Cancel();
        workers.WaitAll(pump);
        collect();
        return code;
    };
    RaiseProgress(progressText, 0, true);

    for (qsizetype k = 0; k < chosen.size(); ++k) {
        if (cancelled_)
            return finish(UnzipResult::Cancelled);
        if (workers.DiskFull())
            break;
        workers.WaitUntilAtMost(4 * threads, pump);
        const EntryInfo &info = infos[k];
        RaiseItem(verb + info.name, 0, true);
        if (test) {
            workers.Submit({k, chosen[k], info, -1, QString()});
            continue;
        }

        const EntryPath where = CheckEntryName(info.name, dropFolders);
        if (!where.refusal.isEmpty()) {
            RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": ") + where.refusal, 0, true);
            note(k, UnzipResult::OutputFileError);
            continue;
        }
        bool outside = false;
        const int dir = folder->OpenFolders(where.folders, &outside);
        if (dir < 0) {
            if (outside)
                RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": folder leads outside the destination"), 0, true);
            note(k, outside ? UnzipResult::OutputFileError : FromWriteErrno(errno));
            continue;
        }
        struct Closer {
            int fd;
            ~Closer() { close(fd); }
        } closer{dir};
        if (where.fileName.isEmpty())
            continue;  // a folder entry: the folder is made
        // A second entry of the same name is decided once the first is written.
        if (workers.Pending(dir, where.fileName))
            workers.WaitAll(pump);

        const QByteArray nativeName = QFile::encodeName(where.fileName);
        struct stat existing {};
        const bool exists = fstatat(dir, nativeName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (freshen && !exists)
            continue;
        if (exists && newerOnly && info.mtime <= existing.st_mtime)
            continue;
        if (exists && S_ISDIR(existing.st_mode)) {
            RaiseItem(QStringLiteral("Cannot replace folder ") + info.name, 0, true);
            note(k, UnzipResult::OutputFileError);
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
            OverwriteAnswer answer = OverwriteAnswer::No;
            emit OverwriteQuestion(shown, answer);
            if (answer == OverwriteAnswer::Cancel) {
                finish(UnzipResult::Ok);  // what was decided before is written
                return UnzipResult::Cancelled;
            }
            if (answer == OverwriteAnswer::No)
                continue;
            if (answer == OverwriteAnswer::YesToAll)
                overwriteAll = true;
        }

        if (info.link) {
            QByteArray target;
            int writeError = 0;
            const int code = reader.Read(chosen[k], info,
                                         [&](const char *data, size_t n) {
                                             target.append(data, qsizetype(n));
                                             return target.size() <= 4096;
                                         },
                                         [&](qint64) { return !cancelled_; }, &writeError);
            if (code != UnzipResult::Ok) {
                note(k, code);
                continue;
            }
            if (!LinkStaysInside(where, QFile::decodeName(target))) {
                RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": link points outside the destination"), 0, true);
                note(k, UnzipResult::OutputFileError);
                continue;
            }
            const QByteArray temporary = ".~kwlink" + QByteArray::number(qint64(k));
            unlinkat(dir, temporary.constData(), 0);
            if (symlinkat(target.constData(), dir, temporary.constData()) != 0
                || renameat(dir, temporary.constData(), dir, nativeName.constData()) != 0) {
                note(k, FromWriteErrno(errno));
                unlinkat(dir, temporary.constData(), 0);
            }
            continue;
        }
        const int jobFolder = dup(dir);
        if (jobFolder < 0) {
            note(k, UnzipResult::OutputFileError);
            continue;
        }
        workers.Submit({k, chosen[k], info, jobFolder, where.fileName});
    }
    finish(UnzipResult::Ok);
    if (cancelled_)
        return UnzipResult::Cancelled;
    if (workers.DiskFull())
        return UnzipResult::DiskFull;
    RaiseProgress(progressText, 100, true);
    if (failures.isEmpty())
        return UnzipResult::Ok;
    return std::min_element(failures.cbegin(), failures.cend())->second;
}

} // namespace zipengine
