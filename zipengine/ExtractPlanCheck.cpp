#include "zipengine/ExtractPlanCheck.h"

#include "zipengine/EntryReading.h"
#include "zipengine/ExtractTarget.h"
#include "zipengine/TargetNames.h"

#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipengine {

namespace {

// The destination, opened for look-ups when it exists; each folder below it
// looked up once, so entries of a folder still to be made cost no system call.
class DestinationLookUp {
public:
    explicit DestinationLookUp(const QString &destination)
        : root_(open(QFile::encodeName(destination).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~DestinationLookUp()
    {
        if (root_ >= 0)
            close(root_);
    }
    DestinationLookUp(const DestinationLookUp &) = delete;
    DestinationLookUp &operator=(const DestinationLookUp &) = delete;

    // The file at `relative` ("/"-separated, below the destination).
    bool Stat(const QByteArray &folder, const QByteArray &relative, struct stat *st)
    {
        if (root_ < 0)
            return false;
        if (!folder.isEmpty()) {
            auto known = folders_.constFind(folder);
            if (known == folders_.cend()) {
                struct stat f {};
                known = folders_.insert(folder, fstatat(root_, folder.constData(), &f, 0) == 0 && S_ISDIR(f.st_mode));
            }
            if (!*known)
                return false;
        }
        return fstatat(root_, relative.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    int root_;
    QHash<QByteArray, bool> folders_;
};

} // namespace

QList<PlanProblem> CheckExtractPlan(OpenArchive &archive, const QVector<zip_uint64_t> &chosen,
                                    const ExtractPlanOptions &options)
{
    QList<PlanProblem> problems;
    const TargetFileSystem fs = DescribeTarget(options.destination);
    if (const QString line = FreeSpaceText(options.totalBytes, fs.freeBytes, options.destination,
                                           QFileInfo(archive.name).fileName());
        !line.isEmpty())
        problems.append({PlanProblem::FreeSpace, {}, {}, line});

    DestinationLookUp destination(options.destination);
    QList<QByteArray> paths;   // where each entry goes, below the destination
    QList<QByteArray> keys;    // the entry's name, the decision's key
    paths.reserve(chosen.size());
    keys.reserve(chosen.size());
    bool namesAtRisk = fs.dosNames || fs.caseInsensitive;
    QList<PlanProblem> later;  // after the name lines, in plan order
    QSet<QByteArray> planned;
    for (const zip_uint64_t index : chosen) {
        if (archive.layout.FaultOf(index))
            continue;  // fails alone, named with its damage
        const EntryInfo info = ReadInfo(archive, index);
        const EntryPath where = CheckEntryName(info.name, options.dropFolders, info.unixMade);
        if (!where.refusal.isEmpty())
            continue;  // refused and named by the extraction itself
        const QByteArray folder = NameToBytes(where.folders.join(u'/'));
        const QByteArray file = NameToBytes(where.fileName);
        const QByteArray path = folder.isEmpty() ? file : file.isEmpty() ? folder + '/' : folder + '/' + file;
        const QByteArray key = NameToBytes(info.name);
        paths << path;
        keys << key;
        namesAtRisk = namesAtRisk || (fs.maxNameBytes > 0 && LongestPart(path) > fs.maxNameBytes);
        if (file.isEmpty())
            continue;
        const QString shown = QString::fromUtf8(path);
        if (info.encrypted && options.password.isEmpty()) {
            later.append({PlanProblem::Unreadable, key, {}, shown + QStringLiteral(": cannot be read, encrypted and no password given")});
            continue;
        }
        struct stat existing {};
        if (!options.newerOnly && destination.Stat(folder, path, &existing) && S_ISREG(existing.st_mode)
            && existing.st_mtime >= info.mtime + 2)
            later.append({PlanProblem::ReplacesNewer, key, path,  // the safe name follows below
                          shown + (options.overwrite ? QStringLiteral(": replaces a newer file")
                                                     : QStringLiteral(": a newer file of that name exists"))});
        QByteArray target;
        if (info.link && options.readLink && options.readLink(index, info, &target) && LinkLeavesTree(path, target))
            later.append({PlanProblem::LinkOutside, key, {},
                          shown + QStringLiteral(": link points outside the destination (") + QString::fromUtf8(target)
                              + u')'});
    }
    // The plan's paths, for safe names that no other entry takes.
    if (namesAtRisk || !later.isEmpty())
        planned = QSet<QByteArray>(paths.cbegin(), paths.cend());
    if (namesAtRisk) {
        QHash<QByteArray, QByteArray> keyOf;
        for (qsizetype i = 0; i < paths.size(); ++i)
            keyOf.insert(paths[i], keys[i]);
        for (const NameProblem &name : CheckTargetNames(paths, fs)) {
            problems.append({PlanProblem::Name, keyOf.value(name.name), name.safeName, name.text});
            planned.insert(name.safeName);
        }
    }
    // A newer file is kept by writing the entry beside it, under a name that
    // neither the disk nor the plan holds.
    for (PlanProblem &problem : later) {
        if (problem.kind == PlanProblem::ReplacesNewer) {
            const QByteArray path = problem.safeName;
            const qsizetype slash = path.lastIndexOf('/');
            const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash);
            problem.safeName = UnusedName(path, [&](const QByteArray &candidate) {
                struct stat st {};
                return planned.contains(candidate) || destination.Stat(folder, candidate, &st);
            });
            planned.insert(problem.safeName);
        }
        problems.append(problem);
    }
    return problems;
}

} // namespace zipengine
