#include "zipengine/Repair.h"

#include "zipengine/ArchiveSource.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/ArchiveVerify.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <iterator>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace zipengine {

namespace {

using records::CentralHeaderSignature;
using records::DataDescriptorSignature;
using records::EndRecordSignature;
using records::Le32;
using records::Le64;
using records::LocalHeaderSignature;
using records::Saturated32;
using records::Zip64EndRecordSignature;
constexpr uint16_t EncryptedFlag = 0x0001, DescriptorFlag = 0x0008;

// The archive file, mapped for reading.
struct MappedFile {
    QFile file;
    const uchar *data = nullptr;
    uint64_t size = 0;

    // A ZipResult code: Ok, MissingZip or FileNotFound.
    int Open(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return ZipResult::MissingZip;
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return ZipResult::FileNotFound;
        size = uint64_t(file.size());
        if (size == 0)
            return ZipResult::MissingZip;
        data = file.map(0, qint64(size));
        return data ? ZipResult::Ok : ZipResult::FileNotFound;
    }

    records::Bytes Whole() const { return records::Bytes(data, size); }
    bool SignatureAt(uint64_t offset, uint32_t signature) const { return Whole().SignatureAt(offset, signature); }
    // A record of an archive begins at `offset`, or the file ends there.
    bool BoundaryAt(uint64_t offset) const
    {
        if (offset == size)
            return true;
        for (uint32_t s : {LocalHeaderSignature, CentralHeaderSignature, EndRecordSignature, Zip64EndRecordSignature,
                           DataDescriptorSignature})
            if (SignatureAt(offset, s))
                return true;
        return false;
    }
};

// One entry as its local header and data show it.
struct FoundEntry {
    uint64_t offset = 0;     // of the local header
    uint64_t dataStart = 0;
    uint64_t end = 0;        // after the data and its descriptor
    uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, size = 0;
    QByteArray name, localExtra;
    bool intact = false;
    // Where a damaged entry with a trustworthy extent ends (0: unknown).
    uint64_t skipTo = 0;
    // Why an entry whose data checks is not kept (readers would refuse it).
    const char *refusal = nullptr;
};

uint32_t Crc(uint32_t crc, const uchar *data, uint64_t length)
{
    while (length > 0) {
        const uInt piece = uInt(std::min<uint64_t>(length, 1u << 30));
        crc = uint32_t(crc32(crc, data, piece));
        data += piece;
        length -= piece;
    }
    return crc;
}

// Inflates raw deflate data from `start`; the compressed length used up to
// the end of the stream, the inflated size and its CRC. False when the data
// is not a complete deflate stream within the file.
bool InflateFrom(const MappedFile &file, uint64_t start, uint64_t limit, uint64_t *consumed, uint64_t *produced,
                 uint32_t *crc, const std::function<bool(double)> &progress, bool *ranOut = nullptr)
{
    if (ranOut)
        *ranOut = false;
    z_stream z {};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uchar> out(1 << 16);
    uint64_t position = start;
    uint64_t total = 0;
    uint32_t sum = crc32(0, nullptr, 0);
    int status = Z_OK;
    int rounds = 0;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            if (position >= limit)
                break;
            const uint64_t piece = std::min<uint64_t>(limit - position, 1u << 20);
            z.next_in = const_cast<uchar *>(file.data + position);
            z.avail_in = uInt(piece);
            position += piece;
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        const uint64_t made = out.size() - z.avail_out;
        sum = uint32_t(crc32(sum, out.data(), uInt(made)));
        total += made;
        // More input is needed: go on while the file has more.
        if (status == Z_BUF_ERROR && z.avail_in == 0 && position < limit)
            status = Z_OK;
        // Data that inflates far (a bomb) is polled by its output too.
        if (status == Z_OK && progress && (++rounds & 63) == 0
            && !progress(double(position - z.avail_in) / double(file.size))) {
            inflateEnd(&z);
            return false;
        }
    }
    const bool ended = status == Z_STREAM_END;
    // Still a sound stream when the input ran out: the data goes on past `limit`.
    if (ranOut)
        *ranOut = (status == Z_OK || status == Z_BUF_ERROR) && position >= limit;
    *consumed = (position - z.avail_in) - start;
    inflateEnd(&z);
    *produced = total;
    *crc = sum;
    return ended;
}

