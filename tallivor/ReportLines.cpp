/*
 * Turns the figures of extension rows into the text lines of the report. Each line is built from
 * left to right out of pieces with fixed widths, and ExtensionLine and ReportTailLines use the
 * same widths, so the ALL line stands under the columns of the extensions.
 */
#include "tallivor/ReportLines.h"

#include "tallivor/SummaryFormat.h"

#include <QLocale>

namespace tallivor {

namespace {

// A piece of a report line: right-aligned in its field; a text that fills
// the field (or runs past it) keeps one blank before it, so that the pieces
// of large figures never run together.
QString Piece(const QString &text, int width)
{
    // The blanks SizeText and the share text put in front are dropped first, so the width given
    // here decides. In a field of 8, "1,234" gets three blanks, while "1,234,567" has 9 characters
    // and becomes 10 with its blank, pushing the rest of the line to the right.
    const QString bare = text.trimmed();
    return bare.size() < width ? RightAligned(bare, width) : u' ' + bare;
}

} // namespace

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
    line += Piece(GroupedNumber(row.value(AllFiles, Files)), 8);
    line += Piece(GroupedNumber(bytes), 14);
    // Without bytes there are no sizes or shares to show, so the line stops after the figure 0.
    if (bytes == 0)
        return line;
    line += Piece(SizeText(bytes, 10), 10);
    line += Piece(ReportShareText(bytes, grandTotalBytes), 8);
    line += Piece(SizeText(row.value(ArchiveFiles, Bytes), 11), 11);
    line += Piece(SizeText(row.value(ReadOnlyFiles, Bytes), 11), 11);
    line += Piece(SizeText(row.value(SysHiddenFiles, Bytes), 11), 11);
    return line;
}

QStringList ReportTailLines(const ExtensionRow &grandTotals)
{
    const qint64 bytes = grandTotals.value(AllFiles, Bytes);
    QString all = QStringLiteral(" ALL") + Piece(GroupedNumber(grandTotals.value(AllFiles, Files)), 8)
                  + Piece(GroupedNumber(bytes), 14);
    // Eight blanks take the place of the share, which keeps the three attribute columns in
    // position.
    if (bytes > 0) {
        all += Piece(SizeText(bytes, 10), 10) + QString(8, u' ')
               + Piece(SizeText(grandTotals.value(ArchiveFiles, Bytes), 11), 11)
               + Piece(SizeText(grandTotals.value(ReadOnlyFiles, Bytes), 11), 11)
               + Piece(SizeText(grandTotals.value(SysHiddenFiles, Bytes), 11), 11);
    }
    return {ReportRule(), QString(), all, ReportRule()};
}

} // namespace tallivor
