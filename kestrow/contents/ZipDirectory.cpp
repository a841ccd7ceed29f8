#include "kestrow/contents/ZipDirectory.h"

#include "kestrow/contents/EntryItems.h"
#include "zipengine/ZipRecords.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kestrow {

namespace {

namespace records = zipengine::records;

// Inside ReadRecordSignature only: why four bytes are no record signature.
// Both end as the result -1.
enum SignatureFailure { NotPkCode = 32001, NotConsecutiveCode = 32002 };

// Record kinds, by n of "P", "K", n, n + 1.
constexpr qint16 CentralHeaderRecord = 1;
constexpr qint16 LocalHeaderRecord = 3;
constexpr qint16 EndRecord = 5;
constexpr qint16 SpanningMarker = 7;

// A directory header is only taken when at least this much of the file
// follows it: the header, a name and the end record.
constexpr qint64 LeastBytesAfterHeader = 67;

// Where the central directory lies: from start up to end, where the end of
// central directory record (or the ZIP64 one) begins.
struct DirectoryPlace {
    qint64 start = 0;
    qint64 end = 0;
    qint64 entriesRecorded = 0;
    qint64 archiveCommentLength = 0;
    qint64 lastDisk = 0;  // the number of the part that holds the end record
};

// Where the part numbered `disk` begins in the bytes, for a set whose end
// record lies on part `lastDisk`: the bytes end with that part. -1 when the
// bytes do not hold that part.
qint64 DiskStart(const ZipBytes &bytes, qint64 disk, qint64 lastDisk)
{
    const qint64 part = disk - lastDisk + bytes.partCount() - 1;
    return disk > lastDisk || part < 0 ? -1 : bytes.partStart(part);
}

// The place a ZIP64 end of central directory record gives, when the locator
// right before the end record leads to one that agrees.
// An error code in `code` when the bytes cannot be read.
std::optional<DirectoryPlace> Zip64Place(ZipBytes &bytes, const records::Zip64Locator &locator, qint64 locatorAt,
                                         int *code)
{
    // Some writers count no part at all in an archive of one.
    const qint64 lastDisk = std::max<qint64>(locator.totalDisks, 1) - 1;
    const qint64 recordBase = DiskStart(bytes, locator.recordDisk, lastDisk);
    const qint64 room = locatorAt - qint64(records::Zip64EndRecord::Size) - recordBase;
    if (recordBase < 0 || room < 0 || locator.recordOffset > quint64(room))
        return std::nullopt;
    const quint64 recordAt = quint64(recordBase) + locator.recordOffset;
    QByteArrayView view;
    if (!bytes.read(qint64(recordAt), records::Zip64EndRecord::Size, &view)) {
        *code = DeviceIoCode;
        return std::nullopt;
    }
    const std::optional<records::Zip64EndRecord> record = records::ReadZip64EndRecord(view);
    if (!record)
        return std::nullopt;
    const qint64 startBase = DiskStart(bytes, record->directoryDisk, lastDisk);
    const quint64 offset = record->directoryOffset;
    if (startBase < 0 || offset > recordAt - quint64(startBase))
        return std::nullopt;
    const quint64 start = quint64(startBase) + offset;
    if (record->directorySize != recordAt - start)
        return std::nullopt;
    DirectoryPlace place;
    place.start = qint64(start);
    place.end = qint64(recordAt);
    place.entriesRecorded = qint64(
        std::min<quint64>(record->entries, quint64(place.end - place.start) / records::CentralHeader::Size));
    place.lastDisk = lastDisk;
    return place;
}

// Finds the end of central directory record by searching back from the end
// of the file over the longest archive comment the format allows. A record is
// taken only when its comment reaches exactly to the end of the file and the
// directory it names ends right where the end record (or the ZIP64 end
// record) begins, so an end record quoted inside a comment is passed over.
// The nearest such record counts. Offsets count from the part they name
// (a split archive's parts, read one after the other). 0,
// NoDirectoryOffsetCode, or an I/O code.
int FindDirectory(ZipBytes &bytes, DirectoryPlace *place)
{
    const qint64 length = bytes.size();
    if (length < qint64(records::EndRecord::Size))
        return NoDirectoryOffsetCode;
    const qint64 tailStart = length - qint64(records::EndRecordSearchLength(quint64(length)));
    QByteArrayView view;
    if (!bytes.read(tailStart, length - tailStart, &view))
        return DeviceIoCode;
    // Later reads may reuse the buffer behind the view.
    const QByteArray tail = view.toByteArray();
    for (const records::FoundEndRecord &found :
         records::FindEndRecords(QByteArrayView(tail), quint64(length), records::CommentReach::FileEnd)) {
        const qint64 endRecordAt = qint64(found.at);
        const records::EndRecord &end = found.record;
        const qint64 locatorAt = endRecordAt - qint64(records::Zip64Locator::Size);
        if (locatorAt >= 0) {
            QByteArrayView locatorBytes;
            if (!bytes.read(locatorAt, records::Zip64Locator::Size, &locatorBytes))
                return DeviceIoCode;
            if (const std::optional<records::Zip64Locator> locator = records::ReadZip64Locator(locatorBytes)) {
                int code = ReadingSucceeded;
                const std::optional<DirectoryPlace> zip64 = Zip64Place(bytes, *locator, locatorAt, &code);
                if (code != ReadingSucceeded)
                    return code;
                if (zip64) {
                    *place = *zip64;
                    place->archiveCommentLength = end.commentLength;
                    return ReadingSucceeded;
                }
                continue;
            }
        }
        // Saturated fields mean "see the ZIP64 record", which is missing here.
        const qint64 lastDisk = end.thisDisk;
        const qint64 base = DiskStart(bytes, end.directoryDisk, lastDisk);
        const quint32 size = end.directorySize;
        const quint32 start = end.directoryOffset;
        if (base < 0 || start == records::Saturated32 || size == records::Saturated32
            || base + qint64(start) + qint64(size) != endRecordAt)
            continue;
        place->start = base + start;
        place->end = endRecordAt;
        place->entriesRecorded = std::min<qint64>(end.entries, size / records::CentralHeader::Size);
        place->archiveCommentLength = end.commentLength;
        place->lastDisk = lastDisk;
        return ReadingSucceeded;
    }
    return NoDirectoryOffsetCode;
}

// The number of the part the end record at the end of the file names (0
// for an archive of one part), or -1 when there is none to read.
qint64 LastDiskNumber(ZipBytes &bytes)
{
    const qint64 length = bytes.size();
    if (length < qint64(records::EndRecord::Size))
        return -1;
    const qint64 tailStart = length - qint64(records::EndRecordSearchLength(quint64(length)));
    QByteArrayView tail;
    if (!bytes.read(tailStart, length - tailStart, &tail))
        return -1;
    const std::vector<records::FoundEndRecord> found =
        records::FindEndRecords(tail, quint64(length), records::CommentReach::FileEnd);
    return found.empty() ? -1 : found.front().record.thisDisk;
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

// True when the extra field block holds a field of another kind, a record
// cut off by the block's end too. Bytes at its end too short to form a field
// are not one.
bool HasUnusualExtraField(QByteArrayView extra)
{
    const records::ExtraFields fields{records::Bytes(extra)};
    for (const records::ExtraField &field : fields)
        if (!IsUsualExtraField(field.id))
            return true;
    const std::optional<quint16> cut = fields.CutRecordId();
    return cut && !IsUsualExtraField(*cut);
}

// The name an Info-ZIP Unicode Path field in `extra` gives the entry, where
// it is valid and UTF-8. Empty when there is none.
QByteArray UnicodePathName(QByteArrayView extra, QByteArrayView storedName)
{
    const QByteArrayView name = records::UnicodePathName(extra, storedName);
    return !name.isEmpty() && IsUtf8(name) ? name.toByteArray() : QByteArray();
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
    // The names lie in the directory: it holds more bytes than they do.
    reading->entryNames.reserve(qsizetype(place.entriesRecorded), qsizetype(place.end - place.start));
    qint64 p = place.start;
    while (p != place.end) {
        const qint16 n = ReadRecordSignature(bytes, p);
        if (n == EndRecord)
            break;
        if (n != CentralHeaderRecord)
            return UnexpectedRecordCode;
        if (length - p < LeastBytesAfterHeader)
            return HeaderPastEndCode;
        QByteArrayView headerBytes;
        if (!bytes.read(p, records::CentralHeader::Size, &headerBytes))
            return DeviceIoCode;
        const std::optional<records::CentralHeader> header = records::ReadCentralHeader(headerBytes);
        if (!header)
            return UnexpectedRecordCode;
        const NameCharset charset = EntryNameCharset(header->flags, header->madeBy);
        const qint64 nameLength = header->nameLength;
        const qint64 extraLength = header->extraLength;
        const qint64 commentLength = header->commentLength;
        const qint64 next = p + qint64(header->Length());
        if (next > place.end)
            return HeaderPastEndCode;
        // The name and its extra field, read together.
        QByteArrayView nameAndExtra;
        if (!bytes.read(p + qint64(records::CentralHeader::Size), nameLength + extraLength, &nameAndExtra))
            return DeviceIoCode;
        const QByteArrayView stored = nameAndExtra.first(nameLength);
        const QByteArray unicode = extraLength > 0 ? UnicodePathName(nameAndExtra.sliced(nameLength), stored) : QByteArray();
        QString item = unicode.isEmpty() ? MakeEntryItem(stored, charset) : MakeEntryItem(unicode, NameCharset::Utf8);
        longestItem = std::max(longestItem, item.size());
        reading->entryItems.append(std::move(item));
        reading->entryNames.append(unicode.isEmpty() ? stored : QByteArrayView(unicode));
        *last = LastHeader{p + qint64(records::CentralHeader::Size) + nameLength, extraLength, commentLength};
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
    // The end record of a split archive lies on its last part.
    if (place.lastDisk > 0)
        reading->zipType = ZipTypeMultiVolume;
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
    reading->entryNames.clear();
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

QStringList ZipFileParts(const QString &zipPath)
{
    const QFileInfo info(zipPath);
    const QString name = info.fileName();
    const QDir folder = info.dir();
    // 7-Zip's volumes: name.001, name.002, ... are one archive cut in pieces.
    if (name.endsWith(QLatin1String(".001"))) {
        const QString stem = zipPath.left(zipPath.size() - 3);
        QStringList parts{zipPath};
        for (int number = 2; number < 100000; ++number) {
            const QString part = stem + QString::number(number).rightJustified(3, u'0');
            if (!QFileInfo(part).isFile())
                break;
            parts << part;
        }
        return parts;
    }
    // A split set of Info-ZIP's form ends in name.zip, its end record naming
    // the part it lies on; the parts before it are name.z01, name.z02, ...
    if (name.size() < 5 || name.right(4).compare(QLatin1String(".zip"), Qt::CaseInsensitive) != 0)
        return {zipPath};
    qint64 lastDisk = -1;
    {
        FileZipBytes last(zipPath);
        if (!last.open())
            return {zipPath};
        lastDisk = LastDiskNumber(last);
        last.close();
    }
    if (lastDisk <= 0)
        return {zipPath};
    const QString stem = zipPath.left(zipPath.size() - 3);
    const bool upper = name.back() == u'P';
    QStringList parts;
    for (qint64 number = 1; number <= lastDisk; ++number) {
        QString suffix = u'z' + QString::number(number).rightJustified(2, u'0');
        if (upper)
            suffix = suffix.toUpper();
        const QString part = stem + suffix;
        if (!QFileInfo(part).isFile())
            return {zipPath};  // read what the last part holds
        parts << part;
    }
    return parts << zipPath;
}

ZipDirectoryReading ReadZipDirectory(const QString &zipPath, const QString &zipType)
{
    const bool pieces = QFileInfo(zipPath).fileName().endsWith(QLatin1String(".001"));
    FileZipBytes file(ZipFileParts(zipPath), pieces ? FileZipBytes::Joining::Pieces : FileZipBytes::Joining::Parts);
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