// The Zip64 sizes of a local header's extra field, where the 32-bit fields are saturated.
bool ReadZip64Sizes(const QByteArray &extra, bool sizeSaturated, bool compressedSaturated, uint64_t *size,
                    uint64_t *compressedSize)
{
    const std::optional<records::ExtraField> zip64 =
        records::ExtraFields(records::Bytes(extra)).Find(records::Zip64ExtraId);
    return zip64
           && records::ReadZip64Values(zip64->data, sizeSaturated ? size : nullptr,
                                       compressedSaturated ? compressedSize : nullptr, nullptr);
}

// The descriptor after data that ends at `dataEnd`, checked against what the
// data gave; its length, or 0 when none matches. `crc` is checked only when
// `checkCrc`.
uint64_t DescriptorAt(const MappedFile &file, uint64_t dataEnd, uint64_t compressedSize, uint64_t size, uint32_t crc,
                      bool checkCrc, bool zip64First, FoundEntry *entry)
{
    for (int round = 0; round < 2; ++round) {
        const bool wide = (round == 0) == zip64First;
        for (bool signature : {true, false}) {
            const std::optional<records::DataDescriptor> d =
                records::ReadDataDescriptor(file.Whole(), dataEnd, signature, wide);
            if (!d)
                continue;
            if (d->compressedSize != compressedSize || (size != UINT64_MAX && d->size != size))
                continue;
            if (checkCrc && d->crc != crc)
                continue;
            entry->crc = d->crc;
            entry->compressedSize = d->compressedSize;
            entry->size = d->size;
            return d->length;
        }
    }
    return 0;
}

// Whether the header's fields are ones a zip writer sets: only such a header
// may end the walk when its data runs past the end of the file (a chance
// "PK\3\4" in damaged bytes must not).
bool PlausibleHeader(const FoundEntry &e)
{
    static constexpr uint16_t Methods[] = {0, 1, 6, 8, 9, 12, 14, 93, 95, 96, 97, 98, 99};
    return (e.flags & 0xD780) == 0 && std::find(std::begin(Methods), std::end(Methods), e.method) != std::end(Methods);
}

// Whether a reader takes the name as the flags say: bit 11 promises UTF-8.
bool NameDecodable(const FoundEntry &e)
{
    return !(e.flags & 0x0800) || QString::fromUtf8(e.name).toUtf8() == e.name;
}

// Whether a WinZip AES entry (method 99) names a form that readers know:
// the 0x9901 field with vendor version 1 or 2, vendor "AE" and strength 1..3.
bool AesFormKnown(const FoundEntry &e)
{
    if (e.method != 99)
        return true;
    const std::optional<records::ExtraField> aes =
        records::ExtraFields(records::Bytes(e.localExtra)).Find(records::WinZipAesExtraId);
    if (!aes)
        return false;
    const unsigned char *v = aes->data.data();
    return aes->data.size() == 7 && (records::Le16(v) == 1 || records::Le16(v) == 2) && v[2] == 'A' && v[3] == 'E'
           && v[4] >= 1 && v[4] <= 3;
}

// Where the data of a damaged entry with a data descriptor ends, found by a
// descriptor whose compressed size is its distance from the data and that
// is followed by a record or the end of the file; 0 when there is none.
uint64_t DescriptorBound(const MappedFile &file, const FoundEntry &e, bool zip64)
{
    FoundEntry scratch;
    for (uint64_t p = e.dataStart; p + 12 <= file.size; ++p) {
        const uint64_t length = p - e.dataStart;
        const uchar *q = file.data + p;
        const bool candidate = (Le32(q) == DataDescriptorSignature && p + 16 <= file.size
                                && (Le32(q + 8) == uint32_t(length) || (p + 24 <= file.size && Le64(q + 8) == length)))
                               || Le32(q + 4) == uint32_t(length);
        if (!candidate)
            continue;
        const uint64_t found = DescriptorAt(file, p, length, UINT64_MAX, 0, false, zip64, &scratch);
        if (found != 0 && file.BoundaryAt(p + found))
            return p + found;
    }
    return 0;
}

