#include "zipengine/ZipEngine.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ArchiveLock.h"
#include "zipengine/EntryNameFlags.h"
#include "zipengine/LeftOvers.h"
#include "zipengine/SplitSetCommit.h"
#include "zipengine/NativePaths.h"
#include "zipengine/ArchiveSource.h"
#include "zipengine/ArchiveVerify.h"
#include "zipengine/ParallelDeflate.h"
#include "zipengine/Repair.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"
#include "zipengine/SourceFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace zipengine {

ZipEngine::ZipEngine(QObject *parent)
    : EngineEvents(parent),
      properties_(Properties())
{
}

void ZipEngine::Reset()
{
    if (running_)
        return;  // an event handler may not pull the settings from under the action
    properties_.Reset();
    itemPaths_.clear();
    chosen_.clear();
    keptWorkFile_.clear();
    failedInput_.clear();
    nameClash_.clear();
}

void ZipEngine::NoteFailedInput(const QString &path)
{
    if (failedInput_.isEmpty())
        failedInput_ = path;
}

QVariant ZipEngine::Property(int number) const { return properties_.Get(number); }

bool ZipEngine::SetProperty(int number, const QVariant &value)
{
    if (running_ || !properties_.Set(number, value))
        return false;
    if (number == Action) {
        running_ = true;
        int result = Run(properties_.Int(Action));
        // A move that left files where they were did not do all it was asked.
        // So did one that left out files the check before writing named.
        if (result == ZipResult::Ok && (movesKept_ > 0 || planSkipped_ > 0))
            result = ZipResult::CouldNotComplete;
        running_ = false;
        properties_.Report(Result, result);
    }
    return true;
}

// Calls from the libzip callbacks into the engine.
struct ZipEngineAccess {
    static void Opened(ZipEngine *e, const QString &n) { e->ItemOpened(n); }
    static void Read(ZipEngine *e, const QString &n, qint64 d, qint64 s) { e->ItemRead(n, d, s); }
    static void Overall(ZipEngine *e, double f) { e->OverallProgress(f); }
    static bool Cancelled(ZipEngine *e) { return e->CancelRequested(); }
    static void ReadFailed(ZipEngine *e, const QByteArray &path) { e->NoteFailedInput(ShownName(path)); }
    // The open of an input answers whether it can be read: no probe before.
    static void Unopened(ZipEngine *e, const QByteArray &path)
    {
        e->RaiseItem(QStringLiteral("Cannot read ") + ShownName(path), 0, true);
        e->NoteFailedInput(ShownName(path));
    }
};

namespace {

// The data of one entry, handed to libzip when it writes the entry: the file
// itself, read as libzip asks for it, or the file deflated ahead by
// ParallelDeflate, which libzip takes as compressed data (the stat says so)
// and writes as it comes.
class EntryFeed {
public:
    // Reads `file` (which outlives the feed: the collected list stays until
    // libzip is done).
    EntryFeed(ZipEngine *engine, const SourceFile &file) : engine_(engine), file_(&file) { zip_error_init(&error_); }
    // Hands out the chunks of file number `deflateFile` of `deflate`.
    EntryFeed(ZipEngine *engine, const SourceFile &file, ParallelDeflate *deflate, int deflateFile)
        : engine_(engine), file_(&file), deflate_(deflate), deflateFile_(deflateFile)
    {
        zip_error_init(&error_);
    }

    // The archive entry the feed is the data of.
    // `stagedStored`: the entry is staged as stored (the entry it replaces
    // is), else deflated at `level`.
    void SetEntry(zip_t *za, zip_uint64_t index, bool stagedStored, zip_uint32_t level)
    {
        za_ = za;
        index_ = index;
        stagedStored_ = stagedStored;
        level_ = uint8_t(level);
    }

    // Where the CRC-32 of the data read from the file goes.
    void SetCrcOut(std::shared_ptr<uint32_t> crc) { crcOut_ = std::move(crc); }

    // The libzip source over a new feed, which the source owns from then on;
    // nullptr when libzip cannot make one (the feed is gone too).
    static zip_source_t *Source(EntryFeed *feed)
    {
        zip_error_t sourceError;
        zip_error_init(&sourceError);
        zip_source_t *source = zip_source_function_create(&EntryFeed::Callback, feed, &sourceError);
        zip_error_fini(&sourceError);
        if (!source)
            delete feed;
        return source;
    }

private:
    EntryFeed(const EntryFeed &) = delete;
    EntryFeed &operator=(const EntryFeed &) = delete;
    ~EntryFeed()
    {
        CloseFile();
        zip_error_fini(&error_);
    }

    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<EntryFeed *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            if (!(self->deflate_ ? self->OpenDeflated() : self->OpenFile()))
                return -1;
            ZipEngineAccess::Opened(self->engine_, ShownName(self->file_->entryName));
            return 0;
        case ZIP_SOURCE_READ:
            return self->deflate_ ? self->ReadDeflated(data, length) : self->ReadFile(data, length);
        case ZIP_SOURCE_CLOSE:
            self->CloseFile();
            // Nothing of the data stays with the feed until libzip is done
            // (clear() would keep the buffer).
            std::vector<unsigned char>().swap(self->piece_);
            self->used_ = 0;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
            if (!st)
                return -1;
            self->Stat(st);
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error_, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    bool OpenFile()
    {
        if (crcOut_)
            *crcOut_ = 0;
        fd_ = OpenNativePath(file_->path, O_RDONLY);
        if (fd_ < 0) {
            zip_error_set(&error_, ZIP_ER_OPEN, errno);
            ZipEngineAccess::Unopened(engine_, file_->path);
            return false;
        }
        position_ = 0;
        return true;
    }

    // The chunks are handed out once; libzip never reads an entry twice.
    bool OpenDeflated()
    {
        if (opened_) {
            zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
            return false;
        }
        opened_ = true;
        return true;
    }

    zip_int64_t ReadFile(void *data, zip_uint64_t length)
    {
        if (ZipEngineAccess::Cancelled(engine_)) {
            zip_error_set(&error_, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        ssize_t n;
        do
            n = read(fd_, data, size_t(length));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&error_, ZIP_ER_READ, errno);
            ZipEngineAccess::ReadFailed(engine_, file_->path);
            return -1;
        }
        position_ += n;
        if (crcOut_)
            *crcOut_ = uint32_t(crc32(*crcOut_, static_cast<const Bytef *>(data), uInt(n)));
        ZipEngineAccess::Read(engine_, ShownName(file_->entryName), position_, file_->size);
        return n;
    }

