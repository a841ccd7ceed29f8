#pragma once
// An update copies the entries it keeps byte for byte from the archive it
// read: in the new archive, such an entry is checked by comparing its data
// with the old archive's, not by reading it through the unzip engine. What
// cannot be compared (entries written now, names not found once in the old
// archive, other sizes or CRC, bytes that differ or cannot be read) is left
// to that full test.
#include "zipengine/ArchiveLayout.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace zipengine {

// The archive an update read, as the entries it keeps came from it.
struct KeptSource {
    QString path;
    const ArchiveLayout *layout = nullptr;  // read with its local headers
    QSet<QByteArray> writtenNow;            // names whose data this write made
};

struct KeptComparison {
    bool cancelled = false;
    // The new archive's layout could not be read: the full test decides.
    bool unread = false;
    // Names of the new archive's entries the full test must read.
    QList<QByteArray> toTest;
    uint64_t comparedBytes = 0, totalBytes = 0;
    // How many of the new archive's entries bear a name written now.
    qsizetype writtenSeen = 0;
};

// `progress` is called now and then with the share of the new archive's data
// compared so far (0-100); false cancels.
KeptComparison CompareKeptEntries(const QString &workPath, const KeptSource &kept,
                                  const std::function<bool(int percent)> &progress);

} // namespace zipengine
