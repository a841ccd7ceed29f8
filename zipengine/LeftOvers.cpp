/*
 * Clears abandoned temporary files or folders out of a folder and counts what it removed. The
 * overload taking a path opens the folder and passes its descriptor to the other, which gathers
 * matching names, then opens, checks and locks each one before unlinking it. An entry that fails a
 * step is skipped and not counted, and a folder that cannot be opened gives 0, the same as one
 * with nothing to remove.
 */
#include "zipengine/LeftOvers.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipengine {

bool IsLeftOverName(LeftOverKind kind, const QByteArray &name)
{
    // Passes when nothing follows the prefix, so each pattern checks the size too. The last kind
    // takes up to 11 characters: 4 of prefix and 7 digits, as 4294967295 is 1z141z3 in base 36.
    auto all = [&](qsizetype from, auto allowed) {
        for (qsizetype i = from; i < name.size(); ++i)
            if (!allowed(name[i]))
                return false;
        return true;
    };
    if (kind == LeftOverKind::WorkFile)  // mkostemp's letters and digits
        return name.size() == 8 && name.startsWith("_z")
               && all(2, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    if (kind == LeftOverKind::SpanWorkFolder)  // mkdtemp's letters and digits
        return name.size() == 14 && name.startsWith("kw-span-")
               && all(8, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    // A 32-bit number in base 36.
    return name.size() >= 5 && name.size() <= 11 && name.startsWith(".~kw")
           && all(4, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

namespace {

// Removes the files (never followed links) of an open folder; false when one stays.
bool RemoveFilesIn(int folderFd)
{
    // A fresh open of "." has its own read position, and closedir can close it while the caller's
    // descriptor, with the lock on it, stays open.
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        return false;
    }
    bool all = true;
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Without AT_REMOVEDIR a subfolder is refused, which makes the result false and keeps the
        // outer folder.
        if (name != "." && name != ".." && unlinkat(folderFd, name.constData(), 0) != 0)
            all = false;
    }
    closedir(dir);
    return all;
}

} // namespace

int RemoveLeftOvers(int folderFd, LeftOverKind kind)
{
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return 0;
    DIR *dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    // Gathered first, so that the directory does not change while it is read.
    std::vector<QByteArray> names;
    while (const dirent *entry = readdir(dir))
        if (IsLeftOverName(kind, QByteArray(entry->d_name)))
            names.emplace_back(entry->d_name);
    closedir(dir);
    int removed = 0;
    for (const QByteArray &name : names) {
        // O_NOFOLLOW makes a symbolic link fail here; O_NONBLOCK keeps a FIFO from waiting for a
        // writer.
        const int fd = openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool folder = kind == LeftOverKind::SpanWorkFolder;
        const bool ours = fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
                          && st.st_uid == getuid()
                          && (kind != LeftOverKind::WorkFile || (st.st_mode & S_IWUSR));
        // Held while we look: a running engine that still owns it holds the
        // lock, and one that starts now cannot pick a name that exists.
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            // Still the file we locked (not replaced under the name meanwhile).
            if (fstatat(folderFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino
                && now.st_dev == st.st_dev && (!folder || RemoveFilesIn(fd))
                && unlinkat(folderFd, name.constData(), folder ? AT_REMOVEDIR : 0) == 0)
                ++removed;
        }
        // Closing also drops the lock, so this comes after the unlink.
        close(fd);
    }
    return removed;
}

int RemoveLeftOvers(const QString &folder, LeftOverKind kind)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int removed = RemoveLeftOvers(fd, kind);
    close(fd);
    return removed;
}

} // namespace zipengine
