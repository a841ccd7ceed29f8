#pragma once
// The repair of a split set works on the whole set: the parts joined one
// after the other into one file (the walk for local headers needs no offsets,
// and entry data runs on from part to part), never on one part alone, and
// its result goes to a new archive beside the set, which stays as it was.
#include <QString>
#include <QStringList>

namespace zipengine {

struct SplitSetParts {
    // The file belongs to a split set: its end record names other parts, it
    // begins with the split signature, or parts ".z01"... lie beside it.
    bool isSplit = false;
    QStringList parts;  // every part in order, the file itself last (when none is missing)
    QString missing;    // the first part that is not there
};

SplitSetParts FindSplitSetParts(const QString &path);

// Writes the parts one after the other into a new file `joinedPath` (made
// with O_EXCL), without the split signature at the start of the first.
// A ZipResult code: 0, FileNotFound (a part unreadable), CannotCreateOutput,
// DiskFull or WriteError.
int JoinPartsForRepair(const QStringList &parts, const QString &joinedPath);

// Puts the repaired copy beside `besidePath` under a new name, "stem
// repaired.zip", else "stem repaired 001.zip" and so on, never over a file
// that exists; the copy is gone afterwards. 0 or an errno; `placedPath` gets
// the name.
int PlaceRepairedCopyBeside(const QString &copyPath, const QString &besidePath, QString *placedPath);

} // namespace zipengine
