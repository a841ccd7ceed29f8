#include "zipengine/ArchiveLayout.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/ZipRecords.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipengine {

namespace {

using records::Le16;
using records::Le32;
using records::Le64;

class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}
    // Small reads (the local headers, one after the other in the file) come
    // from a block read once, not from a system call each.
    bool At(uint64_t offset, void *buffer, size_t length) const
    {
        if (length <= SmallRead) {
            if (!Load(offset, length))
                return false;
            std::copy_n(block_.data() + (offset - blockStart_), length, static_cast<unsigned char *>(buffer));
            return true;
        }
        return ReadSome(offset, buffer, length) == length;
    }

    // Whether the `length` bytes at `offset` are those of `bytes`; compared
    // in the block where they are small, without a copy.
    bool Equals(uint64_t offset, const unsigned char *bytes, size_t length) const
    {
        if (length > SmallRead) {
            std::vector<unsigned char> read(length);
            return At(offset, read.data(), length) && std::equal(read.cbegin(), read.cend(), bytes);
        }
        if (!Load(offset, length))
            return false;
        return std::equal(bytes, bytes + length, block_.data() + (offset - blockStart_));
    }

private:
    static constexpr size_t SmallRead = 4096, BlockSize = 64 << 10;

    // Up to `length` bytes at `offset`: fewer at the end of the file or on an error.
    size_t ReadSome(uint64_t offset, void *buffer, size_t length) const
    {
        size_t total = 0;
        auto *out = static_cast<unsigned char *>(buffer);
        while (length > 0) {
            const ssize_t n = pread(fd_, out, length, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            out += n;
            offset += uint64_t(n);
            length -= size_t(n);
            total += size_t(n);
        }
        return total;
    }

    // Makes the block hold the `length` (at most SmallRead) bytes at `offset`.
    bool Load(uint64_t offset, size_t length) const
    {
        if (offset >= blockStart_ && offset + length <= blockStart_ + block_.size())
            return true;
        block_.resize(BlockSize);
        const size_t got = ReadSome(offset, block_.data(), BlockSize);
        block_.resize(got);
        blockStart_ = offset;
        return got >= length;
    }

    int fd_;
    mutable std::vector<unsigned char> block_;
    mutable uint64_t blockStart_ = 0;
};

// The central directory's bytes: read whole (a listing and a read keep
// them), or through a window that moves along it (a count keeps none, so it
// holds a megabyte of them, not the whole directory).
class DirectoryBytes {
public:
    DirectoryBytes(const Reader &read, uint64_t start, uint64_t size, bool whole)
        : read_(read), start_(start), size_(size), whole_(whole)
    {
        if (whole_) {
            bytes_.resize(size);
            ok_ = size == 0 || read.At(start, bytes_.data(), size);
            windowLength_ = size;
        } else {
            ok_ = Load(0, 0);
        }
    }
    bool Ok() const { return ok_; }
    // The bytes from `pos` to the directory's end, or (in a window) at least
    // the `need` bytes from `pos` where the directory holds them (a whole
    // record is at most 46 + 3 x 65,535 bytes, well inside a window); empty
    // past its end, and on a read error (then Ok() is false).
    records::Bytes From(uint64_t pos, uint64_t need)
    {
        if (pos > size_)
            return {};
        need = std::min(need, size_ - pos);
        if (!whole_ && (pos < windowStart_ || pos + need > windowStart_ + windowLength_) && !Load(pos, need))
            return {};
        return records::Bytes(bytes_.data() + (pos - windowStart_), windowLength_ - (pos - windowStart_));
    }
    ReadBytes Take() { return std::move(bytes_); }

private:
#ifdef KESTROW_FUZZ_SMALL_WINDOWS
    static constexpr uint64_t Window = 64;
#else
    static constexpr uint64_t Window = 1 << 20;
#endif

    // The window from `pos`, holding at least `need` bytes (within the directory).
    bool Load(uint64_t pos, uint64_t need)
    {
        windowStart_ = pos;
        windowLength_ = std::min(std::max(Window, need), size_ - pos);
        bytes_.resize(windowLength_);
        ok_ = windowLength_ == 0 || read_.At(start_ + pos, bytes_.data(), windowLength_);
        return ok_;
    }

    const Reader &read_;
    uint64_t start_, size_;
    bool whole_;
    bool ok_ = false;
    ReadBytes bytes_;
    uint64_t windowStart_ = 0, windowLength_ = 0;
};

