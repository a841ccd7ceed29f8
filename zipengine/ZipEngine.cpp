#include "zipengine/ZipEngine.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ArchiveLock.h"
#include "zipengine/EntryNameFlags.h"
#include "zipengine/LeftOvers.h"
#include "zipengine/SplitSetCommit.h"
#include "zipengine/NativePaths.h"
#include "zipengine/ArchiveSource.h"
#include "zipengine/ArchiveVerify.h"
#include "zipengine/ArchiveWriter.h"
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
#include <thread>
#include <fcntl.h>
#include <malloc.h>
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

// The data of the entries written now, handed to libzip when it writes each
// entry: the file itself, read as libzip asks for it, or the file deflated
// ahead by ParallelDeflate, which libzip takes as compressed data (the stat
// says so) and writes as it comes. libzip reads the sources of its entries
// one after the other in zip_close, so what is needed while an entry is read
// is kept once, here; each entry keeps only a small WrittenEntry.
struct WrittenEntry;
struct EntryFeeds {
    EntryFeeds() { zip_error_init(&error); }
    ~EntryFeeds()
    {
        CloseFile();
        zip_error_fini(&error);
    }
    EntryFeeds(const EntryFeeds &) = delete;
    EntryFeeds &operator=(const EntryFeeds &) = delete;

    // The libzip source of `entry`, which stays in place until libzip is
    // done; nullptr when libzip cannot make one.
    zip_source_t *Source(WrittenEntry &entry);

    void CloseFile()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    ZipEngine *engine = nullptr;
    const QVector<SourceFile> *files = nullptr;  // the collected files, as they stay from staging on
    ParallelDeflate *deflate = nullptr;
    zip_t *za = nullptr;
    uint8_t level = 0;
    zip_error_t error;
    // The entry libzip reads now:
    const WrittenEntry *reading = nullptr;
    int fd = -1;
    qint64 position = 0;
    std::vector<unsigned char> piece;
    size_t used = 0;
};

// One entry whose data goes into the archive now, as the staging made it;
// for a file (not a link) also the state of its libzip source. One for each
// file written, kept to the end of the action: small.
struct WrittenEntry {
    EntryFeeds *feeds = nullptr;
    uint32_t index = 0;  // in the archive, once staged
    uint32_t file = 0;   // in the collected files
    // An entry needs one of them: its file's number in the ParallelDeflate
    // when its data is deflated ahead, else (libzip reads the file itself)
    // the CRC-32 of the data read, when keepsCrc (AES entries keep no CRC).
    union {
        int32_t deflateFile = -1;
        uint32_t fedCrc;
    };
    bool ahead : 1 = false;
    // A new entry for an empty file: its data is the two bytes zlib makes of
    // no data (one final fixed block holding only its end), handed to libzip
    // as compressed data with its CRC. libzip would otherwise set up a
    // deflate stream for each empty file (a few hundred KB made and cleared
    // on the writing thread). The file is still opened when the entry is
    // written: the open answers whether it can be read.
    bool emptyDeflated : 1 = false;
    bool keepsCrc : 1 = false;
    bool staged : 1 = false;        // index and stagedStored are set
    bool stagedStored : 1 = false;  // staged as stored (the entry it replaces is), else deflated
    bool opened : 1 = false, decided : 1 = false, stored : 1 = false;

    const SourceFile &File() const { return (*feeds->files)[file]; }
};

zip_int64_t FeedCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command);

zip_source_t *EntryFeeds::Source(WrittenEntry &entry)
{
    zip_error_t sourceError;
    zip_error_init(&sourceError);
    zip_source_t *source = zip_source_function_create(&FeedCallback, &entry, &sourceError);
    zip_error_fini(&sourceError);
    return source;
}

bool OpenFile(WrittenEntry &entry)
{
    EntryFeeds &feeds = *entry.feeds;
    if (entry.keepsCrc)
        entry.fedCrc = 0;
    feeds.fd = OpenNativePath(entry.File().path, O_RDONLY);
    if (feeds.fd < 0) {
        zip_error_set(&feeds.error, ZIP_ER_OPEN, errno);
        ZipEngineAccess::Unopened(feeds.engine, entry.File().path);
        return false;
    }
    feeds.position = 0;
    return true;
}

