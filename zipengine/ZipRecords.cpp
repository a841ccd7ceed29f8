/*
 * Turns the fixed records of a zip archive into little-endian bytes and back. The append functions
 * add one record to the end of a buffer and leave names, extra fields and file data to the caller,
 * so the order of calls is the layout of the archive. The readers check bounds and signature
 * before they take a field, and return nothing when either fails; they do not judge whether the
 * offsets and counts they return make sense. Extra field blocks are walked record by record up to
 * the first one that does not fit.
 */
#include "zipengine/ZipRecords.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zipengine::records {

// The value arrives as 64 bits but only two bytes are appended, so a caller with a larger one must
// cap it first, as AppendDirectoryEnd does.
void AppendLe16(QByteArray &out, uint64_t v)
{
    char b[2];
    PutLe16(b, v);
    out.append(b, 2);
}

void AppendLe32(QByteArray &out, uint64_t v)
{
    char b[4];
    PutLe32(b, v);
    out.append(b, 4);
}

void AppendLe64(QByteArray &out, uint64_t v)
{
    char b[8];
    PutLe64(b, v);
    out.append(b, 8);
}

// Adds 30 bytes. The name and then the extra field must follow at once, with exactly the lengths
// given in the header, or a reader looks for the data in the wrong place.
void AppendLocalHeader(QByteArray &out, const LocalHeader &header)
{
    AppendLe32(out, LocalHeaderSignature);
    AppendLe16(out, header.versionNeeded);
    AppendLe16(out, header.flags);
    AppendLe16(out, header.method);
    AppendLe16(out, header.time);
    AppendLe16(out, header.date);
    AppendLe32(out, header.crc);
    AppendLe32(out, header.compressedSize);
    AppendLe32(out, header.size);
    AppendLe16(out, header.nameLength);
    AppendLe16(out, header.extraLength);
}

// Adds 46 bytes, with localOffset last at byte 42; name, extra field and comment follow in that
// order.
void AppendCentralHeader(QByteArray &out, const CentralHeader &header)
{
    AppendLe32(out, CentralHeaderSignature);
    AppendLe16(out, header.madeBy);
    AppendLe16(out, header.versionNeeded);
    AppendLe16(out, header.flags);
    AppendLe16(out, header.method);
    AppendLe16(out, header.time);
    AppendLe16(out, header.date);
    AppendLe32(out, header.crc);
    AppendLe32(out, header.compressedSize);
    AppendLe32(out, header.size);
    AppendLe16(out, header.nameLength);
    AppendLe16(out, header.extraLength);
    AppendLe16(out, header.commentLength);
    AppendLe16(out, header.diskStart);
    AppendLe16(out, header.internal);
    AppendLe32(out, header.external);
    AppendLe32(out, header.localOffset);
}

// Saturated counts and offsets come back as stored, and commentLength is not checked against the
// bytes that follow; FindEndRecords does that.
std::optional<EndRecord> ReadEndRecord(Bytes bytes, uint64_t at)
{
    if (!bytes.Holds(at, EndRecord::Size) || !bytes.SignatureAt(at, EndRecordSignature))
        return std::nullopt;
    const unsigned char *e = bytes.data() + at;
    EndRecord r;
    r.thisDisk = Le16(e + 4);
    r.directoryDisk = Le16(e + 6);
    r.entriesHere = Le16(e + 8);
    r.entries = Le16(e + 10);
    r.directorySize = Le32(e + 12);
    r.directoryOffset = Le32(e + 16);
    r.commentLength = Le16(e + 20);
    return r;
}

void AppendEndRecord(QByteArray &out, const EndRecord &record, QByteArrayView comment)
{
    AppendLe32(out, EndRecordSignature);
    AppendLe16(out, record.thisDisk);
    AppendLe16(out, record.directoryDisk);
    AppendLe16(out, record.entriesHere);
    AppendLe16(out, record.entries);
    AppendLe32(out, record.directorySize);
    AppendLe32(out, record.directoryOffset);
    // The length comes from the comment itself; record.commentLength is ignored, so the two cannot
    // disagree.
    AppendLe16(out, uint64_t(comment.size()));
    out.append(comment);
}

std::optional<Zip64Locator> ReadZip64Locator(Bytes bytes, uint64_t at)
{
    if (!bytes.Holds(at, Zip64Locator::Size) || !bytes.SignatureAt(at, Zip64LocatorSignature))
        return std::nullopt;
    const unsigned char *l = bytes.data() + at;
    Zip64Locator r;
    r.recordDisk = Le32(l + 4);
    r.recordOffset = Le64(l + 8);
    r.totalDisks = Le32(l + 16);
    return r;
}