struct Span {
    uint64_t begin, end;
    uint32_t nameLength = 0;  // listing only: the central name's length, which the end leaves out
};

// The entries' spans in the order their data lies, taken one after the
// other: whether one begins before the one before it ends, and the gaps
// between neighbours wide enough to hold a local header that no entry names
// (the rest of the spans is not kept).
struct SpanChain {
    Span first{}, last{};
    size_t count = 0;
    bool overlap = false;
    std::vector<std::pair<Span, Span>> gaps;

    void Add(const Span &span)
    {
        if (count == 0)
            first = span;
        else if (span.begin < last.end)
            overlap = true;
        else if (span.begin - last.end > 24)
            gaps.emplace_back(last, span);
        last = span;
        ++count;
    }
};

ArchiveLayout Fail(ArchiveLayout layout, ArchiveLayout::Status status, const QString &problem)
{
    layout.status = status;
    layout.problem = problem;
    return layout;
}

} // namespace

namespace {

// The directory that the end record at `eocdPos` (22 bytes at `e`) describes:
// every entry's local header found and no two entries sharing their data.
// Every length and offset read from the file is checked against what holds it
// before it is used.
// How libzip reads a name without the UTF-8 flag: ASCII (printable, CR, LF,
// tab), else UTF-8 when every lead byte has its continuation bytes, else
// code page 437. Ours reads the first two the same way, not the third.
bool NameReadsAsUtf8(const unsigned char *name, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = name[i];
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        size_t more;
        if ((c & 0xE0) == 0xC0)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if ((c & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        if (i + more >= length)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((name[i + k] & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

// Data descriptors that may follow an entry's data: with or without their
// signature, with 32-bit or 64-bit sizes.
constexpr uint64_t DescriptorSizes[] = {12, 16, 20, 24};

bool IsDescriptorGap(uint64_t gap)
{
    return std::find(std::begin(DescriptorSizes), std::end(DescriptorSizes), gap) != std::end(DescriptorSizes);
}

// Whether a local header that no central record names starts where the data
// at `end` stops (right there or after a data descriptor): an entry the
// directory does not account for. `named` holds the local headers of
// damaged entries, which the directory does name.
bool UnnamedHeaderAt(const Reader &read, uint64_t end, uint64_t limit, const std::vector<uint64_t> &named)
{
    unsigned char sig[4];
    for (const uint64_t skip : {uint64_t(0), uint64_t(12), uint64_t(16), uint64_t(20), uint64_t(24)})
        if (end + skip + records::LocalHeader::Size <= limit && read.At(end + skip, sig, 4)
            && Le32(sig) == records::LocalHeaderSignature
            && std::find(named.cbegin(), named.cend(), end + skip) == named.cend())
            return true;
    return false;
}

// An APK signing block between the last entry and the directory (Android
// puts one there): its size field, the size once more and the magic end it.
bool IsApkSigningBlock(const Reader &read, uint64_t begin, uint64_t end)
{
    unsigned char tail[24];
    if (end - begin < 32 || !read.At(end - 24, tail, 24) || std::memcmp(tail + 8, "APK Sig Block 42", 16) != 0)
        return false;
    return Le64(tail) == end - begin - 8;
}

// How much of an extra field of `length` bytes is a run of whole records;
// `length` when all of it is, or when only up to three zero bytes follow
// (which libzip takes).
uint32_t ParsableExtra(const unsigned char *x, uint32_t length)
{
    const records::ExtraFields fields{records::Bytes(x, length)};
    const uint32_t k = uint32_t(fields.WholeLength());
    if (fields.CutRecordId())
        return k;
    for (uint32_t i = k; i < length; ++i)
        if (x[i] != 0)
            return k;
    return length;
}

// Writers put the data in directory order, so the spans are mostly taken
// as they come; an archive whose data lies in another order is scanned once
// more with every span kept (`keepSpans`) and sorted.
ArchiveLayout ScanDirectory(ArchiveLayout layout, const Reader &read, uint64_t eocdPos, const records::EndRecord &end,
                            ScanDepth depth, bool keepSpans = false)
{
    const ArchiveLayout given = layout;
    // Without the local headers (a listing or a count), spans reach from a
    // local header over its compressed size; a count keeps no entries.
    const bool centralOnly = depth != ScanDepth::LocalHeaders, keepEntries = depth != ScanDepth::CountOnly;
    uint64_t entries = end.entries, cdSize = end.directorySize, cdOffset = end.directoryOffset;
    uint64_t cdEnd = eocdPos;  // where the central directory must end
    // A ZIP64 end record and its locator sit between the directory and the
    // end record whenever the writer used them (libzip does so also when the
    // plain end record's values fit).
    constexpr uint64_t LocatorSize = records::Zip64Locator::Size, Zip64Size = records::Zip64EndRecord::Size;
    constexpr uint64_t Zip64Block = LocatorSize + Zip64Size;
    unsigned char locatorBytes[LocatorSize];
    const std::optional<records::Zip64Locator> locator =
        eocdPos >= LocatorSize && read.At(eocdPos - LocatorSize, locatorBytes, LocatorSize)
            ? records::ReadZip64Locator(records::Bytes(locatorBytes, LocatorSize))
            : std::nullopt;
    if (locator) {
        unsigned char z64Bytes[Zip64Size];
        std::optional<records::Zip64EndRecord> z64;
        uint64_t found = UINT64_MAX;
        // The locator's offset is shifted like the others by an unadjusted stub.
        for (const uint64_t candidate : {locator->recordOffset, eocdPos >= Zip64Block ? eocdPos - Zip64Block : UINT64_MAX})
            if (candidate != UINT64_MAX && eocdPos >= Zip64Block && candidate <= eocdPos - Zip64Block
                && read.At(candidate, z64Bytes, Zip64Size)
                && (z64 = records::ReadZip64EndRecord(records::Bytes(z64Bytes, Zip64Size)))) {
                found = candidate;
                break;
            }
        if (found == UINT64_MAX)
            return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("ZIP64 end record not found"));
        if (entries == records::Saturated16)
            entries = z64->entries;
        if (cdSize == records::Saturated32)
            cdSize = z64->directorySize;
        if (cdOffset == records::Saturated32)
            cdOffset = z64->directoryOffset;
        cdEnd = found;
    }
    if (cdSize > cdEnd)
        return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("central directory larger than the file"));
    const uint64_t cdStart = cdEnd - cdSize;
    if (cdOffset > cdStart)
        return Fail(layout, ArchiveLayout::Status::Truncated, QStringLiteral("central directory offset past the file"));
    // Each entry takes 46 bytes of the directory at least.
    if (entries > cdSize / records::CentralHeader::Size)
        return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("central directory too small for its entries"));
    layout.offsetShift = cdStart - cdOffset;
    layout.directoryOffset = cdOffset;
    layout.zip64 = cdEnd != eocdPos;

    DirectoryBytes cd(read, cdStart, cdSize, keepEntries);
    if (!cd.Ok())
        return Fail(layout, ArchiveLayout::Status::Unreadable, QStringLiteral("read error"));
    const auto unreadable = [&] { return Fail(layout, ArchiveLayout::Status::Unreadable, QStringLiteral("read error")); };
    if (entries > 0 && !cd.From(0, 4).SignatureAt(0, records::CentralHeaderSignature)) {
        // Offsets may count from a stub whose length we cannot see from the end;
        // the only other sane reading is that they are right as they stand.
        return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("central directory not found"));
    }
    // Without a ZIP64 record the count is 16 bits, and writers that pass
    // 65,535 entries without one let it wrap: records that follow the
    // counted ones up to the directory's end, in whole multiples of 65,536,
    // are entries too (unzip counts them the same way). Only a directory with
    // room for 65,536 more records than counted is walked for them.
    if (!layout.zip64 && cdSize / records::CentralHeader::Size >= entries + 65536) {
        uint64_t more = 0;
        for (uint64_t pos = 0, seen = 0;; ++seen) {
            const std::optional<records::CentralHeader> record =
                records::ReadCentralHeader(cd.From(pos, records::CentralHeader::Size));
            if (!cd.Ok())
                return unreadable();
            if (!record)
                break;
            const uint64_t recordLength = record->Length();
            if (recordLength > cdSize - pos)
                break;
            pos += recordLength;
            if (seen >= entries)
                ++more;
        }
        if (more > 0 && more % 65536 == 0) {
            entries += more;
            layout.countWrapped = true;
        }
    }
    layout.entryCount = entries;

    std::vector<Span> spans;
    if (keepSpans)
        spans.reserve(size_t(entries));
    SpanChain chain;
    if (keepEntries)
        layout.entries.reserve(size_t(entries));
    uint64_t pos = 0;
    uint64_t headersFound = 0;
    uint64_t lastLocal = 0;  // the local header that lies last, and its entry's size and flags
    uint64_t lastCompressed = 0;
    uint16_t lastFlags = 0;
    bool haveLast = false;
    std::vector<uint64_t> damagedLocals;  // local headers of entries found damaged
    uint64_t lastDamaged = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        const std::optional<records::CentralHeader> record =
            records::ReadCentralHeader(cd.From(pos, records::CentralHeader::Size));
        if (!cd.Ok())
            return unreadable();
        if (!record)
            return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("central directory entry %1 damaged").arg(i));
        uint64_t compSize = record->compressedSize, size = record->size, localOffset = record->localOffset;
        const uint32_t nameLength = record->nameLength, extraLength = record->extraLength;
        const uint64_t recordLength = record->Length();
        if (recordLength > cdSize - pos)
            return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("central directory entry %1 damaged").arg(i));
        // The whole record, in the window too.
        const unsigned char *c = cd.From(pos, recordLength).data();
        if (!cd.Ok())
            return unreadable();
        // ZIP64 extra field: the values that read all ones follow in order.
        // A record that runs past the extra field, and all after it, is
        // ignored (zip -FF writes such fields; unzip and 7-Zip read past them).
        const unsigned char *x = c + 46 + nameLength;
        const uint32_t extraKept = extraLength == 0 ? 0 : ParsableExtra(x, extraLength);
        int64_t utc = ArchiveLayout::NoTime;
        const uint16_t flags = record->flags, method = record->method;
        bool plain = (flags & ~uint16_t(0x0002 | 0x0004 | 0x0008 | 0x0800)) == 0 && (method == 0 || method == 8)
                     && NameReadsAsUtf8(c + records::CentralHeader::Size, nameLength)
                     && record->diskStart != records::Saturated16;
        int faultCode = 0;
        QString faultReason;
        for (const records::ExtraField &field : records::ExtraFields(records::Bytes(x, extraKept))) {
            const uint64_t length = field.data.size();
            const unsigned char *v = field.data.data();
            if (field.id == records::ExtendedTimeExtraId && length >= 5 && (v[0] & 1))
                utc = int32_t(Le32(v + 1));  // Info-ZIP's time stamp: UTC seconds
            if (field.id == records::UnicodePathExtraId)
                plain = false;  // Info-ZIP's Unicode path, which libzip reads in place of the name
            if (field.id == records::Zip64ExtraId)
                records::ReadZip64Values(field.data, size == records::Saturated32 ? &size : nullptr,
                                         compSize == records::Saturated32 ? &compSize : nullptr,
                                         localOffset == records::Saturated32 ? &localOffset : nullptr);
            // WinZip AES: vendor version, "AE", strength, method. libzip
            // refuses the whole directory for one it does not know; here
            // only that entry is refused.
            if (field.id == records::WinZipAesExtraId && method == 99 && length >= 7) {
                const uint16_t vendor = Le16(v);
                const unsigned char strength = v[4];
                if (vendor != 1 && vendor != 2) {
                    faultCode = UnzipResult::SkippedEncrypted;
                    faultReason = QStringLiteral("unknown AES vendor version %1").arg(vendor);
                } else if (v[2] != 'A' || v[3] != 'E') {
                    faultCode = UnzipResult::SkippedEncrypted;
                    faultReason = QStringLiteral("unknown AES vendor");
                } else if (strength < 1 || strength > 3) {
                    faultCode = UnzipResult::SkippedEncrypted;
                    faultReason = QStringLiteral("unknown AES strength %1").arg(strength);
                }
            }
        }
        if (extraKept < extraLength) {
            layout.extraTrimmed = true;
            // A value left to the ZIP64 record that the cut-off part held.
            if (size == records::Saturated32 || compSize == records::Saturated32 || localOffset == records::Saturated32) {
                faultCode = UnzipResult::InvalidStructure;
                faultReason = QStringLiteral("damaged ZIP64 extra field");
            }
        }
        plain = plain && size != records::Saturated32 && compSize != records::Saturated32
                && localOffset != records::Saturated32;
        ArchiveLayout::Entry entry;
        entry.size = size;
        entry.compressedSize = compSize;
        entry.utcTime = utc;
        entry.nameOffset = uint32_t(pos + records::CentralHeader::Size);
        entry.nameLength = uint16_t(nameLength);
        entry.extraKept = uint16_t(extraKept);
        entry.flags = flags;
        entry.method = method;
        entry.dosTime = record->time;
        entry.dosDate = record->date;
        entry.crc = record->crc;
        entry.external = record->external;
        entry.system = record->System();
        entry.plain = plain;
        layout.notPlain += plain ? 0 : 1;
        layout.declaredBytes = size > UINT64_MAX - layout.declaredBytes ? UINT64_MAX : layout.declaredBytes + size;
        pos += recordLength;
        // An entry whose local header is not where its record says, or whose
        // data would run into the directory, is damaged alone: the others
        // are read. Its local header, where there is one, is named.
        const auto damaged = [&](const QString &reason, uint64_t at) {
            layout.AddFault(i, faultCode != 0 ? faultCode : int(UnzipResult::InvalidStructure),
                            faultCode != 0 ? faultReason : reason);
            if (keepEntries)
                layout.entries.push_back(entry);
            if (at != UINT64_MAX) {
                damagedLocals.push_back(at);
                lastDamaged = std::max(lastDamaged, at);
            }
        };
        if (localOffset > cdStart || layout.offsetShift > cdStart - localOffset || cdStart - localOffset - layout.offsetShift < 30) {
            damaged(QStringLiteral("local header not found"), UINT64_MAX);
            continue;
        }
        const uint64_t localPos = localOffset + layout.offsetShift;
        uint64_t spanEnd;
        if (centralOnly) {
            // Without the local header's own lengths the data spans at least
            // its header and compressed size: entries sharing that much share data.
            if (compSize > cdStart - localPos - 30) {
                damaged(QStringLiteral("data runs into the directory"), localPos);
                continue;
            }
            spanEnd = localPos + 30 + compSize;
        } else {
            unsigned char localBytes[records::LocalHeader::Size];
            const std::optional<records::LocalHeader> local =
                read.At(localPos, localBytes, sizeof localBytes)
                    ? records::ReadLocalHeader(records::Bytes(localBytes, sizeof localBytes))
                    : std::nullopt;
            if (!local) {
                damaged(QStringLiteral("local header not found"), localPos);
                continue;
            }
            const uint64_t room = cdStart - localPos - 30;  // what lies between the header and the directory
            const uint32_t localNameLength = local->nameLength;
            const uint64_t headerRest = local->Length() - records::LocalHeader::Size;
            if (headerRest > room || compSize > room - headerRest) {
                damaged(QStringLiteral("data runs into the directory"), localPos);
                continue;
            }
            // The local name is read only when the lengths agree; otherwise they differ anyway.
            bool sameName = localNameLength == nameLength;
            if (sameName && nameLength > 0)
                sameName = read.Equals(localPos + 30, c + records::CentralHeader::Size, nameLength);
            if (!sameName)
                layout.nameMismatches.push_back(i);
            entry.dataStart = localPos + 30 + headerRest;
            spanEnd = entry.dataStart + compSize;
        }
        ++headersFound;
        const Span span{localPos, spanEnd, centralOnly ? nameLength : 0};
        if (keepSpans)
            spans.push_back(span);
        else if (chain.count > 0 && span.begin < chain.last.begin)
            return ScanDirectory(given, read, eocdPos, end, depth, true);
        else
            chain.Add(span);
        if (!haveLast || localPos >= lastLocal) {
            lastLocal = localPos;
            lastCompressed = compSize;
            lastFlags = flags;
            haveLast = true;
        }
        if (faultCode != 0)
            layout.AddFault(i, faultCode, faultReason);
        if (keepEntries)
            layout.entries.push_back(entry);
    }
    // A directory none of whose entries is where it says does not describe
    // this file (or not with this offset shift).
    if (entries > 0 && headersFound == 0)
        return Fail(layout, ArchiveLayout::Status::Invalid, QStringLiteral("local header of entry 0 not found"));
    if (keepSpans) {
        std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.begin < b.begin; });
        for (const Span &span : spans)
            chain.Add(span);
        spans = {};
    }
    if (chain.overlap)
        return Fail(layout, ArchiveLayout::Status::Overlapping, QStringLiteral("entries share their data"));

    // The directory must account for the file: its entries' data runs up to
    // where it starts, and no local header that it does not name lies among
    // them or at the file's start. Otherwise the end record is an inner
    // archive's (stored in an entry of an archive that lost its own
    // directory), or entries were lost: nothing is read as if it were the
    // archive.
    const QString unaccounted = QStringLiteral("local headers that the directory does not name (an inner archive, or damage)");
    if (chain.count > 0) {
        unsigned char head[4];
        if (chain.first.begin >= 30 && read.At(0, head, 4) && Le32(head) == records::LocalHeaderSignature
            && std::find(damagedLocals.cbegin(), damagedLocals.cend(), 0) == damagedLocals.cend())
            return Fail(layout, ArchiveLayout::Status::Invalid, unaccounted);
        for (const auto &[before, span] : chain.gaps) {
            uint64_t end = before.end;
            if (centralOnly) {
                // The span leaves out the local name and extra field: a gap
                // with room for another header beyond the name is looked at
                // through the local header's own lengths (most local extra
                // fields are shorter than a header, so most gaps are not).
                if (span.begin - end <= uint64_t(before.nameLength) + 30)
                    continue;
                unsigned char localBytes[records::LocalHeader::Size];
                const std::optional<records::LocalHeader> local =
                    read.At(before.begin, localBytes, sizeof localBytes)
                        ? records::ReadLocalHeader(records::Bytes(localBytes, sizeof localBytes))
                        : std::nullopt;
                if (!local)
                    continue;
                end += local->Length() - records::LocalHeader::Size;
                if (end > span.begin)
                    continue;
            }
            if (span.begin - end > 24 && UnnamedHeaderAt(read, end, span.begin, damagedLocals))
                return Fail(layout, ArchiveLayout::Status::Invalid, unaccounted);
        }
        // Where the data that lies last ends: the span's end, or (listing
        // only, without the local headers) its header read now.
        uint64_t dataEnd = chain.last.end;
        if (centralOnly) {
            unsigned char localBytes[records::LocalHeader::Size];
            dataEnd = 0;
            const std::optional<records::LocalHeader> local =
                read.At(lastLocal, localBytes, sizeof localBytes)
                    ? records::ReadLocalHeader(records::Bytes(localBytes, sizeof localBytes))
                    : std::nullopt;
            if (local) {
                const uint64_t end = lastLocal + local->Length();
                if (end <= cdStart && lastCompressed <= cdStart - end)
                    dataEnd = end + lastCompressed;
            }
        }
        // A damaged entry that lies after it leaves the extent unknown.
        if (dataEnd > 0 && dataEnd <= cdStart && !(!damagedLocals.empty() && lastDamaged > lastLocal)) {
            const uint64_t gap = cdStart - dataEnd;
            const bool described = (lastFlags & 0x0008) != 0;
            const bool accounted = gap == 0 || (described && IsDescriptorGap(gap))
                                   || IsApkSigningBlock(read, dataEnd, cdStart)
                                   || (described && gap > 16 && IsApkSigningBlock(read, dataEnd + 16, cdStart));
            if (!accounted)
                return Fail(layout, ArchiveLayout::Status::Invalid,
                            QStringLiteral("directory does not start where the entries' data ends (an inner archive, or damage)"));
        }
    }
    if (keepEntries)
        layout.directory = cd.Take();
    layout.status = ArchiveLayout::Status::Ok;
    return layout;
}

} // namespace