// The entry whose local header is at `offset`, nullopt when there is no
// plausible header there.
std::optional<FoundEntry> ReadEntryAt(const MappedFile &file, uint64_t offset, const std::function<bool(double)> &progress)
{
    const std::optional<records::LocalHeader> header = records::ReadLocalHeader(file.Whole(), offset);
    if (!header)
        return std::nullopt;
    const uchar *h = file.data + offset;
    FoundEntry e;
    e.offset = offset;
    e.versionNeeded = header->versionNeeded;
    e.flags = header->flags;
    e.method = header->method;
    e.time = header->time;
    e.date = header->date;
    e.crc = header->crc;
    const uint32_t compressed32 = header->compressedSize, size32 = header->size;
    const uint16_t nameLength = header->nameLength, extraLength = header->extraLength;
    if ((e.versionNeeded & 0xFF) > 100 || nameLength == 0)
        return std::nullopt;
    e.dataStart = offset + header->Length();
    if (e.dataStart > file.size)
        return std::nullopt;
    e.name = QByteArray(reinterpret_cast<const char *>(h + 30), nameLength);
    if (e.name.contains('\0'))
        return std::nullopt;
    e.localExtra = QByteArray(reinterpret_cast<const char *>(h + 30 + nameLength), extraLength);
    e.compressedSize = compressed32;
    e.size = size32;
    const bool zip64 = ReadZip64Sizes(e.localExtra, size32 == Saturated32, compressed32 == Saturated32, &e.size,
                                      &e.compressedSize);
    const bool encrypted = e.flags & EncryptedFlag;
    // Only unencrypted stored and deflated data can be checked against its CRC.
    const bool readable = !encrypted && (e.method == 0 || e.method == 8);
    // Data that runs to the end of the file as far as can be told: nothing
    // after the header can be an entry of this archive (it would be one of
    // an archive inside the data), so the walk ends there.
    const auto runsToTheEnd = [&] {
        if (PlausibleHeader(e))
            e.skipTo = file.size;
        return e;
    };
    // Data that checks, under a name and a form that readers take.
    const auto checked = [&](bool intact) {
        e.intact = intact && NameDecodable(e) && AesFormKnown(e);
        if (intact && !e.intact)
            e.refusal = AesFormKnown(e) ? "name not readable" : "encryption not supported";
        return e;
    };

    if (!(e.flags & DescriptorFlag)) {
        if (e.compressedSize > file.size - e.dataStart)
            return runsToTheEnd();
        e.end = e.dataStart + e.compressedSize;
        if (file.BoundaryAt(e.end))
            e.skipTo = e.end;
        if (e.method == 0 && !encrypted)
            return checked(e.compressedSize == e.size && Crc(0, file.data + e.dataStart, e.compressedSize) == e.crc);
        if (e.method == 8 && !encrypted) {
            uint64_t consumed = 0, produced = 0;
            uint32_t crc = 0;
            return checked(InflateFrom(file, e.dataStart, e.end, &consumed, &produced, &crc, progress)
                           && consumed == e.compressedSize && produced == e.size && crc == e.crc);
        }
        // Encrypted or another method: whole, and followed by a record or the end.
        return checked(e.skipTo != 0);
    }

    // A data descriptor follows the data: find where the data ends.
    if (e.method == 8 && readable) {
        uint64_t consumed = 0, produced = 0;
        uint32_t crc = 0;
        bool ranOut = false;
        if (!InflateFrom(file, e.dataStart, file.size, &consumed, &produced, &crc, progress, &ranOut)) {
            if (ranOut)
                return runsToTheEnd();
            // Damaged deflated data: skipped where a descriptor bounds it, else
            // the walk goes on from the next byte (deflated data holds no
            // headers of its own, unless in stored blocks).
            e.skipTo = DescriptorBound(file, e, zip64);
            return e;
        }
        const uint64_t length =
            DescriptorAt(file, e.dataStart + consumed, consumed, produced, crc, true, zip64, &e);
        if (length == 0) {
            e.skipTo = DescriptorBound(file, e, zip64);
            return e;
        }
        e.end = e.dataStart + consumed + length;
        return checked(true);
    }
    // Stored, encrypted or another method: the descriptor is where the bytes
    // after the data give the length of the data (and, stored, its CRC).
    uint32_t crc = crc32(0, nullptr, 0);
    uint64_t crcDone = e.dataStart;
    for (uint64_t p = e.dataStart; p + 12 <= file.size; ++p) {
        const uint64_t length = p - e.dataStart;
        const uchar *q = file.data + p;
        const bool candidate = (Le32(q) == DataDescriptorSignature && p + 16 <= file.size
                                && (Le32(q + 8) == uint32_t(length) || (p + 24 <= file.size && Le64(q + 8) == length)))
                               || Le32(q + 4) == uint32_t(length);
        if (!candidate)
            continue;
        if (readable) {
            crc = Crc(crc, file.data + crcDone, p - crcDone);
            crcDone = p;
        }
        const uint64_t expectedSize = readable ? length : UINT64_MAX;
        const uint64_t found = DescriptorAt(file, p, length, expectedSize, crc, readable, zip64, &e);
        if (found == 0 || (!readable && !file.BoundaryAt(p + found)))
            continue;
        if (encrypted && !(e.flags & 0x40) && e.method == 0 && e.size + 12 != e.compressedSize)
            continue;
        e.end = p + found;
        return checked(true);
    }
    // No descriptor checks: the extent is sure only where one bounds it by
    // its length; raw data without one may be a zip of its own to the end.
    e.skipTo = DescriptorBound(file, e, zip64);
    if (e.skipTo == 0)
        return runsToTheEnd();
    return e;
}

