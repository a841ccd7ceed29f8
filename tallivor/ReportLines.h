#pragma once
// The lines of the extension report, the same for the list window, the
// printer and TALLIVOR.LST.
#include "tallivor/ExtensionTable.h"

#include <QDate>
#include <QStringList>

namespace tallivor {

// The rule: 78 underscores.
QString ReportRule();

// Lines 1 to 9: rule, title with the date, the start folder, rule, column heads.
QStringList ReportHeadLines(const QDate &today, const QString &startFolder, bool includeSubFolders);

// One extension's line; it ends after the bytes when the extension has none.
QString ExtensionLine(const ExtensionRow &row, qint64 grandTotalBytes);

// The closing lines: rule, empty line, the ALL line of row 0, rule.
QStringList ReportTailLines(const ExtensionRow &grandTotals);

} // namespace tallivor
