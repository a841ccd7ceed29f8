#include "zipengine/ArchiveWriter.h"

#include "zipengine/ZipRecords.h"

#include <algorithm>

namespace zipengine {

namespace {

using namespace records;

constexpr uint16_t MadeByUnix = 63 | (3 << 8);  // libzip's version 6.3 on Unix
constexpr uint16_t Utf8Flag = 0x0800;
constexpr uint64_t Max32 = Saturated32;
// The largest data libzip deflates without a ZIP64 field in the local
// header: the most deflate can grow it to stays under 4 GB.
constexpr uint64_t LargestDeflatedWithoutZip64 = 4293656963u;
constexpr uint64_t ExtendedTimeLength = 4 + 5;
constexpr uint16_t FlagModificationTime = 1;

void AppendExtendedTime(QByteArray &out, time_t mtime)
{
    AppendLe16(out, ExtendedTimeExtraId);
    AppendLe16(out, 5);
    out.append(char(FlagModificationTime));
    AppendLe32(out, uint32_t(mtime));
}

// What follows a local or central header's fixed part: the name, the ZIP64
// field when `zip64Data` is given (libzip writes it even empty, for a size of
// exactly 4 GB - 1), and the time stamp, in the order libzip writes them.
void AppendNameAndExtras(QByteArray &out, const QByteArray &name, const QByteArray *zip64Data, time_t mtime)
{
    out.append(name);
    if (zip64Data) {
        AppendLe16(out, Zip64ExtraId);
        AppendLe16(out, uint64_t(zip64Data->size()));
        out.append(*zip64Data);
    }
    AppendExtendedTime(out, mtime);
}

} // namespace

bool ArchiveWriter::FlagsUtf8(QByteArrayView name)
{
    bool ascii = true;
    for (const char c : name)
        if (uchar(c) < 0x20 ? c != '\t' && c != '\r' && c != '\n' : uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return false;
    for (const char c : name)
        if (uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    // Strict UTF-8: no overlong form, surrogate or code point past U+10FFFF.
    return QString::fromUtf8(name).toUtf8() == name;
}

void ArchiveWriter::DosTime(time_t mtime, uint16_t *time, uint16_t *date)
{
    struct tm tm {};
    if (!localtime_r(&mtime, &tm)) {
        *date = (1 << 5) + 1;
        *time = 0;
        return;
    }
    if (tm.tm_year < 80)
        tm.tm_year = 80;
    *date = uint16_t(((tm.tm_year + 1900 - 1980) << 9) + ((tm.tm_mon + 1) << 5) + tm.tm_mday);
    *time = uint16_t((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
}

bool ArchiveWriter::Begin()
{
    begun_ = zip_source_begin_write(out_) == 0;
    return begun_;
}

bool ArchiveWriter::Put(const QByteArray &bytes)
{
    if (zip_source_write(out_, bytes.constData(), zip_uint64_t(bytes.size())) != zip_int64_t(bytes.size()))
        return false;
    position_ += uint64_t(bytes.size());
    return true;
}

bool ArchiveWriter::Write(const void *data, size_t length)
{
    if (length == 0)
        return true;
    if (zip_source_write(out_, data, length) != zip_int64_t(length))
        return false;
    position_ += length;
    return true;
}

// As libzip writes it: a ZIP64 field when forced (data that may grow past
// 4 GB) or when a size reaches 4 GB, and then both fixed sizes saturated.
void ArchiveWriter::LocalHeaderBytes(uint32_t crc, uint64_t compressed, uint64_t size)
{
    const bool reallyZip64 = size >= Max32 || compressed >= Max32;
    const bool zip64 = forceZip64_ || reallyZip64;
    QByteArray zip64Data;
    if (zip64 && (forceZip64_ || compressed > Max32 || size > Max32)) {
        AppendLe64(zip64Data, size);
        AppendLe64(zip64Data, compressed);
    }
    LocalHeader header;
    header.versionNeeded = VersionNeeded(forceZip64_ || reallyZip64);
    header.flags = utf8_ ? Utf8Flag : 0;
    header.method = uint16_t(entry_.method);
    header.time = dosTime_;
    header.date = dosDate_;
    header.crc = crc;
    if (reallyZip64) {
        header.compressedSize = Saturated32;
        header.size = Saturated32;
    } else {
        header.compressedSize = uint32_t(compressed);
        header.size = uint32_t(size);
    }
    header.nameLength = uint16_t(entry_.name.size());
    header.extraLength = uint16_t((zip64 ? 4 + zip64Data.size() : 0) + ExtendedTimeLength);
    // One buffer for every header: no allocation per entry.
    QByteArray &out = local_;
    out.resize(0);
    AppendLocalHeader(out, header);
    AppendNameAndExtras(out, entry_.name, zip64 ? &zip64Data : nullptr, entry_.mtime);
}

uint16_t ArchiveWriter::VersionNeeded(bool zip64) const
{
    if (zip64)
        return 45;
    return entry_.method == Method::Deflated || entry_.name.endsWith('/') ? 20 : 10;
}

bool ArchiveWriter::BeginEntry(const Entry &entry)
{
    if (entry.name.size() > 0xFFFF)
        return false;
    entry_ = entry;
    entryOffset_ = position_;
    DosTime(entry.mtime, &dosTime_, &dosDate_);
    utf8_ = FlagsUtf8(entry.name);
    forceZip64_ = entry.method == Method::Deflated && entry.size > LargestDeflatedWithoutZip64;
    LocalHeaderBytes(0, 0, entry.size);
    if (!Put(local_))
        return false;
    dataOffset_ = position_;
    return true;
}

bool ArchiveWriter::EndEntry(uint32_t crc, uint64_t size)
{
    const uint64_t compressed = position_ - dataOffset_;
    const uint64_t headerLength = dataOffset_ - entryOffset_;
    LocalHeaderBytes(crc, compressed, size);
    const QByteArray &local = local_;
    // libzip refuses an entry whose header would change its length.
    if (uint64_t(local.size()) != headerLength)
        return false;
    const uint64_t end = position_;
    if (zip_source_seek_write(out_, zip_int64_t(entryOffset_), SEEK_SET) != 0
        || zip_source_write(out_, local.constData(), zip_uint64_t(local.size())) != zip_int64_t(local.size())
        || zip_source_seek_write(out_, zip_int64_t(end), SEEK_SET) != 0)
        return false;

    // The central record, as libzip writes it: ZIP64 when a size or the
    // local header's offset reaches 4 GB.
    const uint64_t offset = entryOffset_;
    const bool zip64 = size >= Max32 || compressed >= Max32 || offset >= Max32;
    QByteArray zip64Data;
    if (zip64 && (compressed > Max32 || size > Max32 || offset > Max32)) {
        if (size >= Max32)
            AppendLe64(zip64Data, size);
        if (compressed >= Max32)
            AppendLe64(zip64Data, compressed);
        if (offset >= Max32)
            AppendLe64(zip64Data, offset);
    }
    CentralHeader header;
    header.madeBy = MadeByUnix;
    header.versionNeeded = VersionNeeded(forceZip64_ || zip64);
    header.flags = utf8_ ? Utf8Flag : 0;
    header.method = uint16_t(entry_.method);
    header.time = dosTime_;
    header.date = dosDate_;
    header.crc = crc;
    header.compressedSize = uint32_t(std::min(compressed, Max32));
    header.size = uint32_t(std::min(size, Max32));
    header.nameLength = uint16_t(entry_.name.size());
    header.extraLength = uint16_t((zip64 ? 4 + zip64Data.size() : 0) + ExtendedTimeLength);
    header.external = entry_.external;
    header.localOffset = uint32_t(std::min(offset, Max32));
    AppendCentralHeader(directory_, header);
    AppendNameAndExtras(directory_, entry_.name, zip64 ? &zip64Data : nullptr, entry_.mtime);
    if (zip64)
        zip64Directory_ = true;
    ++entries_;
    entry_.name = QByteArray();
    return true;
}

bool ArchiveWriter::Finish()
{
    const uint64_t offset = position_;
    if (!Put(directory_))
        return false;
    const uint64_t size = uint64_t(directory_.size());
    QByteArray().swap(directory_);
    QByteArray end;
    AppendDirectoryEnd(end, entries_, size, offset, zip64Directory_ || offset > Max32 || entries_ > 0xFFFF);
    if (!Put(end))
        return false;
    if (zip_source_commit_write(out_) != 0)
        return false;
    begun_ = false;
    return true;
}

void ArchiveWriter::Abandon()
{
    if (begun_)
        zip_source_rollback_write(out_);
    begun_ = false;
}

} // namespace zipengine
