#pragma once
// Re-dating one file, with the questions and texts of a read-only or failed
// one, and the program's title.
#include "vnstampo/DosDateTime.h"

#include <QByteArray>
#include <QString>

namespace vnstampo {

// The title of every VNStampo window and message.
inline const QString ProgramTitle = QStringLiteral("File Date/Time");

// Why a file could not be re-dated (shown after "Cannot re-date file " and the path).
inline const QString ReadOnlyNotCleared = QStringLiteral("Permission to access read-only file denied.");
inline const QString OpenForRedateDenied = QStringLiteral("Permission to open file for re-date denied.");
inline const QString ReadOnlyNotReset = QStringLiteral("Cannot reset the read-only status to file.");

// What became of one file.
enum class RedateOutcome { Redated, Declined, Failed };

// Re-dates one file to the moment. A read-only file (its owner may not write)
// is asked about first: Cancel sets `stopRedating`, No leaves it alone, Yes
// lifts the read-only state for the change and puts it back afterwards, also
// when the change fails. A failure is reported with the question whether to go
// on; No sets `stopRedating`.
RedateOutcome RedateFile(const QString &path, DosDateTime moment, bool &stopRedating);
// The same for a path as the file system names it (its bytes need not be
// UTF-8); `shownPath` is the text the messages name it by.
RedateOutcome RedateFile(const QByteArray &nativePath, const QString &shownPath, DosDateTime moment, bool &stopRedating);

} // namespace vnstampo