// Writes the new file into a work file "_z..." in the work folder and puts it
// in place of the archive when complete. The work file is flocked from its
// creation to the rename, as the engine's other work files are, so that the
// clean-up of left-overs in a shared work folder never takes it.
class WorkFile {
public:
    explicit WorkFile(const QString &folder)
    {
        path_ = QFile::encodeName(QDir(folder).filePath(QStringLiteral("_zXXXXXX")));
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0)
            error_ = errno;
        else
            flock(fd_, LOCK_EX | LOCK_NB);
    }
    ~WorkFile()
    {
        if (!handedOver_ && fd_ >= 0)
            unlink(path_.constData());
        if (fd_ >= 0)
            close(fd_);
    }
    bool Created() const { return fd_ >= 0; }
    QString Path() const { return QFile::decodeName(path_); }

    bool Write(const void *data, uint64_t length)
    {
        const auto *p = static_cast<const uchar *>(data);
        while (length > 0 && !error_) {
            const ssize_t n = write(fd_, p, size_t(std::min<uint64_t>(length, 1u << 24)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                break;
            }
            p += n;
            length -= uint64_t(n);
            written_ += uint64_t(n);
        }
        return !error_;
    }
    uint64_t Written() const { return written_; }

    // Gives the work file `target`'s permissions and flushes it; 0 or an errno.
    int Finish(const QString &target)
    {
        struct stat st {};
        if (!error_ && stat(QFile::encodeName(target).constData(), &st) == 0 && fchmod(fd_, st.st_mode & 07777) != 0)
            error_ = errno;
        if (!error_ && fsync(fd_) != 0)
            error_ = errno;
        return error_;
    }
    // Renames the finished work file over `target` (still locked until then); 0 or an errno.
    int Commit(const QString &target)
    {
        if (error_ || Finish(target) != 0)
            return error_;
        handedOver_ = true;
        bool kept = false;
        const int result = ReplaceWithWorkFile(Path(), target, &kept);
        close(fd_);
        fd_ = -1;
        return result;
    }
    int Error() const { return error_; }

private:
    QByteArray path_;
    int fd_ = -1;
    int error_ = 0;
    uint64_t written_ = 0;
    bool handedOver_ = false;
};

