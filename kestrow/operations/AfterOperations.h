#pragma once
// Follow-ups of an operation: the work-file recovery after a failed zip, the
// mail hand-over of a new zip file, and the temporary extraction folder.
#include <QString>

namespace kestrow {

// After a failed zip whose work file was in the temporary folder: on a full
// disc offers to keep the work file (it may hold the whole new zip file),
// otherwise removes the work files. Errors end it silently.
void RecoverTempFiles(int resultCode, const QString &zipName);

// Hands the new zip file to the mail helper; false (MailZip unchecked, the
// user told) when it cannot be started.
bool MailZipFile(const QString &zipPath);

// The checked temporary extraction folder `typed` (made when missing; *made
// says whether it was), or "" when the user refused it or it could not be made.
QString PrepareTempExtractFolder(const QString &typed, bool *made);

// After a successful extraction into that folder: open it, and scan it when
// `virusScan` asks for it.
void AfterTempExtract(const QString &folder, bool virusScan);

} // namespace kestrow
