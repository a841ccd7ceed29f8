#pragma once
// Kestrow's start-up: the splash, then the main window's load, which fixes the
// folders and file names, reads the command line, loads the current option
// set and either waits for the user or, in auto-run, starts the operation.
#include <QString>
#include <QStringList>

namespace kestrow {

class frmAbout;

struct StartupOptions {
    QString programFolder;  // the executable's folder unless a test gives its own
    QStringList arguments;  // the command line, without the program's name
    QString systemAccessFolder;  // an installed copy's access-file folder: /etc/kestrow/ unless a test gives its own
};

// The program folder of the running executable, ending in the separator.
QString RunningProgramFolder();

// Where option sets and lists are kept: the program folder, or the user's
// configuration folder when the program folder cannot be written.
QString SetFolderFor(const QString &programFolder);

// Splash load: places and shows the splash, lets it paint, then runs the
// main window's load. The splash is gone when this returns.
void StartKestrow(const StartupOptions &options);

// The main window's load, steps in their fixed order.
void MainWindowLoad(frmAbout &splash, const StartupOptions &options);

} // namespace kestrow