    zip_int64_t ReadDeflated(void *data, zip_uint64_t length)
    {
        ParallelDeflate &deflate = *deflate_;
        while (used_ == piece_.size()) {
            if (deflate.Finished(deflateFile_))
                return 0;
            int failure = 0;
            if (!deflate.NextPiece(deflateFile_, piece_, &failure)) {
                const bool unopened = failure != ECANCELED && deflate.Unopened(deflateFile_);
                zip_error_set(&error_, failure == ECANCELED ? ZIP_ER_CANCELLED : unopened ? ZIP_ER_OPEN : ZIP_ER_READ,
                              failure);
                if (unopened)
                    ZipEngineAccess::Unopened(engine_, file_->path);
                else if (failure != ECANCELED)
                    ZipEngineAccess::ReadFailed(engine_, file_->path);
                return -1;
            }
            used_ = 0;
            ZipEngineAccess::Read(engine_, ShownName(file_->entryName), qint64(deflate.Delivered(deflateFile_)),
                                  qint64(deflate.Size(deflateFile_)));
            if (ZipEngineAccess::Cancelled(engine_)) {
                zip_error_set(&error_, ZIP_ER_CANCELLED, 0);
                return -1;
            }
        }
        const size_t n = std::min<size_t>(size_t(length), piece_.size() - used_);
        memcpy(data, piece_.data() + used_, n);
        used_ += n;
        return zip_int64_t(n);
    }

    void Stat(zip_stat_t *st)
    {
        zip_stat_init(st);
        st->mtime = file_->mtime;
        st->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE;
        if (!deflate_) {
            st->size = zip_uint64_t(file_->size);
            return;
        }
        st->size = deflate_->Size(deflateFile_);
        // libzip asks before it writes the entry: a small file that does not
        // shrink is written stored instead (the entry is told so first).
        if (!decided_ && za_ && deflate_->Started()) {
            decided_ = true;
            stored_ = deflate_->StoresBetter(deflateFile_);
            // libzip keeps a method set back to the replaced entry's own
            // without changing it: the entry was staged with that method, and
            // only a different one is set here.
            if (stored_ != stagedStored_)
                zip_set_file_compression(za_, index_, stored_ ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored_ ? 0 : level_);
        }
        st->valid |= ZIP_STAT_COMP_METHOD;
        if (stored_) {
            st->comp_method = ZIP_CM_STORE;
            return;
        }
        st->comp_method = ZIP_CM_DEFLATE;
        if (deflate_->Finished(deflateFile_) && used_ == piece_.size()) {
            st->crc = deflate_->Crc(deflateFile_);
            st->comp_size = deflate_->CompressedSize(deflateFile_);
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
        }
    }

    void CloseFile()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    // Kept from staging to the end of zip_close for every file: small.
    ZipEngine *engine_;
    const SourceFile *file_;
    zip_error_t error_;
    zip_t *za_ = nullptr;
    zip_uint64_t index_ = 0;
    std::shared_ptr<uint32_t> crcOut_;  // of the file read (AES entries keep no CRC)
    ParallelDeflate *deflate_ = nullptr;  // or the data is deflated ahead
    int deflateFile_ = -1;
    // While libzip reads the entry:
    int fd_ = -1;
    qint64 position_ = 0;
    std::vector<unsigned char> piece_;
    size_t used_ = 0;
    bool opened_ = false, decided_ = false, stored_ = false, stagedStored_ = false;
    uint8_t level_ = 0;
};

int FromLayout(ArchiveLayout::Status status)
{
    switch (status) {
    case ArchiveLayout::Status::Ok: return ZipResult::Ok;
    case ArchiveLayout::Status::Missing: return ZipResult::MissingZip;
    case ArchiveLayout::Status::Unreadable: return ZipResult::FileNotFound;
    case ArchiveLayout::Status::Truncated: return ZipResult::UnexpectedEnd;
    case ArchiveLayout::Status::Invalid:
    case ArchiveLayout::Status::Overlapping: return ZipResult::InvalidStructure;
    }
    return ZipResult::InvalidStructure;
}

// DOS attribute bits kept in the low byte of the external attributes.
zip_uint32_t ExternalAttributes(const SourceFile &file)
{
    zip_uint32_t dos = 0x20;  // archive
    if (file.readOnly)
        dos |= 0x01;
    if (file.hidden)
        dos |= 0x02;
    if (file.system)
        dos |= 0x04;
    return (zip_uint32_t(file.mode & 0xFFFF) << 16) | dos;
}

time_t EntryTime(zip_t *za, zip_int64_t index)
{
    zip_stat_t st;
    if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_MTIME))
        return 0;
    return st.mtime;
}

// A replaced entry would keep the extra fields of the one it replaces (an
// Info-ZIP time stamp with the old time among them): they go, and every entry
// gets a time stamp of its own with the exact UTC time (Info-ZIP's "UT").
bool SetTimeStamp(zip_t *za, zip_uint64_t index, time_t mtime)
{
    if (zip_file_extra_field_delete(za, index, ZIP_EXTRA_FIELD_ALL, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) != 0)
        return false;
    const auto t = zip_uint32_t(mtime);
    const zip_uint8_t stamp[5] = {1, zip_uint8_t(t), zip_uint8_t(t >> 8), zip_uint8_t(t >> 16), zip_uint8_t(t >> 24)};
    return zip_file_extra_field_set(za, index, 0x5455, ZIP_EXTRA_FIELD_NEW, stamp, sizeof stamp, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) == 0;
}

// DOS times hold even seconds only: a file is newer when it is at least two
// seconds past its entry.
bool Newer(time_t file, time_t entry) { return file >= entry + 2; }

// A name libzip stores with the UTF-8 flag: valid UTF-8 (no overlong forms or
// surrogates, which strict readers refuse) and no control character other
// than tab, CR and LF (libzip takes any other for code page 437). Any other
// name is stored with its bytes and without the flag, as Info-ZIP does.
zip_flags_t NameFlags(const QByteArray &name) { return StoredAsUtf8(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS; }

// The entry of that name: the same bytes, or (for a name in UTF-8) an entry
// made on DOS or Windows whose code page 437 name reads the same. libzip's
// look-up by hash holds the names as read (code page 437 turned into UTF-8):
// a name that is not UTF-8 is looked for by its bytes, entry by entry.
zip_int64_t LocateEntry(zip_t *za, const QByteArray &name)
{
    if (NameFlags(name) != ZIP_FL_ENC_UTF_8)
        return zip_name_locate(za, name.constData(), ZIP_FL_ENC_RAW | ZIP_FL_ENC_CP437);
    const zip_int64_t index = zip_name_locate(za, name.constData(), 0);
    if (index < 0)
        return -1;
    const char *raw = zip_get_name(za, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    if (raw && name == raw)
        return index;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, zip_uint64_t(index), 0, &system, &attributes) != 0
        || system == ZIP_OPSYS_UNIX)
        return -1;
    return index;
}

