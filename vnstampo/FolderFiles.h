#pragma once
// Reading the ordinary files of a folder, with their write times, for the
// file list.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace vnstampo {

struct FolderFile {
    QString name;           // as shown: what is not UTF-8 becomes U+FFFD
    QByteArray nativeName;  // as the file system names it
    QDateTime modified;
};

// The ordinary files of a folder in the order the file system returns them:
// read-only and archived files are included; hidden and system files,
// sub-folders and anything that is not a file are not. On an error `error`
// holds the system's text and `files` what was read before it.
struct FolderReading {
    QList<FolderFile> files;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

FolderReading ReadFolderFiles(const QString &folder);

// The system's text for an error number.
QString SystemErrorText(int error);

} // namespace vnstampo
