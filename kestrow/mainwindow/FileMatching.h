#pragma once
// The source file listing: file specifications with "*" and "?" matched the
// way the programs' users know them, without regard to case.
#include <QString>
#include <QStringList>

namespace kestrow {

// Attribute masks of a listing: plain files, or hidden and system files too.
constexpr int PlainFilesMask = 0;
constexpr int HiddenSystemMask = 6;

// The typed pattern against a file name, by platform::MatchesNamePattern (the
// zip engine's matcher too): "*.*" every name, "x.*" also "x", "*." only
// names without an extension.
bool MatchesFileSpec(const QString &name, const QString &pattern);

// The names of the files in `folder` that match `pattern`, in the order the
// file system returns them. The pattern may start with a sub-folder
// ("sub/*.doc"). Mask 0 leaves out hidden and system files; folders are never listed.
QStringList ListMatchingFiles(const QString &folder, const QString &pattern, int mask);

} // namespace kestrow
