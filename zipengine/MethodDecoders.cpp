#include "zipengine/MethodDecoders.h"

#include "zipengine/Deflate64Decoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>
#include <zstd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace zipengine {

QString MethodName(int method)
{
    switch (method) {
    case MethodStored: return QStringLiteral("Stored");
    case MethodDeflated: return QStringLiteral("Deflate");
    case MethodDeflate64: return QStringLiteral("Deflate64");
    case MethodBzip2: return QStringLiteral("BZip2");
    case MethodLzma: return QStringLiteral("LZMA");
    case MethodZstandard: return QStringLiteral("Zstandard");
    case MethodXz: return QStringLiteral("xz");
    case MethodPpmd: return QStringLiteral("PPMd");
    // Methods of old PKZIP versions and others no reader here decodes.
    case 1: return QStringLiteral("method 1, Shrink");
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("method %1, Reduce").arg(method);
    case 6: return QStringLiteral("method 6, Implode");
    case 10: return QStringLiteral("method 10, PKWARE DCL Implode");
    case 18: return QStringLiteral("method 18, IBM TERSE");
    case 19: return QStringLiteral("method 19, IBM LZ77");
    case 96: return QStringLiteral("method 96, JPEG");
    case 97: return QStringLiteral("method 97, WavPack");
    default: return QStringLiteral("method %1").arg(method);
    }
}

namespace {

// The methods libarchive's zip reader decodes (libarchive 3.6). Not
// Zstandard: it fails an entry whose size is a multiple of 128 KB ("Truncated
// zstd file body"); libzstd decodes those directly.
bool LibarchiveDecodes(int method)
{
    return method == MethodBzip2 || method == MethodLzma || method == MethodXz || method == MethodPpmd;
}

// Zstandard frames, one after another, through libzstd (its default limit
// of a 128 MB window holds the memory of a hostile frame down).
DecodeStatus DecodeZstandard(const CompressedPull &pull, const DecodedPush &push, QString *reason)
{
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)> decoder(ZSTD_createDCtx(), ZSTD_freeDCtx);
    const auto bad = [&](const QString &why) {
        if (reason)
            *reason = why;
        return DecodeStatus::BadData;
    };
    if (!decoder)
        return bad(QStringLiteral("no memory for Zstandard data"));
    std::vector<unsigned char> input(256 << 10), output(ZSTD_DStreamOutSize());
    size_t hint = 1;  // libzstd's: 0 once a frame has ended
    bool any = false;
    for (;;) {
        const std::ptrdiff_t n = pull(input.data(), input.size());
        if (n < 0)
            return DecodeStatus::ReadError;
        ZSTD_inBuffer in{input.data(), size_t(n), 0};
        // With no input left, the decoder hands on what it still holds.
        for (bool more = true; more;) {
            ZSTD_outBuffer out{output.data(), output.size(), 0};
            const size_t r = ZSTD_decompressStream(decoder.get(), &out, &in);
            if (ZSTD_isError(r))
                return bad(QStringLiteral("damaged Zstandard data (%1)").arg(QString::fromUtf8(ZSTD_getErrorName(r))));
            // A call that neither took nor gave anything after a frame's
            // end only asks for the next frame's header.
            if (in.size > 0 || out.pos > 0 || r == 0)
                hint = r;
            if (out.pos > 0 && !push(output.data(), out.pos))
                return DecodeStatus::Stopped;
            more = in.pos < in.size || out.pos == out.size;
        }
        if (n == 0)
            break;
        any = true;
    }
    if (!any || hint != 0)
        return bad(QStringLiteral("Zstandard data ends early"));
    return DecodeStatus::Ok;
}

