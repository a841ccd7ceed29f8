#include "zipengine/ExtractPlanCheck.h"

#include "zipengine/EntryReading.h"
#include "zipengine/ExtractTarget.h"
#include "zipengine/TargetNames.h"

#include <QFileInfo>
#include <QHash>

#include <optional>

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

// A name the extraction writes as its bytes: printable ASCII, relative, no
// backslash, colon or ".." part, no empty part (the name check would change
// or refuse any of these).
bool SimpleName(const char *name, qsizetype length)
{
    if (length == 0 || name[0] == '/')
        return false;
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        const char c = i < length ? name[i] : '/';
        if (c == '/') {
            const qsizetype part = i - partStart;
            if ((part == 0 && i < length) || (part == 2 && name[partStart] == '.' && name[partStart + 1] == '.')
                || (part == 1 && name[partStart] == '.'))
                return false;
            partStart = i + 1;
            continue;
        }
        if (c < 0x20 || c > 0x7E || c == '\\' || c == ':')
            return false;
    }
    return true;
}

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
    const ArchiveLayout &layout = archive.layout;
    for (const zip_uint64_t index : chosen) {
        if (layout.FaultOf(index))
            continue;  // fails alone, named with its damage
        // Most names are plain ASCII paths: they are taken as their bytes from
        // our scan, as the extraction will write them; any other name goes
        // through the extraction's own name check.
        const ArchiveLayout::Entry *scanned =
            archive.ZipIndex(index) < 0 && index < layout.entries.size() ? &layout.entries[index] : nullptr;
        QByteArray key, folder, file;
        bool encrypted = false, link = false;
        std::optional<EntryInfo> info;
        if (scanned && SimpleName(reinterpret_cast<const char *>(layout.directory.data()) + scanned->nameOffset,
                                  scanned->nameLength)) {
            key = QByteArray(reinterpret_cast<const char *>(layout.directory.data()) + scanned->nameOffset,
                             scanned->nameLength);
            const qsizetype slash = key.lastIndexOf('/', key.endsWith('/') ? key.size() - 2 : -1);
            if (key.endsWith('/')) {
                if (!options.dropFolders)
                    folder = key.chopped(1);
            } else {
                file = slash < 0 ? key : key.mid(slash + 1);
                if (!options.dropFolders && slash >= 0)
                    folder = key.left(slash);
            }
            encrypted = scanned->flags & 0x0001;
            link = scanned->system == ZIP_OPSYS_UNIX && S_ISLNK(mode_t(scanned->external >> 16));
        } else {
            info = ReadInfo(archive, index);
            const EntryPath where = CheckEntryName(info->name, options.dropFolders, info->unixMade);
            if (!where.refusal.isEmpty())
                continue;  // refused and named by the extraction itself
            folder = NameToBytes(where.folders.join(u'/'));
            file = NameToBytes(where.fileName);
            key = NameToBytes(info->name);
            encrypted = info->encrypted;
            link = info->link;
        }
        const QByteArray path = folder.isEmpty() ? file : file.isEmpty() ? folder + '/' : folder + '/' + file;
        paths << path;
        keys << key;
        namesAtRisk = namesAtRisk || (fs.maxNameBytes > 0 && LongestPart(path) > fs.maxNameBytes);
        if (file.isEmpty() || path.isEmpty())
            continue;
        const QString shown = QString::fromUtf8(path);
        if (encrypted && options.password.isEmpty()) {
            later.append({PlanProblem::Unreadable, key, {}, shown + QStringLiteral(": cannot be read, encrypted and no password given")});
            continue;
        }
        struct stat existing {};
        if (!options.newerOnly && destination.Stat(folder, path, &existing) && S_ISREG(existing.st_mode)) {
            if (!info)
                info = ReadInfo(archive, index);
            if (existing.st_mtime >= info->mtime + 2)
                later.append({PlanProblem::ReplacesNewer, key, path,  // the safe name follows below
                              shown + (options.overwrite ? QStringLiteral(": replaces a newer file")
                                                         : QStringLiteral(": a newer file of that name exists"))});
        }
        if (link) {
            if (!info)
                info = ReadInfo(archive, index);
            QByteArray target;
            if (options.readLink && options.readLink(index, *info, &target) && LinkLeavesTree(path, target))
                later.append({PlanProblem::LinkOutside, key, {},
                              shown + QStringLiteral(": link points outside the destination (") + QString::fromUtf8(target)
                                  + u')'});
        }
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
