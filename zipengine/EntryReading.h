#pragma once
// Reading entries for the unzip engine and its worker threads: an archive
// opened after our own check of its layout, an entry's details, and the
// reading of its data with the checks libzip leaves to its caller.
#include "zipengine/AesEntryReader.h"
#include "zipengine/ArchiveLayout.h"
#include "zipengine/NativePaths.h"
#include "zipengine/ArchiveSource.h"
#include "zipengine/MethodDecoders.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipVolumes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <functional>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace zipengine {

class OpenArchive {
public:
    ~OpenArchive()
    {
        if (za)
            zip_discard(za);
    }

    // How an archive is opened: for reading entries (every local header
    // checked), for listing them (the central directory alone), or for
    // counting them (the same checks as a listing; the entries are kept only
    // where libzip must open the archive too).
    enum class Use { Read, List, Count };

    // Opens the archive. One that our own reader reads exactly as libzip
    // would (see ArchiveLayout::Entry::plain) is not opened in libzip at all:
    // `za` stays null and the entries come from the scan.
    int Open(const QString &archivePath, Use use = Use::Read)
    {
        name = path = archivePath;
        // A split set is read from its last part: its parts are joined into
        // a temporary archive first, which is read instead.
        if (IsLastPartOfSplitSet(archivePath)) {
            joined = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kw-joined-XXXXXX.zip"));
            if (!joined->open())
                return UnzipResult::OutputFileError;
            joined->close();
            if (const int code = JoinSplitSet(archivePath, joined->fileName()); code != UnzipResult::Ok)
                return code;
            path = joined->fileName();
        } else if (const QStringList volumes = ZipVolumesFrom(archivePath); !volumes.isEmpty()) {
            // 7-Zip's volumes: one archive cut in pieces, joined likewise.
            joined = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kw-joined-XXXXXX.zip"));
            if (!joined->open())
                return UnzipResult::OutputFileError;
            joined->close();
            if (const int code = JoinZipVolumes(volumes, joined->fileName()); code != UnzipResult::Ok)
                return code;
            path = joined->fileName();
        }
        if (const int code = Scan(use == Use::List    ? ScanDepth::DirectoryOnly
                                  : use == Use::Count ? ScanDepth::CountOnly
                                                      : ScanDepth::LocalHeaders);
            code != UnzipResult::Ok)
            return code;
        if (layout.Plain())
            return UnzipResult::Ok;
        // libzip opens it too, and is shown entries of the scan's.
        if (use == Use::Count)
            if (const int code = Scan(ScanDepth::DirectoryOnly); code != UnzipResult::Ok)
                return code;
        // libzip reads the archive's own directory when it is fit for it;
        // otherwise one of our making: the records counted to its end (a
        // wrapped count), extra fields cut to what parses, without the
        // entries found damaged (each read alone fails with its reason).
        if (layout.NeedsOwnDirectory()) {
            std::vector<uint64_t> usable;
            usable.reserve(layout.entries.size());
            for (uint64_t i = 0; i < layout.entries.size(); ++i)
                if (!layout.FaultOf(i))
                    usable.push_back(i);
            return OpenWithout(std::move(usable));
        }
        const int code = OpenWith(nullptr);
        if (!za && code == ZIP_ER_INCONS) {
            std::vector<uint64_t> all(layout.entries.size());
            std::iota(all.begin(), all.end(), uint64_t(0));
            return OpenWithout(std::move(all));
        }
        if (!za)
            return code == ZIP_ER_MEMORY ? UnzipResult::OutOfMemory : UnzipResult::InvalidStructure;
        // Our scan and libzip must have looked at the same directory.
        if (!layout.Covers(uint64_t(zip_get_num_entries(za, 0))))
            return UnzipResult::InvalidStructure;
        return UnzipResult::Ok;
    }

    // The number of entries: the scan's, or libzip's when it opened the
    // archive's own directory.
    uint64_t EntryCount() const
    {
        return za && zipIndex.empty() ? uint64_t(zip_get_num_entries(za, 0)) : layout.entryCount;
    }

    // The index libzip knows an entry by; -1 when libzip was not shown it
    // (a damaged entry, or libzip not used).
    int64_t ZipIndex(uint64_t index) const
    {
        if (!za)
            return -1;
        if (zipIndex.empty())
            return int64_t(index);
        return index < zipIndex.size() ? zipIndex[index] : -1;
    }