// Whether the file can be opened for reading (asked only where the mode bits
// say no: the file system knows ACLs).
bool Readable(const QByteArray &path)
{
    if (access(path.constData(), R_OK) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    const int fd = OpenNativePath(path, O_RDONLY);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Whether files may be read, by their mode bits (known from the walk, no
// system call); only a "no" is asked of the file system, which knows ACLs.
// A yes that an ACL denies fails while writing (11), named.
class ReadRights {
public:
    ReadRights() : me_(geteuid())
    {
        groups_.resize(qMax(0, getgroups(0, nullptr)));
        groups_.resize(qMax(0, getgroups(int(groups_.size()), groups_.data())));
        groups_.append(getegid());
    }
    bool MayRead(const SourceFile &file) const
    {
        const bool byMode = me_ == 0 || (file.owner == me_ ? (file.mode & S_IRUSR)
                                         : groups_.contains(file.group) ? (file.mode & S_IRGRP)
                                                                        : (file.mode & S_IROTH));
        return byMode || Readable(file.path);
    }

private:
    uid_t me_;
    QVector<gid_t> groups_;
};

// The CRC-32 of a file's data; false when it cannot be read to its end.
bool FileCrc(const QByteArray &path, uint32_t *crc)
{
    const int fd = OpenNativePath(path, O_RDONLY);
    if (fd < 0)
        return false;
    std::vector<unsigned char> buffer(1 << 20);
    uLong sum = crc32(0, nullptr, 0);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        sum = crc32(sum, buffer.data(), uInt(n));
    }
    close(fd);
    *crc = uint32_t(sum);
    return true;
}

// The CRC-32 of the path a kept link holds, when it still holds the one zipped.
bool LinkCrc(const SourceFile &link, uint32_t *crc)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = readlink(link.path.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return false;
    target.truncate(n);
    if (target != link.linkTarget)
        return false;
    *crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(target.constData()), uInt(n)));
    return true;
}

// The data of a new entry for an empty file, deflated: the two bytes zlib
// makes of no data (one final fixed block holding only its end), handed to
// libzip as compressed data with its CRC. libzip would otherwise set up a
// deflate stream for each empty file (a few hundred KB made and cleared on
// the writing thread). The file is still opened when the entry is written:
// the open answers whether it can be read.
class EmptyDeflatedFeed {
public:
    // `file` outlives the source, as for EntryFeed.
    static zip_source_t *Source(ZipEngine *engine, const SourceFile &file)
    {
        auto *feed = new EmptyDeflatedFeed(engine, file);
        zip_error_t sourceError;
        zip_error_init(&sourceError);
        zip_source_t *source = zip_source_function_create(&EmptyDeflatedFeed::Callback, feed, &sourceError);
        zip_error_fini(&sourceError);
        if (!source)
            delete feed;
        return source;
    }

private:
    static constexpr unsigned char Deflated[2] = {0x03, 0x00};

    EmptyDeflatedFeed(ZipEngine *engine, const SourceFile &file) : engine_(engine), file_(&file)
    {
        zip_error_init(&error_);
    }
    ~EmptyDeflatedFeed() { zip_error_fini(&error_); }

    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<EmptyDeflatedFeed *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN: {
            const int fd = OpenNativePath(self->file_->path, O_RDONLY);
            if (fd < 0) {
                zip_error_set(&self->error_, ZIP_ER_OPEN, errno);
                ZipEngineAccess::Unopened(self->engine_, self->file_->path);
                return -1;
            }
            close(fd);
            self->used_ = 0;
            ZipEngineAccess::Opened(self->engine_, ShownName(self->file_->entryName));
            return 0;
        }
        case ZIP_SOURCE_READ: {
            if (ZipEngineAccess::Cancelled(self->engine_)) {
                zip_error_set(&self->error_, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            const size_t n = std::min<size_t>(size_t(length), sizeof Deflated - self->used_);
            memcpy(data, Deflated + self->used_, n);
            self->used_ += n;
            ZipEngineAccess::Read(self->engine_, ShownName(self->file_->entryName), 0, 0);
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->mtime = self->file_->mtime;
            st->size = 0;
            st->comp_size = sizeof Deflated;
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = 0;
            st->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error_, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    ZipEngine *engine_;
    const SourceFile *file_;
    zip_error_t error_;
    size_t used_ = 0;
};

} // namespace

void ZipEngine::ItemOpened(const QString &entryName) { RaiseItem(QStringLiteral("Including ") + entryName, 0, true); }

void ZipEngine::ItemRead(const QString &entryName, qint64 done, qint64 size)
{
    const int percent = size > 0 ? int(std::min<qint64>(100, done * 100 / size)) : 100;
    RaiseItem(QStringLiteral("Including ") + entryName, percent);
}

void ZipEngine::OverallProgress(double fraction)
{
    lastPercent_ = int(std::clamp(fraction, 0.0, 1.0) * 100);
    RaiseProgress(progressText_, lastPercent_);
}

int ZipEngine::Run(int action)
{
    StartEvents();
    keptWorkFile_.clear();
    failedInput_.clear();
    nameClash_.clear();
    movesKept_ = 0;
    kernelCopied_ = 0;
    planSkipped_ = 0;
    if (action < Freshen || action > Add)
        return ZipResult::InvalidParameters;
    if (properties_.Bool(RepairFirstPass) || properties_.Bool(RepairSecondPass))
        return RunRepair();
    // Encryption without a password would write the files in clear.
    if (properties_.Bool(Encrypt) && properties_.String(Password).isEmpty())
        return ZipResult::InvalidParameters;
    const QString zipPath = properties_.String(ZipFile).trimmed();
    if (zipPath.isEmpty())
        return ZipResult::InvalidParameters;
    if (properties_.Int(Spanning) != 0)
        return RunSpanned(action, zipPath);
    const QFileInfo info(zipPath);
    const bool exists = info.exists();
    if (exists && !info.isFile())
        return ZipResult::CannotCreateOutput;
    // Writing through a link keeps the link and changes the file it names.
    const QString targetPath = exists ? info.canonicalFilePath() : info.absoluteFilePath();
    if ((!exists || info.size() == 0) && (action == Freshen || action == Delete))
        return ZipResult::MissingZip;
    if (!QFileInfo(QFileInfo(targetPath).absolutePath()).isDir())
        return ZipResult::CannotCreateOutput;
    progressText_ = (action == Delete ? QStringLiteral("Deleting from ") : QStringLiteral("Writing "))
                    + QFileInfo(targetPath).fileName();
    // One change of an archive at a time: a second one waits here (a Cancel
    // still ends it), then reads the archive as the first one left it.
    const ArchiveLock lock(targetPath, [this, &targetPath] {
        RaiseItem(QStringLiteral("Waiting for ") + QFileInfo(targetPath).fileName() + QStringLiteral(": in use"), 0);
        return !cancelled_;
    });
    if (cancelled_)
        return ZipResult::Cancelled;
    // What killed runs left: work files beside the archive (no other change in
    // this folder runs while the lock is held) and in the work folder (a
    // running engine holds its own locked).
    if (lock.Held()) {
        // A split set a killed spanned write was putting in place needs its work files.
        FinishSplitSetCommit(QFileInfo(targetPath).absolutePath());
        RemoveLeftOvers(QFileInfo(targetPath).absolutePath(), LeftOverKind::WorkFile);
        if (properties_.Bool(UseTempFolder) && !properties_.String(TempFolder).isEmpty())
            RemoveLeftOvers(properties_.String(TempFolder), LeftOverKind::WorkFile);
    }
    const QFileInfo now(targetPath);
    const bool present = now.isFile() && now.size() > 0;
    if (!present && (action == Freshen || action == Delete))
        return ZipResult::MissingZip;
    return RunChanges(action, targetPath, present);
}

// The repair passes (12, then 13) over the archive, which is a copy the
// caller made: each pass replaces it only with a complete new file.
int ZipEngine::RunRepair()
{
    const QString zipPath = properties_.String(ZipFile).trimmed();
    if (zipPath.isEmpty())
        return ZipResult::InvalidParameters;
    QString workFolder;
    const QString tempFolder = properties_.String(TempFolder);
    if (properties_.Bool(UseTempFolder) && !tempFolder.isEmpty()) {
        if (!QFileInfo(tempFolder).isDir())
            return ZipResult::TempFileFailure;
        workFolder = QDir(tempFolder).absolutePath();
        // Work files of killed runs there (each running engine holds its own locked).
        RemoveLeftOvers(workFolder, LeftOverKind::WorkFile);
    }
    progressText_ = QStringLiteral("Repairing ") + QFileInfo(zipPath).fileName();
    RepairReport report;
    report.notice = [this](const QString &text) { RaiseItem(text, 0, true); };
    report.progress = [this](double fraction) {
        RaiseProgress(progressText_, int(std::clamp(fraction, 0.0, 1.0) * 100));
        return !cancelled_;
    };
    RaiseProgress(progressText_, 0, true);
    if (properties_.Bool(RepairFirstPass))
        if (const int code = KeepIntactEntries(zipPath, workFolder, report); code != ZipResult::Ok)
            return code;
    if (properties_.Bool(RepairSecondPass))
        if (const int code = WriteCentralDirectory(zipPath, workFolder, report); code != ZipResult::Ok)
            return code;
    RaiseProgress(progressText_, 100, true);
    return ZipResult::Ok;
}

namespace {

// The archive opened for changes over its work-file source; nullptr with the
// result code in *code when libzip cannot open it.
zip_t *OpenForChanges(ArchiveSource &archive, bool exists, int *code)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = archive.CreateSource(&error);
    if (!source) {
        zip_error_fini(&error);
        *code = ZipResult::OutOfMemory;
        return nullptr;
    }
    zip_t *za = zip_open_from_source(source, exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        const int zipCode = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        *code = zipCode == ZIP_ER_MEMORY ? ZipResult::OutOfMemory
                : zipCode == ZIP_ER_READ ? ZipResult::UnexpectedEnd
                                         : ZipResult::InvalidStructure;
        return nullptr;
    }
    zip_error_fini(&error);
    return za;
}

// The result of a failed zip_close; the handle is discarded and the work
// file removed.
int CloseFailure(zip_t *za, ArchiveSource &archive, bool cancelled)
{
    const zip_error_t *closeError = zip_get_error(za);
    const int zipCode = zip_error_code_zip(closeError);
    const int systemCode = zip_error_code_system(closeError);
    zip_discard(za);
    archive.DiscardWorkFile();
    if (cancelled || zipCode == ZIP_ER_CANCELLED)
        return ZipResult::Cancelled;
    if (archive.WorkFileCreateFailed())
        return ZipResult::CannotCreateOutput;
    if (archive.WriteErrno() != 0)
        return FromErrno(archive.WriteErrno());
    switch (zipCode) {
    case ZIP_ER_MEMORY: return ZipResult::OutOfMemory;
    case ZIP_ER_TMPOPEN: return ZipResult::CannotCreateOutput;
    case ZIP_ER_WRITE: return FromErrno(systemCode);
    case ZIP_ER_OPEN: return ZipResult::FileNotFound;
    case ZIP_ER_READ: return ZipResult::InputReadFailure;
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA: return ZipResult::InvalidStructure;
    default: return ZipResult::CouldNotComplete;
    }
}

// How the entries written now are compressed and encrypted.
struct EntryCoding {
    QByteArray password;
    bool encrypt;
    zip_uint16_t method;  // encryption method
    int level;            // deflate level, 0 stores
};

// Whether a file's data is deflated ahead by ParallelDeflate; the rest libzip
// compresses (and encrypts) itself as it writes.
bool DeflatedAhead(const SourceFile &file, const EntryCoding &coding)
{
    return !file.IsLink() && !coding.encrypt && coding.level > 0 && file.size > 0;
}

} // namespace

// One freshen, delete, update or add, in three steps: collect the files (all
// checked before anything is written), stage the changes in libzip, commit
// them to the work file and put that in place of the archive.
struct ZipEngine::ChangeRun {
    ChangeRun(ZipEngine &engine, int action, const QString &targetPath)
        : engine(engine), action(action), targetPath(targetPath)
    {
    }

