// Reading an entry whose method the engine decodes itself (MethodDecoders.h):
// its compressed bytes come straight from the file, or, when it is
// encrypted, from libzip decrypted but still compressed; the size and CRC
// checks are those of every other entry.
#include "zipengine/EntryReading.h"
#include "zipengine/MethodDecoders.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace zipengine {

namespace {

// What encryption adds to the compressed data: the traditional header, or
// WinZip AES's salt, password check and authentication code.
qint64 EncryptionOverhead(zip_uint16_t method)
{
    switch (method) {
    case ZIP_EM_TRAD_PKWARE: return 12;
    case ZIP_EM_AES_128: return 8 + 2 + 10;
    case ZIP_EM_AES_192: return 12 + 2 + 10;
    case ZIP_EM_AES_256: return 16 + 2 + 10;
    default: return -1;
    }
}

int FromOpenError(int code)
{
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return UnzipResult::BadPassword;
    case ZIP_ER_ENCRNOTSUPP: return UnzipResult::SkippedEncrypted;
    case ZIP_ER_MEMORY: return UnzipResult::OutOfMemory;
    default: return UnzipResult::InvalidStructure;
    }
}

} // namespace

int ReadEngineDecodedEntry(OpenArchive &archive, const QByteArray &password, zip_uint64_t index, const EntryInfo &info,
                           const std::function<bool(const char *, size_t)> &sink,
                           const std::function<bool(qint64)> &tick, int *writeError, QString *reason)
{
    CodedEntry coded;
    coded.method = info.method;
    coded.size = uint64_t(std::max<qint64>(info.size, 0));
    if (index < archive.layout.entries.size())
        coded.flags = archive.layout.entries[index].flags;

    int fd = -1;
    zip_file_t *file = nullptr;
    int readCode = UnzipResult::UnexpectedEnd;  // why the compressed bytes could not be had
    CompressedPull pull;
    uint64_t offset = 0, left = 0;
    // Straight from the file where our scan found the data; otherwise (and
    // always when encrypted) through libzip.
    if (!info.encrypted && info.dataStart >= 0) {
        fd = open(QFile::encodeName(archive.path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return UnzipResult::OpenError;
        coded.compressedSize = uint64_t(info.compressedSize);
        offset = uint64_t(info.dataStart);
        left = coded.compressedSize;
        pull = [&](unsigned char *buffer, size_t length) -> std::ptrdiff_t {
            if (left == 0)
                return 0;
            for (;;) {
                const ssize_t n = pread(fd, buffer, size_t(std::min<uint64_t>(left, length)), off_t(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return -1;
                offset += uint64_t(n);
                left -= uint64_t(n);
                return n;
            }
        };
    } else {
        // libzip numbers the entries of the directory it was shown.
        const int64_t zipIndex = archive.za ? archive.ZipIndex(index) : -1;
        if (zipIndex < 0)
            return UnzipResult::InvalidStructure;
        zip_stat_t st;
        if (zip_stat_index(archive.za, zip_uint64_t(zipIndex), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE)
            || (info.encrypted && !(st.valid & ZIP_STAT_ENCRYPTION_METHOD)))
            return UnzipResult::InvalidStructure;
        const qint64 overhead = info.encrypted ? EncryptionOverhead(st.encryption_method) : 0;
        if (overhead < 0)
            return UnzipResult::SkippedEncrypted;
        if (qint64(st.comp_size) < overhead)
            return UnzipResult::InvalidStructure;
        coded.compressedSize = uint64_t(qint64(st.comp_size) - overhead);
        // Decrypted, and left compressed: libzip cannot decode the method.
        file = info.encrypted ? zip_fopen_index_encrypted(archive.za, zip_uint64_t(zipIndex), ZIP_FL_COMPRESSED,
                                                          password.constData())
                              : zip_fopen_index(archive.za, zip_uint64_t(zipIndex), ZIP_FL_COMPRESSED);
        if (!file)
            return FromOpenError(zip_error_code_zip(zip_get_error(archive.za)));
        pull = [&](unsigned char *buffer, size_t length) -> std::ptrdiff_t {
            const zip_int64_t n = zip_fread(file, buffer, length);
            if (n < 0) {
                // WinZip AES: the authentication code is checked as the data ends.
                const int code = zip_error_code_zip(zip_file_get_error(file));
                readCode = code == ZIP_ER_CRC ? UnzipResult::CrcFailure : UnzipResult::InvalidStructure;
            }
            return std::ptrdiff_t(n);
        };
    }

    uLong crc = crc32_z(0, nullptr, 0);
    qint64 total = 0;
    int stopCode = UnzipResult::Ok;
    const DecodedPush push = [&](const unsigned char *data, size_t n) {
        total += qint64(n);
        if (total > info.size) {
            *reason = QStringLiteral("longer than declared");
            stopCode = UnzipResult::InvalidStructure;
            return false;
        }
        crc = crc32_z(crc, data, n);
        if (sink && !sink(reinterpret_cast<const char *>(data), n)) {
            stopCode = FromWriteErrno(*writeError);
            return false;
        }
        if (!tick(qint64(n))) {
            stopCode = UnzipResult::Cancelled;
            return false;
        }
        return true;
    };
    QString decoderWord;
    int result = UnzipResult::Ok;
    // An empty entry may hold no data at all, not even an empty stream.
    const DecodeStatus decoded = coded.compressedSize == 0 && coded.size == 0
                                     ? DecodeStatus::Ok
                                     : DecodeEntryData(coded, pull, push, &decoderWord);
    switch (decoded) {
    case DecodeStatus::Ok: break;
    case DecodeStatus::Stopped: result = stopCode; break;
    case DecodeStatus::ReadError: result = readCode; break;
    case DecodeStatus::Unsupported: result = UnzipResult::UnknownMethod; break;
    case DecodeStatus::BadData:
        result = UnzipResult::InvalidStructure;
        *reason = decoderWord.isEmpty() ? QStringLiteral("damaged %1 data").arg(MethodName(info.method)) : decoderWord;
        break;
    }
    if (file) {
        // Read on to the end, so that libzip checks an AES entry's authentication code.
        if (result == UnzipResult::Ok) {
            unsigned char rest[4096];
            zip_int64_t n;
            while ((n = zip_fread(file, rest, sizeof rest)) > 0) {
            }
            if (n < 0) {
                const int code = zip_error_code_zip(zip_file_get_error(file));
                result = code == ZIP_ER_CRC ? UnzipResult::CrcFailure : UnzipResult::InvalidStructure;
            }
        }
        zip_fclose(file);
    }
    if (fd >= 0)
        close(fd);
    if (result == UnzipResult::CrcFailure && info.aesWithoutCrc)
        *reason = QStringLiteral("authentication code does not match");
    if (result == UnzipResult::Ok && total != info.size)
        result = UnzipResult::InvalidStructure;
    // WinZip AES of the AE-2 kind has no CRC: its authentication code stands for it.
    if (result == UnzipResult::Ok && !info.aesWithoutCrc && uint32_t(crc) != info.crc)
        result = UnzipResult::CrcFailure;
    // Traditional encryption lets about one wrong password in 256 through:
    // it decrypts to data that does not decode or fails its CRC.
    if (info.encrypted && !info.aesWithoutCrc
        && (result == UnzipResult::InvalidStructure || result == UnzipResult::CrcFailure))
        result = UnzipResult::BadPassword;
    return result;
}

} // namespace zipengine
