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

} // namespace testsupport
