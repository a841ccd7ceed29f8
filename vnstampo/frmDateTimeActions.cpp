// frmDateTime: the file list, the drive and folder choice, the command line and Re-Date.
#include "vnstampo/frmDateTime.h"

#include "vnstampo/DosDateTime.h"
#include "vnstampo/FolderFiles.h"
#include "vnstampo/Redating.h"

#include "common/CommandPath.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>

#include <algorithm>

namespace vnstampo {

namespace {

constexpr int NameRole = Qt::UserRole;  // the name's bytes, as the file system gave them
const QString CursorKeysSwitch = QStringLiteral("/KEYS");

void ShowFailure(const QString &text)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, ProgramTitle, text);
}

} // namespace

void frmDateTime::ListFolderFiles()
{
    setCursor(Qt::WaitCursor);
    lblWait->show();
    lblWait->raise();
    QCoreApplication::processEvents();
    filList->clear();

    const FolderReading reading = ReadFolderFiles(dirStart->path());
    struct Entry {
        QString text;
        QByteArray name;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(reading.files.size()));
    for (const FolderFile &file : reading.files)
        entries.push_back({FormatListEntry(entryFormat_, file.modified, file.name), file.nativeName});
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return ListEntryLess(a.text, b.text); });
    for (const Entry &entry : entries) {
        auto *item = new QListWidgetItem(entry.text, filList);
        item->setData(NameRole, entry.name);
        // The list cuts a long name at its edge; the tool tip shows it whole.
        item->setToolTip(entry.text);
    }

    unsetCursor();
    if (!reading.ok())
        ShowFailure(QStringLiteral("File Read Error: ") + reading.error);
    lblWait->hide();
    updateRedateEnabled();
}

void frmDateTime::showDriveOf(const QString &folder)
{
    syncingDrive_ = true;
    drvStart->setDrive(folder);
    syncingDrive_ = false;
}

void frmDateTime::driveChanged()
{
    if (syncingDrive_ || drvStart->currentIndex() < 0)
        return;
    const platform::Place place = drvStart->place();
    if (!platform::PlaceIsReady(place)) {
        // Back to the drive of the program's own folder, which opens its folder.
        drvStart->setDrive(QCoreApplication::applicationDirPath());
        return;
    }
    const QString folder = driveFolders_.value(place.root, place.root);
    if (!dirStart->setPath(folder))
        dirStart->setPath(place.root);
}

void frmDateTime::folderChanged(const QString &folder)
{
    driveFolders_.insert(platform::PlaceOf(folder, places_).root, folder);
    showDriveOf(folder);
    ListFolderFiles();
}

void frmDateTime::folderRefused(const QString &, const QString &reason)
{
    // The list keeps its folder and its files.
    ShowFailure(QStringLiteral("File Read Error: ") + reason);
}

void frmDateTime::HandleCommandLine()
{
    QCoreApplication::processEvents();
    QString text = commandLine_.trimmed();
    if (text.isEmpty())
        return;
    // "/KEYS" counts only as the whole text or as its last word, so a folder
    // whose own name is KEYS ("/tmp/x/KEYS") stays a folder.
    if (text == CursorKeysSwitch || text.endsWith(u' ' + CursorKeysSwitch)) {
        CKeys->setChecked(true);
        text.chop(CursorKeysSwitch.size());
        text = text.trimmed();
        if (text.isEmpty())
            return;
    }
    const common::CommandPath split = common::SplitCommandPath(common::WithTrailingSeparator(text));
    if (!split.ok || split.folder.isEmpty() || !dirStart->setPath(split.folder)) {
        ShowFailure(QStringLiteral("Command Line Error"));
        return;
    }
}

void frmDateTime::RedateSelected()
{
    if (filList->count() == 0)
        return;
    bool stopRedating = false;
    const DosDateTime moment = ComposeDosDateTime(cboDate[0]->currentText().toInt(), cboDate[1]->currentText().toInt(),
                                                  cboDate[2]->currentText().toInt(), cboDate[3]->currentText().toInt(),
                                                  cboDate[4]->currentText().toInt(), cboDate[5]->currentText().toInt());
    // The folder keeps its case: names on this file system are case-sensitive.
    const QString folder = common::WithTrailingSeparator(dirStart->path());
    // A time the clocks skip is moved by the system; the user is told so.
    const QString skipped = SkippedLocalTime(moment);
    lblTotBytes[0]->setText(skipped.isEmpty()
                                ? ReDateHint
                                : QStringLiteral("The chosen time does not exist here (the clocks go forward): "
                                                 "the files get ") + skipped + QStringLiteral("."));

    // The names are taken from the entries first: the list must not change under the loop.
    QList<QByteArray> selected;
    for (int row = 0; row < filList->count(); ++row)
        if (filList->item(row)->isSelected())
            selected.append(filList->item(row)->data(NameRole).toByteArray());

    const QByteArray nativeFolder = QFile::encodeName(folder);
    QByteArray lastProcessed;
    for (const QByteArray &name : selected) {
        if (stopRedating)
            break;
        lastProcessed = name;
        RedateFile(nativeFolder + name, folder + QString::fromUtf8(name), moment, stopRedating);
    }

    // Re-Date keeps its state (and the focus) through the refill until the
    // last file processed is selected again.
    refilling_ = true;
    ListFolderFiles();
    if (!lastProcessed.isEmpty()) {
        for (int row = 0; row < filList->count(); ++row) {
            QListWidgetItem *item = filList->item(row);
            if (item->data(NameRole).toByteArray() == lastProcessed) {
                filList->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
                filList->scrollToItem(item);
                break;
            }
        }
    }
    refilling_ = false;
    updateRedateEnabled();
}

} // namespace vnstampo
