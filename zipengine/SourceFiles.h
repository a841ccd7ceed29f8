#pragma once
// Finds the files a zip action works on from its item list and names their
// entries the way the name options ask.
#include <QString>
#include <QStringList>
#include <QHash>
#include <QSet>
#include <QVector>

#include <sys/types.h>

namespace zipengine {

struct SourceFile {
    QString path;
    QString entryName;
    qint64 size = 0;
    time_t mtime = 0;
    mode_t mode = 0;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

struct CollectOptions {
    bool subFolders = false;
    bool includeHiddenSystem = false;
    bool stripFolders = true;
    bool relativeToSource = false;
    bool shortNames = false;
    QString excludePath;  // the archive itself is never added to itself
};

struct CollectResult {
    QVector<SourceFile> files;
    // Empty folders met while zipping whole folders with their names; they
    // are kept as folder entries ("name/") so that unzipping brings them back.
    QVector<SourceFile> emptyFolders;
    QString missing;     // an item named without wildcards that does not exist
    QString unreadable;  // a folder of the walk that cannot be listed
    QString duplicate;   // an entry name two files would share
    QStringList duplicatePaths;  // the two files that would share it
    // Links met in the walk that lead to no file (their target is missing, or
    // they run in a circle); they have nothing to zip, so they are reported.
    QStringList danglingLinks;
};

CollectResult CollectSourceFiles(const QString &items, const CollectOptions &options);

// The DOS 8.3 names given so far: the same folder keeps one short name, and
// NAME~2 follows NAME~1 when two long names shorten alike.
struct ShortNameTable {
    QHash<QString, QString> shortOf;  // long path -> short path
    QSet<QString> taken;              // short paths in use
};

// DOS 8.3 form (upper case) of each folder and file name in an entry name.
QString ShortEntryName(const QString &entryName, ShortNameTable &table);

} // namespace zipengine
