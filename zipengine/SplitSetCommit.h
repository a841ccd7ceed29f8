#pragma once
// Putting a split set written under work names in place of the old one, so
// that a kill at any moment is completed by the next run: the renames and the
// removals of the old set's surplus parts are first written, flushed, to a
// journal in the folder (".kw-span-commit"), which goes once all are done.
// The old parts are linked aside under work names first, so the renames
// themselves free nothing and follow each other within a fraction of a
// millisecond; the work names go after the last rename.
#include <QByteArray>
#include <QString>

#include <vector>

namespace zipengine {

struct PartRename {
    QByteArray work;  // names in the folder
    QByteArray part;
};

// Renames each work file to its part's name (in the order given) and removes
// `surplus`. Returns 0 or an errno value; `*journaled` says whether the
// journal was in place (then the work files are the journal's: it stays,
// and the next run completes the renames).
int CommitSplitSet(const QString &folder, const std::vector<PartRename> &renames, const std::vector<QByteArray> &surplus,
                   bool *journaled);

// Completes the commit a killed run left in the folder, if any; the caller
// holds the folder's ArchiveLock. Returns false when a journal is there but
// cannot be completed (left for a later try).
bool FinishSplitSetCommit(const QString &folder);

} // namespace zipengine
