#include "zipengine/SplitSetCommit.h"

#include "zipengine/FdWriting.h"
#include "zipengine/LeftOvers.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipengine {

namespace {

constexpr char JournalName[] = ".kw-span-commit";
constexpr char Magic[] = "KWSPANCOMMIT1\n";

// A part's name: "name.zip" or "name.zNN", nothing with a folder in it.
bool IsPartName(const QByteArray &name)
{
    if (name.isEmpty() || name.contains('/') || name.contains('\0'))
        return false;
    if (name.toLower().endsWith(".zip"))
        return name.size() > 4;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 4 > name.size() || (name[dot + 1] != 'z' && name[dot + 1] != 'Z'))
        return false;
    for (qsizetype i = dot + 2; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

struct Journal {
    std::vector<PartRename> renames;
    std::vector<QByteArray> surplus;
};

QByteArray Encode(const Journal &journal)
{
    QByteArray text(Magic);
    for (const PartRename &r : journal.renames)
        text += 'R' + r.work + '\0' + r.part + '\0';
    for (const QByteArray &name : journal.surplus)
        text += 'D' + name + '\0';
    return text + "E\n";
}

bool Decode(const QByteArray &text, Journal &journal)
{
    if (!text.startsWith(Magic) || !text.endsWith("E\n"))
        return false;
    qsizetype at = qsizetype(sizeof Magic - 1);
    const auto next = [&](QByteArray &out) {
        const qsizetype end = text.indexOf('\0', at);
        if (end < 0)
            return false;
        out = text.mid(at, end - at);
        at = end + 1;
        return true;
    };
    while (at < text.size() - 2) {
        const char kind = text[at++];
        if (kind == 'R') {
            PartRename r;
            if (!next(r.work) || !next(r.part) || !IsLeftOverName(LeftOverKind::WorkFile, r.work) || !IsPartName(r.part))
                return false;
            journal.renames.push_back(std::move(r));
        } else if (kind == 'D') {
            QByteArray name;
            if (!next(name) || !(IsPartName(name) || IsLeftOverName(LeftOverKind::WorkFile, name)))
                return false;
            journal.surplus.push_back(std::move(name));
        } else {
            return false;
        }
    }
    return at == text.size() - 2;
}

// Applies the journal; a work file already gone was renamed before.
int Apply(int folderFd, const Journal &journal)
{
    for (const PartRename &r : journal.renames)
        if (renameat(folderFd, r.work.constData(), folderFd, r.part.constData()) != 0 && errno != ENOENT)
            return errno;
    for (const QByteArray &name : journal.surplus)
        if (unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
            return errno;
    if (fsync(folderFd) != 0)
        return errno;
    if (unlinkat(folderFd, JournalName, 0) != 0 && errno != ENOENT)
        return errno;
    fsync(folderFd);
    return 0;
}

// Gives the old file of a part a second name, a work name: the rename over
// it then does not free its blocks (tens of milliseconds for a large part,
// while the set is half new), which happens when that name goes after all
// renames. Empty when the file system has no links.
QByteArray LinkAside(int folderFd, const QByteArray &part)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 20; ++attempt) {
        QByteArray name("_z");
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
        if (linkat(folderFd, part.constData(), folderFd, name.constData(), 0) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

struct FolderFd {
    int fd;
    explicit FolderFd(const QString &folder)
        : fd(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~FolderFd()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

int CommitSplitSet(const QString &folder, const std::vector<PartRename> &renames, const std::vector<QByteArray> &surplus,
                   bool *journaled)
{
    *journaled = false;
    const FolderFd dir(folder);
    if (dir.fd < 0)
        return errno;
    Journal journal{renames, surplus};
    for (const PartRename &r : renames) {
        struct stat st {};
        if (fstatat(dir.fd, r.part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            if (const QByteArray aside = LinkAside(dir.fd, r.part); !aside.isEmpty())
                journal.surplus.push_back(aside);
    }
    const QByteArray text = Encode(journal);
    // The journal is written whole under a work name first: a kill before
    // its rename leaves a work file, and the old set as it was.
    QByteArray work = QFile::encodeName(folder + QStringLiteral("/_zXXXXXX"));
    const int fd = mkostemp(work.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    const bool written = WriteAllToFd(fd, text.constData(), size_t(text.size())) && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 || !written) {
        unlink(work.constData());
        return written ? EIO : error;
    }
    if (fsync(dir.fd) != 0 || renameat(AT_FDCWD, work.constData(), dir.fd, JournalName) != 0) {
        const int saved = errno;
        unlink(work.constData());
        return saved;
    }
    *journaled = true;
    if (fsync(dir.fd) != 0)
        return errno;
    return Apply(dir.fd, journal);
}

bool FinishSplitSetCommit(const QString &folder)
{
    const FolderFd dir(folder);
    if (dir.fd < 0)
        return true;
    const int fd = openat(dir.fd, JournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st {};
    QByteArray text;
    // Only a journal of this user's own, of a sane size.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && st.st_size < (1 << 22)) {
        text.resize(qsizetype(st.st_size));
        if (pread(fd, text.data(), size_t(text.size()), 0) != ssize_t(text.size()))
            text.clear();
    }
    close(fd);
    Journal journal;
    if (!Decode(text, journal))
        return false;
    return Apply(dir.fd, journal) == 0;
}

} // namespace zipengine
