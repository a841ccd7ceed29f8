#pragma once
// Reads a newly written archive back through the unzip engine and checks
// every entry's data against its CRC (AES entries: their authentication
// code), before the archive takes the place of an old one. After an update,
// entries copied as they were are compared with the old archive instead.
#include "zipengine/KeptEntryCompare.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

namespace zipengine {

struct ArchiveCheck {
    // The password the entries written now were encrypted with; empty: none.
    QByteArray password;
    // Encrypted entries that may fail for want of their password alone (kept
    // from an older archive, or found by a repair): their data cannot be
    // read without it. Any other failure of theirs still counts.
    QSet<QByteArray> mayLackPassword;
    // Every entry may fail for want of its password (the entries written
    // now were checked with it already).
    bool anyMayLackPassword = false;
    // The number of entries the archive must hold; -1: not checked.
    qint64 expectedEntries = -1;
    // An update's old archive: the entries kept from it are compared with
    // their bytes there (KeptEntryCompare.h), the others tested; null: every
    // entry is tested.
    const KeptSource *keptFrom = nullptr;
    // Called as the test goes on with its percentage; false cancels.
    std::function<bool(int percent)> poll;
};

struct ArchiveCheckResult {
    bool sound = false;
    bool cancelled = false;
    // The first entry that failed, as "name: why"; empty when none did (or
    // when the archive as a whole could not be read: `readFailure` says why).
    QString failedEntry;
    QString readFailure;
};

// Reads the file from the disk, not from what the page cache holds of it
// (the cache is dropped first where the system allows), as the unzip engine
// tests an archive.
ArchiveCheckResult CheckWrittenArchive(const QString &path, const ArchiveCheck &check);

} // namespace zipengine
