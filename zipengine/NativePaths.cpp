/*
 * Opens, stats and unlinks files by byte paths, and converts names between bytes and text. Each
 * path call first tries the plain system call, and only when that fails with ENAMETOOLONG does it
 * walk to the parent folder through descriptors and act on the last part there. The caller sees
 * errno as the failing call left it, since cleanup restores it. The name conversions keep
 * undecodable bytes as lone surrogates, and path cleaning works on the text alone.
 */
#include "zipengine/NativePaths.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace zipengine {

namespace {

// The folder that holds the last part of a long path, opened by steps of
// fewer than PATH_MAX bytes; its descriptor, and in `leaf` the last part.
int OpenParentFolder(const QByteArray &path, QByteArray &leaf)
{
    const qsizetype slash = path.lastIndexOf('/');
    leaf = path.mid(slash + 1);
    // "name" gives the folder ".", "/name" gives "/", and "/a/b" gives "/a".
    const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
    int fd = AT_FDCWD;
    qsizetype start = 0;
    while (start < folder.size()) {
        // As many whole parts as fit in one step.
        qsizetype end = folder.size();
        // A step holds at most PATH_MAX - 2 bytes, so its closing NUL still fits under the
        // kernel's limit.
        if (end - start >= PATH_MAX - 1) {
            end = folder.lastIndexOf('/', start + PATH_MAX - 2);
            // No slash past the start means a single part is too long for a step, and no split can
            // help.
            if (end <= start) {
                if (fd != AT_FDCWD)
                    close(fd);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const QByteArray step = folder.mid(start, end - start);
        const int next = openat(fd, step.isEmpty() ? "/" : step.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (fd != AT_FDCWD)
            close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        // After the last step this passes the folder's size, which ends the loop.
        start = end + 1;
    }
    return fd;
}

} // namespace

int OpenNativePath(const QByteArray &path, int flags)
{
    const int fd = open(path.constData(), flags | O_CLOEXEC);
    // A single part that is itself too long also gets here; the walk then fails with the same
    // error.
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return -1;
    // No mode is passed, so `flags` must not ask for creation.
    const int opened = openat(folder, leaf.constData(), flags | O_CLOEXEC);
    const int error = errno;
    close(folder);
    errno = error;
    return opened;
}

bool StatNativePath(const QByteArray &path, struct stat *st, bool follow)
{
    if ((follow ? stat(path.constData(), st) : lstat(path.constData(), st)) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return false;
    // `follow` concerns the last part only; links among the parent folders are followed either
    // way.
    const bool ok = fstatat(folder, leaf.constData(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    close(folder);
    errno = error;
    return ok;
}

bool RemoveNativePath(const QByteArray &path)
{
    if (unlink(path.constData()) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    QByteArray leaf;
    const int folder = OpenParentFolder(path, leaf);
    if (folder < 0)
        return false;
    const bool ok = unlinkat(folder, leaf.constData(), 0) == 0;
    const int error = errno;
    close(folder);
    errno = error;
    return ok;
}

namespace {

// The length of the valid UTF-8 sequence at `i` (no overlong form, surrogate
// or code point past U+10FFFF), 0 when there is none.
int Utf8SequenceAt(const QByteArray &bytes, qsizetype i)
{
    // Past the end this gives 0, which is no continuation byte, so a cut-off sequence counts as
    // invalid.
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    const uint c = at(i);
    const auto follows = [&](qsizetype k) { return (at(k) & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF)
        return follows(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uint c1 = at(i + 1);
        // E0 below A0 is overlong; ED from A0 up would encode a surrogate.
        if (!follows(i + 1) || !follows(i + 2) || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uint c1 = at(i + 1);
        // F0 below 90 is overlong; F4 from 90 up lies past U+10FFFF.
        if (!follows(i + 1) || !follows(i + 2) || !follows(i + 3) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString NameFromBytes(const QByteArray &bytes)
{
    // Most names are ASCII: one conversion, no sequence at a time.
    qsizetype i = 0;
    while (i < bytes.size() && uchar(bytes[i]) < 0x80)
        ++i;
    if (i == bytes.size())
        return QString::fromLatin1(bytes);
    QString name;
    name.reserve(bytes.size());
    name += QLatin1String(bytes.constData(), i);
    while (i < bytes.size()) {
        const int length = Utf8SequenceAt(bytes, i);
        if (length == 0) {
            // Only bytes from 0x80 up are invalid here, so E9 becomes U+DCE9 and ASCII is never
            // escaped.
            name += QChar(ushort(0xDC00 + uchar(bytes[i])));
            ++i;
        } else {
            name += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return name;
}

QByteArray NameToBytes(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    // Runs one past the end, to flush the last unescaped run.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        // A low surrogate after a high one belongs to a real character: U+1F480 is D83D DC80, and
        // its DC80 must not turn into the byte 80.
        const bool escaped = i < name.size() && name[i].unicode() >= 0xDC80 && name[i].unicode() <= 0xDCFF
                             && !(i > 0 && name[i - 1].isHighSurrogate());
        if (i < name.size() && !escaped)
            continue;
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        if (escaped)
            bytes += char(name[i].unicode() - 0xDC00);
        start = i + 1;
    }
    return bytes;
}

QByteArray CleanNativePath(const QByteArray &path)
{
    QByteArray full = path;
    if (!full.startsWith('/'))
        full = QFile::encodeName(QDir::currentPath()) + '/' + full;
    QList<QByteArray> parts;
    for (const QByteArray &part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // At the root ".." is dropped. Links are not resolved, so "/a/link/../b" becomes "/a/b"
        // wherever the link leads.
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    QByteArray clean;
    for (const QByteArray &part : std::as_const(parts))
        clean += '/' + part;
    return clean.isEmpty() ? QByteArray("/") : clean;
}

} // namespace zipengine
