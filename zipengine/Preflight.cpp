#include "zipengine/Preflight.h"

#include "zipengine/TargetNames.h"

#include <QLocale>

#include <sys/stat.h>

namespace zipengine {

PlanDecision DecidePlan(const QList<PlanProblem> &problems, PlanCourse course)
{
    PlanDecision decision;
    decision.cancel = course == PlanCourse::Cancel;
    if (decision.cancel)
        return decision;
    for (const PlanProblem &problem : problems) {
        if (problem.item.isEmpty())
            continue;  // the free-space line names no item
        if (course == PlanCourse::Rename && !problem.safeName.isEmpty())
            decision.rename.insert(problem.item, problem.safeName);
        else
            decision.skip.insert(problem.item);
    }
    // An item with two problems, one without a safe name, stays out.
    for (const QByteArray &item : std::as_const(decision.skip))
        decision.rename.remove(item);
    return decision;
}

QList<PlanProblem> NameLines(const QList<NameProblem> &names)
{
    QList<PlanProblem> lines;
    lines.reserve(names.size());
    for (const NameProblem &name : names)
        lines.append({PlanProblem::Name, name.name, name.safeName, name.text});
    return lines;
}

bool LinkLeavesTree(const QByteArray &linkName, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return !target.isEmpty();
    qsizetype depth = linkName.count('/') - (linkName.endsWith('/') ? 1 : 0);
    for (const QByteArray &part : target.split('/')) {
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.isEmpty() && part != ".") {
            ++depth;
        }
    }
    return false;
}

qsizetype LongestPart(const QByteArray &path)
{
    qsizetype longest = 0, start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    return longest;
}

QString FreeSpaceText(qint64 needed, qint64 freeBytes, const QString &where, const QString &what)
{
    if (freeBytes < 0 || needed <= freeBytes)
        return {};
    const QLocale figures(QLocale::English);
    return QStringLiteral("Not enough free space on %1: %2 needs up to %3 bytes, %4 bytes are free")
        .arg(where, what, figures.toString(needed), figures.toString(freeBytes));
}

QByteArray UnusedName(const QByteArray &name, const std::function<bool(const QByteArray &)> &taken)
{
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype cut = dot > slash + 1 ? dot : name.size();
    QByteArray candidate;
    for (int n = 2;; ++n) {
        candidate = name.left(cut) + " (" + QByteArray::number(n) + ")" + name.mid(cut);
        if (!taken(candidate))
            return candidate;
    }
}

QStringList PlanReportLines(const QList<PlanProblem> &problems)
{
    QStringList lines{QStringLiteral("Check before writing: %1 problem(s) found").arg(problems.size())};
    for (const PlanProblem &problem : problems)
        lines << QStringLiteral("  ") + problem.text;
    return lines;
}

qint64 ZipNeedUpTo(const QList<ZipPlanItem> &items, const ZipPlanTarget &target)
{
    constexpr qint64 Limit32 = 0xFFFFFFFFLL;
    qint64 need = target.archiveBytes + 22;  // the end record
    const qint64 header = target.encrypted ? (target.aes ? 28 : 12) : 0;
    for (const ZipPlanItem &item : items) {
        const qint64 data = item.link ? item.linkTarget.size() : item.folder ? 0 : item.size;
        // Local and central headers with their names, the time stamp (UT,
        // 9 bytes each), a data descriptor, deflate's block headers.
        need += 30 + 46 + 2 * item.entryName.size() + 18 + 16 + header + data + data / 16384 * 5 + 5;
        if (data >= Limit32)
            need += 20 + 28;
    }
    if (items.size() > 0xFFFE || need >= Limit32)
        need += 56 + 20 + 28 * qint64(items.size());  // ZIP64 records, an offset field for every entry at worst
    return need;
}

QList<PlanProblem> CheckZipPlan(const QList<ZipPlanItem> &items, const ZipPlanTarget &target,
                                const std::function<bool(const QByteArray &)> &entryExists,
                                const std::function<bool(qsizetype item)> &readable)
{
    QList<PlanProblem> problems;
    // Free space: the work file holds the whole new archive; where the
    // archive lies on another file system it is copied beside it too.
    const qint64 need = ZipNeedUpTo(items, target);
    const TargetFileSystem work = DescribeTarget(target.workFolder);
    QString line = FreeSpaceText(need, work.freeBytes, target.workFolder, target.archiveName);
    if (line.isEmpty() && !target.spanned) {
        const TargetFileSystem there = DescribeTarget(target.targetFolder);
        if (there.device != work.device)
            line = FreeSpaceText(need, there.freeBytes, target.targetFolder, target.archiveName);
    }
    if (!line.isEmpty())
        problems.append({PlanProblem::FreeSpace, {}, {}, line});

    // Names, as the file system the archive goes to holds them: a zip made on
    // a USB stick is mostly unzipped where such names fail. The full check
    // (case folded, safe names made unique) runs only when one may fail.
    const TargetFileSystem fs = DescribeTarget(target.targetFolder);
    bool namesAtRisk = fs.dosNames || fs.caseInsensitive;
    for (qsizetype i = 0; i < items.size() && !namesAtRisk; ++i)
        namesAtRisk = fs.maxNameBytes > 0 && LongestPart(items[i].entryName) > fs.maxNameBytes;
    // The names of the plan, made only when a safe name is looked for.
    QSet<QByteArray> planned;
    bool plannedMade = false;
    const auto taken = [&](const QByteArray &n) {
        if (!plannedMade) {
            plannedMade = true;
            planned.reserve(items.size());
            for (const ZipPlanItem &item : items)
                planned.insert(item.entryName);
        }
        return planned.contains(n) || entryExists(n);
    };
    if (namesAtRisk) {
        QList<QByteArray> names;
        names.reserve(items.size());
        for (const ZipPlanItem &item : items)
            names << item.entryName;
        for (PlanProblem &line : NameLines(CheckTargetNames(names, fs))) {
            // Unique in the plan already; the archive's own entries too.
            if (entryExists(line.safeName))
                line.safeName = UnusedName(line.safeName, taken);
            taken(line.safeName);
            planned.insert(line.safeName);
            problems.append(line);
        }
    }

    for (qsizetype i = 0; i < items.size(); ++i) {
        const ZipPlanItem &item = items[i];
        if (target.replaceNewer && item.replacedEntryTime >= 0 && item.replacedEntryTime >= item.mtime + 2) {
            const QString shown = QString::fromUtf8(item.entryName);
            const QByteArray safe = UnusedName(item.entryName, taken);
            planned.insert(safe);
            problems.append({PlanProblem::ReplacesNewer, item.entryName, safe,
                             shown + QStringLiteral(": replaces a newer entry of the zip file")});
        }
        if (item.link && LinkLeavesTree(item.entryName, item.linkTarget))
            problems.append({PlanProblem::LinkOutside, item.entryName, {},
                             QString::fromUtf8(item.entryName) + QStringLiteral(": link points outside the zipped folder (")
                                 + QString::fromUtf8(item.linkTarget) + QStringLiteral("), not restored by a safe unzip")});
        if (!item.link && !item.folder && !readable(i))
            problems.append({PlanProblem::Unreadable, item.entryName, {},
                             QString::fromUtf8(item.path) + QStringLiteral(": cannot be read")});
    }
    return problems;
}

} // namespace zipengine
