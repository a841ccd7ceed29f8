#pragma once
// Writing the files that tests build their fixtures from.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes `bytes` to `path` in place of anything there, making the parent
// folders first. False when a step fails; the path and the reason then go to
// the test log, so a fixture that could not be made is never silent. Check it
// with QVERIFY where the test can stop.
bool WriteFile(const QString &path, const QByteArray &bytes);

// The same for a file of `size` zero bytes, made by setting its length (a
// large one takes no time and, where the file system allows, no space).
bool WriteFileOfSize(const QString &path, qint64 size);

// The same by byte paths, for names that are not UTF-8 (a QString cannot
// name them): writes `data` in place of anything there (the folder must
// exist), and reads a file whole, "<missing>" when it cannot be read.
bool WriteRawFile(const QByteArray &path, const QByteArray &data);
QByteArray ReadRawFile(const QByteArray &path);

// A file read whole, "<missing>" when it cannot be read (so that a missing
// file never compares equal to an empty one).
QByteArray ReadFile(const QString &path);
// A text file read whole as UTF-8; empty when it cannot be read.
QString ReadTextFile(const QString &path);

} // namespace testsupport
