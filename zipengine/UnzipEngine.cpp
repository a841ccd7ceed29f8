#include "zipengine/UnzipEngine.h"

#include "platform/MessageService.h"
#include "zipengine/AesEntryReader.h"
#include "zipengine/ArchiveLayout.h"
#include "zipengine/ArchiveSource.h"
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
class OpenArchive {
public:
    ~OpenArchive()
    {
        if (za)
            zip_discard(za);
    }

    int Open(const QString &archivePath)
    {
        path = archivePath;
        layout = ScanArchiveLayout(archivePath);
        switch (layout.status) {
        case ArchiveLayout::Status::Ok: break;
        case ArchiveLayout::Status::Missing: return UnzipResult::FileNotFound;
        case ArchiveLayout::Status::Unreadable: return UnzipResult::OpenError;
        case ArchiveLayout::Status::Truncated: return UnzipResult::UnexpectedEnd;
        case ArchiveLayout::Status::Invalid:
        case ArchiveLayout::Status::Overlapping: return UnzipResult::InvalidStructure;
        }
        source = std::make_unique<ArchiveSource>(archivePath, layout.offsetShift, QString());
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *src = source->CreateSource(&error);
        if (src)
            za = zip_open_from_source(src, ZIP_RDONLY, &error);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (!za) {
            if (src)
                zip_source_free(src);
            return code == ZIP_ER_MEMORY ? UnzipResult::OutOfMemory : UnzipResult::InvalidStructure;
        }
        return UnzipResult::Ok;
    }

    QString path;
    ArchiveLayout layout;
    std::unique_ptr<ArchiveSource> source;
    zip_t *za = nullptr;
};

namespace {

struct EntryInfo {
    QString name;
    qint64 size = 0;
    qint64 compressedSize = 0;
    time_t mtime = 0;
    bool encrypted = false;
    bool aesWithoutCrc = false;
    bool link = false;
    bool unixMade = false;
    zip_uint32_t external = 0;
};

EntryInfo ReadInfo(zip_t *za, zip_uint64_t index)
{
    EntryInfo info;
    zip_stat_t st;
    if (zip_stat_index(za, index, 0, &st) != 0)
        return info;
    const char *name = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
    info.name = name ? QString::fromUtf8(name) : QString();
    info.size = qint64(st.size);
    info.compressedSize = qint64(st.comp_size);
    info.mtime = st.mtime;
    info.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    const bool aes = info.encrypted && (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192
                                        || st.encryption_method == ZIP_EM_AES_256);
    info.aesWithoutCrc = aes && st.crc == 0 && st.size > 0;
    // The UTC time of Info-ZIP's extended time stamp, where there is one.
    zip_uint16_t length = 0;
    const zip_uint8_t *ut = zip_file_extra_field_get_by_id(za, index, 0x5455, 0, &length, ZIP_FL_CENTRAL);
    if (ut && length >= 5 && (ut[0] & 1))
        info.mtime = time_t(qint32(ut[1] | (ut[2] << 8) | (ut[3] << 16) | (zip_uint32_t(ut[4]) << 24)));
    zip_uint8_t system = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &info.external) == 0) {
        info.unixMade = system == ZIP_OPSYS_UNIX;
        info.link = info.unixMade && S_ISLNK(mode_t(info.external >> 16));
    }
    return info;
}

// DOS attribute word of an entry: read-only, hidden, system, archive, and
// the encryption mark.
int AttributeWord(const EntryInfo &info)
{
    int word = int(info.external & 0x27);
    if (info.unixMade && (info.external >> 16) != 0 && !((info.external >> 16) & S_IWUSR))
        word |= 0x01;
    if (info.encrypted)
        word |= UnzipEngine::EncryptedBit;
    return word;
}

mode_t FileMode(const EntryInfo &info)
{
    const mode_t mask = umask(0);
    umask(mask);
    if (info.unixMade && (info.external >> 16) & 0777)
        return mode_t(info.external >> 16) & 0777;
    return (info.external & 0x01) ? (0444 & ~mask) : (0666 & ~mask);
}

int FromWriteErrno(int error) { return error == ENOSPC || error == EDQUOT ? UnzipResult::DiskFull : UnzipResult::OutputFileError; }

} // namespace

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

