/*
 * Makes a locked working folder for a repair and clears away those that ended runs left behind.
 * The constructor sweeps the parent first, then makes, opens and locks its own folder; the
 * destructor empties and removes it. The flock tells a folder in use from a left-over: the kernel
 * drops it when the process dies, so a sweep that gets the lock has found an abandoned folder.
 */
#include "zipengine/RepairFolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipengine {

namespace {

constexpr char Prefix[] = "~VNKWFIX-";

// The prefix is 9 characters and mkdtemp fills in 6 more, so only 15-character names such as
// "~VNKWFIX-a1B2c3" pass; the sweep leaves other names alone.
bool IsRepairFolderName(const char *name)
{
    const size_t prefix = sizeof(Prefix) - 1;
    if (strncmp(name, Prefix, prefix) != 0 || strlen(name) != prefix + 6)
        return false;
    for (const char *c = name + prefix; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// Removes the regular files in the open folder (a repair folder holds
// nothing else); links and folders in it are left, so rmdir then fails.
void EmptyFolder(int folderFd)
{
    // closedir closes the descriptor it reads from, so the listing gets its own; folderFd and the
    // lock on it stay with the caller.
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR *dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent *entry = readdir(dir)) {
        struct stat st {};
        if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const QByteArray &name : names)
        unlinkat(folderFd, name.constData(), 0);
}

} // namespace

RepairFolder::RepairFolder(const QString &parent)
{
    RemoveRepairLeftOvers(parent);
    QByteArray path = QFile::encodeName(QDir(parent).filePath(QLatin1String(Prefix) + QStringLiteral("XXXXXX")));
    if (!mkdtemp(path.data()))
        return;
    fd_ = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat held {}, now {};
    // Locked, and still the folder at that name (not taken as a left-over
    // by another run between its making and the lock).
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0 || fstat(fd_, &held) != 0
        || lstat(path.constData(), &now) != 0 || now.st_ino != held.st_ino || now.st_dev != held.st_dev) {
        if (fd_ >= 0)
            close(fd_);
        // With fd_ back at -1, Made() is false and the destructor touches nothing.
        fd_ = -1;
        rmdir(path.constData());
        return;
    }
    path_ = QFile::decodeName(path);
}

RepairFolder::~RepairFolder()
{
    if (fd_ < 0)
        return;
    EmptyFolder(fd_);
    // Removed while still locked: closing first would let another run's sweep take the folder in
    // between.
    rmdir(QFile::encodeName(path_).constData());
    close(fd_);
}

QString RepairFolder::CopyPath() const { return path_ + QStringLiteral("/~VNKWFIX.ZIP"); }

int RemoveRepairLeftOvers(const QString &parent)
{
    const int parentFd = open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    std::vector<QByteArray> names;
    if (DIR *dir = fdopendir(dup(parentFd))) {
        while (const dirent *entry = readdir(dir))
            if (IsRepairFolderName(entry->d_name))
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    int removed = 0;
    for (const QByteArray &name : names) {
        const int fd = openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Ours, and held by no running repair (the lock is kept while we empty it).
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            // The name may have passed to another folder since it was opened, so it must still
            // lead to the locked inode before anything is deleted.
            if (fstatat(parentFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino
                && now.st_dev == st.st_dev) {
                EmptyFolder(fd);
                if (unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0)
                    ++removed;
            }
        }
        close(fd);
    }
    close(parentFd);
    return removed;
}

} // namespace zipengine
