#pragma once
// The source file listing: file specifications with "*" and "?" matched the
// way the programs' users know them, without regard to case.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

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

// The same listing by the bytes the file system gives: a name that is not
// UTF-8 comes back as itself (the QString listing could only show it).
QList<QByteArray> ListMatchingFileBytes(const QByteArray &folder, const QByteArray &pattern, int mask);

// Fills `list` with rows for the names: each shows its text (bytes that are
// not UTF-8 as U+FFFD) and keeps its bytes in NativePathRole when the text
// does not give them back.
void AddNativeNames(QListWidget *list, const QList<QByteArray> &names);
// The bytes of a row's name or path: NativePathRole when kept, else its text.
QByteArray NativeNameOf(const QListWidgetItem *item);

} // namespace kestrow