// The chunks are handed out once; libzip never reads an entry twice.
bool OpenDeflated(WrittenEntry &entry)
{
    if (entry.opened) {
        zip_error_set(&entry.feeds->error, ZIP_ER_INTERNAL, 0);
        return false;
    }
    entry.opened = true;
    return true;
}

zip_int64_t ReadFile(WrittenEntry &entry, void *data, zip_uint64_t length)
{
    EntryFeeds &feeds = *entry.feeds;
    if (ZipEngineAccess::Cancelled(feeds.engine)) {
        zip_error_set(&feeds.error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    ssize_t n;
    do
        n = read(feeds.fd, data, size_t(length));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        zip_error_set(&feeds.error, ZIP_ER_READ, errno);
        ZipEngineAccess::ReadFailed(feeds.engine, entry.File().path);
        return -1;
    }
    feeds.position += n;
    if (entry.keepsCrc)
        entry.fedCrc = uint32_t(crc32(entry.fedCrc, static_cast<const Bytef *>(data), uInt(n)));
    ZipEngineAccess::Read(feeds.engine, ShownName(entry.File().entryName), feeds.position, entry.File().size);
    return n;
}

constexpr unsigned char EmptyDeflateStream[2] = {0x03, 0x00};

zip_int64_t ReadEmptyDeflated(WrittenEntry &entry, void *data, zip_uint64_t length)
{
    EntryFeeds &feeds = *entry.feeds;
    if (ZipEngineAccess::Cancelled(feeds.engine)) {
        zip_error_set(&feeds.error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    const size_t n = std::min<size_t>(size_t(length), sizeof EmptyDeflateStream - feeds.used);
    memcpy(data, EmptyDeflateStream + feeds.used, n);
    feeds.used += n;
    ZipEngineAccess::Read(feeds.engine, ShownName(entry.File().entryName), 0, 0);
    return zip_int64_t(n);
}

zip_int64_t ReadDeflated(WrittenEntry &entry, void *data, zip_uint64_t length)
{
    EntryFeeds &feeds = *entry.feeds;
    ParallelDeflate &deflate = *feeds.deflate;
    while (feeds.used == feeds.piece.size()) {
        if (deflate.Finished(entry.deflateFile))
            return 0;
        int failure = 0;
        if (!deflate.NextPiece(entry.deflateFile, feeds.piece, &failure)) {
            const bool unopened = failure != ECANCELED && deflate.Unopened(entry.deflateFile);
            zip_error_set(&feeds.error, failure == ECANCELED ? ZIP_ER_CANCELLED : unopened ? ZIP_ER_OPEN : ZIP_ER_READ,
                          failure);
            if (unopened)
                ZipEngineAccess::Unopened(feeds.engine, entry.File().path);
            else if (failure != ECANCELED)
                ZipEngineAccess::ReadFailed(feeds.engine, entry.File().path);
            return -1;
        }
        feeds.used = 0;
        ZipEngineAccess::Read(feeds.engine, ShownName(entry.File().entryName),
                              qint64(deflate.Delivered(entry.deflateFile)), qint64(deflate.Size(entry.deflateFile)));
        if (ZipEngineAccess::Cancelled(feeds.engine)) {
            zip_error_set(&feeds.error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
    }
    const size_t n = std::min<size_t>(size_t(length), feeds.piece.size() - feeds.used);
    memcpy(data, feeds.piece.data() + feeds.used, n);
    feeds.used += n;
    return zip_int64_t(n);
}

void Stat(WrittenEntry &entry, zip_stat_t *st)
{
    EntryFeeds &feeds = *entry.feeds;
    zip_stat_init(st);
    st->mtime = entry.File().mtime;
    st->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE;
    if (entry.emptyDeflated) {
        st->size = 0;
        st->comp_size = sizeof EmptyDeflateStream;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = 0;
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        return;
    }
    if (!entry.ahead) {
        st->size = zip_uint64_t(entry.File().size);
        return;
    }
    ParallelDeflate &deflate = *feeds.deflate;
    st->size = deflate.Size(entry.deflateFile);
    // libzip asks before it writes the entry: a small file that does not
    // shrink is written stored instead (the entry is told so first).
    if (!entry.decided && entry.staged && deflate.Started()) {
        entry.decided = true;
        entry.stored = deflate.StoresBetter(entry.deflateFile);
        // libzip keeps a method set back to the replaced entry's own
        // without changing it: the entry was staged with that method, and
        // only a different one is set here.
        if (entry.stored != entry.stagedStored)
            zip_set_file_compression(feeds.za, entry.index, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     entry.stored ? 0 : feeds.level);
    }
    st->valid |= ZIP_STAT_COMP_METHOD;
    if (entry.stored) {
        st->comp_method = ZIP_CM_STORE;
        return;
    }
    st->comp_method = ZIP_CM_DEFLATE;
    // Only the entry being read may hold a piece not yet handed on.
    const bool allHandedOn = feeds.reading != &entry || feeds.used == feeds.piece.size();
    if (deflate.Finished(entry.deflateFile) && allHandedOn) {
        st->crc = deflate.Crc(entry.deflateFile);
        st->comp_size = deflate.CompressedSize(entry.deflateFile);
        st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    }
}

zip_int64_t FeedCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &entry = *static_cast<WrittenEntry *>(state);
    EntryFeeds &feeds = *entry.feeds;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        feeds.CloseFile();
        std::vector<unsigned char>().swap(feeds.piece);
        feeds.used = 0;
        feeds.reading = &entry;
        if (!(entry.ahead ? OpenDeflated(entry) : OpenFile(entry)))
            return -1;
        ZipEngineAccess::Opened(feeds.engine, ShownName(entry.File().entryName));
        return 0;
    case ZIP_SOURCE_READ:
        if (entry.emptyDeflated)
            return ReadEmptyDeflated(entry, data, length);
        return entry.ahead ? ReadDeflated(entry, data, length) : ReadFile(entry, data, length);
    case ZIP_SOURCE_CLOSE:
        if (feeds.reading == &entry) {
            feeds.CloseFile();
            // Nothing of the data stays until libzip is done (clear() would
            // keep the buffer).
            std::vector<unsigned char>().swap(feeds.piece);
            feeds.used = 0;
            feeds.reading = nullptr;
        }
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &feeds.error);
        if (!st)
            return -1;
        Stat(entry, st);
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&feeds.error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;  // the entry belongs to the action
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        zip_error_set(&feeds.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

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

// Whether a file may be read: its mode bits say so (known from the walk, no
// system call); only a "no" is asked of the file system, which knows ACLs.
// A yes that an ACL denies fails while writing (11), named.
bool MayRead(const SourceFile &file) { return file.readableByMode || Readable(file.path); }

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
bool LinkCrc(const SourceFile &link, const QByteArray &linkTarget, uint32_t *crc)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = readlink(link.path.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return false;
    target.truncate(n);
    if (target != linkTarget)
        return false;
    *crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(target.constData()), uInt(n)));
    return true;
}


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
    EntryFeeds feeds;
    // Files whose data goes into the archive now; libzip's sources point at
    // them, so the list is made once with room for every file.
    std::vector<WrittenEntry> written;
    // The written entries named otherwise than their files (a replaced entry
    // keeps its name, which may be the DOS form of the file's), by position.
    QHash<qsizetype, QByteArray> renamedEntries;
    // How the archive names written entry `n`.
    const QByteArray &EntryName(size_t n) const
    {
        const auto renamed = renamedEntries.constFind(qsizetype(n));
        return renamed != renamedEntries.cend() ? *renamed : written[n].File().entryName;
    }
    QSet<QByteArray> flaggedByLibzip;               // names not UTF-8 that libzip will flag as UTF-8
    int changes = 0;
    // The archive held no entry when it was opened: no name is in it but
    // those staged now, which the walk made unique, so none is looked up.
    bool openedEmpty = false;
    // The archive read, when there was one: the verify compares the entries
    // kept from it with their bytes there.
    const ArchiveLayout *oldLayout = nullptr;
    // Each collected file's entry as the check before writing looked it up,
    // for the staging (empty: it looks again).
    QVector<zip_int64_t> located;

    zip_int64_t Existing(zip_t *za, const QByteArray &name) const { return openedEmpty ? -1 : LocateEntry(za, name); }

    int CollectFiles(ParallelDeflate *early, const EntryCoding &coding);
    bool Takes(zip_t *za, const SourceFile &file, zip_int64_t existing) const;
    int CheckPlan(zip_t *za, qint64 archiveBytes, const QString &workFolder);
    int StageDeletions(zip_t *za);
    int StageFiles(zip_t *za, const EntryCoding &coding, ParallelDeflate &deflate);
    int StageFile(zip_t *za, const SourceFile &file, int deflateNumber, zip_int64_t existing,
                  const EntryCoding &coding, ParallelDeflate &deflate, WrittenEntry &entry);
    int StageLink(zip_t *za, const SourceFile &file, zip_int64_t existing, const EntryCoding &coding);
    int StageEmptyFolders(zip_t *za);
    int Commit(zip_t *za, ArchiveSource &archive, ParallelDeflate &deflate, bool verify);
    int PlaceWorkFile(ArchiveSource &archive, bool verify);
    int WriteNewArchive(ArchiveSource &archive, const EntryCoding &coding, ParallelDeflate &deflate, bool verify);
    int WriteEntryData(ArchiveWriter &writer, const WrittenEntry &entry, ParallelDeflate &deflate);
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
    // was written before it is removed (EntryFeeds, CloseFailure).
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
    written.reserve(size_t(collected.files.size()));
    feeds.engine = &engine;
    feeds.files = &collected.files;
    feeds.deflate = &deflate;
    feeds.za = za;
    feeds.level = uint8_t(coding.level);
    for (qsizetype n = 0; n < collected.files.size(); ++n) {
        const SourceFile &file = collected.files[n];
        const zip_int64_t existing = n < located.size() ? located[n] : Existing(za, file.entryName);
        if (!Takes(za, file, existing))
            continue;
        const int deflateNumber = n < deflateNumbers.size() ? deflateNumbers[n] : -1;
        if (written.size() == written.capacity())
            return ZipResult::InternalError;  // the sources' entries would move
        WrittenEntry &entry = written.emplace_back();
        entry.feeds = &feeds;
        entry.file = uint32_t(n);
        if (const int failure = StageFile(za, file, deflateNumber, existing, coding, deflate, entry);
            failure != ZipResult::Ok)
            return failure;
        const char *staged = existing >= 0 ? zip_get_name(za, zip_uint64_t(existing), ZIP_FL_ENC_RAW) : nullptr;
        if (staged && file.entryName != staged)
            renamedEntries.insert(qsizetype(written.size() - 1), QByteArray(staged));
        ++changes;
    }
    deflateNumbers = {};  // each file's number is in its written entry now
    located = {};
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
    located.reserve(collected.files.size());
    for (const SourceFile &file : std::as_const(collected.files)) {
        const zip_int64_t existing = Existing(za, file.entryName);
        located.append(existing);
        if (!Takes(za, file, existing))
            continue;
        files << &file;
        items.append({file.entryName, file.path, file.size, file.mtime, file.IsLink(),
                      file.IsLink() ? collected.linkTargets.value(file.path) : QByteArray(), false,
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
        [&files](qsizetype item) { return item >= files.size() || MayRead(*files[item]); });
    if (problems.isEmpty())
        return ZipResult::Ok;
    located = {};  // items may be left out or renamed: the staging looks again
    // Asked on the engine's own thread, like the other questions.
    PlanCourse course = PlanCourse::Skip;
    if (!engine.AskOnOwnThread([&] { emit engine.PlanQuestion(problems, course); }))
        course = PlanCourse::Cancel;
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
                                    const EntryCoding &coding, ParallelDeflate &deflate, WrittenEntry &entry)
{
    if (file.IsLink())
        return StageLink(za, file, existing, coding);
    // Unencrypted deflated data is made ahead on several threads.
    const bool ahead = DeflatedAhead(file, coding);
    if (ahead) {
        entry.deflateFile = deflateNumber >= 0 ? deflateNumber : deflate.AddFile(file.path, uint64_t(file.size));
        entry.ahead = true;
    } else if (!coding.encrypt && coding.level > 0 && file.size == 0 && existing < 0) {
        // A new entry for an empty file gets its two deflated bytes made once.
        entry.emptyDeflated = true;
    } else {
        // An AES entry keeps no CRC: a move checks the file against what was read.
        entry.keepsCrc = coding.encrypt && coding.method != ZIP_EM_TRAD_PKWARE && engine.properties_.Bool(MoveFiles);
    }
    zip_source_t *data = feeds.Source(entry);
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
    if (ahead) {
        if (i > UINT32_MAX)
            return ZipResult::InternalError;
        entry.index = uint32_t(i);
        entry.stagedStored = stagedStored;
        entry.staged = true;
    }
    if (zip_set_file_compression(za, i, level == 0 || stagedStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stagedStored ? 0 : zip_uint32_t(level)) != 0
        || zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, ExternalAttributes(file)) != 0
        || zip_file_set_mtime(za, i, file.mtime, 0) != 0
        // A replaced entry would keep the old one's encryption, for which
        // there is no password: without one the new data goes in clear.
        || zip_file_set_encryption(za, i, coding.encrypt ? coding.method : ZIP_EM_NONE,
                                   coding.encrypt ? coding.password.constData() : nullptr) != 0)
        return ZipResult::InternalError;
    return ZipResult::Ok;
}

// A link kept as a link, as Info-ZIP writes it: the Unix mode says link, the
// data (stored) is the path the link holds.
int ZipEngine::ChangeRun::StageLink(zip_t *za, const SourceFile &file, zip_int64_t existing, const EntryCoding &coding)
{
    const QByteArray linkTarget = collected.linkTargets.value(file.path);
    void *copy = malloc(size_t(std::max<qsizetype>(1, linkTarget.size())));
    if (!copy)
        return ZipResult::OutOfMemory;
    memcpy(copy, linkTarget.constData(), size_t(linkTarget.size()));
    zip_source_t *data = zip_source_buffer(za, copy, zip_uint64_t(linkTarget.size()), 1);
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
    {
        std::vector<uint32_t> byIndex;
        for (size_t n = 0; n < written.size(); ++n)
            if (written[n].ahead)
                byIndex.push_back(uint32_t(n));
        std::sort(byIndex.begin(), byIndex.end(),
                  [this](uint32_t a, uint32_t b) { return written[a].index < written[b].index; });
        QVector<int> writeOrder;
        writeOrder.reserve(qsizetype(byIndex.size()));
        for (const uint32_t n : byIndex)
            writeOrder << written[n].deflateFile;
        std::vector<uint32_t>().swap(byIndex);
        deflate.Start(writeOrder);
    }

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
    return archive.Committed() ? PlaceWorkFile(archive, verify) : ZipResult::Ok;
}

// The complete work file verified when asked, then put in place of the archive.
int ZipEngine::ChangeRun::PlaceWorkFile(ArchiveSource &archive, bool verify)
{
    if (verify) {
        if (const int code = VerifyWorkFile(archive.WorkPath()); code != ZipResult::Ok) {
            archive.DiscardWorkFile();
            return code;
        }
    }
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
    return ZipResult::Ok;
}

// A new archive with nothing encrypted: written here entry after entry
// (ArchiveWriter), with no libzip entry per file. The entries come in the
// order libzip would stage them, the files then the empty folders, and
// their records are those libzip writes.
int ZipEngine::ChangeRun::WriteNewArchive(ArchiveSource &archive, const EntryCoding &coding, ParallelDeflate &deflate,
                                          bool verify)
{
    if (engine.cancelled_)
        return ZipResult::Cancelled;
    written.reserve(size_t(collected.files.size()));
    feeds.engine = &engine;
    feeds.files = &collected.files;
    feeds.deflate = &deflate;
    QVector<int> writeOrder;
    for (qsizetype n = 0; n < collected.files.size(); ++n) {
        const SourceFile &file = collected.files[n];
        WrittenEntry &entry = written.emplace_back();
        entry.feeds = &feeds;
        entry.file = uint32_t(n);
        if (DeflatedAhead(file, coding)) {
            const int number = n < deflateNumbers.size() ? deflateNumbers[n] : -1;
            entry.deflateFile = number >= 0 ? number : deflate.AddFile(file.path, uint64_t(file.size));
            entry.ahead = true;
            writeOrder << entry.deflateFile;
        } else if (!file.IsLink() && coding.level > 0 && file.size == 0) {
            entry.emptyDeflated = true;
        }
    }
    deflateNumbers = {};
    changes = int(written.size() + size_t(collected.emptyFolders.size()));
    if (changes == 0)
        return ZipResult::Ok;
    deflate.Start(writeOrder);
    writeOrder = {};

    engine.lastPercent_ = 0;
    engine.RaiseProgress(engine.progressText_, 0, true);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = archive.CreateSource(&error);
    zip_error_fini(&error);
    if (!out)
        return ZipResult::OutOfMemory;
    const std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> owned(out, zip_source_free);
    ArchiveWriter writer(out);
    const auto writeFailure = [this, &archive, &writer]() -> int {
        writer.Abandon();
        archive.DiscardWorkFile();
        if (engine.cancelled_)
            return ZipResult::Cancelled;
        if (archive.WorkFileCreateFailed())
            return ZipResult::CannotCreateOutput;
        return archive.WriteErrno() != 0 ? FromErrno(archive.WriteErrno()) : ZipResult::WriteError;
    };
    if (!writer.Begin())
        return writeFailure();
    const double total = double(changes);
    for (const WrittenEntry &entry : written) {
        if (const int code = WriteEntryData(writer, entry, deflate); code != ZipResult::Ok) {
            if (code != ZipResult::WriteError) {
                writer.Abandon();
                archive.DiscardWorkFile();
                return engine.cancelled_ ? ZipResult::Cancelled : code;
            }
            return writeFailure();
        }
        ZipEngineAccess::Overall(&engine, double(writer.Entries()) / total);
    }
    for (const SourceFile &folder : std::as_const(collected.emptyFolders)) {
        if (engine.cancelled_)
            return writeFailure();
        ArchiveWriter::Entry head;
        head.name = folder.entryName.endsWith('/') ? folder.entryName : folder.entryName + '/';
        head.mtime = folder.mtime;
        head.external = (uint32_t(folder.mode & 0xFFFF) << 16) | 0x10;
        if (!writer.BeginEntry(head) || !writer.EndEntry(0, 0))
            return writeFailure();
        ZipEngineAccess::Overall(&engine, double(writer.Entries()) / total);
    }
    if (engine.cancelled_ || !writer.Finish())
        return writeFailure();
    return PlaceWorkFile(archive, verify);
}

// One entry's local header and data: a link's target, stored; the two
// bytes of an empty deflate stream; the data deflated ahead (or stored when
// it does not shrink); or (level 0) the file stored as it is read. The file
// is opened in every case: the open answers whether it can be read.
// WriteError: the archive could not be written (the writer's errno says why).
int ZipEngine::ChangeRun::WriteEntryData(ArchiveWriter &writer, const WrittenEntry &entry, ParallelDeflate &deflate)
{
    const SourceFile &file = entry.File();
    ArchiveWriter::Entry head;
    head.name = file.entryName;
    head.mtime = file.mtime;
    head.external = ExternalAttributes(file);
    head.size = uint64_t(file.size);
    if (engine.cancelled_)
        return ZipResult::Cancelled;
    if (file.IsLink()) {
        const QByteArray target = collected.linkTargets.value(file.path);
        head.size = uint64_t(target.size());
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(target.constData()),
                                            uInt(target.size())));
        return writer.BeginEntry(head) && writer.Write(target.constData(), size_t(target.size()))
                       && writer.EndEntry(crc, uint64_t(target.size()))
                   ? ZipResult::Ok
                   : ZipResult::WriteError;
    }
    const QString shown = ShownName(file.entryName);
    if (entry.ahead) {
        const int number = entry.deflateFile;
        ZipEngineAccess::Opened(&engine, shown);
        head.method = deflate.StoresBetter(number) ? ArchiveWriter::Method::Stored : ArchiveWriter::Method::Deflated;
        head.size = deflate.Size(number);
        if (!writer.BeginEntry(head))
            return ZipResult::WriteError;
        std::vector<unsigned char> &piece = feeds.piece;
        while (!deflate.Finished(number)) {
            int failure = 0;
            if (!deflate.NextPiece(number, piece, &failure)) {
                if (failure == ECANCELED)
                    return ZipResult::Cancelled;
                if (deflate.Unopened(number)) {
                    ZipEngineAccess::Unopened(&engine, file.path);
                    return ZipResult::FileNotFound;
                }
                ZipEngineAccess::ReadFailed(&engine, file.path);
                return ZipResult::InputReadFailure;
            }
            if (!writer.Write(piece.data(), piece.size()))
                return ZipResult::WriteError;
            ZipEngineAccess::Read(&engine, shown, qint64(deflate.Delivered(number)), qint64(deflate.Size(number)));
            if (ZipEngineAccess::Cancelled(&engine))
                return ZipResult::Cancelled;
        }
        // Nothing of the data stays once it is written (clear() would keep the buffer).
        std::vector<unsigned char>().swap(piece);
        return writer.EndEntry(deflate.Crc(number), deflate.Size(number)) ? ZipResult::Ok : ZipResult::WriteError;
    }
    struct Input {
        int fd;
        ~Input()
        {
            if (fd >= 0)
                close(fd);
        }
    } input{OpenNativePath(file.path, O_RDONLY)};
    const int fd = input.fd;
    if (fd < 0) {
        ZipEngineAccess::Unopened(&engine, file.path);
        return ZipResult::FileNotFound;
    }
    ZipEngineAccess::Opened(&engine, shown);
    if (entry.emptyDeflated) {
        head.method = ArchiveWriter::Method::Deflated;
        if (!writer.BeginEntry(head) || !writer.Write(EmptyDeflateStream, sizeof EmptyDeflateStream))
            return ZipResult::WriteError;
        ZipEngineAccess::Read(&engine, shown, 0, 0);
        return writer.EndEntry(0, 0) ? ZipResult::Ok : ZipResult::WriteError;
    }
    if (!writer.BeginEntry(head))
        return ZipResult::WriteError;
    std::vector<unsigned char> buffer(size_t(std::clamp<qint64>(file.size, 1, 1 << 20)));
    uLong crc = crc32(0, nullptr, 0);
    uint64_t done = 0;
    for (;;) {
        ssize_t n;
        do
            n = read(fd, buffer.data(), buffer.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            ZipEngineAccess::ReadFailed(&engine, file.path);
            return ZipResult::InputReadFailure;
        }
        if (n == 0)
            break;
        crc = crc32(crc, buffer.data(), uInt(n));
        done += uint64_t(n);
        if (!writer.Write(buffer.data(), size_t(n)))
            return ZipResult::WriteError;
        ZipEngineAccess::Read(&engine, shown, qint64(done), file.size);
        if (ZipEngineAccess::Cancelled(&engine))
            return ZipResult::Cancelled;
    }
    return writer.EndEntry(uint32_t(crc), done) ? ZipResult::Ok : ZipResult::WriteError;
}

// The complete work file read back from the disk and every entry's data
// checked, before it replaces the archive: a failure names the entry and
// leaves the archive (and the files to move) as they were.
int ZipEngine::ChangeRun::VerifyWorkFile(const QString &workPath)
{
    // libzip's records of the old archive, made on the thread that opened
    // it (in an arena of its own), were freed by the close: that memory goes
    // back to the system before the verify takes more.
    if (oldLayout)
        malloc_trim(0);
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
        for (size_t n = 0; n < written.size(); ++n)
            writtenNow.insert(EntryName(n));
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
        KeptSource kept;
        if (oldLayout) {
            kept.path = targetPath;
            kept.layout = oldLayout;
            kept.writtenNow = writtenNow;
            check.keptFrom = &kept;
        }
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
    for (size_t n = 0; n < written.size(); ++n) {
        const WrittenEntry &item = written[n];
        const SourceFile &file = item.File();
        const ArchiveLayout::Entry *entry = entries.value(EntryName(n));
        struct stat now {};
        uint32_t crc = 0;
        QString why;
        // A link kept as a link is checked as a link: its own stat, the path it holds.
        const bool link = file.IsLink();
        if (!entry)
            why = QStringLiteral("not found in the zip file");
        else if (!StatNativePath(file.path, &now, !link) || now.st_dev != file.device || now.st_ino != file.inode
                 || (!link && now.st_size != file.size) || now.st_mtime != file.mtime
                 || now.st_mtim.tv_nsec != file.mtimeNs || !(link ? LinkCrc(file, collected.linkTargets.value(file.path), &crc) : FileCrc(file.path, &crc)))
            why = QStringLiteral("the file changed while it was zipped");
        else if (entry->size != uint64_t(file.size) || (entry->crc != crc && !(entry->crc == 0 && item.keepsCrc
                                                                               && item.fedCrc == crc)))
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
    if (exists)
        run.oldLayout = &layout;
    // An add (or a new archive) writes every file it finds: their data is
    // made while the walk goes on.
    const bool early = (action == Add || !exists) && properties_.String(ChangedSince).isEmpty();

    ArchiveSource archive(targetPath, layout.offsetShift, workFolder);
    // libzip refuses a directory with a cut-short extra field: it reads the
    // directory as our scan read it instead (extra fields cut to what
    // parses, records counted to the directory's end).
    if (exists && layout.NeedsOwnDirectory()) {
        std::vector<uint64_t> all(layout.entries.size());
        std::iota(all.begin(), all.end(), uint64_t(0));
        archive.SetDirectoryOverlay(layout.directoryOffset, layout.DirectoryOf(all));
    }
    // libzip reads an existing archive's directory on a thread of its own
    // while the walk goes on; what the walk finds wrong still comes first.
    int openCode = ZipResult::Ok;
    zip_t *za = nullptr;
    std::thread opener;
    if (exists)
        opener = std::thread([&] { za = OpenForChanges(archive, exists, &openCode); });
    struct Joined {
        std::thread &thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{opener};
    int collectCode = ZipResult::Ok;
    if (action != Delete)
        collectCode = run.CollectFiles(early ? &deflate : nullptr, coding);
    if (opener.joinable())
        opener.join();
    if (collectCode != ZipResult::Ok || cancelled_) {
        if (za)
            zip_discard(za);
        return collectCode != ZipResult::Ok ? collectCode : int(ZipResult::Cancelled);
    }
    if (!exists)
        za = OpenForChanges(archive, exists, &openCode);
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
    // Spanned writes (deferredMoves_ set) build the set's whole archive here.
    const int verifyMode = properties_.Int(VerifyWrites);
    const bool verify = verifyMode == VerifyAlways
                        || (verifyMode == VerifyReplacing && (exists || properties_.Bool(MoveFiles) || deferredMoves_));
    // A new archive with nothing encrypted is written by our own writer (no
    // libzip entry per file); every other case by libzip.
    if (!exists && !coding.encrypt && action != Delete && !libzipWritesNew_) {
        zip_discard(za);
        if (const int code = run.WriteNewArchive(archive, coding, deflate, verify); code != ZipResult::Ok || run.changes == 0)
            return code;
    } else {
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
        if (const int committed = run.Commit(za, archive, deflate, verify); committed != ZipResult::Ok)
            return committed;
    }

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
