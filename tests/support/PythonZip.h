#pragma once
// Python's zipfile as the independent reader of the archives that tests make.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tuple>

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

// One entry as it is stored: the bytes of its name (zipfile's reading undone:
// UTF-8 when the entry has the UTF-8 flag, else code page 437) and its data.
struct RawEntry {
    QByteArray name;
    bool utf8Flag = false;
    QByteArray data;  // empty for folders
    bool operator==(const RawEntry &) const = default;
};

// Every entry of `archive` in directory order, read by zipfile; empty when
// python3 fails (`failure`, when given, says why).
QList<RawEntry> ReadRawWithPython(const QString &archive, QString *failure = nullptr);

// Writes an archive with Python's zipfile from rows of (name, data, mode):
// mode 0 a plain file, otherwise the Unix mode stored (a link: 0120777). The
// entries are deflated and carry `time` (local), or the time of writing when
// it is not valid. Empty on success, else what Python said.
QString MakeArchive(const QString &path, const QList<std::tuple<QString, QByteArray, int>> &entries,
                    const QDateTime &time = QDateTime());

} // namespace testsupport
