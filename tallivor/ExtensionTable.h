#pragma once
// The extension table a count fills: one row per extension met, each with a
// byte and a file tally for every attribute class. Plain data, no widgets.
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
struct FileAttributes;
}

namespace tallivor {

// Attribute classes; a file always counts in AllFiles and in every other
// class that fits it.
enum FileClass { AllFiles = 0, NormalFiles = 1, ReadOnlyFiles = 2, SysHiddenFiles = 3, ArchiveFiles = 4 };
constexpr int ClassCount = 5;

enum TallyKind { Bytes = 0, Files = 1 };

// Bit n set: the file belongs to class n.
using ClassSet = unsigned;
ClassSet ClassesOf(const platform::FileAttributes &attributes);
ClassSet ClassesOf(bool readOnly, bool hidden, bool system, bool archive);

// The extension text of files without one.
inline const QString NoExtension = QStringLiteral("   ");

// The lower-case text after the last "." of a file name, or NoExtension when
// there is no dot or only blanks follow it.
QString ExtensionOf(const QString &fileName);

// The same rule on a name's bytes as the file system gives them; the result
// is the table's look-up key (UTF-8).
std::string ExtensionKeyOf(std::string_view fileName);

struct ExtensionRow {
    QString extension;   // as shown; NoExtension for files without one
    std::string key;     // the look-up key (UTF-8 of the extension)
    std::array<std::array<qint64, 2>, ClassCount> tallies{};
    qint64 value(int fileClass, int kind) const { return tallies[fileClass][kind]; }
};

enum class TallyStatus {
    Counted,     // the file was added
    TableFull,   // it was added and filled the last free row
    Overflow,    // a tally would pass the 64-bit range; the file was not added
};

struct TallyResult {
    TallyStatus status = TallyStatus::Counted;
    int row = 0;
    bool newRow = false;  // the extension was stored in a new row by this file
};

// Row 0 holds the grand totals; rows 1 .. nextFreeRow - 1 hold extensions in
// the order first met (until a sort reorders them).
class ExtensionTable {
public:
    static constexpr int RowCapacity = 2000;  // rows 0 .. 1999: at most 1,999 extensions

    ExtensionTable();

    // Zeroes every tally, empties every extension and frees all rows.
    void clear();

    TallyResult tallyFile(const QString &fileName, qint64 size, ClassSet classes);
    TallyResult tallyFileBytes(std::string_view fileName, qint64 size, ClassSet classes);

    // Row 0 = the sum of the rows in use, per class and kind.
    void formGrandTotals();

    // The row holding the extension (exact comparison), or 0.
    int findRow(const QString &extension) const;

    // Exchanges two rows: their extensions and all ten tallies.
    void swapRows(int a, int b);

    // Selection sort of rows 1 .. nextFreeRow - 1, largest class-0 tally of
    // the kind first; among equal values the row met first keeps its place.
    void sortRowsDescending(int kind);

    bool isFull() const { return nextFreeRow_ >= RowCapacity; }
    int nextFreeRow() const { return nextFreeRow_; }
    int usedRows() const { return nextFreeRow_ - 1; }
    const ExtensionRow &row(int index) const { return rows_[size_t(index)]; }
    qint64 value(int index, int fileClass, int kind) const { return rows_[size_t(index)].tallies[fileClass][kind]; }

private:
    std::vector<ExtensionRow> rows_;
    std::unordered_map<std::string, int> index_;
    int nextFreeRow_ = 1;
};

// The text both lists show for an extension: two blanks and the extension,
// or " [none]".
QString ListEntryText(const QString &extension);

} // namespace tallivor
