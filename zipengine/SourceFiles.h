#pragma once
// Finds the files a zip action works on from its item list and names their
// entries the way the name options ask. Paths and entry names are the bytes
// the file system gives (a Linux name need not be UTF-8); the walk opens each
// folder from its parent, so a tree may be deeper than PATH_MAX.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace zipengine {

// One for each file found, kept to the end of the action: no padding. A
// link kept as a link (CollectOptions::storeLinks) has the link's own mode
// and times; the path it holds is in CollectResult::linkTargets.
struct SourceFile {
    QByteArray path;       // absolute, as the file system names it
    QByteArray entryName;  // the entry's name, the same bytes (mostly the end of `path`, sharing its buffer)
    qint64 size = 0;
    time_t mtime = 0;
    dev_t device = 0;
    ino_t inode = 0;
    int32_t mtimeNs = 0;
    uint16_t mode = 0;  // st_mode: type and permissions (16 bits on Linux)
    bool readOnly : 1 = false;
    bool hidden : 1 = false;
    bool system : 1 = false;
    // Its mode bits let the user the walk runs as read it (ACLs may allow
    // more: a "no" is still asked of the file system).
    bool readableByMode : 1 = false;
    bool IsLink() const { return S_ISLNK(mode); }
};

struct CollectOptions {
    bool subFolders = false;
    bool includeHiddenSystem = false;
    bool stripFolders = true;
    bool relativeToSource = false;
    bool shortNames = false;
    // An item that names an existing file is that file even when its name
    // holds "*" or "?" (items chosen from a list, not typed).
    bool existingFilesFirst = false;
    // Links are zipped as links (their target as the data, as zip -y does),
    // links to folders and links that lead nowhere too; else a link to a file
    // is zipped as that file and a link to a folder is left out.
    bool storeLinks = false;
    QString excludePath;  // the archive itself is never added to itself
    // Told of each file as it joins CollectResult::files (in that order), so
    // that work on it can start while the walk goes on.
    std::function<void(const SourceFile &)> found;
};

struct CollectResult {
    QVector<SourceFile> files;
    // Of each link kept as a link, by its path: the path it holds, which is
    // the entry's data (few files are links).
    QHash<QByteArray, QByteArray> linkTargets;
    // Empty folders met while zipping whole folders with their names; they
    // are kept as folder entries ("name/") so that unzipping brings them back.
    QVector<SourceFile> emptyFolders;
    QByteArray missing;     // an item named without wildcards that does not exist
    QByteArray unreadable;  // a folder of the walk that cannot be listed, or a name that cannot be read
    QByteArray duplicate;   // an entry name two files would share
    QList<QByteArray> duplicatePaths;  // the two files that would share it
    // Links met in the walk that lead to no file (their target is missing, or
    // they run in a circle); they have nothing to zip, so they are reported.
    QList<QByteArray> danglingLinks;
    // Links to folders the walk left out while it took sub-folders (not
    // followed, not kept as links).
    QList<QByteArray> folderLinks;
};

// Each item: a file, a folder (its files), or a folder and a specification
// with "*" / "?" ("folder/*.txt"); relative items are taken from the current
// folder.
CollectResult CollectSourceFiles(const QList<QByteArray> &items, const CollectOptions &options);

// The DOS 8.3 names given so far: the same folder keeps one short name, and
// NAME~2 follows NAME~1 when two long names shorten alike.
struct ShortNameTable {
    QHash<QString, QString> shortOf;  // long path -> short path
    QSet<QString> taken;              // short paths in use
};

// DOS 8.3 form (upper case) of each folder and file name in an entry name.
QString ShortEntryName(const QString &entryName, ShortNameTable &table);

} // namespace zipengine
