/*
 * Reads and sets file attributes by combining the Unix mode and name with the DOS bits some file
 * systems keep. The readers start from an lstat() result, take read-only from the owner's write
 * bit and hidden from a leading dot, then add DOS bits if the device may keep them. DOS bits are
 * tried first as an NTFS extended attribute, then through the FAT ioctl. The per-thread device
 * table is the only state kept between calls.
 */
#include "platform/FileAttributes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unordered_map>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t DosReadOnly = 0x01, DosHidden = 0x02, DosSystem = 0x04, DosArchive = 0x20;
// The value is a 32-bit word, high byte first: the bytes 00 00 00 21 mean 0x21, read-only and
// archive.
const char *const NtfsAttributes = "system.ntfs_attrib_be";

// Only vfat and NTFS (the kernel's ntfs3 or ntfs-3g through FUSE) keep DOS
// bits; asking every file elsewhere would cost an open per file. The answer
// is kept per device, once per thread.
bool DeviceMayKeepDosBits(const QByteArray &path, dev_t device)
{
    constexpr long MsdosMagic = 0x4d44, FuseMagic = 0x65735546, Ntfs3Magic = 0x7366746e, NtfsMagic = 0x5346544e;
    // One table per thread needs no lock. An answer stays for the life of the thread, even if the
    // device number is later reused by another mount.
    thread_local std::unordered_map<dev_t, bool> known;
    if (const auto it = known.find(device); it != known.end())
        return it->second;
    struct statfs fs {};
    // A failed statfs() leaves this true, and that answer is remembered too; the cost is only an
    // attempt per file.
    bool keeps = true;  // unknown: ask the file
    if (statfs(path.constData(), &fs) == 0) {
        const long type = long(fs.f_type);
        // All FUSE file systems share one magic number, so true means only that the bits may be
        // there; ReadDosBits settles it for the file.
        keeps = type == MsdosMagic || type == FuseMagic || type == Ntfs3Magic || type == NtfsMagic;
    }
    known.emplace(device, keeps);
    return keeps;
}

// The DOS attribute bits of a file on vfat or NTFS; false where none are kept.
bool ReadDosBits(const QByteArray &path, bool isFolder, uint32_t &bits)
{
    unsigned char be[4];
    // Only a value of exactly four bytes counts; a missing attribute or another length falls
    // through to the FAT ioctl.
    if (lgetxattr(path.constData(), NtfsAttributes, be, sizeof be) == sizeof be) {
        bits = (uint32_t(be[0]) << 24) | (uint32_t(be[1]) << 16) | (uint32_t(be[2]) << 8) | be[3];
        return true;
    }
    // O_NOFOLLOW makes the open fail on a symbolic link, in keeping with lstat(). A file the user
    // may not read fails here too, and `bits` keeps the caller's value.
    const int fd = open(path.constData(), (isFolder ? O_DIRECTORY : 0) | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint32_t fat = 0;
    const bool ok = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0;
    close(fd);
    if (ok)
        bits = fat;
    return ok;
}

// Replaces the whole attribute word, so the caller passes the bits it has read with its changes
// made, or the other bits are lost.
bool WriteDosBits(const QByteArray &path, uint32_t bits)
{
    unsigned char be[4] = {uchar(bits >> 24), uchar(bits >> 16), uchar(bits >> 8), uchar(bits)};
    // With size 0 the call only reports the attribute's length; four means the file takes the NTFS
    // way, otherwise the FAT ioctl is used.
    if (lgetxattr(path.constData(), NtfsAttributes, nullptr, 0) == 4)
        return lsetxattr(path.constData(), NtfsAttributes, be, sizeof be, 0) == 0;
    const int fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &bits) == 0;
    close(fd);
    return ok;
}

} // namespace

FileAttributes ReadAttributes(const QString &path)
{
    struct stat st {};
    // On failure everything stays false, `exists` included, so a missing file and one that cannot
    // be reached look alike.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return FileAttributes();
    return ReadAttributes(path, st);
}

FileAttributes ReadAttributes(const QString &path, const struct stat &st)
{
    return ReadAttributes(QFile::encodeName(path), st);
}

