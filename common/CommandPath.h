#pragma once
// The command-line path of the utilities: its split into folder and name, and
// the folder separator at the end of a folder.
#include <QString>

namespace common {

// A command-line path split into its folder (ending in the separator) and
// its last name. A path ending in the separator names that folder's files.
struct CommandPath {
    bool ok = false;
    QString folder;
    QString name;
};

// Splits a path as the utilities' command lines take it: "*.*" is appended
// when the path ends in the separator; the name is what follows the last
// separator; the folder is everything before it, or the current folder when
// the path holds no separator. Any failure gives ok false and both parts empty.
CommandPath SplitCommandPath(const QString &path);

// The native folder separator the utilities append ("\" on Windows).
QChar FolderSeparator();

// Appends the separator unless the text already ends in one.
QString WithTrailingSeparator(const QString &folder);

// Removes trailing separators; a root folder ("/") keeps its one.
QString WithoutTrailingSeparator(QString folder);

} // namespace common
