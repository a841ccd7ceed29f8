#pragma once
// Entry items: a zip entry's name as the contents window lists it, and the
// number of list columns the longest item allows.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrow {

// How deep the leading spaces of an item go: a name with this many "/" or
// more gets none.
constexpr int EntryItemDepths = 3;

// How a stored name's bytes above 126 are read.
enum class NameCharset {
    Utf8,         // general purpose flag bit 11 is set: UTF-8, and nothing else
    Cp437,        // written on DOS, OS/2 or Windows without that flag: the DOS code page 437
    Utf8OrCp437,  // written elsewhere (Unix, macOS): the writer's own character set,
                  // taken as UTF-8 when the bytes are UTF-8, else as code page 437
};

// The character set of a name from its entry's general purpose flags and the
// "version made by" field of its central directory header, as Info-ZIP's
// unzip decides: only names made on FAT, HPFS, NTFS or VFAT are OEM text.
NameCharset EntryNameCharset(quint16 flags, quint16 versionMadeBy);

// Whether the bytes are well-formed UTF-8 to their end.
bool IsUtf8(QByteArrayView bytes);

// Decodes a stored name as it is shown: every control character (tab, line
// break, DEL, C1) becomes "_", as extraction writes it, and so does each
// broken sequence of a name flagged as UTF-8. Every name can be shown.
QString DecodeEntryName(QByteArrayView stored, NameCharset charset);

// An entry name made fit to show on one line: control characters as "_".
QString ShownEntryName(QString name);

// The entry item of a stored name: the name in its own case with its "/",
// 3 - d leading spaces for a name with d "/" (d counted up to 3), and "*.*"
// after a folder entry (a name ending in "/").
QString MakeEntryItem(QByteArrayView stored, NameCharset charset);

// Entry names as bytes, packed one after another in one buffer (a million
// names cost no million allocations); a row refers to its name by place.
class EntryNames {
public:
    qsizetype size() const { return qsizetype(spans_.size()); }
    void reserve(qsizetype rows, qsizetype bytes)
    {
        spans_.reserve(rows);
        bytes_.reserve(bytes);
    }
    void append(QByteArrayView name);
    QByteArrayView at(qsizetype row) const;
    // These rows' names, in this order, sharing the buffer.
    EntryNames rows(const std::vector<qsizetype> &order) const;
    QList<QByteArray> toList() const;
    void clear();

private:
    struct Span {
        qint64 start;
        qint64 length;
    };
    QByteArray bytes_;
    QList<Span> spans_;  // shared, like the buffer, by copies of the rows
};

// Entry items with the names they stand for, in the same order.
struct EntryRows {
    QStringList items;
    EntryNames names;
};

// Sorts entry items as the list shows them: by their characters ignoring
// case, so that names differing only in case stand side by side, and a
// leading space (a shallower entry) comes before any printable character.
// Ties go by case, then by the names' bytes.
void SortEntryRows(EntryRows &rows);

// The list's number of columns: 100 / (longest item + 1), halves rounded to
// the even number, at most 8; 8 for a directory without entries.
int EntryListColumns(qsizetype longestItem, bool anyEntry);

} // namespace kestrow
