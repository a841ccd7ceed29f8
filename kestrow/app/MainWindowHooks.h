#pragma once
// Where the main and Advanced windows hand over to windows and operations that
// live elsewhere (the operation driver, the File Selector, the Search, Options,
// Sets, contents and chooser windows, drag and drop, hints, shutdown). Each
// owner installs its function at start-up. A hook that the user's request
// reaches tells the user so until its window is built (NotAvailable); the
// others are empty, and an empty hook does nothing.
#include "kestrow/app/NotAvailable.h"

#include <QString>
#include <functional>

namespace kestrow {

struct MainWindowHooks {
    // cmdDoZip pressed: the operation of the current mode.
    std::function<void()> RunOperation;
    // cmdExit pressed (" E&xit", or "&Cancel" while busy).
    std::function<void()> ExitPressed;
    // The main window is asked to close; false keeps it open. Without a hook it closes.
    std::function<bool()> MainWindowClosing;

    std::function<void()> ShowFileSelector = NotAvailable("The File Selector");  // cmdList: modeless, normal state
    std::function<void()> ShowSearch = NotAvailable("The Search window");        // ZSourceLab: modal
    std::function<void()> ShowOptions = NotAvailable("The Options window");       // cmdOptions: modal
    std::function<void()> ShowSets = NotAvailable("The Sets window");          // cmdSets: modeless

    // ZTargLab in "&Zip" mode: the list-file chooser "Select Target Zip File"
    // (".zip", "*.zip", folder = ZipDir's path, name = ZipFile's text).
    std::function<void(const QString &folder, const QString &name)> ChooseTargetZip =
        NotAvailable<const QString &, const QString &>("Choosing the target zip file");
    // ZTargLab in "Un-&Zip" mode: the contents window for this zip file name.
    std::function<void(const QString &zipName)> ShowContents = NotAvailable<const QString &>("The contents window");
    // The target text left "{Selected Files}": unload the contents window when open.
    std::function<void()> UnloadContents;

    // Mirroring into the File Selector while it is open ("Kestrow File Selector").
    std::function<void(const QString &path)> SelectorSetDrive;
    std::function<void(const QString &path)> SelectorSetFolder;
    std::function<void(const QString &spec)> SelectorSetSpec;
    std::function<void()> SelectorRereadFolders;
    std::function<void()> SelectorRefreshPanes;  // presses its hidden cmdRefresh
    // The File Selector's list as it shows it, written to folder/name as a new
    // set's own list: the rows written, 0 for an empty list (nothing written), -1 on failure.
    std::function<int(const QString &folder, const QString &name)> WriteSelectorList;

    // Drag and drop: DragTimer fired (start the drop loop); stop accepting drops.
    std::function<void()> DragTimerFired;
    std::function<void()> StopAcceptingDrops;

    // Hints: the drag-and-drop hint shown or unloaded, the key hint window
    // (ZipFile focus on a first run), the counted steps of the key and list hints.
    std::function<void()> ShowDragHint;
    std::function<void()> UnloadDragHint;
    std::function<void()> ShowKeyHint;
    std::function<void()> UnloadKeyHint;  // at the end of every operation
    std::function<void()> KeyHintStep;
    std::function<void()> ListHintStep;

    // Advanced window: the password window (IncPassword checked), the
    // list-file chooser "List Zip Contents to File" (ListFile clicked), and the
    // virus scanner chooser (VirusScan checked without a scanner path).
    std::function<void()> ShowPasswordWindow = NotAvailable("The password window");
    std::function<void()> ChooseListFile = NotAvailable("Choosing the list file");
    std::function<void()> ChooseVirusScanner = NotAvailable("Choosing the virus scanner");
};

MainWindowHooks &Hooks();

} // namespace kestrow
