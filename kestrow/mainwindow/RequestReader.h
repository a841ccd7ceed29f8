#pragma once
// The one reader of the main and Advanced windows for an operation: what the
// user set up there becomes a request (app/OperationRequest.h) that the
// operation driver and its branches act on without reaching a control.
#include "kestrow/app/OperationRequest.h"

#include <QByteArray>
#include <QString>

namespace kestrow {

// What the driver reads when an operation starts.
struct OperationStart {
    OperationMode mode = OperationMode::Zip;
    QString zipName;            // ZipFile's text without surrounding blanks
    QString sourceFolder;       // SourceDir's folder, with its separator
    // The file taken from the source list, by its bytes, when the source is
    // the folder and SourceSpec still names it; else empty.
    QByteArray takenSourceName;
    QString targetFolder;       // ZipDir's folder, with its separator
};
OperationStart ReadOperationStart();

// The zip or delete request from the windows' options, for the zip file
// `zipPath` and the source path the driver worked out (`sourceNativePath`:
// the same file by its bytes when one was taken from the source list).
// `typedItems` is the engine's item list when nothing was chosen: the quoted
// source path, or for a delete the quoted entry name.
ZipRequest ReadZipRequest(OperationMode mode, const QString &zipPath, const QString &typedItems,
                          const QString &sourcePath, const QByteArray &sourceNativePath);

// The request of the unzip branch for `zipPath`; `entries` is the engine's
// entry list for it.
UnzipRequest ReadUnzipRequest(OperationMode mode, const QString &zipPath, const QString &entries,
                              const QString &targetFolder);

// The Advanced window's Fix box is taken by the operation that saw it
// checked or greyed: the repair is offered once.
void ClearRepairRequest();
// Greys the Fix box (with Advanced options on): this presses the action
// button, and the operation runs again at once, as a repair.
void RequestRepairRun();

} // namespace kestrow
