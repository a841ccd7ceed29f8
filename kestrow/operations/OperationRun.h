#pragma once
// The working values of one run of the operation driver, shared by its branches.
#include "kestrow/app/OperationRequest.h"

#include <QByteArray>
#include <QString>

namespace kestrow {

struct OperationRun {
    OperationMode mode = OperationMode::Zip;  // the action button's mode when the run started
    QString zipName;         // ZipFile's text, trimmed; in Zip mode the zip file's name
    QString zipExtension = QStringLiteral(".zip");  // as an existing zip file spells it
    QString sourcePath;      // source folder + name pattern + "." + extension pattern
    QByteArray sourceNativePath;  // the file taken from the source list, by its bytes; else empty
    QString targetFolder;    // ZipDir's folder with its separator
    QString targetZipPath;   // target folder + zip name + zip extension
    // What the windows asked for (read once the run has started).
    ZipRequest zip;
    UnzipRequest unzip;
    QString tempExtractFolder;
    // The temporary extraction folder was made for this run and nothing has
    // been extracted into it yet: the run removes it again when it is empty.
    bool unusedTempFolder = false;
    bool cancelled = false;
    bool zipEngine = false;
    bool mail = false;
    bool nameClash = false;
    bool noEngine = false;
    // The repair re-run finished this operation from inside it.
    bool finishedInside = false;
    // The engine action is running or its result is being shown.
    bool executing = false;
    int action = 0;
    int resultCode = 0;
};

// The branches, after the shared start steps.
void ZipBranch(OperationRun &run);
void DeleteBranch(OperationRun &run);
void UnzipEngineBranch(OperationRun &run);

// Shared steps of the branches.
void CheckAccessFlags(OperationRun &run);
// The modal delete warning; false when cancelled.
bool ConfirmDeletion(const QString &caption, const QString &label, const QString &folder);

// The zip engine's properties and item paths from the request, in one place.
void ApplyZipRequest(const ZipRequest &request);
void ApplyUnzipRequest(const UnzipRequest &request);

void RunZipAction(OperationRun &run);
void RunUnzipAction(OperationRun &run);

} // namespace kestrow
