#pragma once
// Where the main and Advanced windows hand over to windows and operations that
// live elsewhere (the operation driver, the File Selector, the Search, Options,
// Sets, contents and chooser windows, drag and drop, hints, shutdown). Each
// owner installs its function at start-up; an empty hook does nothing.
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

    std::function<void()> ShowFileSelector;  // cmdList: modeless, normal state
    std::function<void()> ShowSearch;        // ZSourceLab: modal
    std::function<void()> ShowOptions;       // cmdOptions: modal
    std::function<void()> ShowSets;          // cmdSets: modeless

    // ZTargLab in "&Zip" mode: the list-file chooser "Select Target Zip File"
    // (".zip", "*.zip", folder = ZipDir's path, name = ZipFile's text).
    std::function<void(const QString &folder, const QString &name)> ChooseTargetZip;
    // ZTargLab in "Un-&Zip" mode: the contents window for this zip file name.
    std::function<void(const QString &zipName)> ShowContents;
    // The target text left "{Selected Files}": unload the contents window when open.
    std::function<void()> UnloadContents;

    // Mirroring into the File Selector while it is open ("Kestrow File Selector").
    std::function<void(const QString &path)> SelectorSetDrive;
    std::function<void(const QString &path)> SelectorSetFolder;
    std::function<void(const QString &spec)> SelectorSetSpec;
    std::function<void()> SelectorRereadFolders;
    std::function<void()> SelectorRefreshPanes;  // presses its hidden cmdRefresh

    // Drag and drop: DragTimer fired (start the drop loop); stop accepting drops.
    std::function<void()> DragTimerFired;
    std::function<void()> StopAcceptingDrops;

    // Hints: the drag-and-drop hint shown or unloaded, the key hint window
    // (ZipFile focus on a first run), the counted steps of the key and list hints.
    std::function<void()> ShowDragHint;
    std::function<void()> UnloadDragHint;
    std::function<void()> ShowKeyHint;
    std::function<void()> KeyHintStep;
    std::function<void()> ListHintStep;

    // Advanced window: the password window (IncPassword checked), the
    // list-file chooser "List Zip Contents to File" (ListFile clicked), and the
    // virus scanner chooser (VirusScan checked without a scanner path).
    std::function<void()> ShowPasswordWindow;
    std::function<void()> ChooseListFile;
    std::function<void()> ChooseVirusScanner;
};

MainWindowHooks &Hooks();

} // namespace kestrow
