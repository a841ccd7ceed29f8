#pragma once
// Rebuilding a damaged archive in two passes over a copy of it. The first
// pass walks the file for local headers and keeps every entry whose data is
// intact (CRC checked where the data can be read, data descriptors found and
// checked), skipping over each kept entry's data, so that the headers of a
// zip stored inside an entry are never taken for entries of the archive. The
// second pass checks that the file is a clean run of entries and writes a
// fresh central directory after them. Each pass writes a work file "_z..."
// that replaces the file by rename only once it is complete.
#include <QString>

#include <functional>

namespace zipengine {

struct RepairReport {
    // A kept or dropped entry: "Keeping name", "Dropped name: damaged".
    std::function<void(const QString &notice)> notice;
    // The share of the file done, 0..1; false cancels.
    std::function<bool(double fraction)> progress;
};

// Pass one: the archive at `path` becomes its intact entries, one after the
// other, without a central directory. ZipResult codes: 0 when at least one
// entry was kept, InvalidStructure when none was, MissingZip, FileNotFound
// (unreadable), Cancelled, TempFileFailure or a write failure.
int KeepIntactEntries(const QString &path, const QString &workFolder, const RepairReport &report);

// Pass two: the archive at `path` gets a new central directory for the
// entries that run from its first byte (an old directory after them is
// dropped). InvalidStructure when the file is not such a run of intact
// entries or holds none.
int WriteCentralDirectory(const QString &path, const QString &workFolder, const RepairReport &report);

// Puts a repaired copy in place of the damaged file, with the damaged file's
// permissions, by rename (or, across file systems, a copy beside it that is
// then renamed). 0 or the errno of the step that failed; the copy is gone
// afterwards unless the disk ran full.
int ReplaceWithRepairedCopy(const QString &copyPath, const QString &targetPath);

} // namespace zipengine
