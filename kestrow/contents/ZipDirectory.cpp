#include "kestrow/contents/ZipDirectory.h"

#include "kestrow/contents/EntryItems.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kestrow {

namespace {

// Inside ReadRecordSignature only: why four bytes are no record signature.
// Both end as the result -1.
enum SignatureFailure { NotPkCode = 32001, NotConsecutiveCode = 32002 };

// Record kinds, by n of "P", "K", n, n + 1.
constexpr qint16 CentralHeaderRecord = 1;
constexpr qint16 LocalHeaderRecord = 3;
constexpr qint16 EndRecord = 5;
constexpr qint16 SpanningMarker = 7;

// Fixed parts of the records, as the ZIP format lays them out.
constexpr qint64 CentralHeaderSize = 46;
constexpr qint64 EndRecordSize = 22;
constexpr qint64 LongestArchiveComment = 0xFFFF;
constexpr qint64 Zip64LocatorSize = 20;
constexpr qint64 Zip64EndRecordSize = 56;
// A directory header is only taken when at least this much of the file
// follows it: the header, a name and the end record.
constexpr qint64 LeastBytesAfterHeader = 67;

quint16 Le16(QByteArrayView b, qint64 at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 Le32(QByteArrayView b, qint64 at)
{
    return quint32(Le16(b, at)) | quint32(Le16(b, at + 2)) << 16;
}

quint64 Le64(QByteArrayView b, qint64 at)
{
    return quint64(Le32(b, at)) | quint64(Le32(b, at + 4)) << 32;
}

bool HasSignature(QByteArrayView b, qint64 at, char third, char fourth)
{
    return at >= 0 && at + 4 <= b.size() && b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == third
        && b[at + 3] == fourth;
}

// Where the central directory lies: from start up to end, where the end of
// central directory record (or the ZIP64 one) begins.
struct DirectoryPlace {
    qint64 start = 0;
    qint64 end = 0;
    qint64 entriesRecorded = 0;
    qint64 archiveCommentLength = 0;
};

// The place a ZIP64 end of central directory record gives, when the locator
// right before the end record at `endRecord` leads to one that agrees.
// An error code in `code` when the bytes cannot be read.
std::optional<DirectoryPlace> Zip64Place(ZipBytes &bytes, QByteArrayView locator, qint64 locatorAt, int *code)
{
    const quint64 recordAt = Le64(locator, 8);
    if (locatorAt < Zip64EndRecordSize || recordAt > quint64(locatorAt - Zip64EndRecordSize))
        return std::nullopt;
    QByteArrayView record;
    if (!bytes.read(qint64(recordAt), Zip64EndRecordSize, &record)) {
        *code = DeviceIoCode;
        return std::nullopt;
    }
    if (!HasSignature(record, 0, 6, 6))
        return std::nullopt;
    const quint64 count = Le64(record, 32);
    const quint64 size = Le64(record, 40);
    const quint64 start = Le64(record, 48);
    if (start > recordAt || size != recordAt - start)
        return std::nullopt;
    DirectoryPlace place;
    place.start = qint64(start);
    place.end = qint64(recordAt);
    place.entriesRecorded = qint64(std::min<quint64>(count, quint64(place.end - place.start) / CentralHeaderSize));
    return place;
}

// Finds the end of central directory record by searching back from the end
// of the file over the longest archive comment the format allows. A record is
// taken only when its comment reaches exactly to the end of the file and the
// directory it names ends right where the end record (or the ZIP64 end
// record) begins, so an end record quoted inside a comment is passed over.
// The nearest such record counts. 0, NoDirectoryOffsetCode, or an I/O code.
int FindDirectory(ZipBytes &bytes, DirectoryPlace *place)
{
    const qint64 length = bytes.size();
    if (length < EndRecordSize)
        return NoDirectoryOffsetCode;
    const qint64 tailStart = std::max<qint64>(0, length - EndRecordSize - LongestArchiveComment);
    QByteArrayView view;
    if (!bytes.read(tailStart, length - tailStart, &view))
        return DeviceIoCode;
    // Later reads may reuse the buffer behind the view.
    const QByteArray tail = view.toByteArray();
    for (qint64 at = tail.size() - EndRecordSize; at >= 0; --at) {
        if (!HasSignature(tail, at, 5, 6))
            continue;
        const qint64 endRecordAt = tailStart + at;
        const qint64 commentLength = Le16(tail, at + 20);
        if (endRecordAt + EndRecordSize + commentLength != length)
            continue;
        const qint64 locatorAt = endRecordAt - Zip64LocatorSize;
        if (locatorAt >= 0) {
            QByteArrayView locator;
            if (!bytes.read(locatorAt, Zip64LocatorSize, &locator))
                return DeviceIoCode;
            if (HasSignature(locator, 0, 6, 7)) {
                int code = ReadingSucceeded;
                const std::optional<DirectoryPlace> zip64 = Zip64Place(bytes, locator.toByteArray(), locatorAt, &code);
                if (code != ReadingSucceeded)
                    return code;
                if (zip64) {
                    *place = *zip64;
                    place->archiveCommentLength = commentLength;
                    return ReadingSucceeded;
                }
                continue;
            }
        }
        // 0xFFFFFFFF in these fields means "see the ZIP64 record", which is missing here.
        const quint32 size = Le32(tail, at + 12);
        const quint32 start = Le32(tail, at + 16);
        if (start == 0xFFFFFFFFu || size == 0xFFFFFFFFu || qint64(start) + qint64(size) != endRecordAt)
            continue;
        place->start = start;
        place->end = endRecordAt;
        place->entriesRecorded = std::min<qint64>(Le16(tail, at + 10), size / CentralHeaderSize);
        place->archiveCommentLength = commentLength;
        return ReadingSucceeded;
    }
    return NoDirectoryOffsetCode;
}

// The extra fields that nearly every zip writer adds and that say nothing
// about the kind of archive.
bool IsUsualExtraField(quint16 id)
{
    switch (id) {
    case 0x0001:  // ZIP64 sizes and offsets
    case 0x000a:  // NTFS time stamps
    case 0x5455:  // extended time stamp
    case 0x5855:  // Info-ZIP Unix, old form
    case 0x7875:  // Info-ZIP Unix user and group
    case 0x7075:  // Info-ZIP Unicode path
    case 0x6375:  // Info-ZIP Unicode comment
        return true;
    default:
        return false;
    }
}

// True when the extra field block holds a field of another kind. Bytes at its
// end too short to form a field are not one.
bool HasUnusualExtraField(QByteArrayView extra)
{
    qint64 at = 0;
    while (extra.size() - at >= 4) {
        if (!IsUsualExtraField(Le16(extra, at)))
            return true;
        at += 4 + Le16(extra, at + 2);
    }
    return false;
}

struct LastHeader {
    qint64 extraAt = 0;
    qint64 extraLength = 0;
    qint64 commentLength = 0;
};

// The walk over the directory headers; 0 or the code it failed with.
int WalkDirectory(ZipBytes &bytes, const DirectoryPlace &place, ZipDirectoryReading *reading,
                  std::optional<LastHeader> *last)
{
    const qint64 length = bytes.size();
    qsizetype longestItem = 0;
    reading->entryItems.reserve(qsizetype(place.entriesRecorded));
    qint64 p = place.start;
    while (p != place.end) {
        const qint16 n = ReadRecordSignature(bytes, p);
        if (n == EndRecord)
            break;
        if (n != CentralHeaderRecord)
            return UnexpectedRecordCode;
        if (length - p < LeastBytesAfterHeader)
            return HeaderPastEndCode;
        QByteArrayView header;
        if (!bytes.read(p, CentralHeaderSize, &header))
            return DeviceIoCode;
        const NameCharset charset = EntryNameCharset(Le16(header, 8), Le16(header, 4));
        const qint64 nameLength = Le16(header, 28);
        const qint64 extraLength = Le16(header, 30);
        const qint64 commentLength = Le16(header, 32);
        const qint64 next = p + CentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > place.end)
            return HeaderPastEndCode;
        QByteArrayView name;
        if (!bytes.read(p + CentralHeaderSize, nameLength, &name))
            return DeviceIoCode;
        QString item;
        if (!MakeEntryItem(name, charset, &item))
            return UnlistableNameCode;
        longestItem = std::max(longestItem, item.size());
        reading->entryItems.append(std::move(item));
        *last = LastHeader{p + CentralHeaderSize + nameLength, extraLength, commentLength};
        p = next;
    }
    reading->entryCount = reading->entryItems.size();
    reading->columns = EntryListColumns(longestItem, reading->entryCount > 0);
    return ReadingSucceeded;
}

int ReadDirectory(ZipBytes &bytes, ZipDirectoryReading *reading)
{
    const qint16 first = ReadRecordSignature(bytes, 0);
    if (first == SpanningMarker)
        reading->zipType = ZipTypeMultiVolume;
    else if (first == LocalHeaderRecord)
        reading->zipType = ZipTypeNormal;

    DirectoryPlace place;
    if (const int code = FindDirectory(bytes, &place))
        return code;
    std::optional<LastHeader> last;
    if (const int code = WalkDirectory(bytes, place, reading, &last))
        return code;

    if (reading->zipType == ZipTypeMultiVolume)
        return ReadingSucceeded;
    if ((last && last->commentLength > 0) || place.archiveCommentLength > 0)
        reading->zipType = ZipTypeCommented;
    if (last && last->extraLength > 0) {
        QByteArrayView extra;
        if (!bytes.read(last->extraAt, last->extraLength, &extra))
            return DeviceIoCode;
        if (HasUnusualExtraField(extra))
            reading->zipType = ZipTypeAvCoded;
    }
    return ReadingSucceeded;
}

void Fail(ZipDirectoryReading *reading, int code)
{
    reading->failureCode = code;
    reading->entryCount = 0;
    reading->entryItems.clear();
    reading->columns = 0;
    if (code < NoDirectoryOffsetCode) {
        reading->zipType.clear();
        reading->messageText = GeneralFileErrorText;
    } else if (reading->zipType != ZipTypeMultiVolume) {
        reading->zipType = ZipTypeUnknown;
        reading->messageText = NoContentsTableText;
    }
    if (!reading->messageText.isEmpty())
        reading->messageTitle = ZipReadingTitle;
}

} // namespace

