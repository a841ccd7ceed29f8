#pragma once
// The File Selector ("Kestrow File Selector"): a folder's files and those of
// three of its sub-folders, from which files are collected into one list,
// "Files to Include", the source "{ Selected Files }" of the main window. It
// is modeless and keeps the main window's specification, drive and folder in
// step with its own both ways while it is loaded.
#include "kestrow/mainwindow/Sizes.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestrow {

class frmZipList : public QWidget {
    Q_OBJECT
public:
    frmZipList();
    ~frmZipList() override;

    QGroupBox *Frame2;
    QComboBox *FileSpec;
    platform::DriveList *ListDrive;
    platform::FolderList *ListDir;
    QListWidget *FileList[4];
    QGroupBox *Frame1;
    QListWidget *SelFiles;
    QPushButton *cmdSelAll;
    QPushButton *cmdClear;
    QLabel *Label2[2];
    QLabel *lblSelTot;
    QLabel *lblSelLength;
    QPushButton *cmdScrLeft;
    QLabel *Label3;
    QPushButton *cmdScrRight;
    QLabel *DirLabel[4];  // 1..3 are used
    QPushButton *cmdSwitch;
    QPushButton *cmdExit;
    QPushButton *cmdHelp;
    QPushButton *cmdRefresh;

    // The index of the first sub-folder shown in pane 1.
    int PaneOffset = 0;

    // The load steps (placing, copying the main window's state, reading the list).
    void Load();
    void RefreshPanes(int offset);
    // Adds one entry, or highlights it when the list holds that very path;
    // true when it was added. `count` adds its size to the total.
    bool AddToSelection(const QString &path, bool count);
    // The same for a path as the file system names it (shown as text).
    bool AddToSelection(const QByteArray &path, bool count);
    // Adds a dropped file: no limit, no duplicate test.
    void AddDropped(const QString &path);
    // A dropped path as the file system names it (shown as text).
    void AddDropped(const QByteArray &path);
    void ShowHighlightedSize();
    bool ReadSelectionList();
    // The list's entries in list order.
    QStringList Entries() const;
    // The same as paths the file system names (an entry read from the list
    // file keeps its bytes, also those that are not UTF-8).
    QList<QByteArray> EntryPaths() const;
    // The total of the list's sizes: reset, or counted again after the
    // counting setting changed.
    void ResetSelectedTotal();
    void CountingSwitched();
    qint64 SelectedTotal() const { return total_.total(); }
    // The mirrored main window's changes.
    void MirrorDrive(const QString &path);
    void MirrorFolder(const QString &path);
    void MirrorSpec(const QString &spec);
    void RereadFolders();
    // Sets FileSpec's text, and the main window's specification with it.
    void SetSpec(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ConnectEvents();
    void AddFromPane(int pane);
    void AllFilesIn();
    void RemoveHighlighted();
    void RemoveEntry(QListWidgetItem *item);
    void AfterRemoval();
    void Clear();
    void Ok();
    void DriveChanged();
    void FolderChanged();
    void SubFolderLabelClicked(int pane);
    bool ListIsFull();
    void ShowTotal();
    QString CurrentFolder() const;

    SelectionSize total_;
    bool mirroring_ = false;
    bool revertingDrive_ = false;
    bool closed_ = false;
};

// The folder's name for labels and captions: a place's root gives its short
// name (a drive's "C:"); otherwise the last part of the path.
QString LastPathPart(const QString &folder, const QList<platform::Place> &places);

// The File Selector, loaded (and its load steps run) when first touched.
frmZipList &FileSelector();
bool FileSelectorLoaded();
// Loads it when needed and shows it in its normal state, in front.
void ShowFileSelector();
// Empties the Search window's results (the File Selector took a file).
void ClearSearchResults();

} // namespace kestrow