    ZipEngine &engine;
    const int action;
    const QString targetPath;

    CollectResult collected;
    // For each collected file, its number in the ParallelDeflate when the
    // walk registered it there (-1: not deflated ahead); empty when the walk
    // registered none.
    QVector<int> deflateNumbers;
    // What the staging did, for the commit:
    struct Written {
        const SourceFile *file;  // in `collected`, which stays as it is from staging on
        QByteArray entryName;    // as the entry is named in the archive
        std::shared_ptr<uint32_t> fedCrc;  // of the data read for libzip (AES entries keep no CRC)
    };
    QVector<Written> written;                       // files whose data goes into the archive now
    QVector<QPair<zip_int64_t, int>> deflateOrder;  // archive index, deflate file
    QSet<QByteArray> flaggedByLibzip;               // names not UTF-8 that libzip will flag as UTF-8
    int changes = 0;
    // The archive held no entry when it was opened: no name is in it but
    // those staged now, which the walk made unique, so none is looked up.
    bool openedEmpty = false;

    zip_int64_t Existing(zip_t *za, const QByteArray &name) const { return openedEmpty ? -1 : LocateEntry(za, name); }

    int CollectFiles(ParallelDeflate *early, const EntryCoding &coding);
    bool Takes(zip_t *za, const SourceFile &file, zip_int64_t existing) const;
    int CheckPlan(zip_t *za, qint64 archiveBytes, const QString &workFolder);
    int StageDeletions(zip_t *za);
    int StageFiles(zip_t *za, const EntryCoding &coding, ParallelDeflate &deflate);
    int StageFile(zip_t *za, const SourceFile &file, int deflateNumber, zip_int64_t existing,
                  const EntryCoding &coding, ParallelDeflate &deflate, std::shared_ptr<uint32_t> *fedCrc);
    int StageLink(zip_t *za, const SourceFile &file, zip_int64_t existing, const EntryCoding &coding);
    int StageEmptyFolders(zip_t *za);
    int Commit(zip_t *za, ArchiveSource &archive, ParallelDeflate &deflate, bool verify);
    int VerifyWorkFile(const QString &workPath);
    QList<QByteArray> CheckedMoves();
};

// The files to add are found before anything is written, so a missing input
// or a clash of names leaves the archive as it was. `early`: the files are
// registered there as they are found and small ones deflated at once, while
// the walk goes on (for an action that writes every file it finds).
int ZipEngine::ChangeRun::CollectFiles(ParallelDeflate *early, const EntryCoding &coding)
{
    const PropertyTable &properties = engine.properties_;
    const int nameOptions = properties.Int(NameOptions);
    CollectOptions options;
    options.subFolders = properties.Bool(SubFolders);
    options.includeHiddenSystem = properties.Bool(HiddenSystem);
    options.stripFolders = properties.Bool(StripFolders) && properties.Bool(StripFoldersToo);
    options.relativeToSource = nameOptions & RelativeNames;
    options.shortNames = nameOptions & ShortNames;
    options.excludePath = targetPath;
    options.storeLinks = properties.Bool(StoreLinks);
    engine.RaiseItem(QStringLiteral("Initialising File List"), 0, true);
    QList<QByteArray> items = engine.itemPaths_;
    if (items.isEmpty()) {
        // The typed form: one name, or names separated by blanks.
        for (const QString &item : SplitSelection(properties.String(ItemList)))
            items << QFile::encodeName(QString(item).replace(u'\\', u'/'));
    } else {
        options.existingFilesFirst = engine.itemsChosen_;
    }
    if (early)
        options.found = [this, early, &coding](const SourceFile &file) {
            deflateNumbers.append(DeflatedAhead(file, coding) ? early->AddFile(file.path, uint64_t(file.size), true)
                                                              : -1);
        };
    collected = CollectSourceFiles(items, options);
    // A link that leads to no file has nothing to zip; it is named, not
    // passed over in silence.
    for (const QByteArray &link : std::as_const(collected.danglingLinks))
        engine.RaiseItem(QStringLiteral("Skipped ") + ShownName(link) + QStringLiteral(": link points nowhere"), 0, true);
    for (const QByteArray &link : std::as_const(collected.folderLinks))
        engine.RaiseItem(QStringLiteral("Skipped ") + ShownName(link) + QStringLiteral(": link to a folder, not followed"),
                         0, true);
    // A missing or unreadable input stops the action, and is named.
    const auto failedInput = [this](const QString &notice, const QByteArray &path) {
        engine.RaiseItem(notice + ShownName(path), 0, true);
        engine.NoteFailedInput(ShownName(path));
        return ZipResult::FileNotFound;
    };
    if (!collected.missing.isEmpty())
        return failedInput(QStringLiteral("Cannot find "), collected.missing);
    if (!collected.unreadable.isEmpty())
        return failedInput(QStringLiteral("Cannot read "), collected.unreadable);
    if (!collected.duplicate.isEmpty()) {
        engine.RaiseItem(QStringLiteral("Duplicate name ") + ShownName(collected.duplicate), 0, true);
        engine.nameClash_ = QStringList{ShownName(collected.duplicate)};
        for (const QByteArray &path : collected.duplicatePaths)
            engine.nameClash_.append(ShownName(path));
        return ZipResult::InvalidParameters;
    }
    if (const QString since = properties.String(ChangedSince); !since.isEmpty()) {
        const QDateTime moment = QDateTime::fromString(since, Qt::ISODateWithMs);
        if (!moment.isValid())
            return ZipResult::InvalidParameters;
        const time_t limit = time_t(moment.toSecsSinceEpoch());
        collected.files.removeIf([limit](const SourceFile &file) { return file.mtime < limit; });
        collected.emptyFolders.clear();
    }
    if (collected.files.isEmpty() && collected.emptyFolders.isEmpty())
        return ZipResult::NothingToDo;
    // Held to the end of the action, beside libzip's entries: no slack.
    collected.files.squeeze();
    // Whether each file can be read is answered by its open as it is
    // written: an unreadable one is named then, and the work file with what
    // was written before it is removed (EntryFeed, CloseFailure).
    return ZipResult::Ok;
}

// Marks the entries that match the item list; none is NothingToDo.
int ZipEngine::ChangeRun::StageDeletions(zip_t *za)
{
    int failure = ZipResult::Ok;
    const QStringList patterns = SplitSelection(engine.properties_.String(ItemList));
    const ChosenEntries chosen(engine.chosen_);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count && !failure; ++i) {
        // As the unzip engine names the entry: a Unix-made name is its bytes.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        const bool unixMade = zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &system, &attributes) == 0
                              && system == ZIP_OPSYS_UNIX;
        // libzip's raw name: the stored bytes, or a valid Unicode Path's name.
        const QByteArray raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QString name = unixMade ? NameFromBytes(raw)
                                      : QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        bool take = false;
        if (!chosen.IsEmpty()) {
            take = chosen.Takes(raw);
        } else {
            for (const QString &pattern : patterns)
                take = take || WildcardMatch(QString(pattern).replace(u'\\', u'/'), name);
        }
        if (take) {
            if (zip_delete(za, zip_uint64_t(i)) != 0)
                failure = ZipResult::InternalError;
            engine.RaiseItem(QStringLiteral("Deleting ") + (unixMade ? ShownName(raw) : name), 0, true);
            ++changes;
        }
    }
    if (!failure && changes == 0)
        failure = ZipResult::NothingToDo;
    return failure;
}

