#pragma once
// Small zip archives written byte by byte in the tests, so that each case
// holds exactly the records and fields it is about.
#include <QByteArray>
#include <QList>

#include <optional>

namespace ziptestfixture {

struct Entry {
    QByteArray name;
    quint16 flags = 0;
    quint16 versionMadeBy = 0x031e;  // Unix, format 3.0
    QByteArray extra;                // central directory extra field
    QByteArray comment;
    QByteArray data;
};

struct Layout {
    QByteArray archiveComment;
    QByteArray prefix;          // bytes before the first local header
    bool zip64 = false;         // ZIP64 end record and locator
    bool offsetSeeZip64 = false;  // 0xFFFFFFFF and 0xFFFF in the ordinary end record
    std::optional<quint32> directoryOffset;  // a wrong offset in the end record
    quint16 disk = 0;           // the part the end record and the directory lie on
};

inline void Put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

inline void Put32(QByteArray &b, quint32 v)
{
    Put16(b, quint16(v & 0xffff));
    Put16(b, quint16(v >> 16));
}

inline void Put64(QByteArray &b, quint64 v)
{
    Put32(b, quint32(v & 0xffffffffu));
    Put32(b, quint32(v >> 32));
}

inline void Put16At(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// CRC-32 as the ZIP format uses it.
inline quint32 ZipCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes) {
        crc ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// One extra field: its id, its size and its data.
inline QByteArray ExtraField(quint16 id, const QByteArray &data = QByteArray(4, '\0'))
{
    QByteArray b;
    Put16(b, id);
    Put16(b, quint16(data.size()));
    return b + data;
}

// Stored (uncompressed) entries; CRCs are left 0, the reader does not look.
inline QByteArray Zip(const QList<Entry> &entries, const Layout &layout = {})
{
    QByteArray zip = layout.prefix;
    QList<quint32> offsets;
    for (const Entry &e : entries) {
        offsets.append(quint32(zip.size()));
        zip.append("PK\x03\x04", 4);
        Put16(zip, 20);
        Put16(zip, e.flags);
        Put16(zip, 0);  // stored
        Put32(zip, 0);  // time and date
        Put32(zip, 0);  // CRC
        Put32(zip, quint32(e.data.size()));
        Put32(zip, quint32(e.data.size()));
        Put16(zip, quint16(e.name.size()));
        Put16(zip, 0);
        zip.append(e.name);
        zip.append(e.data);
    }
    const quint64 start = zip.size();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        zip.append("PK\x01\x02", 4);
        Put16(zip, e.versionMadeBy);
        Put16(zip, 20);
        Put16(zip, e.flags);
        Put16(zip, 0);
        Put32(zip, 0);
        Put32(zip, 0);
        Put32(zip, quint32(e.data.size()));
        Put32(zip, quint32(e.data.size()));
        Put16(zip, quint16(e.name.size()));
        Put16(zip, quint16(e.extra.size()));
        Put16(zip, quint16(e.comment.size()));
        Put16(zip, 0);  // disk
        Put16(zip, 0);  // internal attributes
        Put32(zip, 0);  // external attributes
        Put32(zip, offsets[i]);
        zip.append(e.name);
        zip.append(e.extra);
        zip.append(e.comment);
    }
    const quint64 size = zip.size() - start;
    if (layout.zip64) {
        const quint64 recordAt = zip.size();
        zip.append("PK\x06\x06", 4);
        Put64(zip, 44);
        Put16(zip, 45);
        Put16(zip, 45);
        Put32(zip, 0);
        Put32(zip, 0);
        Put64(zip, entries.size());
        Put64(zip, entries.size());
        Put64(zip, size);
        Put64(zip, start);
        zip.append("PK\x06\x07", 4);
        Put32(zip, 0);
        Put64(zip, recordAt);
        Put32(zip, 1);
    }
    const bool see64 = layout.offsetSeeZip64;
    zip.append("PK\x05\x06", 4);
    Put16(zip, layout.disk);
    Put16(zip, layout.disk);
    Put16(zip, see64 ? 0xffff : quint16(entries.size()));
    Put16(zip, see64 ? 0xffff : quint16(entries.size()));
    Put32(zip, see64 ? 0xffffffffu : quint32(size));
    Put32(zip, see64 ? 0xffffffffu : layout.directoryOffset.value_or(quint32(start)));
    Put16(zip, quint16(layout.archiveComment.size()));
    zip.append(layout.archiveComment);
    return zip;
}

inline Entry Named(const QByteArray &name)
{
    Entry e;
    e.name = name;
    return e;
}

} // namespace ziptestfixture