qint16 ReadRecordSignature(QByteArrayView bytes, qint64 position)
{
    if (position < 0 || position > bytes.size() - 4)
        return -1;
    int failure = 0;
    if (bytes[position] != 'P' || bytes[position + 1] != 'K')
        failure = NotPkCode;
    else if (quint8(bytes[position + 3]) != quint8(bytes[position + 2]) + 1)
        failure = NotConsecutiveCode;
    return failure ? qint16(-1) : qint16(quint8(bytes[position + 2]));
}

qint16 ReadRecordSignature(ZipBytes &bytes, qint64 position)
{
    QByteArrayView four;
    if (position < 0 || position > bytes.size() - 4 || !bytes.read(position, 4, &four))
        return -1;
    return ReadRecordSignature(four, 0);
}

ZipDirectoryReading ReadZipDirectory(ZipBytes &bytes, const QString &zipType)
{
    ZipDirectoryReading reading;
    reading.zipType = zipType;
    if (const int code = ReadDirectory(bytes, &reading))
        Fail(&reading, code);
    return reading;
}

ZipDirectoryReading ReadZipDirectory(const QString &zipPath, const QString &zipType)
{
    FileZipBytes file(zipPath);
    if (!file.open()) {
        ZipDirectoryReading reading;
        reading.zipType = zipType;
        Fail(&reading, QFileInfo::exists(zipPath) ? FileAccessCode : FileNotFoundCode);
        return reading;
    }
    ZipDirectoryReading reading = ReadZipDirectory(file, zipType);
    file.close();
    return reading;
}

} // namespace kestrow
