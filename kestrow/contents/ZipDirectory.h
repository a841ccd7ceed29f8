#pragma once
// Kestrow's own reader of a zip file's central directory, for the contents
// window: the entry items to list, the number of list columns, what kind of
// zip file it is, and on failure the message the window shows. It reads no
// compressed data, never writes, and keeps the file open only while it reads.
#include "kestrow/contents/EntryItems.h"
#include "kestrow/contents/ZipBytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrow {

// The zip type shown beside "Zip File Type:"; the empty text is the first
// reading's.
inline const QString ZipTypeNormal = QStringLiteral("Normal");
inline const QString ZipTypeMultiVolume = QStringLiteral("Multi-Volume");
inline const QString ZipTypeCommented = QStringLiteral("Commented");
inline const QString ZipTypeAvCoded = QStringLiteral("AV coded");
inline const QString ZipTypeUnknown = QStringLiteral("Unknown");

// Why a reading failed. Codes below 30000 are input/output errors, reported
// as "General file error"; 30001 to 30004 mean the directory could not be
// made out, reported as "Cannot read contents table".
enum ZipDirectoryCode : int {
    ReadingSucceeded = 0,
    FileNotFoundCode = 53,
    DeviceIoCode = 57,
    FileAccessCode = 75,
    NoDirectoryOffsetCode = 30001,  // no end of central directory record that leads to a directory
    HeaderPastEndCode = 30002,      // a directory header or its name runs past the end
    UnexpectedRecordCode = 30004,   // the walk met something that is no directory header
};

inline const QString ZipReadingTitle = QStringLiteral("Error reading ZipFile");
inline const QString GeneralFileErrorText = QStringLiteral("General file error");
inline const QString NoContentsTableText = QStringLiteral("Cannot read contents table");

struct ZipDirectoryReading {
    qint64 entryCount = 0;     // 0 after a failure
    QStringList entryItems;    // in directory order; empty after a failure
    // The name the archive gives each entry, as the engines match a chosen
    // one: the stored bytes, or the name of its Unicode Path field where that
    // holds one. In the order of entryItems.
    EntryNames entryNames;
    int columns = 0;           // the entry list's columns; only set by a reading that succeeded
    QString zipType;           // the zip type after the reading
    int failureCode = ReadingSucceeded;
    // The message the window shows in an exclamation box with OK; both empty
    // when there is none (a success, or a failure on a multi-volume disc).
    QString messageTitle;
    QString messageText;

    bool succeeded() const { return failureCode == ReadingSucceeded; }
};

// n of the record signature "P", "K", n, n + 1 at `position`, or -1 when the
// bytes there are no such signature or cannot be read.
qint16 ReadRecordSignature(ZipBytes &bytes, qint64 position);
qint16 ReadRecordSignature(QByteArrayView bytes, qint64 position);

// The files the zip file at zipPath is read from, in order: the file alone,
// or all the parts of a split archive that it is the last part of
// (name.z01, ... before name.zip) or the first volume of (name.001, ...).
QStringList ZipFileParts(const QString &zipPath);

// Reads the directory of the zip file at zipPath (with the other parts of a
// split archive, see ZipFileParts); zipType is the type the contents window
// shows now (empty for a first reading).
ZipDirectoryReading ReadZipDirectory(const QString &zipPath, const QString &zipType);
// The same over bytes already opened or in memory.
ZipDirectoryReading ReadZipDirectory(ZipBytes &bytes, const QString &zipType);

} // namespace kestrow