// libarchive reads zip files whole; an entry's data is given to it as the
// one entry of a zip stream of its own: a local header that declares the
// method and the sizes (Zip64 where they need it), then the compressed
// bytes, then nothing. No name, offset or directory of the real archive
// reaches it, so what it decodes is this entry's data and nothing else.
class LibarchiveFeed {
public:
    LibarchiveFeed(const CodedEntry &entry, const CompressedPull &pull) : pull_(pull), left_(entry.compressedSize)
    {
        const bool zip64 = entry.size >= 0xFFFFFFFFu || entry.compressedSize >= 0xFFFFFFFFu;
        auto put16 = [&](uint32_t v) {
            header_.push_back((unsigned char)(v & 0xFF));
            header_.push_back((unsigned char)((v >> 8) & 0xFF));
        };
        auto put32 = [&](uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        auto put64 = [&](uint64_t v) {
            put32(uint32_t(v));
            put32(uint32_t(v >> 32));
        };
        put32(0x04034b50);
        put16(63);
        put16(entry.flags & 0x0006);  // the method's own bits (LZMA: end marker); no descriptor, no encryption
        put16(uint32_t(entry.method));
        put16(0);
        put16(0x21);
        put32(0);  // the CRC is checked by the caller (libarchive is told to ignore it)
        put32(zip64 ? 0xFFFFFFFFu : uint32_t(entry.compressedSize));
        put32(zip64 ? 0xFFFFFFFFu : uint32_t(entry.size));
        put16(1);
        put16(zip64 ? 20 : 0);
        header_.push_back('x');
        if (zip64) {
            put16(0x0001);
            put16(16);
            put64(entry.size);
            put64(entry.compressedSize);
        }
    }

    static la_ssize_t Read(struct archive *a, void *self, const void **buffer)
    {
        return static_cast<LibarchiveFeed *>(self)->Next(a, buffer);
    }
    bool ReadFailed() const { return readFailed_; }

private:
    la_ssize_t Next(struct archive *a, const void **buffer)
    {
        if (!headerGiven_) {
            headerGiven_ = true;
            *buffer = header_.data();
            return la_ssize_t(header_.size());
        }
        if (left_ == 0) {
            // An end record after the data, as in a real archive: some of
            // libarchive's decoders look one byte past the entry's data before
            // they hand on the last of their output.
            if (ended_ || trailerGiven_)
                return 0;
            trailerGiven_ = true;
            *buffer = EndRecord;
            return la_ssize_t(sizeof EndRecord);
        }
        const std::ptrdiff_t n = pull_(chunk_.data(), size_t(std::min<uint64_t>(left_, chunk_.size())));
        if (n < 0) {
            readFailed_ = true;
            archive_set_error(a, EIO, "compressed data cannot be read");
            return ARCHIVE_FATAL;
        }
        left_ -= uint64_t(n);
        if (n == 0) {
            left_ = 0;  // ends early: libarchive finds the data short
            ended_ = true;
        }
        *buffer = chunk_.data();
        return la_ssize_t(n);
    }

    const CompressedPull &pull_;
    uint64_t left_;
    std::vector<unsigned char> header_;
    std::vector<unsigned char> chunk_ = std::vector<unsigned char>(256 << 10);
    static constexpr unsigned char EndRecord[22] = {'P', 'K', 5, 6};
    bool headerGiven_ = false;
    bool trailerGiven_ = false;
    bool ended_ = false;  // the compressed bytes ended before their size
    bool readFailed_ = false;
};

DecodeStatus DecodeThroughLibarchive(const CodedEntry &entry, const CompressedPull &pull, const DecodedPush &push,
                                     QString *reason)
{
    std::unique_ptr<struct archive, int (*)(struct archive *)> a(archive_read_new(), archive_read_free);
    if (!a)
        return DecodeStatus::Unsupported;
    archive_read_support_format_zip_streamable(a.get());
    archive_read_set_format_option(a.get(), "zip", "ignorecrc32", "1");
    LibarchiveFeed feed(entry, pull);
    const auto failure = [&](DecodeStatus status) {
        if (reason && status == DecodeStatus::BadData)
            if (const char *message = archive_error_string(a.get()))
                *reason = QString::fromUtf8(message).trimmed();
        return feed.ReadFailed() ? DecodeStatus::ReadError : status;
    };
    if (archive_read_open(a.get(), &feed, nullptr, &LibarchiveFeed::Read, nullptr) != ARCHIVE_OK)
        return failure(DecodeStatus::BadData);
    struct archive_entry *header = nullptr;
    const int got = archive_read_next_header(a.get(), &header);
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN)
        return failure(DecodeStatus::BadData);
    std::vector<unsigned char> buffer(256 << 10);
    for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
        if (n < 0) {
            const char *message = archive_error_string(a.get());
            if (message && QByteArray(message).contains("Unsupported"))
                return DecodeStatus::Unsupported;
            return failure(DecodeStatus::BadData);
        }
        if (n == 0)
            return DecodeStatus::Ok;
        if (!push(buffer.data(), size_t(n)))
            return DecodeStatus::Stopped;
    }
}

} // namespace

bool EngineDecodesMethod(int method)
{
    if (method == MethodDeflate64)
        return true;
    if (method == MethodZstandard)
        return !zip_compression_method_supported(zip_int32_t(method), 0);
    // libzip reads what it was built with (Debian's 1.7: bzip2 only).
    return LibarchiveDecodes(method) && !zip_compression_method_supported(zip_int32_t(method), 0);
}

DecodeStatus DecodeEntryData(const CodedEntry &entry, const CompressedPull &pull, const DecodedPush &push,
                             QString *reason)
{
    if (entry.method == MethodDeflate64) {
        switch (Deflate64Decoder::Decode(pull, push)) {
        case Deflate64Decoder::Status::Ok: return DecodeStatus::Ok;
        case Deflate64Decoder::Status::Stopped: return DecodeStatus::Stopped;
        case Deflate64Decoder::Status::ReadError: return DecodeStatus::ReadError;
        case Deflate64Decoder::Status::Truncated:
            if (reason)
                *reason = QStringLiteral("Deflate64 data ends early");
            return DecodeStatus::BadData;
        case Deflate64Decoder::Status::BadData:
            if (reason)
                *reason = QStringLiteral("damaged Deflate64 data");
            return DecodeStatus::BadData;
        }
    }
    if (entry.method == MethodZstandard)
        return DecodeZstandard(pull, push, reason);
    if (LibarchiveDecodes(entry.method))
        return DecodeThroughLibarchive(entry, pull, push, reason);
    return DecodeStatus::Unsupported;
}

} // namespace zipengine
