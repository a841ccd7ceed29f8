#pragma once
// Paths as the file system names them: bytes, not text (a Linux name need
// not be UTF-8), and of any length (a path longer than PATH_MAX is reached
// folder by folder).
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace zipengine {

// open(2) of a path of any length; -1 with errno set on failure.
int OpenNativePath(const QByteArray &path, int flags);
// stat(2) (`follow`) or lstat(2) of a path of any length.
bool StatNativePath(const QByteArray &path, struct stat *st, bool follow = true);
// unlink(2) of a path of any length.
bool RemoveNativePath(const QByteArray &path);

// The absolute, clean form of a path: the current folder in front of a
// relative one, "." parts and doubled slashes removed, ".." taken back.
QByteArray CleanNativePath(const QByteArray &path);

// The text shown for a name: bytes that are not UTF-8 become U+FFFD.
inline QString ShownName(const QByteArray &name) { return QString::fromUtf8(name); }

// A name's bytes carried in text without loss: UTF-8 decoded, and each byte
// that is not part of valid UTF-8 kept as the lone surrogate U+DC80..U+DCFF
// (as Python's "surrogateescape" does). NameToBytes gives the bytes back.
QString NameFromBytes(const QByteArray &bytes);
QByteArray NameToBytes(const QString &name);

} // namespace zipengine