QString WorkFolderOr(const QString &workFolder, const QString &path)
{
    return workFolder.isEmpty() ? QFileInfo(path).absolutePath() : workFolder;
}

void Tell(const RepairReport &report, const QString &text)
{
    if (report.notice)
        report.notice(text);
}

bool GoOn(const RepairReport &report, double fraction) { return !report.progress || report.progress(fraction); }

// The report's progress, remembering a cancel: an entry whose check was
// cancelled is not a damaged one.
struct CancelWatch {
    explicit CancelWatch(const RepairReport &report)
        : poll([this, &report](double fraction) {
              if (!GoOn(report, fraction))
                  cancelled = true;
              return !cancelled;
          })
    {
    }
    bool cancelled = false;
    std::function<bool(double)> poll;
};

// The extra fields of a local header as the central directory carries them:
// without the Zip64 field (a new one is made) and with the time stamp's
// central form (modification time only).
QByteArray CentralExtra(const QByteArray &local)
{
    QByteArray central;
    const records::ExtraFields fields{records::Bytes(local)};
    if (fields.CutRecordId())
        return QByteArray();  // malformed: none is kept
    for (const records::ExtraField &field : fields) {
        const qsizetype at = qsizetype(field.at), length = qsizetype(field.data.size());
        if (field.id == records::ExtendedTimeExtraId && length >= 5) {
            central.append(local.mid(at, 2));
            const char five[2] = {5, 0};
            central.append(five, 2);
            central.append(local.mid(at + 4, 5));
        } else if (field.id != records::Zip64ExtraId) {
            central.append(local.mid(at, 4 + length));
        }
    }
    return central;
}

using records::AppendLe16;
using records::AppendLe64;

// A record of an old central directory, as far as the repair keeps it.
struct CentralRecord {
    uint64_t at = 0, end = 0;  // the record's extent in the file
    uint16_t madeBy = 0, versionNeeded = 0, method = 0, time = 0, date = 0, internal = 0;
    uint32_t crc = 0, external = 0;
    uint64_t compressedSize = 0, size = 0, offset = 0;
    QByteArray name, extra, comment;  // extra without its Zip64 field
    mutable bool used = false;
};

// The extra fields of a central record without the Zip64 field (the new
// record gets its own); false when the fields are malformed.
bool WithoutZip64(const QByteArray &extra, QByteArray *kept)
{
    kept->clear();
    const records::ExtraFields fields{records::Bytes(extra)};
    if (!fields.Whole())
        return false;
    for (const records::ExtraField &field : fields)
        if (field.id != records::Zip64ExtraId)
            kept->append(extra.mid(qsizetype(field.at), qsizetype(4 + field.data.size())));
    return true;
}

std::optional<CentralRecord> CentralRecordAt(const MappedFile &file, uint64_t at)
{
    const std::optional<records::CentralHeader> header = records::ReadCentralHeader(file.Whole(), at);
    if (!header)
        return std::nullopt;
    const uchar *h = file.data + at;
    CentralRecord r;
    r.at = at;
    r.madeBy = header->madeBy;
    r.versionNeeded = header->versionNeeded;
    r.method = header->method;
    r.time = header->time;
    r.date = header->date;
    r.crc = header->crc;
    const uint32_t compressed32 = header->compressedSize, size32 = header->size, offset32 = header->localOffset;
    const uint16_t nameLength = header->nameLength, extraLength = header->extraLength;
    const uint16_t commentLength = header->commentLength;
    r.internal = header->internal;
    r.external = header->external;
    r.end = at + header->Length();
    if (nameLength == 0 || r.end > file.size)
        return std::nullopt;
    r.name = QByteArray(reinterpret_cast<const char *>(h + 46), nameLength);
    const QByteArray extra(reinterpret_cast<const char *>(h + 46 + nameLength), extraLength);
    r.comment = QByteArray(reinterpret_cast<const char *>(h + 46 + nameLength + extraLength), commentLength);
    if (!WithoutZip64(extra, &r.extra))
        return std::nullopt;
    r.size = size32;
    r.compressedSize = compressed32;
    r.offset = offset32;
    // The Zip64 field holds, in this order, each value saturated above.
    const std::optional<records::ExtraField> zip64 =
        records::ExtraFields(records::Bytes(extra)).Find(records::Zip64ExtraId);
    if (zip64
        && !records::ReadZip64Values(zip64->data, size32 == Saturated32 ? &r.size : nullptr,
                                     compressed32 == Saturated32 ? &r.compressedSize : nullptr,
                                     offset32 == Saturated32 ? &r.offset : nullptr))
        return std::nullopt;
    return r;
}