// Adds or replaces an entry for each collected file the action takes (freshen:
// existing entries only; freshen and update: only files newer than their entry).
int ZipEngine::ChangeRun::StageFiles(zip_t *za, const EntryCoding &coding, ParallelDeflate &deflate)
{
    written.reserve(collected.files.size());
    // The walk registered every file deflated ahead already when it handed
    // them out as found; else they are registered now.
    if (deflateNumbers.isEmpty())
        deflate.Reserve(collected.files.size());
    for (qsizetype n = 0; n < collected.files.size(); ++n) {
        const SourceFile &file = collected.files[n];
        const zip_int64_t existing = Existing(za, file.entryName);
        if (!Takes(za, file, existing))
            continue;
        std::shared_ptr<uint32_t> fedCrc;
        const int deflateNumber = n < deflateNumbers.size() ? deflateNumbers[n] : -1;
        if (const int failure = StageFile(za, file, deflateNumber, existing, coding, deflate, &fedCrc);
            failure != ZipResult::Ok)
            return failure;
        const char *staged = existing >= 0 ? zip_get_name(za, zip_uint64_t(existing), ZIP_FL_ENC_RAW) : nullptr;
        written.append({&file, staged ? QByteArray(staged) : file.entryName, fedCrc});
        ++changes;
    }
    return ZipResult::Ok;
}

// Whether the action takes the file: freshen only existing entries, freshen
// and update only files newer than their entry.
bool ZipEngine::ChangeRun::Takes(zip_t *za, const SourceFile &file, zip_int64_t existing) const
{
    if (action == Freshen && existing < 0)
        return false;
    return !((action == Freshen || action == Update) && existing >= 0 && !Newer(file.mtime, EntryTime(za, existing)));
}

