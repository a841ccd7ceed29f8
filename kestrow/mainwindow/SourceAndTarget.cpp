/*
 * Reaches through MainWindow() to one of its controls for each request and hands back plain texts,
 * paths or places, so callers depend on no widget type. Nothing is cached here: a read shows what
 * the control holds at that moment, and a write lands in the control at once, where the window's
 * own change handling can follow. MainWindowLoadComplete is the check to make before relying on a
 * window that may still be loading.
 */
#include "kestrow/mainwindow/SourceAndTarget.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace kestrow {

// The loaded test comes first, so LoadComplete is read only from a window that exists.
bool MainWindowLoadComplete() { return MainWindowLoaded() && MainWindow().LoadComplete; }

QString SourceSpecText() { return MainWindow().SourceSpec->currentText(); }

QStringList SourceSpecChoices()
{
    const QComboBox *fileTypes = MainWindow().SourceSpec;
    QStringList items;
    for (int i = 0; i < fileTypes->count(); ++i)
        items << fileTypes->itemText(i);
    return items;
}

void SetSourceSpecText(const QString &text) { MainWindow().SourceSpec->setEditText(text); }
void ApplySourceSpecText() { MainWindow().SourceSpec_Change(); }

QString SourceDriveRoot() { return MainWindow().SourceDrive->drive(); }
void SetSourceDrive(const QString &root) { MainWindow().SourceDrive->setDrive(root); }
QList<platform::Place> SourceDrivePlaces() { return MainWindow().SourceDrive->places(); }
QList<platform::Place> SourceFolderPlaces() { return MainWindow().SourceDir->places(); }
QString SourceFolderPath() { return MainWindow().SourceDir->path(); }
bool ChangeSourceFolder(const QString &path) { return MainWindow().SetSourceFolder(path); }
bool ChangeTargetFolder(const QString &path) { return MainWindow().SetTargetFolder(path); }

platform::Place TargetDrivePlace() { return MainWindow().ZipDrive->place(); }
QList<platform::Place> TargetDrivePlaces() { return MainWindow().ZipDrive->places(); }
QList<platform::Place> TargetFolderPlaces() { return MainWindow().ZipDir->places(); }

void PointTargetListsAt(const QString &drive, const QString &folder)
{
    // The folder is set after the drive, so the given folder has the last word even if the drive
    // change moves the folder list.
    frmKestrow &main = MainWindow();
    main.ZipDrive->setDrive(drive);
    main.ZipDir->setPath(folder);
}

QString TargetNameText() { return MainWindow().ZipFile->text(); }
void SetTargetNameText(const QString &text) { MainWindow().ZipFile->setText(text); }
void ShowTargetNameBox(bool shown, double widthTwips) { MainWindow().ShowZipName(shown, widthTwips); }

void RevealTargetName() { MainWindow().ZipFile->setVisible(true); }
void FocusTargetName() { MainWindow().ZipFile->setFocus(); }

void FilterSourceFileDrops(QObject *filter)
{
    // The list becomes the filter's parent and deletes it with itself, so the filter must be a
    // heap object. It watches the viewport because an item view receives its mouse and drop events
    // there.
    QListWidget *list = MainWindow().SourceFile;
    filter->setParent(list);
    list->viewport()->installEventFilter(filter);
}

void AcceptSourceFileDrops(bool accept)
{
    QListWidget *list = MainWindow().SourceFile;
    list->setAcceptDrops(accept);
    list->viewport()->setAcceptDrops(accept);
}

void ShowSetName(const QString &text) { MainWindow().SetName->setText(text); }
void RefreshMainDisplays(int n) { MainWindow().RefreshDisplays(n); }

} // namespace kestrow
