#pragma once
// Where the operation driver hands over to steps that live in other windows
// and routines (selection lists, spanning, individual zips, the repair, the
// technical listing). Each owner installs its function; until then a hook
// tells the user that its part is not available and gives the result said
// beside it.
#include "kestrow/app/NotAvailable.h"
#include "kestrow/app/OperationRequest.h"

#include <QString>
#include <functional>

namespace kestrow {

// What an operation hook gives when its part is not built: the operation is
// cancelled. (No result code of either engine is negative.)
constexpr int NotAvailableResult = -1;

struct OperationHooks {
    // Writes the selection list of this source kind (the File Selector's,
    // the contents window's), fills App().SelectionString and returns the rows
    // written, or -1 on failure. Empty: -1 (the driver then says "Cannot
    // write selected files list").
    std::function<int(Source sourceKind)> BuildSelection;
    // Prepares spanning for the target; false cancels.
    std::function<bool(const QString &targetZipPath)> SetSpanOptions =
        NotAvailable<bool, const QString &>("Spanning a zip file across disks", false);
    // Makes one zip file per source file and returns the final result code;
    // NotAvailableResult: the operation is cancelled (nothing is written).
    std::function<int()> MakeIndividualZips = NotAvailable<int>("Making individual zip files", NotAvailableResult);
    // Repairs a damaged zip file; true on success, with zipPath naming the
    // zip file to go on with (a split set's repair makes a new one).
    std::function<bool(QString &zipPath)> RepairZip = NotAvailable<bool, const QString &>("Zip repair", false);
    // The technical listing into a file or into its window; the result code.
    // NotAvailableResult: the operation is cancelled.
    std::function<int(const QString &zipPath, int entryCount, const QString &listFile)> ListContentsToFile =
        NotAvailable<int, const QString &, int, const QString &>("Listing zip contents to a file", NotAvailableResult);
    std::function<int(const QString &zipPath, int entryCount)> ViewContents =
        NotAvailable<int, const QString &, int>("The technical listing", NotAvailableResult);
};

OperationHooks &OperationHandOver();

} // namespace kestrow
