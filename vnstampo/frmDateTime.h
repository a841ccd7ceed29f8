#pragma once
// VNStampo's main window: the folder's files, the new date and time, Re-Date.
#include "vnstampo/FileListEntry.h"

#include "platform/Places.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace platform {
class DriveList;
class FolderList;
class WindowRaiseServer;
}

namespace vnstampo {

class frmHelp;

// The hint below the file list while no chosen time needs a word.
inline const QString ReDateHint = QStringLiteral("Select one or more files, set the new date and time, and click Re-Date.");

// The main window: the files of one folder, the new date and time, Re-Date.
class frmDateTime : public QWidget {
    Q_OBJECT
public:
    // `commandLine` is the program's command line after its name: an optional
    // folder, optionally followed by "/KEYS". It is handled at the first activation.
    explicit frmDateTime(const QString &commandLine, QWidget *parent = nullptr);
    // The same over a given list of places (the drive list).
    frmDateTime(const QString &commandLine, const QList<platform::Place> &places, QWidget *parent = nullptr);
    ~frmDateTime() override;

    // Refills the file list from the open folder.
    void ListFolderFiles();
    // The chosen year, month and day form a real date.
    bool DateIsValid() const;
    // Re-dates the selected files to the chosen moment (the Re-Date button).
    void RedateSelected();
    // The command line's folder and "/KEYS"; runs once, at the first activation.
    void HandleCommandLine();

    platform::DriveList *drvStart;
    platform::FolderList *dirStart;
    QListWidget *filList;
    QPushButton *cmdAll;
    QLabel *lblVer;
    QLabel *lblTotBytes[2];
    QLabel *lblWait;
    QComboBox *cboDate[6];
    QLabel *lblDate[6];
    QPushButton *cmdRedate;
    QPushButton *cmdExit;
    QCheckBox *CKeys;
    frmHelp *helpWindow;

protected:
    bool event(QEvent *event) override;
    // Enter presses Re-Date while it is the default button; Escape is Exit.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void fillDateLists();
    void driveChanged();
    void folderChanged(const QString &folder);
    void folderRefused(const QString &folder, const QString &reason);
    void showDriveOf(const QString &folder);
    void updateRedateEnabled();
    void applyCursorKeys(bool on);
    void showHelp();

    QString commandLine_;
    bool commandLineHandled_ = false;
    bool syncingDrive_ = false;
    bool refilling_ = false;
    QList<platform::Place> places_;
    QHash<QString, QString> driveFolders_;  // each place's last open folder
    ListEntryFormat entryFormat_;
    platform::WindowRaiseServer *raiseServer_;
};

} // namespace vnstampo
