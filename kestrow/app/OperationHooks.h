#pragma once
// Where the operation driver hands over to steps that live in other windows
// and routines (selection lists, spanning, individual zips, the repair, the
// technical listing). Each owner installs its function; what an empty hook
// means is said beside it.
#include <QString>
#include <functional>

namespace kestrow {

struct OperationHooks {
    // Writes the selection list of this source kind (1 File Selector, 2
    // contents window), fills App().SelectionString and returns the rows
    // written, or -1 on failure. Empty: -1 ("Cannot write selected files list").
    std::function<int(int sourceKind)> BuildSelection;
    // Prepares spanning for the target; false cancels. Empty: cancelled.
    std::function<bool(const QString &targetZipPath)> SetSpanOptions;
    // Makes one zip file per source file and returns the final result code.
    // Empty: the operation is cancelled (nothing is written).
    std::function<int()> MakeIndividualZips;
    // Repairs a damaged zip file; true on success. Empty: false.
    std::function<bool(const QString &zipPath)> RepairZip;
    // The technical listing into a file or into its window; the result code.
    // Empty: the operation is cancelled.
    std::function<int(const QString &zipPath, int entryCount, const QString &listFile)> ListContentsToFile;
    std::function<int(const QString &zipPath, int entryCount)> ViewContents;
};

OperationHooks &OperationHandOver();

} // namespace kestrow
