// frmTallivor: the report to the list window, the printer and TALLIVOR.LST.
#include "tallivor/frmTallivor.h"

#include "tallivor/ReportLines.h"
#include "tallivor/frmByteList.h"

#include "common/CommandPath.h"
#include "platform/FileLookup.h"
#include "platform/InstalledLayout.h"
#include "platform/MessageService.h"
#include "platform/PrintService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QStandardPaths>

namespace tallivor {

namespace {

// Produces the report once and sends it to three places. WriteReport makes the lines and hands
// each to a callback; the list window, printer and file commands differ in what that callback does
// with them. Entries and their order come from the visible list, figures from table_, so a report
// follows the current sort. Writing it moves the list's selection.
const QString ReportFileName = QStringLiteral("TALLIVOR.LST");

void Exclaim(const QString &text)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Tallivor"), text);
}

} // namespace

void frmTallivor::WriteReport(const std::function<void(const QString &)> &reportLine)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    for (const QString &line : ReportHeadLines(QDate::currentDate(), lblStartDir->text(), chkSubs->isChecked()))
        reportLine(line);
    QListWidget *list = visibleList();
    const qint64 grandTotal = table_.value(0, AllFiles, Bytes);
    // The smaller count bounds the loop, so setCurrentRow stays within the list.
    const int entries = std::min(list->count(), table_.usedRows());
    for (int i = 0; i < entries; ++i) {
        // FindSelectedRow reads the current item, so the entry must be made current first. It
        // looks the row up by extension, because list positions start at 0 while table row 0 holds
        // the grand totals.
        list->setCurrentRow(i);
        const int row = FindSelectedRow();
        if (row > 0)
            reportLine(ExtensionLine(table_.row(row), grandTotal));
    }
    for (const QString &line : ReportTailLines(table_.row(0)))
        reportLine(line);
    if (list->count() > 0)
        list->setCurrentRow(0);
    QApplication::restoreOverrideCursor();
}

void frmTallivor::ListReport()
{
    frmByteList window(this);
    WriteReport([&window](const QString &line) { window.lstByteExt->addItem(line + u' '); });
    window.exec();
}

void frmTallivor::PrintReport()
{
    setStatus(QStringLiteral("* Printing Type List *"), lblSearchDir->alignment());
    QApplication::processEvents();
    // Gathered first, since printLines takes the whole job in one call.
    QStringList lines;
    WriteReport([&lines](const QString &line) { lines.append(line + u' '); });
    QString error;
    const bool printed = platform::Printing().printLines(QStringLiteral("Tallivor Extension List"), lines,
                                                         QStringLiteral("Courier New"), 10, &error);
    lblSearchDir->clear();
    if (!printed)
        Exclaim(QStringLiteral("Printer Error"));
}

QString frmTallivor::reportFolder() const
{
    // An installed copy, or a program folder the user may not write: the
    // per-user folder, as for the suite's other files.
    const QString folder = platform::UserFilesFolder(programFolder_);
    return folder.isEmpty() ? programFolder_ : common::WithoutTrailingSeparator(folder);
}

void frmTallivor::FileReport()
{
    const QString folder = reportFolder();
    const QString path = platform::PathIgnoringCase(folder, ReportFileName);
    QSaveFile file(path);
    // Written beside the old file and put in its place only when complete.
    if (!file.open(QIODevice::WriteOnly)) {
        Exclaim(QStringLiteral("Cannot create file TALLIVOR.LST"));
        return;
    }
    // The file is opened without text mode, so these CR LF line ends are written unchanged on
    // every platform.
    WriteReport([&file](const QString &line) { file.write(line.toUtf8() + "\r\n"); });
    // QSaveFile remembers a failed write and makes commit fail, so the single check here covers
    // each line written above.
    if (!file.commit()) {
        Exclaim(QStringLiteral("Cannot create file TALLIVOR.LST"));
        return;
    }
    // Set only after a successful commit; a failed attempt leaves the path of the last report
    // written.
    reportFilePath_ = path;
    // Where it went, always: the program folder is not where users look.
    lblSearchDir->setText(QStringLiteral("TALLIVOR.LST created in %1").arg(QDir::toNativeSeparators(folder)));
}

} // namespace tallivor
