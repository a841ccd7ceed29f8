#pragma once
// The check run over a write's plan before anything is written: what would
// fail or surprise (too little free space, names the target cannot hold,
// newer files or entries replaced, links that lead out, files that cannot be
// read). The engines find the problems over their own plan, ask the program
// once with the whole list, and take its answer as data: which items to
// leave out and which to write under a safe name.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include <ctime>

namespace zipengine {

struct TargetFileSystem;
struct NameProblem;

struct PlanProblem {
    enum Kind { FreeSpace, Name, ReplacesNewer, LinkOutside, Unreadable };
    Kind kind = Name;
    // The planned item: the entry name (zip: the name it gets; extraction:
    // the entry's name in the archive). Empty for the free-space line.
    QByteArray item;
    // A name the target holds and no other item of the plan takes; empty
    // where a rename does not help (a link that leads out, an unreadable file).
    QByteArray safeName;
    QString text;  // one line for the list shown to the user
};

// What the program answers for the whole list.
enum class PlanCourse {
    Skip,    // leave every listed item out and go on
    Rename,  // write the items that have a safe name under it, leave the others out
    Cancel,  // write nothing
};

// The answer as the engines take it.
struct PlanDecision {
    bool cancel = false;
    QSet<QByteArray> skip;                 // items left out
    QHash<QByteArray, QByteArray> rename;  // item -> the name it is written under
};

PlanDecision DecidePlan(const QList<PlanProblem> &problems, PlanCourse course);

// The name problems (TargetNames.h) as plan lines: the item is the name.
QList<PlanProblem> NameLines(const QList<NameProblem> &names);

// Whether a link at entry name `linkName` ("/"-separated) whose target is
// `target` leads outside the tree it is stored or restored in: absolute, or
// climbing with ".." above the tree's top.
bool LinkLeavesTree(const QByteArray &linkName, const QByteArray &target);

// The length in bytes of the longest part of a "/"-separated path.
qsizetype LongestPart(const QByteArray &path);

// The free-space line when `needed` bytes do not fit the `freeBytes` of
// `where`; empty when they fit or the free space is unknown (-1).
QString FreeSpaceText(qint64 needed, qint64 freeBytes, const QString &where, const QString &what);

// A name for `name` ("/"-separated) that none of `taken` holds: " (2)",
// " (3)" ... before the extension.
QByteArray UnusedName(const QByteArray &name, const std::function<bool(const QByteArray &)> &taken);

// One file (or empty folder) a zip action takes, as the check sees it.
struct ZipPlanItem {
    QByteArray entryName;  // the key of the item in a PlanDecision
    QByteArray path;
    qint64 size = 0;
    time_t mtime = 0;
    bool link = false;         // kept as a link: linkTarget is its data
    QByteArray linkTarget;
    bool folder = false;       // an empty folder's entry
    time_t replacedEntryTime = -1;  // the entry it replaces, -1 none
};

struct ZipPlanTarget {
    QString archiveName;    // for the free-space line
    QString targetFolder;   // where the archive (or the set) goes
    QString workFolder;     // where the work file is written
    qint64 archiveBytes = 0;   // the archive there now, copied into the work file
    bool replaceNewer = false; // the action replaces entries whatever their time (add)
    bool spanned = false;      // the set spans media: only the work folder must hold it all
    bool encrypted = false, aes = false;
};

// The problems of a zip plan: free space for the work file (and beside the
// archive when that lies on another file system), entry names the target's
// file system cannot hold, newer entries replaced, kept links that lead out
// of the zipped tree, files `readable` (given the item's index) says cannot
// be read. `entryExists`
// says whether the archive holds a name already (safe names avoid it).
QList<PlanProblem> CheckZipPlan(const QList<ZipPlanItem> &items, const ZipPlanTarget &target,
                                const std::function<bool(const QByteArray &)> &entryExists,
                                const std::function<bool(qsizetype item)> &readable);

// The most bytes the new archive can take: every file stored (deflate never
// grows data by more than its block headers), headers, ZIP64 records.
qint64 ZipNeedUpTo(const QList<ZipPlanItem> &items, const ZipPlanTarget &target);

// The lines as the unattended run prints them: a heading, one line each.
QStringList PlanReportLines(const QList<PlanProblem> &problems);

} // namespace zipengine