    QString name;  // the archive asked for
    QString path;  // the file read: that archive, or the joined split set
    std::unique_ptr<QTemporaryFile> joined;
    ArchiveLayout layout;
    std::unique_ptr<ArchiveSource> source;
    zip_t *za = nullptr;
    // Scan index -> libzip index, when libzip reads a directory of our
    // making (empty: the same indexes).
    std::vector<int64_t> zipIndex;

private:
    // Scans the layout to `depth`; the result its status gives.
    int Scan(ScanDepth depth)
    {
        layout = ScanArchiveLayout(path, depth);
        switch (layout.status) {
        case ArchiveLayout::Status::Ok: break;
        case ArchiveLayout::Status::Missing: return UnzipResult::FileNotFound;
        case ArchiveLayout::Status::Unreadable: return UnzipResult::OpenError;
        case ArchiveLayout::Status::Truncated: return UnzipResult::UnexpectedEnd;
        case ArchiveLayout::Status::Invalid:
        case ArchiveLayout::Status::Overlapping: return UnzipResult::InvalidStructure;
        }
        return UnzipResult::Ok;
    }

    // Opens through our source; with `directory`, that central directory
    // (and its end record) in place of the archive's own. The libzip error code.
    int OpenWith(const QByteArray *directory)
    {
        if (za) {
            zip_discard(za);
            za = nullptr;
        }
        source = std::make_unique<ArchiveSource>(path, layout.offsetShift, QString());
        if (directory)
            source->SetDirectoryOverlay(layout.directoryOffset, *directory);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *src = source->CreateSource(&error);
        if (src)
            za = zip_open_from_source(src, ZIP_RDONLY, &error);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (!za && src)
            zip_source_free(src);
        return code;
    }

    // Shows libzip a directory of the `usable` entries. libzip refuses a
    // whole directory for one inconsistent central record: the records it
    // refuses are found by halving and left out too, so that every other
    // entry can be read; each left out is a damaged entry of the layout.
    int OpenWithout(std::vector<uint64_t> usable)
    {
        std::vector<uint64_t> kept, refused;
        const std::function<void(size_t, size_t)> accept = [&](size_t from, size_t to) {
            std::vector<uint64_t> trial = kept;
            trial.insert(trial.end(), usable.begin() + qsizetype(from), usable.begin() + qsizetype(to));
            const QByteArray directory = layout.DirectoryOf(trial);
            if (OpenWith(&directory) == ZIP_ER_OK && za) {
                kept = std::move(trial);
            } else if (to - from == 1) {
                refused.push_back(usable[from]);
            } else {
                accept(from, from + (to - from) / 2);
                accept(from + (to - from) / 2, to);
            }
        };
        const QByteArray whole = layout.DirectoryOf(usable);
        const int code = OpenWith(&whole);
        if (code == ZIP_ER_OK && za) {
            kept = usable;
        } else if (code == ZIP_ER_MEMORY) {
            return UnzipResult::OutOfMemory;
        } else {
            if (!usable.empty())
                accept(0, usable.size());
            const QByteArray directory = layout.DirectoryOf(kept);
            if (OpenWith(&directory) != ZIP_ER_OK || !za)
                return UnzipResult::InvalidStructure;
        }
        if (uint64_t(zip_get_num_entries(za, 0)) != kept.size())
            return UnzipResult::InvalidStructure;
        for (const uint64_t i : refused)
            layout.AddFault(i, UnzipResult::InvalidStructure, QStringLiteral("damaged directory record"));
        zipIndex.assign(layout.entries.size(), -1);
        for (size_t k = 0; k < kept.size(); ++k)
            zipIndex[kept[k]] = int64_t(k);
        return UnzipResult::Ok;
    }
};


struct EntryInfo {
    QString name;
    qint64 size = 0;
    qint64 compressedSize = 0;
    time_t mtime = 0;
    bool encrypted = false;
    bool aesWithoutCrc = false;
    zip_uint32_t crc = 0;  // as the directory declares it
    int method = -1;        // compression method
    qint64 dataStart = -1;  // where the data begins in the file, when our scan knows
    bool link = false;
    bool unixMade = false;
    zip_uint32_t external = 0;
};