void AppendZip64Locator(QByteArray &out, const Zip64Locator &locator)
{
    AppendLe32(out, Zip64LocatorSignature);
    AppendLe32(out, locator.recordDisk);
    AppendLe64(out, locator.recordOffset);
    AppendLe32(out, locator.totalDisks);
}

// Reads only the 56 fixed bytes; recordSize is returned without being compared with what follows.
std::optional<Zip64EndRecord> ReadZip64EndRecord(Bytes bytes, uint64_t at)
{
    if (!bytes.Holds(at, Zip64EndRecord::Size) || !bytes.SignatureAt(at, Zip64EndRecordSignature))
        return std::nullopt;
    const unsigned char *z = bytes.data() + at;
    Zip64EndRecord r;
    r.recordSize = Le64(z + 4);
    r.madeBy = Le16(z + 12);
    r.versionNeeded = Le16(z + 14);
    r.thisDisk = Le32(z + 16);
    r.directoryDisk = Le32(z + 20);
    r.entriesHere = Le64(z + 24);
    r.entries = Le64(z + 32);
    r.directorySize = Le64(z + 40);
    r.directoryOffset = Le64(z + 48);
    return r;
}

// Must be called right after the last directory entry is written: the locator gives offset + size
// as the place of the Zip64 record, which is where it then lands. With 70000 entries and zip64
// set, the Zip64 record holds 70000 and the short one 65535. Without zip64 the capped value is all
// that is stored, so the caller must set it when a number does not fit.
void AppendDirectoryEnd(QByteArray &out, uint64_t entries, uint64_t size, uint64_t offset, bool zip64,
                        bool saturateAll)
{
    if (zip64) {
        Zip64EndRecord z64;
        z64.entriesHere = z64.entries = entries;
        z64.directorySize = size;
        z64.directoryOffset = offset;
        AppendZip64EndRecord(out, z64);
        AppendZip64Locator(out, Zip64Locator{0, offset + size, 1});
    }
    const bool saturated = zip64 && saturateAll;
    EndRecord end;
    end.entriesHere = end.entries = saturated ? Saturated16 : uint16_t(std::min<uint64_t>(entries, Saturated16));
    end.directorySize = saturated ? Saturated32 : uint32_t(std::min<uint64_t>(size, Saturated32));
    end.directoryOffset = saturated ? Saturated32 : uint32_t(std::min<uint64_t>(offset, Saturated32));
    AppendEndRecord(out, end);
}

void AppendZip64EndRecord(QByteArray &out, const Zip64EndRecord &record)
{
    AppendLe32(out, Zip64EndRecordSignature);
    AppendLe64(out, record.recordSize);
    AppendLe16(out, record.madeBy);
    AppendLe16(out, record.versionNeeded);
    AppendLe32(out, record.thisDisk);
    AppendLe32(out, record.directoryDisk);
    AppendLe64(out, record.entriesHere);
    AppendLe64(out, record.entries);
    AppendLe64(out, record.directorySize);
    AppendLe64(out, record.directoryOffset);
}

// The caller must know both the signature and the width, as nothing here detects them. With both
// set, size is read at byte 4 + 12 = 16 and the descriptor ends at 24.
std::optional<DataDescriptor> ReadDataDescriptor(Bytes bytes, uint64_t at, bool signature, bool wide)
{
    const uint64_t length = DataDescriptor::LengthOf(signature, wide);
    if (!bytes.Holds(at, length) || (signature && !bytes.SignatureAt(at, DataDescriptorSignature)))
        return std::nullopt;
    const unsigned char *p = bytes.data() + at + (signature ? 4 : 0);
    DataDescriptor d;
    d.crc = Le32(p);
    d.compressedSize = wide ? Le64(p + 4) : Le32(p + 4);
    d.size = wide ? Le64(p + 12) : Le32(p + 8);
    d.length = length;
    return d;
}

// Loads the record at at_, or sets at_ to UINT64_MAX, the end mark. Testing at_ > size first keeps
// the unsigned subtraction from wrapping. In a 10-byte block a first record claiming 7 bytes ends
// the walk, since only 6 follow its header.
void ExtraFields::Iterator::Settle()
{
    if (at_ == UINT64_MAX)
        return;
    const uint64_t size = block_.size();
    if (at_ > size || size - at_ < 4) {
        at_ = UINT64_MAX;
        return;
    }
    const uint64_t length = Le16(block_.data() + at_ + 2);
    if (length > size - at_ - 4) {
        at_ = UINT64_MAX;
        return;
    }
    field_.id = Le16(block_.data() + at_);
    field_.at = at_;
    field_.data = Bytes(block_.data() + at_ + 4, length);
}

