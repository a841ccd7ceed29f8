#pragma once
// Kestrow's main window: the source and target panes, the option pages of the
// tab strip, the action button whose caption is the operation mode, and the
// two status bars. Constructing it runs no start-up step and needs no set.
#include "kestrow/mainwindow/WindowCaptions.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTimer;

namespace platform {
class StatusBar;
}

namespace kestrow {

class OptionPages;

// The tabs of OptTab.
enum OptionTab { ZipTab = 0, UnZipTab = 1, AboutTab = 2 };

class frmKestrow : public QWidget {
    Q_OBJECT
public:
    explicit frmKestrow(QWidget *parent = nullptr);
    ~frmKestrow() override;

    // Source Files frame.
    QGroupBox *Frame1;
    QComboBox *SourceSpec;
    QPushButton *cmdList;
    platform::DriveList *SourceDrive;
    platform::FolderList *SourceDir;
    QListWidget *SourceFile;

    // Target File and Folder frame.
    QGroupBox *Frame2;
    QLineEdit *ZipFile;
    QLabel *ZipExt;
    QLabel *BLabel;
    QPushButton *ZTargLab;
    platform::DriveList *ZipDrive;
    platform::FolderList *ZipDir;
    QLabel *Label1;
    QLabel *lblFree[2];

    // Button column.
    QFrame *Frame3;
    QPushButton *cmdDoZip;
    QPushButton *ZSourceLab;
    QPushButton *cmdSets;
    QPushButton *cmdHelp;
    QPushButton *cmdExit;
    QLabel *picLights;
    QLabel *picHold[7];

    // Tab strip and its pages.
    QTabBar *OptTab;
    QCheckBox *FullPath;
    QCheckBox *SubStruct;
    QCheckBox *SubFiles;
    QCheckBox *UpdateZip;
    QCheckBox *SpanDiscs;
    QCheckBox *MailZip;
    QCheckBox *Advanced;
    QWidget *UZTabPic;
    QCheckBox *RestoreDir;
    QCheckBox *ExtractNewer;
    QCheckBox *CreateTF;
    QLineEdit *CTFName;
    QCheckBox *VirusScan;
    QWidget *AbTabPic;
    QPushButton *cmdOptions;
    QLabel *Zinclab;
    QLabel *SetName;

    platform::StatusBar *DZStat1;
    platform::StatusBar *DZStat2;
    QTimer *DragTimer;

    // Start-up values: the Resize handling does nothing before LoadComplete;
    // NormalWidth and NormalHeight are whole twips of the window's size with its frame.
    bool LoadComplete = false;
    double NormalWidth = 0;
    double NormalHeight = 0;

    // The operation mode: the caption of cmdDoZip.
    QString Mode() const;
    int CurrentPage() const;

    // Presses cmdDoZip from code: runs the operation whether or not the button
    // is enabled at that moment (the driver's repair re-run presses it while busy).
    void PressDoZip();
    // NormalWidth and NormalHeight = the window's present size with its frame
    // (as WindowWidthTwips gives it), in whole twips.
    void RecordNormalSize();

    // Fills SourceSpec's drop-down with the file-type list.
    void FillSourceSpecList();
    // The Change handling of SourceSpec: ApplySourceSpec.
    void SourceSpec_Change() { ApplySourceSpec(); }
    void ApplySourceSpec();
    void UpdateDoZipButton();
    void SetTempFolderName(const QString &name);
    // Fills `list` with the files of SourceDir's folder that match `pattern`.
    void FillFileList(QListWidget *list, const QString &pattern, int mask);
    // The name SourceSpec shows as the bytes that name the file, when it is
    // the file last taken from SourceFile; empty otherwise.
    QByteArray TakenSourceName() const;

    void SourceDrive_Change();
    void ZipDrive_Change();
    void SourceDir_Change();
    // Target change processing (ZipFile's text or ZipDir's folder changed).
    void TargetChange();
    // Re-reads folders, files and free space; n > 0 also refreshes the File Selector's panes.
    void RefreshDisplays(int n = 1);
    void ShowFreeSpace();
    // Cursor-key mode: with the keys on, the action button stops being the
    // default, and a click in a folder list only highlights (Enter opens).
    void ApplyCursorKeyMode();
    // Puts a drive list and its folder list on a folder, as loading an option
    // set does. A path whose letter case differs from the disk's (option sets
    // store paths in lower case) is matched ignoring case. False, with nothing
    // changed and no message, when the folder cannot be opened.
    bool SetSourceFolder(const QString &path);
    bool SetTargetFolder(const QString &path);
    // Places for the four drive and folder lists (tests give their own).
    void SetPlaces(const QList<platform::Place> &places);
    // Shows or hides the target name box (with its extension and the hint
    // under it) at this width; the contents window hands back through it.
    void ShowZipName(bool shown, double widthTwips);

    // Whether a window state change was a minimise (for the Resize handling).
    void HandleResize();
    // Draws the lights' pictures for the screen the window is on.
    void DrawLights();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildLayout();
    void ConnectEvents();
    void SetTabOrder();

    void ShowPage(int tab);
    void SourceFileKey(QKeyEvent *event, bool &handled);
    void TakeSourceFile(const QListWidgetItem *item);
    void AdvancedChanged(bool checked);
    void FullPathChanged(bool checked);
    void SubStructChanged(bool checked);
    void SubFilesChanged(bool checked);
    void CreateTFChanged(bool checked);
    void TargetBrowse();
    void FocusGained(QWidget *control);
    void FocusLost(QWidget *control);
    void ShowGuidance(const QString &text);
    bool DriveChange(platform::DriveList *drives, platform::FolderList *folders);
    // The folder lists' opening rule from the cursor-key option.
    void ApplyFolderOpeningRule();
    OptionPages *pages_ = nullptr;
    // The two columns, and the left one's share of their width at the smallest size.
    QHBoxLayout *panes_ = nullptr;
    int leftShare_ = 0, rightShare_ = 0;
    bool refreshQueued_ = false;
    qreal lightsRatio_ = 0;
    bool screenWatched_ = false;
    bool revertingDrive_ = false;
    bool fillingSpecList_ = false;
    bool forwardingKey_ = false;
    bool specJustChanged_ = false;
    // The file taken from SourceFile: its shown text and its bytes.
    QString takenText_;
    QByteArray takenName_;
};

} // namespace kestrow
