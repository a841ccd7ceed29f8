#pragma once
// Setting a file's access and write times to a packed DOS moment.
#include "vnstampo/DosDateTime.h"

#include <QByteArray>
#include <QString>

namespace vnstampo {

// Sets the last-access and last-write times of an existing file to the packed
// local moment. The file must open for writing and may not be locked by
// another program (flock or fcntl lock), the Linux form of a file that is in
// use. The birth time cannot be set on Linux and stays. True when both times
// were set and the file closed cleanly.
bool SetAllFileTimes(const QString &path, DosDateTime moment);
// The same for a path as the file system names it (its bytes need not be UTF-8).
bool SetAllFileTimes(const QByteArray &nativePath, DosDateTime moment);

} // namespace vnstampo
