#pragma once
// Read-only, hidden, system and archive attributes of a file, read and set
// (platform_core: QtCore only).
#include <QByteArray>
#include <QString>

struct stat;

namespace platform {

// A file's attributes in the terms the programs use. Read-only: the owner may
// not write. Hidden: the name begins with "." or the DOS hidden bit is set.
// System and archive: the DOS bits where the file system keeps them (vfat,
// NTFS), otherwise clear.
struct FileAttributes {
    bool exists = false;
    bool folder = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
};

// Reads without following a symbolic link at the end of the path.
FileAttributes ReadAttributes(const QString &path);
// The same from the path's lstat() the caller has already made.
FileAttributes ReadAttributes(const QString &path, const struct stat &lst);
// The same for a path as the file system names it (its bytes need not be UTF-8).
FileAttributes ReadAttributes(const QByteArray &nativePath, const struct stat &lst);

// Gives or takes the owner's write right; false on failure.
bool SetReadOnly(const QString &path, bool readOnly);

// Makes the file writable and clears the DOS bits where they are kept.
bool ClearAttributes(const QString &path);

// ReadAttributes and SetReadOnly for a path as the file system names it: its
// bytes need not be UTF-8, so no QString can carry it.
FileAttributes ReadNativeAttributes(const QByteArray &nativePath);
bool SetNativeReadOnly(const QByteArray &nativePath, bool readOnly);

} // namespace platform
