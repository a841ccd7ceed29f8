#pragma once
// The access-control file KESTROW.SYS: restrictions an administrator sets for
// the options that could lose data. Kestrow reads it at start-up; Stintor, the
// panel that writes it, reads it through the same code, so the panel shows
// exactly the restrictions Kestrow enforces, also for a hand-edited file.
// A portable copy keeps the file beside its programs; an installed copy keeps
// it in /etc/kestrow/ and never reads or writes one in its prefix.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrow {

// Restriction bits of AccessFlags (1 to 64).
enum AccessRestriction : uint16_t {
    NoZipOperations = 1,
    NoPasswords = 2,
    NoDeleting = 4,
    UnusedRestriction8 = 8,
    UnusedRestriction16 = 16,
    NoSavingSets = 32,
    NoMovingFiles = 64,
    AllRestrictions = 127,
};

inline const QString AccessFileName = QStringLiteral("KESTROW.SYS");

// The folder of the access-control file of every installed copy.
inline const QString SystemAccessFolder = QStringLiteral("/etc/kestrow/");

// The folder that holds the access-control file of the copy whose programs
// are in `programFolder`: `systemFolder` (SystemAccessFolder unless a test
// gives its own) for an installed copy, the program folder of a portable one.
// Ends in the separator.
QString AccessFolderFor(const QString &programFolder, const QString &systemFolder = SystemAccessFolder);

// The file's content. Its first line is what Kestrow reads: its first field
// (the comma-delimited rule of set files) holds a five-character
// administrator field, ":" and the restriction number. The panel keeps the
// administrator's password record on the second line.
struct AccessFile {
    uint16_t restrictions = 0;
    QString passwordRecord;  // the second line as it is; empty when there is none
};

// The restrictions of a first field: 0 unless its first ":" is its sixth
// character; then the leading number after it, rounded, when it lies in 1..127.
uint16_t RestrictionsOfField(const QString &field);

// The file's bytes as both programs read them: a byte-order mark names the
// encoding and is no character of the text; otherwise UTF-8, or Windows-1252
// when the bytes are not UTF-8. CR LF, CR and LF end a line.
AccessFile ParseAccessFile(const QByteArray &bytes);

// Reads KESTROW.SYS in `folder` (its name ignoring case, hidden files
// included). A missing file gives no restrictions and true; false, with no
// restrictions, when a file is there but cannot be read (or is larger than a
// set file may be).
bool ReadAccessFile(const QString &folder, AccessFile &file);

// The bytes WriteAccessFile writes: "STNT1:" and the restrictions, CR LF, the
// password record (line ends removed), CR LF.
QByteArray AccessFileBytes(const AccessFile &file);

// Writes the file beside the old one and renames it over it, creating the
// folder when it is missing; false, with the old file untouched, on any
// failure. The administrator field is "STNT1".
bool WriteAccessFile(const QString &folder, const AccessFile &file);

// The restrictions Kestrow enforces: those of the file in `folder` (the one
// AccessFolderFor gives); a missing, unreadable or malformed file gives 0.
uint16_t ReadAccessFlags(const QString &folder);

} // namespace kestrow
