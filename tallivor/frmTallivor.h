#pragma once
// Tallivor's main window: the start folder, the count, the summary lists and
// labels, and the report commands.
#include "tallivor/ExtensionTable.h"
#include "tallivor/FolderScan.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace platform {
class DriveList;
class FolderList;
class WindowRaiseServer;
}

namespace tallivor {

class frmHelp;

class frmTallivor : public QWidget {
    Q_OBJECT
public:
    // `programFolder` holds TALLIVOR.LST (the executable's folder by default);
    // `commandLine` is run at the window's first showing.
    explicit frmTallivor(const QString &commandLine = QString(), const QString &programFolder = QString(),
                         QWidget *parent = nullptr);
    ~frmTallivor() override;

    const ExtensionTable &table() const { return table_; }
    bool counting() const { return counting_; }
    ScanOutcome lastOutcome() const { return lastOutcome_; }
    QString programFolder() const { return programFolder_; }
    // Where the last "To &File" wrote its report.
    QString reportFilePath() const { return reportFilePath_; }

    // The cursor-key option (the hidden CKeys box).
    bool cursorKeys() const;
    void setCursorKeys(bool on);

    // Runs the command line as the first showing does (tests call it directly).
    void runCommandLine(const QString &commandLine);

    // Shows `counted` as the figures of a finished count of the start folder,
    // without walking it (figures no real tree would give).
    void showCountOf(const ExtensionTable &counted);

    // Writes the report line by line through `reportLine`, which puts each
    // line where it goes (list window, printer, file).
    void WriteReport(const std::function<void(const QString &)> &reportLine);

    // Controls, named as the window's users know them.
    platform::DriveList *drvStart;
    platform::FolderList *dirStart;
    QLabel *lblStartDir;
    QCheckBox *chkSubs;
    QCheckBox *chkQuiet;
    QListWidget *lstFiles;
    QListWidget *lstUnsort;
    QWidget *picAbout;
    QPushButton *cmdTypeSort, *cmdSizeSort, *cmdNumSort;
    QGroupBox *SelAttr;
    QRadioButton *optAll, *optArchive, *optReadOnly, *optSysHidden, *optNormal;
    QLabel *lblSelExt, *lblFilSelect, *lblTotSelect, *lblKSelect, *lblPCSelect;
    QLabel *lblTotNum, *lblTotBytes, *lblTotKB, *lblTotPC;
    QLabel *lblSearchDir;
    QPushButton *cmdCount, *cmdStop, *cmdList, *cmdPrint, *cmdFile, *cmdExit;
    QCheckBox *CKeys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QWidget *buildStartFrame();
    QWidget *buildListArea();
    QWidget *buildResultArea();
    QWidget *buildButtonRow();
    void place();

    // Start folder (frmTallivorCount.cpp)
    void fillDriveList();
    void driveChanged();
    void folderChanged(const QString &folder);
    void folderRefused(const QString &folder, const QString &reason);
    void stopAndClear();

    // Count (frmTallivorCount.cpp)
    void Count();
    void Stop();
    void ClearResults();
    void Exit();
    void showHelp();

    // Summary (frmTallivorResults.cpp)
    int chosenClass() const;
    qint64 ClassValue(int row, int kind) const;
    void EnableResults();
    int FindSelectedRow();
    void ShowTypeTotals();
    void ShowClassTotals();
    void classChanged(bool on);
    void SortByType();
    void SortByValue(int kind, QPushButton *used);
    QListWidget *visibleList() const;
    void addListEntry(QListWidget *list, int row);
    void setStatus(const QString &text, Qt::Alignment alignment);
    void setSearchText(const QString &text);

    // Report (frmTallivorReport.cpp)
    void ListReport();
    void PrintReport();
    void FileReport();
    QString reportFolder() const;

    ExtensionTable table_;
    // Cleared by Stop on the window's thread, read by the walk on its own.
    std::atomic<bool> counting_ {false};
    // Outside Quiet mode the window shows the walk's folder every DisplayGapMs.
    static constexpr int DisplayGapMs = 50;
    ScanOutcome lastOutcome_;
    QString programFolder_;
    QString commandLine_;
    QString reportFilePath_;
    bool commandLineDone_ = false;
    bool fillingDrives_ = false;
    QHash<QString, QString> driveFolders_;  // each place's last open folder
    QPointer<frmHelp> help_;
    platform::WindowRaiseServer *raiseServer_ = nullptr;
};

} // namespace tallivor
