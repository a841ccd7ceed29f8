/*
 * Searches a folder tree recursively and collects the files whose names match a specification.
 * SearchFolderTree starts a Walker, which opens each sub-folder relative to its parent's
 * descriptor and adds to one shared outcome. A false return from walk unwinds the whole recursion,
 * while a folder that is merely skipped returns true and lets its siblings go on.
 */
#include "kestrow/selection/FolderSearch.h"

#include "kestrow/mainwindow/FileMatching.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrow {

namespace {

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }
// The entry vanished, or is no longer a folder, between being listed and being opened.
bool IsGone(int error) { return error == ENOENT || error == ENOTDIR; }

// Serves one search, since the outcome builds up across the recursion. The hooks are held by
// reference and must outlive the walker.
class Walker {
public:
    Walker(const QString &spec, const FolderSearchHooks &hooks) : spec_(spec), hooks_(hooks) {}

    // False when the whole search ends.
    // `native`: the folder's path as the file system names it.
    bool walk(int parentFd, const std::string &name, const QString &path, const QByteArray &native)
    {
        // A stop asked for now still lets this folder's files in, not its sub-folders.
        const bool goOn = !hooks_.folderEntered || hooks_.folderEntered(path);
        // The starting folder may itself be a link. Below it O_NOFOLLOW applies, so a folder
        // swapped for a link after it was listed fails to open instead of leading the walk
        // elsewhere.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW);
        const int fd = openat(parentFd, name.c_str(), flags);
        if (fd < 0) {
            if (IsPermissionError(errno)) {
                ++outcome.skippedFolders;
                return true;
            }
            // A sub-folder that disappeared meanwhile is passed over without being counted; a
            // missing starting folder is a read error.
            if (parentFd != AT_FDCWD && (IsGone(errno) || errno == ELOOP))
                return true;
            outcome.readError = true;
            return false;
        }
        // On success the stream owns fd and closedir closes it too; on failure fd must be closed
        // by hand.
        DIR *dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            outcome.readError = true;
            return false;
        }
        // Sub-folders wait here until the listing ends, which puts this folder's files first in
        // the results.
        std::vector<std::string> subFolders;
        for (;;) {
            // readdir returns null both at the end and on an error; only an errno cleared
            // beforehand tells them apart.
            errno = 0;
            const dirent *entry = readdir(dir);
            if (!entry) {
                if (errno != 0) {
                    closedir(dir);
                    if (IsPermissionError(errno)) {
                        ++outcome.skippedFolders;
                        return true;
                    }
                    outcome.readError = true;
                    return false;
                }
                break;
            }
            const char *entryName = entry->d_name;
            if (entryName[0] == '.' && (entryName[1] == 0 || (entryName[1] == '.' && entryName[2] == 0)))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                // A link counts as what it points to for a file, never for a folder.
                struct stat st {};
                const int statFlags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
                // A link whose target is missing fails here and is left out.
                if (fstatat(fd, entryName, &st, statFlags) != 0)
                    continue;
                if (S_ISREG(st.st_mode))
                    type = DT_REG;
                else if (S_ISDIR(st.st_mode) && type != DT_LNK)
                    type = DT_DIR;
                else
                    continue;
            }
            if (type == DT_REG) {
                const QString fileName = QFile::decodeName(entryName);
                if (MatchesFileSpec(fileName, spec_)) {
                    // The two lists grow together, so one index means the same file in both.
                    outcome.matches.append(path + fileName);
                    outcome.matchPaths.append(native + entryName);
                }
            } else if (type == DT_DIR && entryName[0] != '.') {
                subFolders.emplace_back(entryName);
            }
        }
        if (!goOn) {
            outcome.stopped = true;
            closedir(dir);
            return false;
        }
        bool keepGoing = true;
        // The directory stays open during the descent because openat needs fd, so one descriptor
        // is held per level of depth.
        for (const std::string &sub : subFolders) {
            if (!walk(fd, sub, path + QFile::decodeName(sub.c_str()) + u'/', native + sub.c_str() + '/')) {
                keepGoing = false;
                break;
            }
        }
        closedir(dir);
        return keepGoing;
    }

    FolderSearchOutcome outcome;

private:
    QString spec_;
    const FolderSearchHooks &hooks_;
};

} // namespace

FolderSearchOutcome SearchFolderTree(const QString &folder, const QString &spec, const FolderSearchHooks &hooks)
{
    QString start = folder;
    if (!start.endsWith(u'/'))
        start += u'/';
    Walker walker(spec, hooks);
    const QByteArray native = QFile::encodeName(start);
    // AT_FDCWD also marks the starting folder for walk. The result can be dropped: a false return
    // has already set stopped or readError in the outcome.
    walker.walk(AT_FDCWD, native.toStdString(), start, native);
    return walker.outcome;
}

} // namespace kestrow