// Every central record in the file from `from` on.
std::vector<CentralRecord> CentralRecords(const MappedFile &file, uint64_t from)
{
    std::vector<CentralRecord> records;
    uint64_t position = from;
    while (position + 46 <= file.size) {
        const void *hit = memmem(file.data + position, size_t(file.size - position), "PK\x01\x02", 4);
        if (!hit)
            break;
        const uint64_t at = uint64_t(static_cast<const uchar *>(hit) - file.data);
        if (std::optional<CentralRecord> record = CentralRecordAt(file, at)) {
            position = record->end;
            records.push_back(std::move(*record));
        } else {
            position = at + 1;
        }
    }
    return records;
}

// The unused record that describes this entry's data: same name, method,
// CRC and sizes; the one naming the entry's own offset first (a copy of an
// entry elsewhere in the archive has its own record).
const CentralRecord *RecordOf(const std::vector<CentralRecord> &records, const FoundEntry &e)
{
    const CentralRecord *found = nullptr;
    for (const CentralRecord &r : records) {
        if (r.used || r.name != e.name || r.method != e.method || r.crc != e.crc
            || r.compressedSize != e.compressedSize || r.size != e.size)
            continue;
        if (r.offset == e.offset) {
            found = &r;
            break;
        }
        if (!found)
            found = &r;
    }
    if (found)
        found->used = true;
    return found;
}

// Drops the records that lie inside the data of kept entries (those of a zip
// stored in an entry describe that zip's entries).
void DropRecordsInside(std::vector<CentralRecord> &records, const std::vector<FoundEntry> &entries)
{
    std::erase_if(records, [&](const CentralRecord &r) {
        const auto after = std::upper_bound(entries.begin(), entries.end(), r.at,
                                            [](uint64_t at, const FoundEntry &e) { return at < e.offset; });
        return after != entries.begin() && r.at < std::prev(after)->end;
    });
}

