#pragma once
// The program-wide state record of Kestrow: one instance for the whole run,
// read and changed directly by every part of the program.
#include "kestrow/app/OperationRequest.h"
#include "kestrow/app/OptionTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace kestrow {

struct ProgramState {
    // Folders and file names. Folders always end in the native separator.
    QString ProgramFolder;
    QString SetFolder;
    QString SetFileName = QStringLiteral("KESTROW.INI");
    QString SetFilePath;
    QString UserName = QStringLiteral("KESTROW");
    QString SelListName = QStringLiteral("~SELECT.LST");
    QString SelListPath;
    QString ExtractListName = QStringLiteral("~EXTRACT.LST");
    QString ExtractListPath;
    QString HelpFolder;  // the help pages of Kestrow (the program's help file)

    uint16_t AccessFlags = 0;
    OptionTable Options;
    QString TempFolder;
    QString CommandSource;
    bool AutoRun = false;
    // Started with --batch: nobody watches, so nothing is shown to be read.
    bool Unattended = false;
    // What the program returns when it ends: 0, unless an auto-run failed
    // (then the engine's result code, or 1), so that scripts can tell.
    int ExitStatus = 0;
    bool SetValid = false;
    bool ExitBackupPending = true;
    bool Ending = false;
    bool Busy = false;
    bool CancelRequested = false;
    bool SourceHidden = false;
    bool SkipSpanClick = false;
    bool DropLoopRunning = false;
    bool DragHintPending = true;
    bool FirstRunHint = false;
    bool DisplaysStale = false;
    bool SetsHintShown = false;  // the Sets window's hint appears once a run

    QString SourceNamePattern = QStringLiteral("*");
    QString SourceExtPattern = QStringLiteral("*");
    // Attribute mask of the source file listing: 0 plain files; otherwise
    // hidden and system files are listed too.
    int SourceAttributeMask = 0;
    // SourceNamePattern + "." + SourceExtPattern as the last source evaluation left it.
    QString SourcePattern = QStringLiteral("*.*");
    // Set while SourceSpec reads "... (Changed files)": only files changed
    // since this moment (the session's start) are listed and zipped.
    QDateTime ChangedSince;
    // Where the source comes from (the folder and specification, the File
    // Selector's list, entries chosen in the contents window, search results).
    Source SourceKind = Source::Folder;
    // The current selection: names separated by blanks, each in double quotes
    // when it holds a blank; and the rows the last selection list got (-1 failed).
    QString SelectionString;
    // The entries chosen in the contents window (source kind 2) by the names
    // the archive gives them, which the engines match byte for byte.
    QList<QByteArray> ChosenEntryNames;
    // A file the user opened (the command line's single source) that is a
    // zip file by its content whatever its extension: its full path.
    QString ZipSourceByContent;
    int SelectionCount = 0;
    // The files of a File Selector or Search selection, each path as the file
    // system names it: what the zip engine is given (the string is for show
    // and its limit).
    QList<QByteArray> SelectedPaths;

    // Hint counters: arrow-key presses counted for the key hint, and the steps
    // left before the list hint.
    int KeyHintCount = 0;
    int ListHintCountdown = 3;

    // Option values held in variables rather than in controls.
    int SaveSettings = 1;
    int SaveSelectedFiles = 0;
    int ShowHintWindows = 1;
    int UseCursorKeys = 0;
    int CountSelectedFiles = 1;
    int CountSearchedFiles = 1;
    int DisableTempDrive = 0;
    // Read a written zip file back before it replaces the old one: updates
    // and moves (and spanned sets); new zip files too.
    int VerifyUpdates = 1;
    int VerifyNewZips = 0;
    // Check the plan before writing (free space, names, newer files, links)
    // and ask about what would fail or surprise.
    int CheckBeforeWriting = 1;
    int PasswordConfirm = 1;
    int PasswordUppercase = 0;
    int PasswordForceNew = 0;
    // New zips are encrypted with AES-256 (1) or the classic zip encryption (0).
    int PasswordAes = 0;
    // The password the password window took, for the encryption box of the
    // Advanced window; held only here, never in a control or a file.
    QString Password;
    int PasswordMaxLength = 10;
    int PasswordMinLength = 1;
    int SpanWipe = 0;
    int SpanFormat = 0;
    int SpanFormatLow = 0;
    QString VirusScanPath;
    QString VirusScanSwitches;

    // Recomputes SetFilePath, SelListPath and ExtractListPath from SetFolder.
    void RecomputePaths();
};

// The record of this run.
ProgramState &App();

} // namespace kestrow