// A DOS date and time as local time, as libzip converts them (mktime decides
// on summer time). Neighbouring entries mostly share one: the last is kept.
inline time_t DosToUnixTime(uint16_t dosTime, uint16_t dosDate)
{
    thread_local uint32_t lastKey = 0xFFFFFFFF;
    thread_local time_t lastTime = 0;
    const uint32_t key = (uint32_t(dosDate) << 16) | dosTime;
    if (key == lastKey)
        return lastTime;
    struct tm tm {};
    tm.tm_isdst = -1;
    tm.tm_year = ((dosDate >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((dosDate >> 5) & 15) - 1;
    tm.tm_mday = dosDate & 31;
    tm.tm_hour = (dosTime >> 11) & 31;
    tm.tm_min = (dosTime >> 5) & 63;
    tm.tm_sec = (dosTime << 1) & 62;
    lastTime = mktime(&tm);
    lastKey = key;
    return lastTime;
}

// The stored name of a scanned entry, as bytes.
inline QByteArray ScannedName(const ArchiveLayout &layout, const ArchiveLayout::Entry &scanned)
{
    return QByteArray(reinterpret_cast<const char *>(layout.directory.data()) + scanned.nameOffset, scanned.nameLength);
}

// An entry's details: from our scan of the directory when libzip does not
// have the archive open, otherwise from libzip, with the scan's central time
// stamps and data starts (which save libzip a read of each local header).
// How much of an entry's details is read: all, or only what reading its data
// needs (a test: no name, made into text only where it is shown, and no
// time). Entries read through libzip always get all.
enum class EntryDetail { All, DataOnly };

inline EntryInfo ReadInfo(const OpenArchive &archive, zip_uint64_t index, EntryDetail detail = EntryDetail::All)
{
    EntryInfo info;
    const ArchiveLayout &layout = archive.layout;
    const ArchiveLayout::Entry *scanned = index < layout.entries.size() ? &layout.entries[index] : nullptr;
    const int64_t zipIndex = archive.ZipIndex(index);
    if (zipIndex < 0) {
        if (!scanned)
            return info;
        const bool all = detail == EntryDetail::All;
        if (all)
            info.name = NameFromBytes(ScannedName(layout, *scanned));
        info.size = qint64(scanned->size);
        info.compressedSize = qint64(scanned->compressedSize);
        if (all)
            info.mtime = scanned->utcTime != ArchiveLayout::NoTime ? time_t(scanned->utcTime)
                                                                   : DosToUnixTime(scanned->dosTime, scanned->dosDate);
        info.crc = scanned->crc;
        info.method = scanned->method;
        info.dataStart = scanned->dataStart > 0 ? qint64(scanned->dataStart) : -1;
        info.external = scanned->external;
        info.unixMade = scanned->system == ZIP_OPSYS_UNIX;
        info.link = info.unixMade && S_ISLNK(mode_t(info.external >> 16));
        info.encrypted = (scanned->flags & 0x0001) != 0;
        return info;
    }
    zip_t *za = archive.za;
    zip_stat_t st;
    if (zip_stat_index(za, zip_uint64_t(zipIndex), 0, &st) != 0)
        return info;
    const char *name = zip_get_name(za, zip_uint64_t(zipIndex), ZIP_FL_ENC_GUESS);
    info.name = name ? QString::fromUtf8(name) : QString();
    info.size = qint64(st.size);
    info.compressedSize = qint64(st.comp_size);
    info.mtime = st.mtime;
    info.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    const bool aes = info.encrypted && (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192
                                        || st.encryption_method == ZIP_EM_AES_256);
    info.aesWithoutCrc = aes && st.crc == 0 && st.size > 0;
    info.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    info.method = (st.valid & ZIP_STAT_COMP_METHOD) ? int(st.comp_method) : -1;
    if (scanned) {
        if (scanned->dataStart > 0)
            info.dataStart = qint64(scanned->dataStart);
        // The UTC time of Info-ZIP's extended time stamp, where there is one.
        if (scanned->utcTime != ArchiveLayout::NoTime)
            info.mtime = time_t(scanned->utcTime);
    } else {
        zip_uint16_t length = 0;
        const zip_uint8_t *ut = zip_file_extra_field_get_by_id(za, zip_uint64_t(zipIndex), 0x5455, 0, &length, ZIP_FL_CENTRAL);
        if (ut && length >= 5 && (ut[0] & 1))
            info.mtime = time_t(qint32(ut[1] | (ut[2] << 8) | (ut[3] << 16) | (zip_uint32_t(ut[4]) << 24)));
    }
    zip_uint8_t system = 0;
    if (zip_file_get_external_attributes(za, zip_uint64_t(zipIndex), 0, &system, &info.external) == 0) {
        info.unixMade = system == ZIP_OPSYS_UNIX;
        info.link = info.unixMade && S_ISLNK(mode_t(info.external >> 16));
    }
    // A name made on Unix is the file's bytes (as Info-ZIP extracts it), not
    // code page 437, which libzip takes for a name that is not UTF-8.
    if (info.unixMade)
        if (const char *raw = zip_get_name(za, zip_uint64_t(zipIndex), ZIP_FL_ENC_RAW))
            info.name = NameFromBytes(QByteArray(raw));
    return info;
}

// DOS attribute word of an entry: read-only, hidden, system, archive, and
// the encryption mark.
inline int AttributeWord(const EntryInfo &info)
{
    int word = int(info.external & 0x27);
    if (info.unixMade && (info.external >> 16) != 0 && !((info.external >> 16) & S_IWUSR))
        word |= 0x01;
    if (info.encrypted)
        word |= UnzipEngine::EncryptedBit;
    return word;
}

// The mode of an extracted file; `mask` is the process's umask.
inline mode_t FileMode(const EntryInfo &info, mode_t mask)
{
    if (info.unixMade && (info.external >> 16) & 0777)
        return mode_t(info.external >> 16) & 0777;
    return (info.external & 0x01) ? (0444 & ~mask) : (0666 & ~mask);
}

inline int FromWriteErrno(int error) { return error == ENOSPC || error == EDQUOT ? UnzipResult::DiskFull : UnzipResult::OutputFileError; }



// Reads an entry whose method the engine decodes itself (MethodDecoders.h),
// with the same checks; in MethodEntryReading.cpp.
int ReadEngineDecodedEntry(OpenArchive &archive, const QByteArray &password, zip_uint64_t index, const EntryInfo &info,
                           const std::function<bool(const char *, size_t)> &sink,
                           const std::function<bool(qint64)> &tick, int *writeError, QString *reason);

// Reads one entry's data into `sink` (nothing for a test), checking what
// libzip leaves to its caller: the CRC only shows once the data has been
// read to its end and the file closed, and the declared size is not
// enforced.
class EntryReader {
public:
    using Sink = std::function<bool(const char *, size_t)>;
    using Tick = std::function<bool(qint64)>;  // false: cancelled

    EntryReader(OpenArchive &archive, const QByteArray &password) : archive_(archive), password_(password) {}

    // Why the last Read failed, where the result code alone says too little.
    QString Reason() const { return reason_; }

    int Read(zip_uint64_t index, const EntryInfo &info, const Sink &sink, const Tick &tick, int *writeError)
    {
        reason_.clear();
        if (info.encrypted && password_.isEmpty())
            return UnzipResult::BadPassword;
        if (EngineDecodesMethod(info.method))
            return ReadEngineDecodedEntry(archive_, password_, index, info, sink, tick, writeError, &reason_);
        if (info.aesWithoutCrc)
            return ReadThroughLibarchive(info, sink, tick, writeError);
        const int64_t zipIndex = archive_.ZipIndex(index);
        if (zipIndex < 0)
            return UnzipResult::InvalidStructure;  // only the direct reader reads this entry
        zip_file_t *file = info.encrypted ? zip_fopen_index_encrypted(archive_.za, zip_uint64_t(zipIndex), 0, password_.constData())
                                          : zip_fopen_index(archive_.za, zip_uint64_t(zipIndex), 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(archive_.za));
            if (code == ZIP_ER_COMPNOTSUPP)
                reason_ = MethodName(info.method);
            return FromZipError(code, info);
        }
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
                reason_ = QStringLiteral("longer than declared");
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
        // libzip checks the CRC as the data ends, and an empty entry has none
        // to read: its CRC must be that of no bytes (0).
        if (result == UnzipResult::Ok && total == 0 && info.crc != 0 && !info.aesWithoutCrc)
            result = UnzipResult::CrcFailure;
        // Traditional encryption checks a password against one byte only, so
        // one wrong password in 256 gets through and decrypts to garbage: data
        // that does not inflate, inflates to the wrong size or fails its CRC.
        if (info.encrypted && (result == UnzipResult::InvalidStructure || result == UnzipResult::CrcFailure))
            result = UnzipResult::BadPassword;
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
            if (n < 0) {
                if (status == AesEntryReader::Status::BadPassword)
                    return UnzipResult::BadPassword;
                // The code stays the CRC failure's; the notice says what failed.
                reason_ = QStringLiteral("authentication code does not match");
                return UnzipResult::CrcFailure;
            }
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
    QString reason_;
};


} // namespace zipengine
