/*
 * Walks a folder tree through directory descriptors and hands the name, size and classes of each
 * regular file to the extension table. ScanFolder starts a Walker; scan opens one folder and
 * scanEntries lists it, calling scan again to go down a level, while tally books a file. An answer
 * of false travels up through the recursion and ends the walk, with the reason kept in outcome. A
 * folder skipped for lack of permission answers true, so the walk goes on with its neighbours.
 */
#include "tallivor/FolderScan.h"

#include "platform/FileAttributes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tallivor {

namespace {

// File systems that may keep DOS attribute bits (vfat, exFAT, NTFS, ntfs-3g
// through FUSE); only there is the slower attribute read worth its cost.
bool KeepsDosBits(int folderFd)
{
    struct statfs fs {};
    // A failed query counts as no DOS bits; the classes then come from the mode and the name.
    if (fstatfs(folderFd, &fs) != 0)
        return false;
    constexpr unsigned long ExfatMagic = 0x2011BAB0, Ntfs3Magic = 0x7366746e, NtfsMagic = 0x5346544e,
                            FuseMagic = 0x65735546;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    return type == MSDOS_SUPER_MAGIC || type == ExfatMagic || type == Ntfs3Magic || type == NtfsMagic
           || type == FuseMagic;
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

// The entry went away between listing and looking at it (a busy folder, or
// the ever-changing /proc): nothing is left to count, and it is no read error.
bool IsGone(int error) { return error == ENOENT || error == ENOTDIR; }

// Lives for one walk. The table and the hooks are held by reference and must outlive it; outcome
// gathers the result over the levels of the recursion.
class Walker {
public:
    Walker(ExtensionTable &table, bool includeSubFolders, const ScanHooks &hooks)
        : table_(table), includeSubs_(includeSubFolders), hooks_(hooks)
    {
    }

    // Returns false when the whole count ends.
    bool scan(int parentFd, const char *name, const QString &path)
    {
        if (hooks_.folderEntered)
            hooks_.folderEntered(path);
        // Looked at before listing, so a Stop noticed just now adds nothing more.
        if (!counting()) {
            outcome.end = ScanEnd::Stopped;
            return false;
        }
        // AT_FDCWD marks the start folder, which may itself be a link. A sub-folder is opened
        // relative to its parent and without following links, so one replaced by a link since the
        // listing is not entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW);
        const int fd = openat(parentFd, name, flags);
        if (fd < 0) {
            if (IsPermissionError(errno)) {
                ++outcome.skippedFolders;
                return true;
            }
            // A sub-folder that vanished is passed over, but a missing start folder is a read
            // error.
            if (parentFd != AT_FDCWD && IsGone(errno))
                return true;
            return fail(ScanEnd::ReadError);
        }
        // On success the stream owns fd and closedir closes both; only when this fails must fd be
        // closed by hand.
        DIR *dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return fail(ScanEnd::ReadError);
        }
        // Asked anew for each folder, because a sub-folder can be the mount point of another file
        // system.
        const bool dosBits = KeepsDosBits(fd);
        // The folder stays open while its sub-folders are walked, so one descriptor is in use per
        // level of depth.
        const bool keepGoing = scanEntries(dir, fd, path, dosBits);
        closedir(dir);
        return keepGoing;
    }

    ScanOutcome outcome;

private:
    bool counting() const { return !hooks_.counting || *hooks_.counting; }

    bool fail(ScanEnd end)
    {
        outcome.end = end;
        return false;
    }

    bool scanEntries(DIR *dir, int fd, const QString &path, bool dosBits)
    {
        for (;;) {
            // readdir returns null at the end and on an error alike; only an errno cleared
            // beforehand tells them apart.
            errno = 0;
            const dirent *entry = readdir(dir);
            if (!entry) {
                if (errno == 0)
                    return true;
                return IsPermissionError(errno) ? (++outcome.skippedFolders, true) : fail(ScanEnd::ReadError);
            }
            const char *name = entry->d_name;
            // Following "." or ".." would walk the same folders again without end.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = entry->d_type;
            struct statx st {};
            // A listed folder or link needs no statx. DT_UNKNOWN comes from file systems that do
            // not report types in the listing.
            if (type == DT_UNKNOWN || type == DT_REG) {
                // Only the type, mode and size: statx need not fetch the rest.
                if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE | STATX_SIZE,
                          &st)
                    != 0) {
                    if (IsGone(errno))
                        continue;
                    // A folder we may list but not enter is left out like an unreadable one.
                    if (IsPermissionError(errno)) {
                        ++outcome.skippedFolders;
                        // Leaves the rest of this folder but not the walk, so a folder adds 1 to
                        // the skipped ones here, however many entries it holds.
                        return true;
                    }
                    return fail(ScanEnd::ReadError);
                }
                // The fresh type replaces the listed one, so a file that became a folder in
                // between is handled as a folder.
                type = S_ISREG(st.stx_mode) ? DT_REG : S_ISDIR(st.stx_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_REG) {
                if (!tally(name, path, st, dosBits))
                    return false;
            } else if (type == DT_DIR && includeSubs_) {
                const QString subPath = path + QFile::decodeName(name) + u'/';
                if (!scan(fd, name, subPath))
                    return false;
            }
            if (!counting())
                return fail(ScanEnd::Stopped);
        }
    }

    bool tally(const char *name, const QString &path, const struct statx &st, bool dosBits)
    {
        ClassSet classes;
        if (dosBits) {
            classes = ClassesOf(platform::ReadAttributes(path + QFile::decodeName(name)));
        } else {
            // The first flag is set when the owner may not write, the second when the name begins
            // with a dot.
            classes = ClassesOf((st.stx_mode & S_IWUSR) == 0, name[0] == '.', false, false);
        }
        const TallyResult result = table_.tallyFileBytes(std::string_view(name, std::strlen(name)), qint64(st.stx_size), classes);
        // Reported before the status is examined, so a new row is announced even when the same
        // tally ends the walk.
        if (result.newRow && hooks_.rowStored)
            hooks_.rowStored(result.row);
        if (result.status != TallyStatus::Counted)
            return fail(ScanEnd::TableFull);
        return true;
    }

    ExtensionTable &table_;
    bool includeSubs_;
    const ScanHooks &hooks_;
};

} // namespace

QString FinishedText(int skippedFolders)
{
    const QString finished = QStringLiteral("- Finished -");
    if (skippedFolders <= 0)
        return finished;
    if (skippedFolders == 1)
        return finished + QStringLiteral("  (1 folder skipped: no permission to read it)");
    return finished + QStringLiteral("  (%1 folders skipped: no permission to read them)").arg(skippedFolders);
}

ScanOutcome ScanFolder(ExtensionTable &table, const QString &folder, bool includeSubFolders, const ScanHooks &hooks)
{
    Walker walker(table, includeSubFolders, hooks);
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    // The answer is not needed, since outcome.end already says why the walk ended and stays
    // Completed otherwise.
    walker.scan(AT_FDCWD, QFile::encodeName(folder).constData(), path);
    return walker.outcome;
}

} // namespace tallivor
