#pragma once
// Split archives in the format `zip -s` writes: parts name.z01, name.z02, ...
// and the last part name.zip, which ends with the end records. The first
// part begins with the split signature; every offset counts from the start
// of the part its record lies in and every record names its part ("disk",
// counted from 0). No header is cut between two parts, only entry data.
#include <QString>
#include <QStringList>

#include <functional>

namespace zipengine {

// The file of part `number` (1 = first) of the set whose last part is
// `lastPartPath`: the last part itself, else its name with ".zip" replaced
// by ".z01", ".z02", ... (".z100" past 99).
QString SplitPartPath(const QString &lastPartPath, int number, bool last);

// Where the parts of a split set go.
struct SplitTarget {
    // Part `number` is about to be written: the bytes it may hold, or -1
    // when the user cancelled (asked for the medium, say).
    std::function<qint64(int number)> room;
    // Polled while data is copied, with the fraction done; false cancels.
    std::function<bool(double fraction)> poll;
};

// Writes the complete archive at `archivePath` as a split set ending in
// `lastPartPath`. Each part is written under a work name in its folder,
// flushed to the disk and then renamed to its own name, so an older file of
// that name is replaced only by a whole part. An archive that fits into the
// first part's room is written as one ordinary archive. Returns a zip
// result code (0, 9 cancelled, 14 a part's room cannot hold one header,
// 19 or 14 on write errors, 3 when the archive cannot be read back, 20 when
// the set would need more parts than the records can number); `written`
// gets the parts finished, in order.
int WriteSplitSet(const QString &archivePath, const QString &lastPartPath, const SplitTarget &target,
                  QStringList *written);

// Whether the file is the last part of a split set of two or more parts:
// its end record says it is not the first part.
bool IsLastPartOfSplitSet(const QString &path);

// Joins the split set ending in `lastPartPath` into one ordinary archive at
// `joinedPath` (what `zip -s 0` does). Returns an unzip result code: 0,
// 9 a part missing, 29 a part unreadable, 2 a part shorter than its records
// say, 3 records that do not fit together, 50 disk full.
int JoinSplitSet(const QString &lastPartPath, const QString &joinedPath);

} // namespace zipengine
