#include "tallivor/ReportLines.h"

#include "tallivor/SummaryFormat.h"

#include <QLocale>

namespace tallivor {

QString ReportRule() { return QString(78, u'_'); }

QStringList ReportHeadLines(const QDate &today, const QString &startFolder, bool includeSubFolders)
{
    QString from = QStringLiteral("     From -  ") + startFolder.toUpper();
    if (includeSubFolders)
        from += QStringLiteral("  including Sub-Directory Files.");
    return {
        ReportRule(),
        QString(),
        QStringLiteral("    'Tallivor' File Extension List - ") + QLocale().toString(today, QStringLiteral("dd MMMM yyyy"))
            + u'.',
        QString(),
        from,
        ReportRule(),
        QString(),
        QStringLiteral("Type   Number   <------- Total Bytes ------>   Archived  Read Only  Sys/Hidden"),
        QString(),
    };
}

QString ExtensionLine(const ExtensionRow &row, qint64 grandTotalBytes)
{
    const qint64 bytes = row.value(AllFiles, Bytes);
    QString line = row.extension == NoExtension ? QStringLiteral("none") : row.extension + u' ';
    line += RightAligned(GroupedNumber(row.value(AllFiles, Files)), 8);
    line += RightAligned(GroupedNumber(bytes), 14);
    if (bytes == 0)
        return line;
    line += SizeText(bytes, 10);
    line += ReportShareText(bytes, grandTotalBytes);
    line += SizeText(row.value(ArchiveFiles, Bytes), 11);
    line += SizeText(row.value(ReadOnlyFiles, Bytes), 11);
    line += SizeText(row.value(SysHiddenFiles, Bytes), 11);
    return line;
}

QStringList ReportTailLines(const ExtensionRow &grandTotals)
{
    const qint64 bytes = grandTotals.value(AllFiles, Bytes);
    QString all = QStringLiteral(" ALL") + RightAligned(GroupedNumber(grandTotals.value(AllFiles, Files)), 8)
                  + RightAligned(GroupedNumber(bytes), 14);
    if (bytes > 0) {
        all += SizeText(bytes, 10) + QString(8, u' ') + SizeText(grandTotals.value(ArchiveFiles, Bytes), 11)
               + SizeText(grandTotals.value(ReadOnlyFiles, Bytes), 11)
               + SizeText(grandTotals.value(SysHiddenFiles, Bytes), 11);
    }
    return {ReportRule(), QString(), all, ReportRule()};
}

} // namespace tallivor