// The check before writing over exactly the files the staging will take;
// the answer leaves items out or gives them safe names. Cancel writes nothing.
int ZipEngine::ChangeRun::CheckPlan(zip_t *za, qint64 archiveBytes, const QString &workFolder)
{
    QList<ZipPlanItem> items;
    QVector<const SourceFile *> files;  // of each item
    items.reserve(collected.files.size() + collected.emptyFolders.size());
    for (const SourceFile &file : std::as_const(collected.files)) {
        const zip_int64_t existing = Existing(za, file.entryName);
        if (!Takes(za, file, existing))
            continue;
        files << &file;
        items.append({file.entryName, file.path, file.size, file.mtime, file.IsLink(), file.linkTarget, false,
                      existing >= 0 ? EntryTime(za, existing) : -1});
    }
    if (action != Freshen)
        for (const SourceFile &folder : std::as_const(collected.emptyFolders))
            if (Existing(za, folder.entryName) < 0)
                items.append({folder.entryName, folder.path, 0, folder.mtime, false, {}, true, -1});
    const PropertyTable &properties = engine.properties_;
    ZipPlanTarget target;
    target.archiveName = QFileInfo(targetPath).fileName();
    target.targetFolder = engine.planFolder_.isEmpty() ? QFileInfo(targetPath).absolutePath() : engine.planFolder_;
    target.workFolder = workFolder;
    target.archiveBytes = archiveBytes;
    target.replaceNewer = action == Add;
    target.spanned = engine.deferredMoves_ != nullptr;
    target.encrypted = properties.Bool(Encrypt);
    target.aes = properties.Bool(UseAes);
    const QList<PlanProblem> problems = CheckZipPlan(
        items, target, [this, za](const QByteArray &name) { return Existing(za, name) >= 0; },
        [&files, rights = ReadRights()](qsizetype item) { return item >= files.size() || rights.MayRead(*files[item]); });
    if (problems.isEmpty())
        return ZipResult::Ok;
    // Asked on the engine's own thread, like the other questions; not once a
    // Cancel is asked for.
    PlanCourse course = PlanCourse::Cancel;
    engine.AskOnOwnThread([&] {
        if (engine.CancelRequested())
            return;
        course = PlanCourse::Skip;
        emit engine.PlanQuestion(problems, course);
    });
    const PlanDecision decision = DecidePlan(problems, course);
    if (decision.cancel || engine.cancelled_)
        return ZipResult::Cancelled;
    // `numbers`: the files' numbers in the deflate when the walk handed them
    // out as found, kept in step with the files as items are left out.
    const auto apply = [this, &decision](QVector<SourceFile> &files, QVector<int> *numbers) {
        qsizetype kept = 0;
        for (qsizetype n = 0; n < files.size(); ++n) {
            if (decision.skip.contains(files[n].entryName)) {
                const QString notice = QStringLiteral("Skipped ") + ShownName(files[n].path)
                                       + QStringLiteral(": left out by the check before writing");
                engine.RaiseItem(notice, 0, true);
                engine.NoteFailedInput(notice);
                ++engine.planSkipped_;
                continue;
            }
            if (kept != n) {
                files[kept] = std::move(files[n]);
                if (numbers && n < numbers->size())
                    (*numbers)[kept] = (*numbers)[n];
            }
            ++kept;
        }
        if (numbers && numbers->size() > kept)
            numbers->resize(kept);
        files.resize(kept);
        for (SourceFile &file : files)
            if (const auto safe = decision.rename.constFind(file.entryName); safe != decision.rename.cend()) {
                engine.RaiseItem(QStringLiteral("Renamed ") + ShownName(file.entryName) + QStringLiteral(" as ")
                                     + ShownName(*safe),
                                 0, true);
                file.entryName = *safe;
            }
    };
    apply(collected.files, &deflateNumbers);
    apply(collected.emptyFolders, nullptr);
    return ZipResult::Ok;
}

// `deflateNumber`: the file's number in `deflate` when the walk registered it.
int ZipEngine::ChangeRun::StageFile(zip_t *za, const SourceFile &file, int deflateNumber, zip_int64_t existing,
                                    const EntryCoding &coding, ParallelDeflate &deflate,
                                    std::shared_ptr<uint32_t> *fedCrc)
{
    if (file.IsLink())
        return StageLink(za, file, existing, coding);
    // Unencrypted deflated data is made ahead on several threads.
    const bool ahead = DeflatedAhead(file, coding);
    int deflateFile = -1;
    EntryFeed *feed = nullptr;
    // A new entry for an empty file gets its two deflated bytes made once.
    const bool emptyDeflated = !ahead && !file.IsLink() && !coding.encrypt && coding.level > 0 && file.size == 0
                               && existing < 0;
    if (ahead) {
        deflateFile = deflateNumber >= 0 ? deflateNumber : deflate.AddFile(file.path, uint64_t(file.size));
        feed = new EntryFeed(&engine, file, &deflate, deflateFile);
    } else if (!emptyDeflated) {
        feed = new EntryFeed(&engine, file);
        // An AES entry keeps no CRC: a move checks the file against what was read.
        if (coding.encrypt && coding.method != ZIP_EM_TRAD_PKWARE && engine.properties_.Bool(MoveFiles)) {
            *fedCrc = std::make_shared<uint32_t>(0);
            feed->SetCrcOut(*fedCrc);
        }
    }
    zip_source_t *data = emptyDeflated ? EmptyDeflatedFeed::Source(&engine, file) : EntryFeed::Source(feed);
    if (!data)
        return ZipResult::OutOfMemory;
    // A replaced entry keeps its name (it may be the DOS form of this one).
    const zip_int64_t index = existing >= 0 ? (zip_file_replace(za, zip_uint64_t(existing), data, 0) == 0 ? existing : -1)
                                            : zip_file_add(za, file.entryName.constData(), data, NameFlags(file.entryName));
    if (existing < 0 && NameFlags(file.entryName) != ZIP_FL_ENC_UTF_8 && LooksLikeUtf8(file.entryName))
        flaggedByLibzip.insert(file.entryName);
    if (index < 0) {
        zip_source_free(data);
        return ZipResult::InternalError;
    }
    const auto i = zip_uint64_t(index);
    if (!SetTimeStamp(za, i, file.mtime))
        return ZipResult::InternalError;
    const int level = coding.level;
    // Data deflated ahead replacing a stored entry is staged as stored; the
    // entry's feed sets the method once it knows whether the file shrinks.
    zip_stat_t replaced;
    const bool stagedStored = ahead && zip_stat_index(za, i, ZIP_FL_UNCHANGED, &replaced) == 0
                              && (replaced.valid & ZIP_STAT_COMP_METHOD) && replaced.comp_method == ZIP_CM_STORE;
    if (ahead)
        feed->SetEntry(za, i, stagedStored, zip_uint32_t(level));
    if (zip_set_file_compression(za, i, level == 0 || stagedStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stagedStored ? 0 : zip_uint32_t(level)) != 0
        || zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, ExternalAttributes(file)) != 0
        || zip_file_set_mtime(za, i, file.mtime, 0) != 0
        // A replaced entry would keep the old one's encryption, for which
        // there is no password: without one the new data goes in clear.
        || zip_file_set_encryption(za, i, coding.encrypt ? coding.method : ZIP_EM_NONE,
                                   coding.encrypt ? coding.password.constData() : nullptr) != 0)
        return ZipResult::InternalError;
    if (deflateFile >= 0)
        deflateOrder.append({index, deflateFile});
    return ZipResult::Ok;
}

