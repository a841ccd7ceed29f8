#include "kestrow/contents/ContentsHooks.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/contents/ContentsSelection.h"
#include "kestrow/contents/frmExpand.h"

namespace kestrow {

void InstallContentsHooks()
{
    Hooks().ShowContents = ShowContentsWindow;
    Hooks().UnloadContents = UnloadContentsWindow;
    // Kind 2 is the contents window's; the other kinds belong to the File
    // Selector and the Search window.
    OperationHandOver().BuildSelection = [](int sourceKind) {
        return sourceKind == 2 ? BuildContentsSelection() : -1;
    };
}

} // namespace kestrow