// Since each length is checked before it is added, at never passes the block's end and the
// subtractions cannot wrap.
uint64_t ExtraFields::WholeLength() const
{
    uint64_t at = 0;
    while (block_.size() - at >= 4) {
        const uint64_t length = Le16(block_.data() + at + 2);
        if (length > block_.size() - at - 4)
            break;
        at += 4 + length;
    }
    return at;
}

// WholeLength stops with four or more bytes left only when a record claims more data than remains,
// so those bytes start with its id. A shorter rest holds no full header and gives nothing.
std::optional<uint16_t> ExtraFields::CutRecordId() const
{
    const uint64_t whole = WholeLength();
    if (block_.size() - whole < 4)
        return std::nullopt;
    return Le16(block_.data() + whole);
}

// With duplicate ids the first record wins; one behind a cut record is not found.
std::optional<ExtraField> ExtraFields::Find(uint16_t id) const
{
    for (const ExtraField &field : *this)
        if (field.id == id)
            return field;
    return std::nullopt;
}

// The values carry no tags: only those asked for are present, packed in this fixed order. With 16
// bytes and size and localOffset asked, they lie at 0 and 8.
Zip64Slots FindZip64Slots(uint64_t dataLength, bool size, bool compressedSize, bool localOffset, bool diskStart)
{
    Zip64Slots where;
    uint64_t at = 0;
    const auto place = [&](bool asked, uint64_t width, int64_t &slot) {
        if (!asked)
            return;
        if (where.complete && width <= dataLength - at) {
            slot = int64_t(at);
            // After one value is missing, later ones are not placed even if they would fit: in 12
            // bytes with both sizes and diskStart asked, the last 4 bytes belong to a cut
            // compressedSize.
            at += width;
        } else {
            where.complete = false;
        }
    };
    place(size, 8, where.size);
    place(compressedSize, 8, where.compressedSize);
    place(localOffset, 8, where.localOffset);
    place(diskStart, 4, where.diskStart);
    return where;
}

// A null pointer means the value is not asked for. On false, values ahead of the gap have already
// been overwritten, so the caller must check the result before using them.
bool ReadZip64Values(Bytes data, uint64_t *size, uint64_t *compressedSize, uint64_t *localOffset)
{
    const Zip64Slots where = FindZip64Slots(data.size(), size, compressedSize, localOffset);
    if (where.size >= 0)
        *size = Le64(data.data() + where.size);
    if (where.compressedSize >= 0)
        *compressedSize = Le64(data.data() + where.compressedSize);
    if (where.localOffset >= 0)
        *localOffset = Le64(data.data() + where.localOffset);
    return where.complete;
}

uint32_t Crc32(Bytes bytes)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end is part of zip's CRC-32; empty input gives
    // 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < bytes.size(); ++i)
        crc = table[(crc ^ bytes.data()[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The field holds a version byte, the CRC of the stored name, then the Unicode name. A CRC
// mismatch means the stored name was changed without the field, so the field is ignored. The view
// points into extra, which must outlive it.
QByteArrayView UnicodePathName(Bytes extra, Bytes storedName)
{
    const std::optional<ExtraField> field = ExtraFields(extra).Find(UnicodePathExtraId);
    if (!field || field->data.size() < 5 || field->data.data()[0] != 1
        || Le32(field->data.data() + 1) != Crc32(storedName))
        return {};
    return field->data.From(5).view();
}

// The tail must be the file's last bytes; records come back with the one nearest the end first.
std::vector<FoundEndRecord> FindEndRecords(Bytes tail, uint64_t fileSize, CommentReach reach)
{
    std::vector<FoundEndRecord> found;
    if (tail.size() < EndRecord::Size || tail.size() > fileSize)
        return found;
    const uint64_t tailStart = fileSize - tail.size();
    // Candidates start in [0, before); each "P" is found by memrchr, which
    // passes over the bytes between much faster than a loop does.
    for (uint64_t before = tail.size() - EndRecord::Size + 1; before > 0;) {
        const void *hit = memrchr(tail.data(), 'P', size_t(before));
        if (!hit)
            break;
        const uint64_t i = uint64_t(static_cast<const unsigned char *>(hit) - tail.data());
        // The next search ends just before this hit, so the loop always moves towards the start.
        before = i;
        const unsigned char *p = tail.data() + i;
        if (p[1] != 'K' || p[2] != 5 || p[3] != 6)
            continue;
        // The signature was just matched and the loop's bound leaves room for a whole record, so
        // the result is used without a test.
        const std::optional<EndRecord> record = ReadEndRecord(tail, i);
        const uint64_t commentEnd = tailStart + i + EndRecord::Size + record->commentLength;
        if ((reach == CommentReach::FileEnd && commentEnd != fileSize)
            || (reach == CommentReach::InsideFile && commentEnd > fileSize))
            continue;
        found.push_back({tailStart + i, *record});
    }
    return found;
}

} // namespace zipengine::records