// A link kept as a link, as Info-ZIP writes it: the Unix mode says link, the
// data (stored) is the path the link holds.
int ZipEngine::ChangeRun::StageLink(zip_t *za, const SourceFile &file, zip_int64_t existing, const EntryCoding &coding)
{
    void *copy = malloc(size_t(std::max<qsizetype>(1, file.linkTarget.size())));
    if (!copy)
        return ZipResult::OutOfMemory;
    memcpy(copy, file.linkTarget.constData(), size_t(file.linkTarget.size()));
    zip_source_t *data = zip_source_buffer(za, copy, zip_uint64_t(file.linkTarget.size()), 1);
    if (!data) {
        free(copy);
        return ZipResult::OutOfMemory;
    }
    const zip_int64_t index = existing >= 0 ? (zip_file_replace(za, zip_uint64_t(existing), data, 0) == 0 ? existing : -1)
                                            : zip_file_add(za, file.entryName.constData(), data, NameFlags(file.entryName));
    if (existing < 0 && NameFlags(file.entryName) != ZIP_FL_ENC_UTF_8 && LooksLikeUtf8(file.entryName))
        flaggedByLibzip.insert(file.entryName);
    if (index < 0) {
        zip_source_free(data);
        return ZipResult::InternalError;
    }
    const auto i = zip_uint64_t(index);
    if (!SetTimeStamp(za, i, file.mtime) || zip_set_file_compression(za, i, ZIP_CM_STORE, 0) != 0
        || zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, ExternalAttributes(file)) != 0
        || zip_file_set_mtime(za, i, file.mtime, 0) != 0
        || zip_file_set_encryption(za, i, coding.encrypt ? coding.method : ZIP_EM_NONE,
                                   coding.encrypt ? coding.password.constData() : nullptr) != 0)
        return ZipResult::InternalError;
    return ZipResult::Ok;
}

// A folder entry ("name/") for each empty folder not in the archive yet.
int ZipEngine::ChangeRun::StageEmptyFolders(zip_t *za)
{
    for (const SourceFile &folder : std::as_const(collected.emptyFolders)) {
        const QByteArray &name = folder.entryName;
        if (Existing(za, name) >= 0)
            continue;
        const zip_int64_t index = zip_dir_add(za, name.constData(), NameFlags(name));
        if (NameFlags(name) != ZIP_FL_ENC_UTF_8 && LooksLikeUtf8(name))
            flaggedByLibzip.insert(name);
        if (index < 0 || !SetTimeStamp(za, zip_uint64_t(index), folder.mtime)
            || zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                (zip_uint32_t(folder.mode & 0xFFFF) << 16) | 0x10) != 0
            || zip_file_set_mtime(za, zip_uint64_t(index), folder.mtime, 0) != 0)
            return ZipResult::InternalError;
        ++changes;
    }
    return ZipResult::Ok;
}

// libzip writes the staged archive to the work file (zip_close), which then
// replaces the archive. The handle is gone afterwards, closed or discarded.
int ZipEngine::ChangeRun::Commit(zip_t *za, ArchiveSource &archive, ParallelDeflate &deflate, bool verify)
{
    // libzip writes the entries in the order of their index.
    std::sort(deflateOrder.begin(), deflateOrder.end());
    QVector<int> writeOrder;
    for (const auto &[index, file] : std::as_const(deflateOrder))
        writeOrder << file;
    deflate.Start(writeOrder);

    zip_register_progress_callback_with_state(
        za, 0.001, [](zip_t *, double fraction, void *e) { ZipEngineAccess::Overall(static_cast<ZipEngine *>(e), fraction); },
        nullptr, &engine);
    zip_register_cancel_callback_with_state(
        za, [](zip_t *, void *e) { return ZipEngineAccess::Cancelled(static_cast<ZipEngine *>(e)) ? 1 : 0; }, nullptr,
        &engine);
    engine.lastPercent_ = 0;
    engine.RaiseProgress(engine.progressText_, 0, true);
    archive.SetReadPoll([this] {
        engine.RaiseProgress(engine.progressText_, engine.lastPercent_);
        return !engine.cancelled_;
    });
    // A copy by the kernel moves many MB between polls: each gets its event.
    archive.SetCopyPoll([this] {
        engine.RaiseProgress(engine.progressText_, engine.lastPercent_, true);
        return !engine.cancelled_;
    });

    const int closed = zip_close(za);
    engine.kernelCopied_ = archive.KernelCopied();
    if (closed != 0)
        return CloseFailure(za, archive, engine.cancelled_);
    if (archive.RemoveRequested() && !archive.WriteEmptyArchive()) {
        archive.DiscardWorkFile();
        return archive.WorkFileCreateFailed() ? ZipResult::CannotCreateOutput : FromErrno(archive.WriteErrno());
    }
    if (archive.Committed() && !flaggedByLibzip.isEmpty() && !ClearUtf8Flags(archive.WorkPath(), flaggedByLibzip)) {
        archive.DiscardWorkFile();
        return ZipResult::WriteError;
    }
    if (archive.Committed() && verify) {
        if (const int code = VerifyWorkFile(archive.WorkPath()); code != ZipResult::Ok) {
            archive.DiscardWorkFile();
            return code;
        }
    }
    if (archive.Committed()) {
        const QString work = archive.WorkPath();
        archive.KeepWorkFile();  // from here the replacement owns it
        bool kept = false;
        const int replaceError = ReplaceWithWorkFile(work, targetPath, &kept);
        if (replaceError != 0) {
            if (kept) {
                // Read-only marks it as kept for the user: no clean-up of
                // left-over work files takes it.
                chmod(QFile::encodeName(work).constData(), 0400);
                engine.keptWorkFile_ = work;
            }
            return FromErrno(replaceError);
        }
    }
    return ZipResult::Ok;
}

// The complete work file read back from the disk and every entry's data
// checked, before it replaces the archive: a failure names the entry and
// leaves the archive (and the files to move) as they were.
int ZipEngine::ChangeRun::VerifyWorkFile(const QString &workPath)
{
    if (engine.beforeVerify_)
        engine.beforeVerify_(workPath);
    const QString shown = QFileInfo(targetPath).fileName();
    const QString progress = QStringLiteral("Verifying ") + shown;
    engine.RaiseProgress(progress, 0, true);
    const ArchiveLayout layout = ScanArchiveLayout(workPath, ScanDepth::DirectoryOnly);
    QString failure;
    if (layout.status != ArchiveLayout::Status::Ok) {
        failure = GetResultText(ResultTable::Unzip, UnzipResult::InvalidStructure);
    } else if (!layout.entries.empty()) {
        ArchiveCheck check;
        check.password = engine.properties_.Bool(Encrypt) ? engine.properties_.String(Password).toUtf8() : QByteArray();
        check.expectedEntries = qint64(layout.entries.size());
        // Entries kept from the old archive may be encrypted with another password.
        QSet<QByteArray> writtenNow;
        for (const Written &item : std::as_const(written))
            writtenNow.insert(item.entryName);
        for (const ArchiveLayout::Entry &entry : layout.entries) {
            const QByteArray name(reinterpret_cast<const char *>(layout.directory.data()) + entry.nameOffset,
                                  entry.nameLength);
            if ((entry.flags & 1) && !writtenNow.contains(name))
                check.mayLackPassword.insert(name);
        }
        check.poll = [this, &progress](int percent) {
            engine.RaiseProgress(progress, percent);
            return !engine.cancelled_;
        };
        const ArchiveCheckResult checked = CheckWrittenArchive(workPath, check);
        if (checked.cancelled || engine.cancelled_)
            return ZipResult::Cancelled;
        if (!checked.sound)
            failure = checked.failedEntry.isEmpty() ? checked.readFailure : checked.failedEntry;
    }
    if (failure.isEmpty())
        return ZipResult::Ok;
    engine.RaiseItem(QStringLiteral("Verify failed: ") + failure + QStringLiteral(" (") + shown
                         + QStringLiteral(" kept as it was)"),
                     0, true);
    engine.NoteFailedInput(QStringLiteral("Verify failed: ") + failure);
    return ZipResult::WriteError;
}

