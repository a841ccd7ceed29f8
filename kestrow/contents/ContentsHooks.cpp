#include "kestrow/contents/ContentsHooks.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/contents/ContentsSelection.h"
#include "kestrow/contents/frmExpand.h"
#include "kestrow/selection/SelectionList.h"

namespace kestrow {

void InstallContentsHooks()
{
    Hooks().ShowContents = ShowContentsWindow;
    Hooks().UnloadContents = UnloadContentsWindow;
    // Kind 2 of the selection list is the contents window's; the File
    // Selector's BuildSelection hands it on.
    ContentsSelectionBuilder() = BuildContentsSelection;
}

} // namespace kestrow