bool ArchiveLayout::HasNameMismatch(uint64_t index) const
{
    return std::binary_search(nameMismatches.cbegin(), nameMismatches.cend(), index);
}

const ArchiveLayout::Fault *ArchiveLayout::FaultOf(uint64_t index) const
{
    if (faults.empty())
        return nullptr;
    const auto found = std::lower_bound(faults.cbegin(), faults.cend(), index,
                                        [](const Fault &fault, uint64_t i) { return fault.index < i; });
    return found != faults.cend() && found->index == index ? &*found : nullptr;
}

void ArchiveLayout::AddFault(uint64_t index, int code, const QString &reason)
{
    const auto at = std::lower_bound(faults.begin(), faults.end(), index,
                                     [](const Fault &fault, uint64_t i) { return fault.index < i; });
    if (at != faults.end() && at->index == index)
        return;  // the first reason found stands
    faults.insert(at, Fault{index, code, reason});
}

QByteArray ArchiveLayout::DirectoryOf(const std::vector<uint64_t> &chosen) const
{
    QByteArray out;
    // Each record as the scan read it (the records lie one after the other
    // in `directory`; each was checked to fit), its extra field cut to the
    // part that parses.
    const auto *bytes = reinterpret_cast<const char *>(directory.data());
    for (const uint64_t i : chosen) {
        const Entry &entry = entries[i];
        constexpr uint64_t Fixed = records::CentralHeader::Size;
        const char *record = bytes + entry.nameOffset - Fixed;
        const std::optional<records::CentralHeader> header = records::ReadCentralHeader(records::Bytes(record, Fixed));
        const qsizetype start = out.size();
        out.append(record, qsizetype(Fixed + entry.nameLength + entry.extraKept));
        out.append(record + Fixed + entry.nameLength + header->extraLength, header->commentLength);
        records::PutLe16(out.data() + start + records::CentralHeader::ExtraLengthAt, entry.extraKept);
    }
    const uint64_t size = uint64_t(out.size()), count = chosen.size();
    const bool wide = count >= 0xFFFF || size >= 0xFFFFFFFF || directoryOffset >= 0xFFFFFFFF;
    records::AppendDirectoryEnd(out, count, size, directoryOffset, wide, true);
    return out;
}

