#pragma once
// Python's zipfile as the independent reader of the archives that tests make.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// True when python3 is on the PATH; a test that needs it QSKIPs otherwise.
bool HavePython();

// What zipfile made of an archive.
struct PythonZipReading {
    bool ok = false;       // python3 ran to its end: the central directory was read and every file
                           // entry up to the first bad one, if any
    bool listed = false;   // the central directory was read: `names` holds every entry
    QString failure;       // why not `ok`: python3 missing, timed out, or what it wrote to stderr
    QStringList names;     // every entry, folders too, sorted
    QMap<QString, QByteArray> files;  // entry name -> data, for the file entries read
    QString badEntry;      // the first file entry whose data fails its check (its CRC)
};

// Reads every entry of `archive` with the password, if one is given (30 s at most).
PythonZipReading ReadWithPython(const QString &archive, const QString &password = QString());

} // namespace testsupport
