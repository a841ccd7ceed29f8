#pragma once
// What an operation is asked to do, as data: the one reader of the main and
// Advanced windows (mainwindow/RequestReader.h) fills it in, the operation
// branches act on it, and the engines' properties are derived from it here,
// in one place. No widget is reached from here.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace kestrow {

// The operation the main window's action button stands for.
enum class OperationMode { Zip, UnZip, Test, View, List, Delete };

// Where the names to work on come from.
enum class Source {
    Folder = 0,           // the source folder and file specification
    FileSelector = 1,     // the File Selector's list
    ContentsEntries = 2,  // entries chosen in the contents window
    SearchResults = 3,    // results chosen in the Search window
};

// One engine property and the value it is given.
struct PropertySetting {
    int number;
    QVariant value;
    friend bool operator==(const PropertySetting &, const PropertySetting &) = default;
};

// Adding to, updating, freshening or deleting from one zip file.
struct ZipRequest {
    OperationMode mode = OperationMode::Zip;  // Zip or Delete
    Source source = Source::Folder;
    QString zipPath;       // the zip file written (Zip) or deleted from (Delete)
    // The item list as the engine's property 2 takes it: the selection
    // string, or the quoted source path / entry name.
    QString itemList;
    // The files to zip, each as the file system names it: the chosen files,
    // or the source folder with its specification as one path.
    QList<QByteArray> itemPaths;
    bool itemsChosen = false;          // itemPaths are files the user chose
    QList<QByteArray> chosenEntries;   // Delete of contents-window entries, by their stored names
    QDateTime changedSince;            // "(Changed files)": only files changed since then
    bool update = false;               // update an existing zip file (else add and replace)
    bool freshen = false;
    bool subFolders = false;
    bool keepFolderNames = false;      // full paths or sub-folder names are stored
    bool relativeNames = false;        // names relative to the source folder
    bool shortNames = false;           // DOS 8.3 names
    bool hiddenSystem = false;
    int level = 5;                     // deflate level (the engine's reset value)
    bool storeLinks = false;
    bool moveFiles = false;
    bool encrypt = false;
    bool aes = false;
    QString password;
    bool spanning = false;
    QString tempFolder;                // the work file's folder; empty: beside the zip file
    int verify = 1;                    // the engine's VerifyWrites mode
    bool checkFirst = false;           // check the plan before writing (the engine's CheckFirst)
    // After-actions.
    bool mail = false;                 // mail the new zip file
    bool individualZips = false;       // one zip file per file instead of one for all
};

// What the unzip branch does with the zip file it reads.
enum class UnzipAction { Extract, Test, ListToFile, View };

struct UnzipRequest {
    OperationMode mode = OperationMode::UnZip;
    UnzipAction action = UnzipAction::Extract;
    Source source = Source::Folder;
    QString zipPath;
    QString entries;                   // the engine's property 2
    QList<QByteArray> chosenEntries;   // contents-window entries, by their stored names
    QString destination;               // the target folder
    bool restoreFolders = false;
    bool newerOnly = false;
    bool freshen = false;
    bool overwrite = false;            // replace without asking (and quietly)
    bool decrypt = false;
    QString password;
    bool repairFirst = false;          // the Advanced window's Fix box
    bool checkFirst = false;           // an extraction's plan checked before writing
    // After-actions.
    bool extractToTempFolder = false;  // extract into a new temporary folder and open it
    QString tempFolderName;            // that folder as typed
    bool virusScan = false;            // scan the temporary folder once extracted
    QString listFile;                  // ListToFile: the list's full path
};

// The zip engine's properties for a request, in the order they are set
// (after a reset; properties left at their reset value are not listed).
QList<PropertySetting> ZipEngineSettings(const ZipRequest &request);
// The unzip engine's properties for an extraction or a test.
QList<PropertySetting> UnzipEngineSettings(const UnzipRequest &request);

} // namespace kestrow