bool ArchiveLayout::Plain() const { return notPlain == 0; }

bool ArchiveLayout::Covers(uint64_t openedEntries) const
{
    return status == Status::Ok && std::find(checkedCounts.cbegin(), checkedCounts.cend(), openedEntries) != checkedCounts.cend();
}

ArchiveLayout ScanArchiveLayout(const QString &path, ScanDepth depth)
{
    ArchiveLayout layout;
    const QByteArray native = QFile::encodeName(path);
    const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(layout, errno == ENOENT ? ArchiveLayout::Status::Missing : ArchiveLayout::Status::Unreadable,
                    QString::fromLocal8Bit(strerror(errno)));
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(layout, ArchiveLayout::Status::Unreadable, QStringLiteral("not a file"));
    layout.fileSize = uint64_t(st.st_size);
    const Reader read(fd);

    // The end record sits in the last 22 + 65535 bytes.
    const uint64_t tail = records::EndRecordSearchLength(layout.fileSize);
    std::vector<unsigned char> end(tail);
    if (tail > 0 && !read.At(layout.fileSize - tail, end.data(), tail))
        return Fail(layout, ArchiveLayout::Status::Unreadable, QStringLiteral("read error"));
    // libzip weighs every end record signature in the tail and opens the
    // directory it likes best, which need not be the last one: a comment can
    // hold a fake end record. So every directory that some end record there
    // describes is checked; one with shared data refuses the archive, and the
    // entry counts of the sound ones are kept for the check after libzip's
    // open (Covers).
    // The directory opened is the sound one with the most entries (libzip
    // prefers the directory that covers most of the file).
    ArchiveLayout chosen, first;
    bool haveChosen = false, haveFirst = false;
    std::vector<std::pair<uint64_t, uint64_t>> sound;  // (entry count, offset shift)
    for (const records::FoundEndRecord &found :
         records::FindEndRecords(records::Bytes(end.data(), tail), layout.fileSize, records::CommentReach::Anywhere)) {
        ArchiveLayout result = ScanDirectory(layout, read, found.at, found.record, depth);
        if (result.status == ArchiveLayout::Status::Overlapping)
            return result;
        const bool firstSeen = !haveFirst;
        haveFirst = true;
        if (result.status != ArchiveLayout::Status::Ok) {
            if (firstSeen)
                first = std::move(result);
            continue;
        }
        sound.emplace_back(result.entryCount, result.offsetShift);
        if (!haveChosen || result.entryCount > chosen.entryCount
            || (result.entryCount == chosen.entryCount && result.faults.size() < chosen.faults.size())) {
            chosen = std::move(result);
            haveChosen = true;
        }
    }
    for (const auto &[count, shift] : sound)
        if (shift == chosen.offsetShift)
            chosen.checkedCounts.push_back(count);
    if (haveChosen)
        return chosen;
    if (haveFirst)
        return first;
    unsigned char head[4] = {};
    const bool looksLikeZip = layout.fileSize >= 4 && read.At(0, head, 4)
                              && Le32(head) == records::LocalHeaderSignature;
    return Fail(layout, looksLikeZip ? ArchiveLayout::Status::Truncated : ArchiveLayout::Status::Invalid,
                QStringLiteral("end of central directory not found"));
}

} // namespace zipengine
