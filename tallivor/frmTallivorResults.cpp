// frmTallivor: the two lists, the figures of the chosen class and the sorts.
#include "tallivor/frmTallivor.h"

#include "tallivor/ExtensionList.h"
#include "tallivor/SummaryFormat.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tallivor {

// Fills the lists and figure labels from table_. The class buttons pick the column and the visible
// list's current entry picks the row, with row 0 holding the totals. A sort rebuilds one list from
// row 1 up, then EnableResults selects its first entry. With no other class button checked, the
// class is all files.
int frmTallivor::chosenClass() const
{
    if (optNormal->isChecked())
        return NormalFiles;
    if (optReadOnly->isChecked())
        return ReadOnlyFiles;
    if (optSysHidden->isChecked())
        return SysHiddenFiles;
    if (optArchive->isChecked())
        return ArchiveFiles;
    return AllFiles;
}

qint64 frmTallivor::ClassValue(int row, int kind) const { return table_.value(row, chosenClass(), kind); }

// isVisibleTo ignores whether the window itself is showing yet, so the choice depends on the show
// and hide calls made on the lists.
QListWidget *frmTallivor::visibleList() const { return lstUnsort->isVisibleTo(this) ? lstUnsort : lstFiles; }

void frmTallivor::addListEntry(QListWidget *list, int row)
{
    // The cast needs both lists to have been created as ExtensionList, though the header declares
    // them as QListWidget.
    static_cast<ExtensionList *>(list)->addExtension(table_.row(row).extension);
}

void frmTallivor::setStatus(const QString &text, Qt::Alignment alignment)
{
    lblSearchDir->setAlignment(alignment);
    lblSearchDir->setText(text);
}

void frmTallivor::EnableResults()
{
    for (QRadioButton *option : {optAll, optArchive, optReadOnly, optSysHidden, optNormal})
        option->setEnabled(true);
    QListWidget *list = visibleList();
    list->setFocus();
    if (list->count() > 0) {
        // Selecting row 0 again would signal no change, so its figures are refreshed directly.
        if (list->currentRow() == 0)
            ShowTypeTotals();
        else
            list->setCurrentRow(0);
    }
    for (QPushButton *button : {cmdTypeSort, cmdSizeSort, cmdNumSort, cmdList, cmdPrint, cmdFile})
        button->setEnabled(true);
}

// Also updates the selected-extension label. Without a current item it returns 0, the totals row,
// so ShowTypeTotals then shows the totals of the chosen class.
int frmTallivor::FindSelectedRow()
{
    const QListWidget *list = visibleList();
    const QListWidgetItem *item = list->currentItem();
    if (!item) {
        lblSelExt->clear();
        return 0;
    }
    lblSelExt->setText(item->text().trimmed());
    // The entry carries its extension, so the look-up is exact even for an
    // extension with blanks in it.
    return table_.findRow(ExtensionList::ExtensionOfItem(item));
}

void frmTallivor::ShowTypeTotals()
{
    const int row = FindSelectedRow();
    const qint64 bytes = ClassValue(row, Bytes);
    lblFilSelect->setText(GroupedNumber(ClassValue(row, Files)));
    lblTotSelect->setText(GroupedNumber(bytes));
    lblKSelect->clear();
    lblPCSelect->clear();
    // The share is measured against the bytes of all files, not of the chosen class: 200 read-only
    // bytes out of 1,000 in all are compared with 1,000. A zero total leaves size and share blank.
    const qint64 allBytes = table_.value(0, AllFiles, Bytes);
    if (allBytes <= 0)
        return;
    lblKSelect->setText(SizeText(bytes, 10).trimmed());
    lblPCSelect->setText(WindowShareText(bytes, allBytes));
}

void frmTallivor::ShowClassTotals()
{
    const qint64 bytes = ClassValue(0, Bytes);
    lblTotNum->setText(GroupedNumber(ClassValue(0, Files)));
    lblTotBytes->setText(GroupedNumber(bytes));
    lblTotKB->clear();
    lblTotPC->clear();
    const qint64 allBytes = table_.value(0, AllFiles, Bytes);
    if (allBytes <= 0)
        return;
    lblTotKB->setText(SizeText(bytes, 12).trimmed());
    lblTotPC->setText(WindowShareText(bytes, allBytes));
}

void frmTallivor::classChanged(bool on)
{
    // Both the button switched off and the one switched on signal; act once.
    if (!on)
        return;
    ShowTypeTotals();
    ShowClassTotals();
}

void frmTallivor::SortByType()
{
    lstFiles->clear();
    lstUnsort->clear();
    lstFiles->show();
    lstUnsort->hide();
    for (QPushButton *button : {cmdTypeSort, cmdSizeSort, cmdNumSort})
        button->setEnabled(false);
    // Repaints the emptied list; the sort buttons are disabled first so a click handled here
    // cannot start another sort.
    QApplication::processEvents();
    // table_ is not reordered here, so rows arrive as the last SortByValue left them. With
    // nextFreeRow at 4, rows 1 to 3 are added.
    for (int row = 1; row < table_.nextFreeRow(); ++row)
        addListEntry(lstFiles, row);
    if (lstFiles->count() > 0)
        EnableResults();
    cmdTypeSort->setEnabled(false);
}

void frmTallivor::SortByValue(int kind, QPushButton *used)
{
    lstFiles->clear();
    lstUnsort->clear();
    // Shown before EnableResults runs, which finds its list through visibleList.
    lstUnsort->show();
    lstFiles->hide();
    for (QPushButton *button : {cmdTypeSort, cmdSizeSort, cmdNumSort})
        button->setEnabled(false);
    QApplication::processEvents();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Reorders table_ itself, so row numbers taken before this no longer hold.
        table_.sortRowsDescending(kind);
        for (int row = 1; row < table_.nextFreeRow(); ++row)
            addListEntry(lstUnsort, row);
        QApplication::restoreOverrideCursor();
    }
    if (lstUnsort->count() > 0)
        EnableResults();
    // Must follow EnableResults, which turns all three sort buttons on again.
    used->setEnabled(false);
}

} // namespace tallivor
