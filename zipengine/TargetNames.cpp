/*
 * Finds out what a target file system can hold, checks the paths of a plan against that, and
 * proposes another name for each path it reports. The description comes from the system calls, or
 * entirely from a describer when one is set. The check first collects the comparison keys of all
 * planned names, so that a proposal cannot take a name that comes later in the plan. It then goes
 * through the names in order: those that pass a cheap scan are compared only for case, the others
 * are rebuilt component by component and made unique.
 */
#include "zipengine/TargetNames.h"

#include "zipengine/NativePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

namespace zipengine {

namespace {

constexpr long MsdosMagic = 0x4d44, ExfatMagic = 0x2011BAB0;

// The parameter is unsigned because a UTF-8 byte above 0x7F, read as a signed char, would be
// negative and pass for a control character. "/" is not listed, since it separates components.
bool DosIllegal(unsigned char c)
{
    return c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == '\\';
}

// Repairs one component, length last, so that the limit applies to the repaired name: "a:b. "
// becomes "a_b. ", then "a_b".
QByteArray SafeComponent(QByteArray part, const TargetFileSystem &target)
{
    if (target.dosNames) {
        for (char &c : part)
            if (DosIllegal(static_cast<unsigned char>(c)))
                c = '_';
        while (!part.isEmpty() && (part.endsWith('.') || part.endsWith(' ')))
            part.chop(1);
        // A component of dots and blanks alone, such as "..", is empty by now, as is one between
        // two slashes; the underscore keeps its level in the path.
        if (part.isEmpty())
            part = "_";
    }
    if (target.maxNameBytes > 0 && part.size() > target.maxNameBytes) {
        // Cut at a character boundary, keeping the extension where it fits.
        const qsizetype dot = part.lastIndexOf('.');
        // The extension counts with its dot and is kept up to 16 bytes; a dot in first place
        // starts none. With 255 bytes allowed, a 300-byte name ending in ".jpeg" keeps at most 250
        // bytes of stem.
        const QByteArray extension = dot > 0 && part.size() - dot <= 16 ? part.mid(dot) : QByteArray();
        QByteArray stem = part.left(target.maxNameBytes - extension.size());
        // Drops continuation bytes back to their lead byte, which the next step removes, so no
        // half character stays before the extension.
        while (!stem.isEmpty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
            stem.chop(1);
        if (!stem.isEmpty() && static_cast<unsigned char>(stem.back()) >= 0xC0)
            stem.chop(1);
        part = stem + extension;
    }
    return part;
}

// Case folded; an ASCII name (most are) folds byte by byte.
QByteArray Folded(const QByteArray &name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return name.toLower();
    // Lowering bytes would not match accented letters that differ in case, so these names are
    // folded as text.
    return NameFromBytes(name).toCaseFolded().toUtf8();
}

// Whether any part of the path needs a change for the target: a quick look
// before the safe name is built (most names need none).
bool NeedsChange(const QByteArray &name, const TargetFileSystem &target)
{
    qsizetype start = 0;
    const qsizetype end = name.endsWith('/') ? name.size() - 1 : name.size();
    // Runs one step past the last character, so that the end closes the last component as a slash
    // closes the others.
    for (qsizetype i = 0; i <= end; ++i) {
        if (i < end && name[i] != '/') {
            if (target.dosNames && DosIllegal(static_cast<unsigned char>(name[i])))
                return true;
            continue;
        }
        const qsizetype length = i - start;
        if (target.maxNameBytes > 0 && length > target.maxNameBytes)
            return true;
        // The length is tested first, so name[i - 1] is not read for an empty component at the
        // start. "a//b" needs a change, an empty last component does not.
        if (target.dosNames && (length == 0 || name[i - 1] == '.' || name[i - 1] == ' ') && !(length == 0 && i == end))
            return true;
        start = i + 1;
    }
    return false;
}

// `safe` made unique among `taken` (folded where case is ignored): " (2)", " (3)" ... before the extension.
QByteArray Unique(const QByteArray &safe, QSet<QByteArray> &taken, const TargetFileSystem &target)
{
    const auto key = [&](const QByteArray &n) { return target.caseInsensitive ? Folded(n) : n; };
    QByteArray candidate = safe;
    const qsizetype slash = safe.lastIndexOf('/');
    const qsizetype dot = safe.lastIndexOf('.');
    // Only a dot inside the last component, and not its first character, starts an extension:
    // "a.d/b.txt" gives "a.d/b (2).txt", ".profile" gives ".profile (2)".
    const qsizetype cut = dot > slash + 1 ? dot : safe.size();
    for (int n = 2; taken.contains(key(candidate)); ++n)
        candidate = safe.left(cut) + " (" + QByteArray::number(n) + ")" + safe.mid(cut);
    // Recorded so that later proposals in the same check avoid this one too.
    taken.insert(key(candidate));
    return candidate;
}

} // namespace

namespace {
std::function<TargetFileSystem(const QString &)> &Describer()
{
    // Made on first use, so it is ready whatever the order in which other statics are initialised.
    static std::function<TargetFileSystem(const QString &)> describer;
    return describer;
}
} // namespace

void SetTargetDescriber(std::function<TargetFileSystem(const QString &folder)> describer)
{
    Describer() = std::move(describer);
}

TargetFileSystem DescribeTarget(const QString &folder)
{
    if (Describer())
        return Describer()(folder);
    TargetFileSystem target;
    QString existing = QDir(folder).absolutePath();
    // Climbs to the nearest folder that exists, past missing levels and plain files; "/" ends the
    // climb.
    while (!QFileInfo(existing).isDir() && existing != QStringLiteral("/"))
        existing = QFileInfo(existing).absolutePath();
    const QByteArray path = QFile::encodeName(existing);
    struct stat st {};
    if (stat(path.constData(), &st) == 0)
        target.device = qint64(st.st_dev);
    struct statfs fs {};
    // Where a call fails, the fields it would fill keep the defaults of the struct.
    if (statfs(path.constData(), &fs) == 0) {
        const long magic = long(fs.f_type);
        target.dosNames = target.caseInsensitive = magic == MsdosMagic || magic == ExfatMagic;
        if (fs.f_namelen > 0)
            target.maxNameBytes = fs.f_namelen;
    }
    struct statvfs vfs {};
    if (statvfs(path.constData(), &vfs) == 0)
        target.freeBytes = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    return target;
}

QList<NameProblem> CheckTargetNames(const QList<QByteArray> &names, const TargetFileSystem &target)
{
    QList<NameProblem> problems;
    QHash<QByteArray, QByteArray> seen;  // folded name -> first name with it
    QSet<QByteArray> taken;
    QList<QByteArray> keys;  // each name as compared on the target
    keys.reserve(names.size());
    taken.reserve(names.size());
    // Since each planned name is in `taken` beforehand, a name that clashes by case gets at least
    // " (2)".
    for (const QByteArray &name : names) {
        keys << (target.caseInsensitive ? Folded(name) : name);
        taken.insert(keys.back());
    }
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QByteArray &name = names[n];
        if (!NeedsChange(name, target)) {
            if (target.caseInsensitive) {
                const auto earlier = seen.constFind(keys[n]);
                // The same path twice, byte for byte, is no case clash. A clashing name is not
                // entered in `seen`, so a third spelling is still compared with the first.
                if (earlier != seen.cend() && *earlier != name) {
                    problems.append({NameProblem::CaseClash, name, *earlier, Unique(name, taken, target),
                                     ShownName(name) + QStringLiteral(": same name as ") + ShownName(*earlier)
                                         + QStringLiteral(" on a target that ignores case")});
                    continue;
                }
                seen.insert(keys[n], name);
            }
            continue;
        }
        QByteArrayList parts = name.split('/');
        const bool folder = name.endsWith('/');
        if (folder)
            parts.removeLast();
        QByteArray safe;
        NameProblem::Kind kind = NameProblem::IllegalCharacter;
        bool found = false;
        for (const QByteArray &part : std::as_const(parts)) {
            const QByteArray fixed = SafeComponent(part, target);
            // The first component changed decides the kind reported, but the loop goes on to
            // repair the rest.
            if (fixed != part && !found) {
                found = true;
                if (target.maxNameBytes > 0 && part.size() > target.maxNameBytes)
                    kind = NameProblem::TooLong;
                else if (std::any_of(part.begin(), part.end(), [](char c) { return DosIllegal(static_cast<unsigned char>(c)); }))
                    kind = NameProblem::IllegalCharacter;
                else
                    kind = NameProblem::TrailingDotOrBlank;
            }
            safe += (safe.isEmpty() ? QByteArray() : QByteArray("/")) + fixed;
        }
        if (folder)
            safe += '/';
        if (found) {
            // Indexed by NameProblem::Kind, so the order must follow the enum; the empty text
            // belongs to CaseClash, which is reported elsewhere with its own wording.
            static const char *const why[] = {"a character the target cannot hold (: * ? \" < > | \\)",
                                              "ends in a dot or a blank", "", "name too long for the target"};
            problems.append({kind, name, {}, Unique(safe, taken, target),
                             ShownName(name) + QStringLiteral(": ") + QString::fromLatin1(why[kind])});
            continue;
        }
        if (target.caseInsensitive) {
            const QByteArray key = Folded(name);
            const auto earlier = seen.constFind(key);
            if (earlier != seen.cend() && *earlier != name) {
                problems.append({NameProblem::CaseClash, name, *earlier, Unique(name, taken, target),
                                 ShownName(name) + QStringLiteral(": same name as ") + ShownName(*earlier)
                                     + QStringLiteral(" on a target that ignores case")});
                continue;
            }
            seen.insert(key, name);
        }
    }
    return problems;
}

} // namespace zipengine