// Does the work for the QString overloads. It trusts `st` to be the lstat() of this same path and
// makes no check of its own.
FileAttributes ReadAttributes(const QByteArray &native, const struct stat &st)
{
    FileAttributes attributes;
    attributes.exists = true;
    attributes.folder = S_ISDIR(st.st_mode);
    // Looks at the owner's bit whoever is running the program: 0444 is read-only, 0644 is not.
    attributes.readOnly = (st.st_mode & S_IWUSR) == 0;
    const qsizetype slash = native.lastIndexOf('/');
    // Only the last part of the path counts: "/a/.git" is hidden, "/a/.git/b" is not. A path
    // ending in "/" leaves an empty name, which is not hidden.
    const QByteArray name = slash < 0 ? native : native.mid(slash + 1);
    attributes.hidden = name.startsWith('.') && name != "." && name != "..";
    uint32_t bits = 0;
    // Pipes, devices and links are left out: ReadDosBits may open the path, and opening a pipe
    // could block.
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && DeviceMayKeepDosBits(native, st.st_dev)
        && ReadDosBits(native, attributes.folder, bits)) {
        // The DOS bits can only add hidden or read-only to what the name and mode gave, never take
        // it away.
        attributes.hidden = attributes.hidden || (bits & DosHidden);
        attributes.system = bits & DosSystem;
        attributes.archive = bits & DosArchive;
        attributes.readOnly = attributes.readOnly || (bits & DosReadOnly);
    }
    return attributes;
}

bool SetReadOnly(const QString &path, bool readOnly)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat() follows a link as chmod() does, so the mode read and the mode written belong to the
    // same file, the link's target.
    if (stat(native.constData(), &st) != 0)
        return false;
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR)) : (st.st_mode | S_IWUSR);
    // The mask drops the file type and keeps the set-id and sticky bits. Only the owner's bit
    // changes: 0664 becomes 0464, and back.
    return chmod(native.constData(), mode & 07777) == 0;
}

bool ClearAttributes(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    uint32_t bits = 0;
    struct stat st {};
    // Writes only if one of the four bits is set, and keeps the others: 0x31 becomes 0x10. The
    // result returned below is that of the mode change alone.
    if (lstat(native.constData(), &st) == 0 && DeviceMayKeepDosBits(native, st.st_dev)
        && ReadDosBits(native, false, bits) && (bits & (DosReadOnly | DosHidden | DosSystem | DosArchive)))
        WriteDosBits(native, bits & ~(DosReadOnly | DosHidden | DosSystem | DosArchive));
    return SetReadOnly(path, false);
}

// Takes the same steps as ReadAttributes with its own lstat(), so a change to the rules there
// belongs here too.
FileAttributes ReadNativeAttributes(const QByteArray &nativePath)
{
    FileAttributes attributes;
    struct stat st {};
    if (lstat(nativePath.constData(), &st) != 0)
        return attributes;
    attributes.exists = true;
    attributes.folder = S_ISDIR(st.st_mode);
    attributes.readOnly = (st.st_mode & S_IWUSR) == 0;
    // Without a slash lastIndexOf() gives -1, so mid(0) takes the whole path as the name.
    const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    attributes.hidden = name.startsWith('.') && name != "." && name != "..";
    uint32_t bits = 0;
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && DeviceMayKeepDosBits(nativePath, st.st_dev)
        && ReadDosBits(nativePath, attributes.folder, bits)) {
        attributes.hidden = attributes.hidden || (bits & DosHidden);
        attributes.system = bits & DosSystem;
        attributes.archive = bits & DosArchive;
        attributes.readOnly = attributes.readOnly || (bits & DosReadOnly);
    }
    return attributes;
}

bool SetNativeReadOnly(const QByteArray &nativePath, bool readOnly)
{
    struct stat st {};
    if (stat(nativePath.constData(), &st) != 0)
        return false;
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR)) : (st.st_mode | S_IWUSR);
    return chmod(nativePath.constData(), mode & 07777) == 0;
}

} // namespace platform
