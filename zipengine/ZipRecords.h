#pragma once
// The zip format's records, taken apart and put together the one way every
// reader of the program does it: little-endian fields read inside the bytes
// at hand, the fixed part of each record (local header, central header, end
// record, ZIP64 end record and locator, data descriptor), the extra fields
// and the search for the end record. Only the layouts live here; what a
// reader believes of a record (where the directory must lie, what a damaged
// field means) stays with the reader. Qt Core at most, no engine state: the
// contents window's reader links it on its own (library `zip_records`).
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace zipengine::records {

// ---- Little-endian fields -------------------------------------------------

inline uint16_t Le16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Le64(const unsigned char *p) { return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32); }

inline void PutLe16(char *p, uint64_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
inline void PutLe32(char *p, uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
inline void PutLe64(char *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void AppendLe16(QByteArray &out, uint64_t v);
void AppendLe32(QByteArray &out, uint64_t v);
void AppendLe64(QByteArray &out, uint64_t v);

// Bytes in memory (a buffer, a mapped file, a record's field). Every read
// is checked against their length: what lies outside reads as absent.
class Bytes {
public:
    Bytes() = default;
    Bytes(const void *data, uint64_t size) : data_(static_cast<const unsigned char *>(data)), size_(size) {}
    Bytes(QByteArrayView view) : Bytes(view.data(), uint64_t(view.size())) {}

    const unsigned char *data() const { return data_; }
    uint64_t size() const { return size_; }
    QByteArrayView view() const { return QByteArrayView(reinterpret_cast<const char *>(data_), qsizetype(size_)); }

    // Whether the `length` bytes from `at` lie inside.
    bool Holds(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }
    // The `length` bytes from `at`; empty when they do not all lie inside.
    Bytes Sub(uint64_t at, uint64_t length) const { return Holds(at, length) ? Bytes(data_ + at, length) : Bytes(); }
    // The bytes from `at` to the end; empty past it.
    Bytes From(uint64_t at) const { return at <= size_ ? Bytes(data_ + at, size_ - at) : Bytes(); }

    std::optional<uint16_t> U16(uint64_t at) const
    {
        return Holds(at, 2) ? std::optional<uint16_t>(Le16(data_ + at)) : std::nullopt;
    }
    std::optional<uint32_t> U32(uint64_t at) const
    {
        return Holds(at, 4) ? std::optional<uint32_t>(Le32(data_ + at)) : std::nullopt;
    }
    std::optional<uint64_t> U64(uint64_t at) const
    {
        return Holds(at, 8) ? std::optional<uint64_t>(Le64(data_ + at)) : std::nullopt;
    }
    // Whether the four bytes at `at` are the record signature `signature`.
    bool SignatureAt(uint64_t at, uint32_t signature) const { return Holds(at, 4) && Le32(data_ + at) == signature; }

private:
    const unsigned char *data_ = nullptr;
    uint64_t size_ = 0;
};

// ---- Signatures and saturated values --------------------------------------

constexpr uint32_t LocalHeaderSignature = 0x04034b50;      // PK\3\4
constexpr uint32_t CentralHeaderSignature = 0x02014b50;    // PK\1\2
constexpr uint32_t EndRecordSignature = 0x06054b50;        // PK\5\6
constexpr uint32_t Zip64EndRecordSignature = 0x06064b50;   // PK\6\6
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;     // PK\6\7
constexpr uint32_t DataDescriptorSignature = 0x08074b50;   // PK\7\8
// A split set's first part begins with the descriptor's signature; "PK00"
// marks a set that needed one part.
constexpr uint32_t SplitSignature = DataDescriptorSignature;
constexpr uint32_t OnePartSplitSignature = 0x30304b50;

// A 16- or 32-bit field that reads all ones leaves its value to ZIP64.
constexpr uint16_t Saturated16 = 0xFFFF;
constexpr uint32_t Saturated32 = 0xFFFFFFFFu;

// ---- Record layouts -------------------------------------------------------
// Each Read... checks the signature and that the fixed part lies inside
// `bytes` from `at`; the record's variable parts (name, extra field,
// comment) are the caller's to check against what holds them.

struct LocalHeader {
    static constexpr uint64_t Size = 30;
    uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0;
    uint16_t nameLength = 0, extraLength = 0;
    // The header with its name and extra field: where the data begins.
    uint64_t Length() const { return Size + uint64_t(nameLength) + extraLength; }
};
// The two header readers are inline: the directory walks read a header per
// entry and most use a few of its fields.
[[gnu::always_inline]] inline std::optional<LocalHeader> ReadLocalHeader(Bytes bytes, uint64_t at = 0)
{
    if (!bytes.Holds(at, LocalHeader::Size) || !bytes.SignatureAt(at, LocalHeaderSignature))
        return std::nullopt;
    const unsigned char *h = bytes.data() + at;
    LocalHeader r;
    r.versionNeeded = Le16(h + 4);
    r.flags = Le16(h + 6);
    r.method = Le16(h + 8);
    r.time = Le16(h + 10);
    r.date = Le16(h + 12);
    r.crc = Le32(h + 14);
    r.compressedSize = Le32(h + 18);
    r.size = Le32(h + 22);
    r.nameLength = Le16(h + 26);
    r.extraLength = Le16(h + 28);
    return r;
}
// The fixed part; the name and extra field are the caller's to append.
void AppendLocalHeader(QByteArray &out, const LocalHeader &header);

struct CentralHeader {
    static constexpr uint64_t Size = 46;
    // Where fields lie in the record, for those that rewrite them.
    static constexpr uint64_t ExtraLengthAt = 30, DiskStartAt = 34, LocalOffsetAt = 42;
    uint16_t madeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0, diskStart = 0, internal = 0;
    uint32_t external = 0, localOffset = 0;
    uint8_t System() const { return uint8_t(madeBy >> 8); }
    // The whole record: the fixed part, name, extra field and comment.
    uint64_t Length() const { return Size + uint64_t(nameLength) + extraLength + commentLength; }
};
[[gnu::always_inline]] inline std::optional<CentralHeader> ReadCentralHeader(Bytes bytes, uint64_t at = 0)
{
    if (!bytes.Holds(at, CentralHeader::Size) || !bytes.SignatureAt(at, CentralHeaderSignature))
        return std::nullopt;
    const unsigned char *h = bytes.data() + at;
    CentralHeader r;
    r.madeBy = Le16(h + 4);
    r.versionNeeded = Le16(h + 6);
    r.flags = Le16(h + 8);
    r.method = Le16(h + 10);
    r.time = Le16(h + 12);
    r.date = Le16(h + 14);
    r.crc = Le32(h + 16);
    r.compressedSize = Le32(h + 20);
    r.size = Le32(h + 24);
    r.nameLength = Le16(h + 28);
    r.extraLength = Le16(h + 30);
    r.commentLength = Le16(h + 32);
    r.diskStart = Le16(h + 34);
    r.internal = Le16(h + 36);
    r.external = Le32(h + 38);
    r.localOffset = Le32(h + 42);
    return r;
}
// The fixed part; the name, extra field and comment are the caller's to append.
void AppendCentralHeader(QByteArray &out, const CentralHeader &header);

struct EndRecord {
    static constexpr uint64_t Size = 22;
    uint16_t thisDisk = 0, directoryDisk = 0, entriesHere = 0, entries = 0;
    uint32_t directorySize = 0, directoryOffset = 0;
    uint16_t commentLength = 0;
};
std::optional<EndRecord> ReadEndRecord(Bytes bytes, uint64_t at = 0);
// The record followed by `comment` (its length is the comment's).
void AppendEndRecord(QByteArray &out, const EndRecord &record, QByteArrayView comment = {});

struct Zip64Locator {
    static constexpr uint64_t Size = 20;
    uint32_t recordDisk = 0;   // the part that holds the ZIP64 end record
    uint64_t recordOffset = 0; // where in that part
    uint32_t totalDisks = 0;
};
std::optional<Zip64Locator> ReadZip64Locator(Bytes bytes, uint64_t at = 0);
void AppendZip64Locator(QByteArray &out, const Zip64Locator &locator);

// The fixed part of the ZIP64 end of central directory record (writers put
// nothing after it).
struct Zip64EndRecord {
    static constexpr uint64_t Size = 56;
    uint64_t recordSize = 44;  // the record's length after this field
    uint16_t madeBy = 45, versionNeeded = 45;
    uint32_t thisDisk = 0, directoryDisk = 0;
    uint64_t entriesHere = 0, entries = 0, directorySize = 0, directoryOffset = 0;
};
std::optional<Zip64EndRecord> ReadZip64EndRecord(Bytes bytes, uint64_t at = 0);
void AppendZip64EndRecord(QByteArray &out, const Zip64EndRecord &record);

// What follows a single-part archive's central directory of `entries`
// entries and `size` bytes at `offset`: with `zip64`, the ZIP64 end record
// and its locator; then the end record, whose values are saturated where
// they do not fit, or all of them with `saturateAll` (and `zip64`).
void AppendDirectoryEnd(QByteArray &out, uint64_t entries, uint64_t size, uint64_t offset, bool zip64,
                        bool saturateAll = false);

// A data descriptor after an entry's data: with or without its signature,
// with 32-bit sizes or (ZIP64) 64-bit ones.
struct DataDescriptor {
    uint32_t crc = 0;
    uint64_t compressedSize = 0, size = 0;
    uint64_t length = 0;  // of the whole descriptor: 12, 16, 20 or 24 bytes
    static constexpr uint64_t LengthOf(bool signature, bool wide) { return (signature ? 4 : 0) + 4 + (wide ? 16 : 8); }
};
std::optional<DataDescriptor> ReadDataDescriptor(Bytes bytes, uint64_t at, bool signature, bool wide);

// ---- Extra fields -----------------------------------------------------------

constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t ExtendedTimeExtraId = 0x5455;
constexpr uint16_t UnicodePathExtraId = 0x7075;
constexpr uint16_t WinZipAesExtraId = 0x9901;

struct ExtraField {
    uint16_t id = 0;
    uint64_t at = 0;  // where its 4-byte header lies in the block
    Bytes data;       // after the header
};

// The records of an extra-field block, in order, as far as they are whole:
// the walk stops at a record whose length runs past the block, and at fewer
// than four bytes left. Nothing is ever read past the block.
class ExtraFields {
public:
    explicit ExtraFields(Bytes block) : block_(block) {}

    class Iterator {
    public:
        Iterator(Bytes block, uint64_t at) : block_(block), at_(at) { Settle(); }
        const ExtraField &operator*() const { return field_; }
        const ExtraField *operator->() const { return &field_; }
        Iterator &operator++()
        {
            at_ += 4 + field_.data.size();
            Settle();
            return *this;
        }
        bool operator==(const Iterator &other) const { return at_ == other.at_; }

    private:
        void Settle();
        Bytes block_;
        uint64_t at_;
        ExtraField field_;
    };
    Iterator begin() const { return Iterator(block_, 0); }
    Iterator end() const { return Iterator(block_, UINT64_MAX); }

    // How many bytes from the block's start are whole records.
    uint64_t WholeLength() const;
    // Whether the block is whole records to its last byte.
    bool Whole() const { return WholeLength() == block_.size(); }
    // The id of the record that runs past the block's end, where one does
    // (its four header bytes are there, its data is not).
    std::optional<uint16_t> CutRecordId() const;
    // The first whole record of that id.
    std::optional<ExtraField> Find(uint16_t id) const;

private:
    Bytes block_;
};

// Where the values of a ZIP64 extended information field (0x0001) lie in its
// data: each value whose fixed field is saturated, in the format's order
// (size, compressed size, local header offset: 8 bytes; disk start: 4).
// -1 for a value not asked for or that the field is too short to hold (and
// so every one after it); `complete` tells whether every asked one is there.
struct Zip64Slots {
    int64_t size = -1, compressedSize = -1, localOffset = -1, diskStart = -1;
    bool complete = true;
};
Zip64Slots FindZip64Slots(uint64_t dataLength, bool size, bool compressedSize, bool localOffset, bool diskStart = false);
// Reads those values into the ones given (null: not saturated, not asked):
// as many as the field holds; false when it holds fewer than asked.
bool ReadZip64Values(Bytes data, uint64_t *size, uint64_t *compressedSize, uint64_t *localOffset);

// CRC-32 as the zip format uses it.
uint32_t Crc32(Bytes bytes);

// The name the first Info-ZIP Unicode Path field (0x7075) among the whole
// records of `extra` gives, taken as libzip and Info-ZIP take it: version 1
// and the CRC-32 of `storedName`, the name it stands for. Empty when the
// first such field is not valid or there is none; the text is not checked
// to be UTF-8 here.
QByteArrayView UnicodePathName(Bytes extra, Bytes storedName);

// ---- The end record search ------------------------------------------------

constexpr uint64_t LongestComment = 0xFFFF;
// The end of a file that can hold its end record: the record and the
// longest comment the format allows.
constexpr uint64_t EndRecordSearchLength(uint64_t fileSize)
{
    return fileSize < EndRecord::Size + LongestComment ? fileSize : EndRecord::Size + LongestComment;
}

// How far an end record's comment may run for the record to count.
enum class CommentReach {
    FileEnd,    // exactly to the end of the file (what a writer leaves)
    InsideFile, // not past the end of the file
    Anywhere,   // not checked: every signature counts
};

struct FoundEndRecord {
    uint64_t at = 0;  // in the file
    EndRecord record;
};

// Every end record in `tail`, the last bytes of a file of `fileSize`
// bytes, the nearest to the end first, whose comment keeps to `reach`.
std::vector<FoundEndRecord> FindEndRecords(Bytes tail, uint64_t fileSize, CommentReach reach);

} // namespace zipengine::records
