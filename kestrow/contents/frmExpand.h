#pragma once
// The contents window "Zip File Contents": lists the entries of the zip file
// chosen as the source in Un-Zip mode and hands the user's choice back to the
// main window, as a file specification or as the entries selected in its
// list, for unzipping or for deleting. It starts no operation itself.
#include "kestrow/contents/EntryListModel.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;

namespace kestrow {

class frmExpand : public QDialog {
    Q_OBJECT
public:
    explicit frmExpand(QWidget *parent = nullptr);

    QGroupBox *Frame1;
    QListView *ExpList;
    QComboBox *ExpandFile;
    QLabel *WaitLabel;
    QPushButton *cmdExpOK;
    QPushButton *cmdDelete;
    QPushButton *cmdExpCancel;
    QPushButton *cmdHelp;
    QLabel *Label3, *ZipName;
    QLabel *Label1, *ZipType;
    QLabel *Label5, *NumFiles;

    // The specification Extract hands back.
    QString ExtractSpec;

    // The items the list holds now (after Extract or Delete with selected
    // entries: only those) and the entry names they stand for, in the same
    // order; every item of the last reading. All sorted as shown.
    QStringList ListedItems() const;
    QList<QByteArray> ListedNames() const;
    const QStringList &ReadItems() const { return read_.items; }
    // The number of list columns the last reading asked for (0: one column
    // that scrolls up and down).
    int Columns() const { return columns_; }

    // Reads the zip file named by the main window's source folder and ZipName
    // (the Activate step): again after "Insert last disc in the set" is
    // answered with OK.
    void ReadZipContents();

    void ExpandFile_Change();
    void ShowSelectionInSpec();
    void DeselectAllEntries();
    int KeepSelectedEntriesOnly();
    void cmdExpOK_Click();
    void cmdDelete_Click();
    void cmdExpCancel_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ListKeyPressed(int key);
    void ListSelectionChanged();
    void ApplyColumns(int columns);
    void HandBack();
    int SelectedCount() const;

    EntryListModel *entries_;
    EntryRows read_;
    int columns_ = 8;
    bool placed_ = false;
    bool reading_ = false;
    // True while the list's selection is changed from code (no Click then).
    bool selectingFromCode_ = false;
    // Esc presses Cancel, except while the list has the focus.
    bool cancelIsCancelButton_ = true;
};

// The window when it is loaded (shown, or hidden with its reduced list), else nullptr.
frmExpand *ContentsWindowIfLoaded();
// The window, loaded when it is not.
frmExpand &ContentsWindow();
// Shows the contents window modally for this zip file name (the main
// window's Browse in Un-Zip mode); returns when it has been hidden or unloaded.
void ShowContentsWindow(const QString &zipName);
// Unloads the window when it is loaded.
void UnloadContentsWindow();

} // namespace kestrow