// The central directory and end records for entries whose local headers
// now lie at `offsets`. Where an entry has an intact record of the old
// directory (`records[i]`), what it says beyond the data is kept: the
// system and attributes (Unix modes, links), times, extra fields, comment.
QByteArray CentralDirectory(const std::vector<FoundEntry> &entries, const std::vector<uint64_t> &offsets,
                            uint64_t directoryOffset, const std::vector<const CentralRecord *> &records)
{
    QByteArray directory;
    bool anyZip64 = entries.size() >= 0xFFFF || directoryOffset >= Saturated32;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FoundEntry &e = entries[i];
        const uint64_t offset = offsets[i];
        QByteArray zip64;
        if (e.size >= Saturated32)
            AppendLe64(zip64, e.size);
        if (e.compressedSize >= Saturated32)
            AppendLe64(zip64, e.compressedSize);
        if (offset >= Saturated32)
            AppendLe64(zip64, offset);
        const CentralRecord *record = i < records.size() ? records[i] : nullptr;
        QByteArray extra = record ? record->extra : CentralExtra(e.localExtra);
        const QByteArray comment = record ? record->comment : QByteArray();
        if (!zip64.isEmpty()) {
            anyZip64 = true;
            QByteArray field;
            AppendLe16(field, records::Zip64ExtraId);
            AppendLe16(field, uint32_t(zip64.size()));
            extra.prepend(field + zip64);
        }
        if (extra.size() > 0xFFFF)
            extra.clear();
        const bool folder = e.name.endsWith('/');
        uint16_t needed = record ? std::max(record->versionNeeded, e.versionNeeded) : e.versionNeeded;
        if (!zip64.isEmpty())
            needed = std::max<uint16_t>(needed, 45);
        records::CentralHeader header;
        // Made by: the old record's system, else MS-DOS attributes.
        header.madeBy = record ? record->madeBy : std::max<uint16_t>(needed & 0xFF, 20);
        header.versionNeeded = needed;
        header.flags = e.flags;
        header.method = e.method;
        header.time = record ? record->time : e.time;
        header.date = record ? record->date : e.date;
        header.crc = e.crc;
        header.compressedSize = uint32_t(std::min<uint64_t>(e.compressedSize, Saturated32));
        header.size = uint32_t(std::min<uint64_t>(e.size, Saturated32));
        header.nameLength = uint16_t(e.name.size());
        header.extraLength = uint16_t(extra.size());
        header.commentLength = uint16_t(comment.size());
        header.diskStart = 0;
        header.internal = record ? record->internal : 0;
        header.external = record ? record->external : folder ? 0x10 : 0x20;
        header.localOffset = uint32_t(std::min<uint64_t>(offset, Saturated32));
        records::AppendCentralHeader(directory, header);
        directory.append(e.name);
        directory.append(extra);
        directory.append(comment);
    }
    const uint64_t directorySize = uint64_t(directory.size());
    const uint64_t count = entries.size();
    records::AppendDirectoryEnd(directory, count, directorySize, directoryOffset,
                                anyZip64 || directorySize >= Saturated32);
    return directory;
}

// Whether the unzip engine reads the archive: it counts every entry, and a
// test finds every entry's data sound. Encrypted entries, which cannot be
// tested without their password, may fail only for the password.
bool ArchiveReads(const QString &path, const std::vector<FoundEntry> &entries)
{
    ArchiveCheck check;
    check.expectedEntries = qint64(entries.size());
    for (const FoundEntry &e : entries)
        if (e.flags & EncryptedFlag)
            check.mayLackPassword.insert(e.name);
    return CheckWrittenArchive(path, check).sound;
}

} // namespace

int KeepIntactEntries(const QString &path, const QString &workFolder, const RepairReport &report)
{
    MappedFile file;
    if (const int code = file.Open(path); code != ZipResult::Ok)
        return code;
    const QString folder = WorkFolderOr(workFolder, path);
    if (!QFileInfo(folder).isDir())
        return ZipResult::TempFileFailure;
    WorkFile work(folder);
    if (!work.Created())
        return FromErrno(work.Error());

    CancelWatch watch(report);
    std::vector<FoundEntry> kept;
    std::vector<uint64_t> offsets;  // in the work file
    uint64_t position = 0;
    while (position + 30 <= file.size) {
        const void *hit = memmem(file.data + position, size_t(file.size - position), "PK\x03\x04", 4);
        if (!hit)
            break;
        const uint64_t offset = uint64_t(static_cast<const uchar *>(hit) - file.data);
        std::optional<FoundEntry> entry = ReadEntryAt(file, offset, watch.poll);
        if (watch.cancelled || !watch.poll(double(offset) / double(file.size)))
            return ZipResult::Cancelled;
        if (!entry) {
            position = offset + 1;
            continue;
        }
        const QString name = QString::fromUtf8(entry->name);
        if (entry->intact) {
            offsets.push_back(work.Written());
            if (!work.Write(file.data + entry->offset, entry->end - entry->offset))
                return FromErrno(work.Error());
            Tell(report, QStringLiteral("Keeping ") + name);
            position = entry->end;
            kept.push_back(std::move(*entry));
        } else {
            Tell(report, QStringLiteral("Dropped ") + name + QStringLiteral(": ")
                             + QLatin1String(entry->refusal ? entry->refusal : "damaged"));
            // A damaged entry whose extent is sure is skipped as a whole: its
            // data may hold a zip of its own.
            position = entry->skipTo ? entry->skipTo : offset + 1;
        }
    }
    if (report.progress && !report.progress(1.0))
        return ZipResult::Cancelled;
    if (kept.empty())
        return ZipResult::InvalidStructure;

    // The kept entries get the records the old directory has for them, so
    // that the second pass keeps what they say.
    std::vector<CentralRecord> records = CentralRecords(file, 0);
    DropRecordsInside(records, kept);
    std::vector<const CentralRecord *> matched;
    for (const FoundEntry &e : kept)
        matched.push_back(RecordOf(records, e));
    const QByteArray directory = CentralDirectory(kept, offsets, work.Written(), matched);
    if (!work.Write(directory.constData(), uint64_t(directory.size())))
        return FromErrno(work.Error());
    file.file.unmap(const_cast<uchar *>(file.data));
    file.data = nullptr;
    if (const int error = work.Commit(path); error != 0)
        return FromErrno(error);
    return ZipResult::Ok;
}

