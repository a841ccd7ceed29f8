#include "zipengine/ZipEngine.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ArchiveSource.h"
#include "zipengine/ParallelDeflate.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"
#include "zipengine/SourceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zipengine {

using B = PropertyType;

ZipEngine::ZipEngine(QObject *parent)
    : EngineEvents(parent),
      properties_({
          {1, B::String, QString()},
          {2, B::String, QString()},
          {4, B::Boolean, true},
          {5, B::Boolean, true},
          {7, B::Boolean, false},
          {8, B::Int16, 5},
          {9, B::Boolean, true},
          {10, B::Boolean, false},
          {11, B::String, QString()},
          {12, B::Boolean, false},
          {13, B::Boolean, false},
          {14, B::Boolean, false},
          {15, B::Boolean, false},
          {16, B::Boolean, false},
          {17, B::Boolean, true},
          {23, B::Boolean, false},
          {24, B::Boolean, false},
          {25, B::String, QString()},
          {26, B::Boolean, false},
          {27, B::String, QString()},
          {28, B::Boolean, true},
          {29, B::Boolean, false},
          {30, B::Boolean, false},
          {31, B::String, QString()},
          {32, B::Boolean, false},
          {33, B::Boolean, false},
          {34, B::String, QString()},
          {35, B::Boolean, false},
          {36, B::Int16, 0},
          {37, B::Int16, 2},
          {38, B::Int16, 0, true},
          {39, B::Int16, QVariant()},
          {51, B::Boolean, false},
          {57, B::String, QString()},
      })
{
}

void ZipEngine::Reset()
{
    if (running_)
        return;  // an event handler may not pull the settings from under the action
    properties_.Reset();
    keptWorkFile_.clear();
}

QVariant ZipEngine::Property(int number) const { return properties_.Get(number); }

