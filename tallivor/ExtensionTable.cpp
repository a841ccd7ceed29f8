/*
 * Tallies files by extension and attribute class. Each name is reduced to a lower-case key, index_
 * maps that key to a row, and the file's size and a count of one are added for every class in its
 * set. Row 0 is kept apart for grand totals, which are formed on request from the other rows.
 * index_ and rows_ must always agree, so whatever moves a row has to update both.
 */
#include "tallivor/ExtensionTable.h"

#include "platform/FileAttributes.h"

#include <QFile>

#include <limits>

namespace tallivor {

ClassSet ClassesOf(bool readOnly, bool hidden, bool system, bool archive)
{
    // A read-only file with the archive attribute gets bits 0, 2 and 4, which is 21. Hidden and
    // system share one class, so a file with both counts there once.
    ClassSet classes = 1u << AllFiles;
    if (!readOnly && !hidden && !system && !archive)
        classes |= 1u << NormalFiles;
    if (readOnly)
        classes |= 1u << ReadOnlyFiles;
    if (hidden || system)
        classes |= 1u << SysHiddenFiles;
    if (archive)
        classes |= 1u << ArchiveFiles;
    return classes;
}

ClassSet ClassesOf(const platform::FileAttributes &attributes)
{
    return ClassesOf(attributes.readOnly, attributes.hidden, attributes.system, attributes.archive);
}

std::string ExtensionKeyOf(std::string_view fileName)
{
    // UTF-8 never uses the byte of "." inside a multi-byte letter, so the
    // last "." byte is the last "." of the name.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(3, ' ');
    // "notes." and "notes. " both give the three blanks, while ".profile" gives "profile", as a
    // leading dot counts like any other.
    const std::string_view after = fileName.substr(dot + 1);
    if (after.find_first_not_of(' ') == std::string_view::npos)
        return std::string(3, ' ');
    bool ascii = true;
    std::string key(after);
    for (char &c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (ascii)
        return key;
    // Starts again from the untouched bytes, because the loop above lowers only A to Z and letters
    // beyond ASCII need Unicode rules.
    return QFile::decodeName(QByteArray(after.data(), qsizetype(after.size()))).toLower().toUtf8().toStdString();
}

QString ExtensionOf(const QString &fileName)
{
    return QString::fromStdString(ExtensionKeyOf(fileName.toUtf8().toStdString()));
}

ExtensionTable::ExtensionTable() : rows_(RowCapacity) {}

void ExtensionTable::clear()
{
    // Rows are reset in place, so the vector keeps its full size and every row number stays valid.
    for (ExtensionRow &row : rows_)
        row = ExtensionRow{};
    index_.clear();
    nextFreeRow_ = 1;
}

TallyResult ExtensionTable::tallyFile(const QString &fileName, qint64 size, ClassSet classes)
{
    const QByteArray name = fileName.toUtf8();
    return tallyFileBytes(std::string_view(name.constData(), size_t(name.size())), size, classes);
}

TallyResult ExtensionTable::tallyFileBytes(std::string_view fileName, qint64 size, ClassSet classes)
{
    TallyResult result;
    // Once the table is full nothing more is added, not even for an extension that has a row. The
    // result then keeps row 0, whereas the file that took the last row reports that row.
    if (isFull()) {
        result.status = TallyStatus::TableFull;
        return result;
    }
    std::string key = ExtensionKeyOf(fileName);
    auto found = index_.find(key);
    int row = 0;
    if (found != index_.end()) {
        row = found->second;
        // Checked before anything is added, so an overflowing file leaves the row as it was.
        for (int c = 0; c < ClassCount; ++c) {
            qint64 sum = 0;
            // Only the bytes are tested, and the sum is discarded: the loop asks whether the
            // addition would fit in every class of the file before any tally changes.
            if ((classes & (1u << c)) && __builtin_add_overflow(rows_[size_t(row)].tallies[c][Bytes], size, &sum)) {
                result.status = TallyStatus::Overflow;
                result.row = row;
                return result;
            }
        }
    } else {
        // A free row holds only zeros, so the first size added to it cannot overflow and needs no
        // check.
        row = nextFreeRow_++;
        ExtensionRow &stored = rows_[size_t(row)];
        stored.extension = QString::fromUtf8(key.data(), qsizetype(key.size()));
        stored.key = key;
        index_.emplace(std::move(key), row);
        result.newRow = true;
    }
    ExtensionRow &target = rows_[size_t(row)];
    for (int c = 0; c < ClassCount; ++c) {
        if (classes & (1u << c)) {
            target.tallies[c][Bytes] += size;
            target.tallies[c][Files] += 1;
        }
    }
    result.row = row;
    // Taking row 1999 raises nextFreeRow_ to 2000, so that file is counted and still reports
    // TableFull.
    result.status = isFull() ? TallyStatus::TableFull : TallyStatus::Counted;
    return result;
}

// Tallying never touches row 0, so its figures are only as fresh as the last call. Each sum starts
// from zero, which makes repeated calls harmless.
void ExtensionTable::formGrandTotals()
{
    ExtensionRow &total = rows_[0];
    for (int c = 0; c < ClassCount; ++c) {
        for (int k = 0; k < 2; ++k) {
            qint64 sum = 0;
            for (int r = 1; r < nextFreeRow_; ++r) {
                // Saturates: the grand total never wraps round to a negative figure.
                if (__builtin_add_overflow(sum, rows_[size_t(r)].tallies[c][k], &sum))
                    sum = std::numeric_limits<qint64>::max();
            }
            total.tallies[c][k] = sum;
        }
    }
}

int ExtensionTable::findRow(const QString &extension) const
{
    const auto found = index_.find(extension.toUtf8().toStdString());
    // 0 can mean "not found" because extensions are stored from row 1 on.
    return found == index_.end() ? 0 : found->second;
}

void ExtensionTable::swapRows(int a, int b)
{
    if (a == b)
        return;
    std::swap(rows_[size_t(a)], rows_[size_t(b)]);
    // The rows have already changed places, so each key is pointed at its new row; otherwise
    // findRow and later tallies would reach the wrong extension. Unused rows have an empty key and
    // no index entry.
    for (int r : {a, b}) {
        const ExtensionRow &row = rows_[size_t(r)];
        if (!row.key.empty())
            index_[row.key] = r;
    }
}

void ExtensionTable::sortRowsDescending(int kind)
{
    const int n = nextFreeRow_ - 1;
    for (int i = 1; i <= n - 1; ++i) {
        qint64 largest = rows_[size_t(i)].tallies[AllFiles][kind];
        int best = 0;
        for (int k = i + 1; k <= n; ++k) {
            if (largest < rows_[size_t(k)].tallies[AllFiles][kind]) {
                largest = rows_[size_t(k)].tallies[AllFiles][kind];
                best = k;
            }
        }
        // A best of 0 means row i is already the largest left. Tallies 3, 9, 5 become 9, 3, 5 and
        // then 9, 5, 3.
        if (best > 0)
            swapRows(i, best);
    }
}

QString ListEntryText(const QString &extension)
{
    // The second character here is "[" where other entries have a blank, so a sorted list puts
    // this entry after all extensions.
    if (extension == NoExtension)
        return QStringLiteral(" [none]");
    return QStringLiteral("  ") + extension;
}

} // namespace tallivor
