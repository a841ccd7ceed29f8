#pragma once
// The Search window's walk: every file below a folder whose name matches a
// specification, depth first in the directory's own order, a folder's files
// before its sub-folders. Hidden files are matched; hidden folders are not
// entered, nor links to folders. A folder the user may not read is skipped
// and counted. No widgets: the window drives it through the hooks.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrow {

struct FolderSearchHooks {
    // A folder is about to be read; false stops the search.
    std::function<bool(const QString &folder)> folderEntered;
};

struct FolderSearchOutcome {
    QStringList matches;      // full paths, in the order found
    QList<QByteArray> matchPaths;  // the same, as the file system names them (bytes that need not be UTF-8)
    int skippedFolders = 0;   // not readable for lack of permission
    bool stopped = false;     // folderEntered said stop
    bool readError = false;   // a folder could not be read for another reason
};

FolderSearchOutcome SearchFolderTree(const QString &folder, const QString &spec, const FolderSearchHooks &hooks);

} // namespace kestrow
