/*
 * Connects the main window and the zip operations to the selection windows, drop handling and
 * hints by filling in their hook tables. Calls that update the File Selector go through
 * WhenSelectorLoaded, while the others forward directly.
 */
#include "kestrow/selection/SelectionHooks.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/selection/DropHandling.h"
#include "kestrow/selection/HintWindows.h"
#include "kestrow/selection/SelectionList.h"
#include "kestrow/selection/frmSearch.h"
#include "kestrow/selection/frmZipList.h"

namespace kestrow {

namespace {
// Wraps f so that the loaded check happens at each call, not at installation. With no selector
// loaded the call does nothing, and FileSelector() isn't reached.
template <typename F>
auto WhenSelectorLoaded(F f)
{
    return [f](auto &&...args) {
        if (FileSelectorLoaded())
            f(FileSelector(), args...);
    };
}
} // namespace

void InstallSelectionHooks()
{
    MainWindowHooks &hooks = Hooks();
    hooks.ShowFileSelector = [] { ShowFileSelector(); };
    hooks.ShowSearch = [] { ShowSearch(); };
    hooks.SelectorSetDrive = WhenSelectorLoaded([](frmZipList &w, const QString &path) { w.MirrorDrive(path); });
    hooks.SelectorSetFolder = WhenSelectorLoaded([](frmZipList &w, const QString &path) { w.MirrorFolder(path); });
    hooks.SelectorSetSpec = WhenSelectorLoaded([](frmZipList &w, const QString &spec) { w.MirrorSpec(spec); });
    hooks.SelectorRereadFolders = WhenSelectorLoaded([](frmZipList &w) { w.RereadFolders(); });
    // Passes the window's own PaneOffset back, so a refresh asks for the offset already in use.
    hooks.SelectorRefreshPanes = WhenSelectorLoaded([](frmZipList &w) { w.RefreshPanes(w.PaneOffset); });
    // Not wrapped, because the caller needs the result whether or not the selector is loaded.
    hooks.WriteSelectorList = [](const QString &folder, const QString &name) {
        return WriteFileSelectorList(folder, name);
    };
    hooks.DragTimerFired = [] { DropLoop(); };
    hooks.StopAcceptingDrops = [] { StopAcceptingDrops(); };
    hooks.ShowDragHint = [] { ShowDragHint(); };
    hooks.UnloadDragHint = [] { UnloadDragHint(); };
    hooks.ShowKeyHint = [] { ShowKeyHint(); };
    hooks.UnloadKeyHint = [] { UnloadKeyHint(); };
    hooks.KeyHintStep = [] { KeyHintStep(); };
    hooks.ListHintStep = [] { ListHintStep(); };
    // BuildSelection takes the source kind as an int, hence the cast from the enum.
    OperationHandOver().BuildSelection = [](Source kind) { return BuildSelection(int(kind)); };
}

} // namespace kestrow