namespace {

// Reads one entry's data into `sink` (nothing for a test), checking what
// libzip leaves to its caller: the CRC only shows once the data has been
// read to its end and the file closed, and the declared size is not
// enforced.
class EntryReader {
public:
    using Sink = std::function<bool(const char *, size_t)>;
    using Tick = std::function<bool(qint64)>;  // false: cancelled

    EntryReader(OpenArchive &archive, const QByteArray &password) : archive_(archive), password_(password) {}

    int Read(zip_uint64_t index, const EntryInfo &info, const Sink &sink, const Tick &tick, int *writeError)
    {
        if (info.encrypted && password_.isEmpty())
            return UnzipResult::BadPassword;
        if (info.aesWithoutCrc)
            return ReadThroughLibarchive(info, sink, tick, writeError);
        zip_file_t *file = info.encrypted ? zip_fopen_index_encrypted(archive_.za, index, 0, password_.constData())
                                          : zip_fopen_index(archive_.za, index, 0);
        if (!file)
            return FromZipError(zip_error_code_zip(zip_get_error(archive_.za)), info);
        qint64 total = 0;
        int result = UnzipResult::Ok;
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer_.data(), buffer_.size());
            if (n < 0) {
                result = FromZipError(zip_error_code_zip(zip_file_get_error(file)), info);
                break;
            }
            if (n == 0)
                break;
            total += n;
            // An entry that inflates past its declared size is stopped here.
            if (total > info.size) {
                result = UnzipResult::InvalidStructure;
                break;
            }
            if (sink && !sink(buffer_.data(), size_t(n))) {
                result = FromWriteErrno(*writeError);
                break;
            }
            if (!tick(n)) {
                result = UnzipResult::Cancelled;
                break;
            }
        }
        const int closed = zip_fclose(file);
        if (result == UnzipResult::Ok && closed != 0)
            result = FromZipError(closed, info);
        if (result == UnzipResult::Ok && total != info.size)
            result = UnzipResult::InvalidStructure;
        return result;
    }

private:
    static int FromZipError(int code, const EntryInfo &info)
    {
        switch (code) {
        case ZIP_ER_CRC: return UnzipResult::CrcFailure;
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD: return UnzipResult::BadPassword;
        case ZIP_ER_COMPNOTSUPP: return UnzipResult::UnknownMethod;
        case ZIP_ER_ENCRNOTSUPP: return UnzipResult::SkippedEncrypted;
        case ZIP_ER_MEMORY: return UnzipResult::OutOfMemory;
        case ZIP_ER_EOF: return UnzipResult::UnexpectedEnd;
        case ZIP_ER_CANCELLED: return UnzipResult::Cancelled;
        // Garbage from a wrong password that passed the one-byte check.
        case ZIP_ER_COMPRESSED_DATA: return info.encrypted ? UnzipResult::BadPassword : UnzipResult::CrcFailure;
        default: return UnzipResult::InvalidStructure;
        }
    }

    int ReadThroughLibarchive(const EntryInfo &info, const Sink &sink, const Tick &tick, int *writeError)
    {
        if (!aes_)
            aes_ = std::make_unique<AesEntryReader>(archive_.path, password_);
        AesEntryReader::Status status = aes_->Open(info.name);
        if (status != AesEntryReader::Status::Ok)
            return UnzipResult::InvalidStructure;
        qint64 total = 0;
        for (;;) {
            const qint64 n = aes_->Read(buffer_.data(), buffer_.size(), &status);
            if (n < 0)
                return status == AesEntryReader::Status::BadPassword ? UnzipResult::BadPassword : UnzipResult::CrcFailure;
            if (n == 0)
                break;
            total += n;
            if (total > info.size)
                return UnzipResult::InvalidStructure;
            if (sink && !sink(buffer_.data(), size_t(n)))
                return FromWriteErrno(*writeError);
            if (!tick(n))
                return UnzipResult::Cancelled;
        }
        return total == info.size ? UnzipResult::Ok : UnzipResult::InvalidStructure;
    }

    OpenArchive &archive_;
    QByteArray password_;
    std::vector<char> buffer_ = std::vector<char>(1 << 18);
    std::unique_ptr<AesEntryReader> aes_;
};

} // namespace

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
