#pragma once
// File sizes, the size texts the windows show and the free space of a target
// place. Sizes are 64-bit byte counts.
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrow {

// The file's length in bytes; -1 when it cannot be read (no such file, a
// folder, a wildcard entry, a place that is not ready).
qint64 FileSizeOrError(const QString &path);

// "-Error-" below 0, "" for 0, " < 1 kB" below 1024, whole kilobytes with
// grouping ("1,024 kB") up to 1024 kB, then megabytes with one decimal ("1.0 MB").
QString FormatSizeText(qint64 bytes);

// FormatSizeText; an error text also counts one step of the list hint while
// its countdown runs.
QString FormatSize(qint64 bytes);

// The two free-space texts: free space ("45.67 MB", "512 MB", "1000 kB") and
// the percentage free ("12 %", empty when the total is 0).
struct FreeSpaceText {
    QString free;
    QString percent;
};
FreeSpaceText FormatFreeSpace(qint64 freeBytes, qint64 totalBytes);

// The total size of a list of entries, as the File Selector keeps it: once a
// size cannot be read the total is -1 and stays so until reset.
class SelectionSize {
public:
    void add(const QString &path);
    void subtract(const QString &path);
    void reset() { total_ = 0; }
    qint64 total() const { return total_; }
    QString text() const { return FormatSize(total_); }

private:
    qint64 total_ = 0;
};

// Sum of the entries' sizes in order; an unreadable entry counts -1 and ends
// the sum once it is below 0.
qint64 HighlightedSize(const QStringList &paths);

// The Search window's size text: "   Selected Files :  12 Kb", or
// "   * File Count Error *" when a size cannot be read.
QString SearchSelectionText(const QStringList &paths);

} // namespace kestrow
