#pragma once
// The walk of a count: every regular file below a folder is tallied in the
// extension table. Plain code, no widgets; the window supplies the hooks.
#include "tallivor/ExtensionTable.h"

#include <QString>

#include <atomic>
#include <functional>

namespace tallivor {

enum class ScanEnd {
    Completed,   // the whole tree was walked
    Stopped,     // the counting flag went false (Stop, Exit, a new folder)
    ReadError,   // a folder or entry could not be read (other than permissions)
    TableFull,   // the last free row was filled, or a tally would overflow
};

// Called on the thread that walks.
struct ScanHooks {
    // Called on entering each folder with its path (ending in "/").
    std::function<void(const QString &folder)> folderEntered;
    // Called when a file stores a new extension in `row`.
    std::function<void(int row)> rowStored;
    // The walk ends at the next entry once this is false; may be null. The
    // window clears it from its own thread while the walk runs on another.
    const std::atomic<bool> *counting = nullptr;
};

struct ScanOutcome {
    ScanEnd end = ScanEnd::Completed;
    // Folders left out because their permissions do not let us read them.
    int skippedFolders = 0;
};

// The status text of a count that finished: "- Finished -", and how many
// folders had to be left out when there were any.
QString FinishedText(int skippedFolders);

// Walks `folder` depth first in the order the file system lists it, sub-folders
// too when `includeSubFolders`. Symbolic links are never followed and are not
// counted; only regular files are tallied.
ScanOutcome ScanFolder(ExtensionTable &table, const QString &folder, bool includeSubFolders,
                       const ScanHooks &hooks = {});

} // namespace tallivor