// The moved files whose entry in the archive now in place holds what the
// file holds: the name is there with the file's size and CRC, and the file
// is unchanged since it was collected. The others stay, each named.
QList<QByteArray> ZipEngine::ChangeRun::CheckedMoves()
{
    QList<QByteArray> checked;
    const ArchiveLayout layout = ScanArchiveLayout(targetPath, ScanDepth::DirectoryOnly);
    QHash<QByteArray, const ArchiveLayout::Entry *> entries;
    if (layout.status == ArchiveLayout::Status::Ok)
        for (const ArchiveLayout::Entry &entry : layout.entries)
            entries.insert(QByteArray(reinterpret_cast<const char *>(layout.directory.data()) + entry.nameOffset,
                                      entry.nameLength),
                           &entry);
    for (const Written &item : std::as_const(written)) {
        const SourceFile &file = *item.file;
        const ArchiveLayout::Entry *entry = entries.value(item.entryName);
        struct stat now {};
        uint32_t crc = 0;
        QString why;
        // A link kept as a link is checked as a link: its own stat, the path it holds.
        const bool link = file.IsLink();
        if (!entry)
            why = QStringLiteral("not found in the zip file");
        else if (!StatNativePath(file.path, &now, !link) || now.st_dev != file.device || now.st_ino != file.inode
                 || (!link && now.st_size != file.size) || now.st_mtime != file.mtime
                 || now.st_mtim.tv_nsec != file.mtimeNs || !(link ? LinkCrc(file, &crc) : FileCrc(file.path, &crc)))
            why = QStringLiteral("the file changed while it was zipped");
        else if (entry->size != uint64_t(file.size) || (entry->crc != crc && !(entry->crc == 0 && item.fedCrc
                                                                               && *item.fedCrc == crc)))
            why = QStringLiteral("its entry does not match the file");
        if (why.isEmpty()) {
            checked << file.path;
            continue;
        }
        engine.RaiseItem(QStringLiteral("Kept ") + ShownName(file.path) + QStringLiteral(": not moved, ") + why, 0, true);
        engine.NoteFailedInput(ShownName(file.path));
        ++engine.movesKept_;
    }
    return checked;
}

void ZipEngine::RemoveMovedFiles(const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths)
        if (!RemoveNativePath(path) && errno != ENOENT) {
            RaiseItem(QStringLiteral("Cannot delete ") + ShownName(path), 0, true);
            NoteFailedInput(ShownName(path));
            ++movesKept_;
        }
}

int ZipEngine::RunChanges(int action, const QString &targetPath, bool exists)
{
    ArchiveLayout layout;
    if (exists) {
        layout = ScanArchiveLayout(targetPath);
        if (layout.status != ArchiveLayout::Status::Ok)
            return FromLayout(layout.status);
        // A damaged entry would be lost or copied wrong by the rewrite.
        if (!layout.faults.empty())
            return ZipResult::InvalidStructure;
    }
    QString workFolder = QFileInfo(targetPath).absolutePath();
    const QString tempFolder = properties_.String(TempFolder);
    if (properties_.Bool(UseTempFolder) && !tempFolder.isEmpty()) {
        if (!QFileInfo(tempFolder).isDir())
            return ZipResult::TempFileFailure;
        workFolder = QDir(tempFolder).absolutePath();
    }

    const QByteArray password = properties_.String(Password).toUtf8();
    const EntryCoding coding{password, properties_.Bool(Encrypt) && !password.isEmpty(),
                             zip_uint16_t(properties_.Bool(UseAes) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE),
                             std::clamp(properties_.Int(CompressionLevel), 0, 9)};
    // Lives until after zip_close: the sources read from it.
    ParallelDeflate deflate(coding.level, [this] {
        RaiseProgress(progressText_, lastPercent_);
        return !cancelled_;
    }, deflateThreads_);
    struct DeflateFigures {
        ZipEngine &engine;
        ParallelDeflate &deflate;
        ~DeflateFigures()
        {
            engine.deflateAhead_ = deflate.AheadLimit();
            engine.deflatePeakHeld_ = deflate.PeakHeld();
            engine.deflatePeakBytes_ = deflate.PeakBytes();
        }
    } figures{*this, deflate};
    ChangeRun run(*this, action, targetPath);
    // An add (or a new archive) writes every file it finds: their data is
    // made while the walk goes on.
    const bool early = (action == Add || !exists) && properties_.String(ChangedSince).isEmpty();
    if (action != Delete)
        if (const int code = run.CollectFiles(early ? &deflate : nullptr, coding); code != ZipResult::Ok)
            return code;
    if (cancelled_)
        return ZipResult::Cancelled;

    ArchiveSource archive(targetPath, layout.offsetShift, workFolder);
    // libzip refuses a directory with a cut-short extra field: it reads the
    // directory as our scan read it instead (extra fields cut to what
    // parses, records counted to the directory's end).
    if (exists && layout.NeedsOwnDirectory()) {
        std::vector<uint64_t> all(layout.entries.size());
        std::iota(all.begin(), all.end(), uint64_t(0));
        archive.SetDirectoryOverlay(layout.directoryOffset, layout.DirectoryOf(all));
    }
    int openCode = ZipResult::Ok;
    zip_t *za = OpenForChanges(archive, exists, &openCode);
    if (!za)
        return openCode;
    run.openedEmpty = zip_get_num_entries(za, 0) == 0;
    if ((action == Delete || action == Freshen) && run.openedEmpty) {
        zip_discard(za);
        return ZipResult::MissingZip;  // "Missing or empty zip file"
    }

    if (action != Delete && properties_.Bool(CheckFirst))
        if (const int code = run.CheckPlan(za, exists ? QFileInfo(targetPath).size() : 0, workFolder);
            code != ZipResult::Ok) {
            zip_discard(za);
            return code;
        }
    int failure = action == Delete ? run.StageDeletions(za) : run.StageFiles(za, coding, deflate);
    if (!failure && action != Freshen)
        failure = run.StageEmptyFolders(za);
    if (failure || cancelled_ || run.changes == 0) {
        zip_discard(za);
        if (cancelled_)
            return ZipResult::Cancelled;
        // Files matched but all are up to date: nothing needed doing.
        return failure;
    }
    // Spanned writes (deferredMoves_ set) build the set's whole archive here.
    const int verifyMode = properties_.Int(VerifyWrites);
    const bool verify = verifyMode == VerifyAlways
                        || (verifyMode == VerifyReplacing && (exists || properties_.Bool(MoveFiles) || deferredMoves_));
    if (const int committed = run.Commit(za, archive, deflate, verify); committed != ZipResult::Ok)
        return committed;

    RaiseProgress(progressText_, 100, true);
    // Moved files go only once the archive holding them is safely in place,
    // and each only when its entry there holds what the file holds.
    if (properties_.Bool(MoveFiles)) {
        const QList<QByteArray> checked = run.CheckedMoves();
        if (deferredMoves_)
            *deferredMoves_ = checked;
        else
            RemoveMovedFiles(checked);
    }
    return ZipResult::Ok;
}

} // namespace zipengine