int WriteCentralDirectory(const QString &path, const QString &workFolder, const RepairReport &report)
{
    MappedFile file;
    if (const int code = file.Open(path); code != ZipResult::Ok)
        return code;
    const QString folder = WorkFolderOr(workFolder, path);
    if (!QFileInfo(folder).isDir())
        return ZipResult::TempFileFailure;

    CancelWatch watch(report);
    std::vector<FoundEntry> entries;
    uint64_t position = 0;
    while (position < file.size) {
        if (!watch.poll(double(position) / double(file.size)))
            return ZipResult::Cancelled;
        if (file.SignatureAt(position, CentralHeaderSignature) || file.SignatureAt(position, EndRecordSignature)
            || file.SignatureAt(position, Zip64EndRecordSignature))
            break;  // the old directory: replaced
        const std::optional<FoundEntry> entry = ReadEntryAt(file, position, watch.poll);
        if (watch.cancelled)
            return ZipResult::Cancelled;
        if (!entry || !entry->intact)
            return ZipResult::InvalidStructure;
        entries.push_back(*entry);
        position = entry->end;
    }
    if (entries.empty())
        return ZipResult::InvalidStructure;

    WorkFile work(folder);
    if (!work.Created())
        return FromErrno(work.Error());
    std::vector<uint64_t> offsets;
    for (const FoundEntry &e : entries)
        offsets.push_back(e.offset);
    // What the old directory after the entries says of them is kept.
    const std::vector<CentralRecord> records = CentralRecords(file, position);
    std::vector<const CentralRecord *> matched;
    for (const FoundEntry &e : entries)
        matched.push_back(RecordOf(records, e));
    const QByteArray directory = CentralDirectory(entries, offsets, position, matched);
    if (!work.Write(file.data, position) || !work.Write(directory.constData(), uint64_t(directory.size())))
        return FromErrno(work.Error());
    if (report.progress && !report.progress(1.0))
        return ZipResult::Cancelled;
    file.file.unmap(const_cast<uchar *>(file.data));
    file.data = nullptr;
    if (const int error = work.Finish(path); error != 0)
        return FromErrno(error);
    // Only an archive that reads replaces the file.
    if (!ArchiveReads(work.Path(), entries))
        return ZipResult::InvalidStructure;
    if (const int error = work.Commit(path); error != 0)
        return FromErrno(error);
    return ZipResult::Ok;
}

int ReplaceWithRepairedCopy(const QString &copyPath, const QString &targetPath)
{
    const QByteArray copy = QFile::encodeName(copyPath);
    struct stat st {};
    if (stat(QFile::encodeName(targetPath).constData(), &st) == 0 && chmod(copy.constData(), st.st_mode & 07777) != 0)
        return errno;
    bool kept = false;
    return ReplaceWithWorkFile(copyPath, targetPath, &kept);
}

} // namespace zipengine
