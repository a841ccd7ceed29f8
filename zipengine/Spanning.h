#pragma once
// Split archives in the format `zip -s` writes: parts name.z01, name.z02, ...
// and the last part name.zip, which ends with the end records. The first
// part begins with the split signature; every offset counts from the start
// of the part its record lies in and every record names its part ("disk",
// counted from 0). No header is cut between two parts, only entry data.
#include <QString>
#include <QStringList>

#include <cstdint>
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
    // Asked once part 1's room is known, when the archive does not fit it
    // whole: whether the medium part 1 goes to has room for the whole set,
    // `setBytes` in `parts` files, besides the old set (so that every part
    // goes there).
    std::function<bool(uint64_t setBytes, int parts)> holdsWholeSet;
};

// Writes the complete archive at `archivePath` as a split set ending in
// `lastPartPath`. Each part is written under a work name `_zXXXXXX` in its
// folder (held under an flock), flushed and read back past the cache. Where
// the whole set goes onto one medium (an archive that fits the first part's
// room is written as one ordinary archive; see also `holdsWholeSet`) the
// parts keep their work names until the last one is checked, and then take
// the place of the old set together, the old set's surplus parts removed, in
// a way the next run completes after a kill (SplitSetCommit.h); a medium
// changed meanwhile gives 21. Across media each part takes its name as soon
// as it is complete. A part ends at its room, or where the medium turns out
// to be full (no header is cut: it goes whole onto the next part). Returns a
// zip result code (0, 9 cancelled, 14 a part's room cannot hold one header,
// 19 or 14 on write errors or a part that does not read back as written, 3
// when the archive cannot be read, 20 when the set would need more parts than
// the records can number); `written` gets the parts in place, in order.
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