bool ZipEngine::SetProperty(int number, const QVariant &value)
{
    if (running_ || !properties_.Set(number, value))
        return false;
    if (number == Action) {
        running_ = true;
        const int result = Run(properties_.Int(Action));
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
};

namespace {

// The data of one file to be zipped, read when libzip writes its entry.
struct FileFeed {
    ZipEngine *engine;
    QByteArray path;
    QString entryName;
    qint64 size;
    time_t mtime;
    int fd = -1;
    qint64 position = 0;
    zip_error_t error;

    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<FileFeed *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->fd = open(self->path.constData(), O_RDONLY | O_CLOEXEC);
            if (self->fd < 0) {
                zip_error_set(&self->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            self->position = 0;
            ZipEngineAccess::Opened(self->engine, self->entryName);
            return 0;
        case ZIP_SOURCE_READ: {
            if (ZipEngineAccess::Cancelled(self->engine)) {
                zip_error_set(&self->error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            ssize_t n;
            do
                n = read(self->fd, data, size_t(length));
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                zip_error_set(&self->error, ZIP_ER_READ, errno);
                return -1;
            }
            self->position += n;
            ZipEngineAccess::Read(self->engine, self->entryName, self->position, self->size);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            if (self->fd >= 0)
                close(self->fd);
            self->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->mtime = self->mtime;
            st->size = zip_uint64_t(self->size);
            st->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            if (self->fd >= 0)
                close(self->fd);
            zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// A file deflated ahead by ParallelDeflate: libzip takes it as compressed
// data (the source says so in its stat) and writes it as it comes.
struct DeflatedFeed {
    ZipEngine *engine;
    ParallelDeflate *deflate;
    int file;
    QString entryName;
    time_t mtime;
    std::vector<unsigned char> piece;
    size_t used = 0;
    bool opened = false;
    zip_error_t error;

    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<DeflatedFeed *>(state);
        ParallelDeflate &deflate = *self->deflate;
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // The chunks are handed out once; libzip never reads an entry twice.
            if (self->opened) {
                zip_error_set(&self->error, ZIP_ER_INTERNAL, 0);
                return -1;
            }
            self->opened = true;
            ZipEngineAccess::Opened(self->engine, self->entryName);
            return 0;
        case ZIP_SOURCE_READ: {
            while (self->used == self->piece.size()) {
                if (deflate.Finished(self->file))
                    return 0;
                int failure = 0;
                if (!deflate.NextPiece(self->file, self->piece, &failure)) {
                    zip_error_set(&self->error, failure == ECANCELED ? ZIP_ER_CANCELLED : ZIP_ER_READ, failure);
                    return -1;
                }
                self->used = 0;
                ZipEngineAccess::Read(self->engine, self->entryName, qint64(deflate.Delivered(self->file)),
                                      qint64(deflate.Size(self->file)));
                if (ZipEngineAccess::Cancelled(self->engine)) {
                    zip_error_set(&self->error, ZIP_ER_CANCELLED, 0);
                    return -1;
                }
            }
            const size_t n = std::min<size_t>(size_t(length), self->piece.size() - self->used);
            memcpy(data, self->piece.data() + self->used, n);
            self->used += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = deflate.Size(self->file);
            st->comp_method = ZIP_CM_DEFLATE;
            st->mtime = self->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
            if (deflate.Finished(self->file) && self->used == self->piece.size()) {
                st->crc = deflate.Crc(self->file);
                st->comp_size = deflate.CompressedSize(self->file);
                st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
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

int FromErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return ZipResult::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR: return ZipResult::CannotCreateOutput;
    default: return ZipResult::WriteError;
    }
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
    if (action < Freshen || action > Add)
        return ZipResult::InvalidParameters;
    // Repair and spanning are not part of this engine yet: say so, never
    // pretend they ran.
    if (properties_.Bool(RepairFirstPass) || properties_.Bool(RepairSecondPass))
        return ZipResult::CouldNotComplete;
    if (properties_.Int(Spanning) != 0)
        return ZipResult::InvalidMultiVolume;
    // Encryption without a password would write the files in clear.
    if (properties_.Bool(Encrypt) && properties_.String(Password).isEmpty())
        return ZipResult::InvalidParameters;
    const QString zipPath = properties_.String(ZipFile).trimmed();
    if (zipPath.isEmpty())
        return ZipResult::InvalidParameters;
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
    return RunChanges(action, targetPath, exists && info.size() > 0);
}

int ZipEngine::RunChanges(int action, const QString &targetPath, bool exists)
{
    ArchiveLayout layout;
    if (exists) {
        layout = ScanArchiveLayout(targetPath);
        if (layout.status != ArchiveLayout::Status::Ok)
            return FromLayout(layout.status);
    }
    QString workFolder = QFileInfo(targetPath).absolutePath();
    const QString tempFolder = properties_.String(TempFolder);
    if (properties_.Bool(UseTempFolder) && !tempFolder.isEmpty()) {
        if (!QFileInfo(tempFolder).isDir())
            return ZipResult::TempFileFailure;
        workFolder = QDir(tempFolder).absolutePath();
    }

    // The files to add are found before anything is written, so a missing
    // input or a clash of names leaves the archive as it was.
    CollectResult collected;
    if (action != Delete) {
        const int nameOptions = properties_.Int(NameOptions);
        CollectOptions options;
        options.subFolders = properties_.Bool(SubFolders);
        options.includeHiddenSystem = properties_.Bool(HiddenSystem);
        options.stripFolders = properties_.Bool(StripFolders) && properties_.Bool(StripFoldersToo);
        options.relativeToSource = nameOptions & RelativeNames;
        options.shortNames = nameOptions & ShortNames;
        options.excludePath = targetPath;
        RaiseItem(QStringLiteral("Initialising File List"), 0, true);
        collected = CollectSourceFiles(properties_.String(ItemList), options);
        if (!collected.missing.isEmpty())
            return ZipResult::FileNotFound;
        if (!collected.duplicate.isEmpty()) {
            RaiseItem(QStringLiteral("Duplicate name ") + collected.duplicate, 0, true);
            return ZipResult::InvalidParameters;
        }
        if (collected.files.isEmpty() && collected.emptyFolders.isEmpty())
            return ZipResult::NothingToDo;
        // An input we cannot read is found now, not half-way through writing.
        for (const SourceFile &file : std::as_const(collected.files))
            if (access(QFile::encodeName(file.path).constData(), R_OK) != 0) {
                RaiseItem(QStringLiteral("Cannot read ") + file.path, 0, true);
                return ZipResult::FileNotFound;
            }
    }
    if (cancelled_)
        return ZipResult::Cancelled;

    ArchiveSource archive(targetPath, layout.offsetShift, workFolder);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = archive.CreateSource(&error);
    if (!source) {
        zip_error_fini(&error);
        return ZipResult::OutOfMemory;
    }
    zip_t *za = zip_open_from_source(source, exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        return code == ZIP_ER_MEMORY ? ZipResult::OutOfMemory
               : code == ZIP_ER_READ ? ZipResult::UnexpectedEnd
                                     : ZipResult::InvalidStructure;
    }
    zip_error_fini(&error);

    const QByteArray password = properties_.String(Password).toUtf8();
    const bool encrypt = properties_.Bool(Encrypt) && !password.isEmpty();
    const zip_uint16_t method = properties_.Bool(UseAes) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    const int level = std::clamp(properties_.Int(CompressionLevel), 0, 9);
    QStringList written;  // files whose data goes into the archive now
    // Lives until after zip_close: the sources read from it.
    ParallelDeflate deflate(level, [this] {
        RaiseProgress(progressText_, lastPercent_);
        return !cancelled_;
    });
    QVector<QPair<zip_int64_t, int>> deflateOrder;  // archive index, deflate file
    int changes = 0;
    int failure = ZipResult::Ok;

    if ((action == Delete || action == Freshen) && zip_get_num_entries(za, 0) == 0) {
        zip_discard(za);
        return ZipResult::MissingZip;  // "Missing or empty zip file"
    }
    if (action == Delete) {
        const QStringList patterns = SplitSelection(properties_.String(ItemList));
        const zip_int64_t count = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count && !failure; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
            for (const QString &pattern : patterns)
                if (WildcardMatch(QString(pattern).replace(u'\\', u'/'), name)) {
                    if (zip_delete(za, zip_uint64_t(i)) != 0)
                        failure = ZipResult::InternalError;
                    RaiseItem(QStringLiteral("Deleting ") + name, 0, true);
                    ++changes;
                    break;
                }
        }
        if (!failure && changes == 0)
            failure = ZipResult::NothingToDo;
    } else {
        for (const SourceFile &file : std::as_const(collected.files)) {
            const QByteArray name = file.entryName.toUtf8();
            const zip_int64_t existing = zip_name_locate(za, name.constData(), ZIP_FL_ENC_UTF_8);
            if (action == Freshen && existing < 0)
                continue;
            if ((action == Freshen || action == Update) && existing >= 0 && !Newer(file.mtime, EntryTime(za, existing)))
                continue;
            // Unencrypted deflated data is made ahead on several threads; the
            // rest libzip compresses (and encrypts) itself as it writes.
            const bool ahead = !encrypt && level > 0 && file.size > 0;
            zip_error_t sourceError;
            zip_error_init(&sourceError);
            zip_source_t *data = nullptr;
            int deflateFile = -1;
            if (ahead) {
                deflateFile = deflate.AddFile(QFile::encodeName(file.path), uint64_t(file.size));
                auto *feed = new DeflatedFeed{this, &deflate, deflateFile, file.entryName, file.mtime, {}, 0, false, {}};
                zip_error_init(&feed->error);
                data = zip_source_function_create(&DeflatedFeed::Callback, feed, &sourceError);
                if (!data) {
                    zip_error_fini(&feed->error);
                    delete feed;
                }
            } else {
                auto *feed = new FileFeed{this, QFile::encodeName(file.path), file.entryName, file.size, file.mtime, -1, 0, {}};
                zip_error_init(&feed->error);
                data = zip_source_function_create(&FileFeed::Callback, feed, &sourceError);
                if (!data) {
                    zip_error_fini(&feed->error);
                    delete feed;
                }
            }
            zip_error_fini(&sourceError);
            if (!data) {
                failure = ZipResult::OutOfMemory;
                break;
            }
            const zip_int64_t index = zip_file_add(za, name.constData(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(data);
                failure = ZipResult::InternalError;
                break;
            }
            const auto i = zip_uint64_t(index);
            if (!SetTimeStamp(za, i, file.mtime)) {
                failure = ZipResult::InternalError;
                break;
            }
            if (zip_set_file_compression(za, i, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0
                || zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, ExternalAttributes(file)) != 0
                || zip_file_set_mtime(za, i, file.mtime, 0) != 0
                || (encrypt && zip_file_set_encryption(za, i, method, password.constData()) != 0)) {
                failure = ZipResult::InternalError;
                break;
            }
            if (deflateFile >= 0)
                deflateOrder.append({index, deflateFile});
            written << file.path;
            ++changes;
        }
    }
    for (const SourceFile &folder : std::as_const(collected.emptyFolders)) {
        if (failure || action == Freshen)
            break;
        const QByteArray name = folder.entryName.toUtf8();
        if (zip_name_locate(za, name.constData(), ZIP_FL_ENC_UTF_8) >= 0)
            continue;
        const zip_int64_t index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0 || !SetTimeStamp(za, zip_uint64_t(index), folder.mtime)
            || zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                (zip_uint32_t(folder.mode & 0xFFFF) << 16) | 0x10) != 0
            || zip_file_set_mtime(za, zip_uint64_t(index), folder.mtime, 0) != 0) {
            failure = ZipResult::InternalError;
            break;
        }
        ++changes;
    }
    if (failure || cancelled_ || changes == 0) {
        zip_discard(za);
        if (cancelled_)
            return ZipResult::Cancelled;
        // Files matched but all are up to date: nothing needed doing.
        return failure;
    }

    // libzip writes the entries in the order of their index.
    std::sort(deflateOrder.begin(), deflateOrder.end());
    QVector<int> writeOrder;
    for (const auto &[index, file] : std::as_const(deflateOrder))
        writeOrder << file;
    deflate.Start(writeOrder);

    zip_register_progress_callback_with_state(
        za, 0.001, [](zip_t *, double fraction, void *engine) { ZipEngineAccess::Overall(static_cast<ZipEngine *>(engine), fraction); },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        za, [](zip_t *, void *engine) { return ZipEngineAccess::Cancelled(static_cast<ZipEngine *>(engine)) ? 1 : 0; },
        nullptr, this);
    lastPercent_ = 0;
    RaiseProgress(progressText_, 0, true);
    archive.SetReadPoll([this] {
        RaiseProgress(progressText_, lastPercent_);
        return !cancelled_;
    });

    if (zip_close(za) != 0) {
        const zip_error_t *closeError = zip_get_error(za);
        const int zipCode = zip_error_code_zip(closeError);
        const int systemCode = zip_error_code_system(closeError);
        zip_discard(za);
        archive.DiscardWorkFile();
        if (cancelled_ || zipCode == ZIP_ER_CANCELLED)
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
    if (archive.RemoveRequested() && !archive.WriteEmptyArchive()) {
        archive.DiscardWorkFile();
        return archive.WorkFileCreateFailed() ? ZipResult::CannotCreateOutput : FromErrno(archive.WriteErrno());
    }
    if (archive.Committed()) {
        const QString work = archive.WorkPath();
        archive.KeepWorkFile();  // from here the replacement owns it
        bool kept = false;
        const int replaceError = ReplaceWithWorkFile(work, targetPath, &kept);
        if (replaceError != 0) {
            if (kept)
                keptWorkFile_ = work;
            return FromErrno(replaceError);
        }
    }
    RaiseProgress(progressText_, 100, true);
    // Moved files go only once the archive holding them is safely in place.
    if (properties_.Bool(MoveFiles))
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
    return ZipResult::Ok;
}

} // namespace zipengine
