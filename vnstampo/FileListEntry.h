#pragma once
// The lines of VNStampo's file list: date, time and name in the locale's
// formats, and the list's order.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace vnstampo {

// The text "9 blanks + text" cut to its last `width` characters: a longer
// text loses its first characters.
QString RightAligned(const QString &text, int width);

// How a locale writes the file list's date and time: its short date (with
// four-digit years), its long
// time without the time zone (the list shows local time), and the widths of
// the two columns. A column is 9 characters wide, wider only where the
// locale's texts are longer, so that no entry loses a digit (the time column
// then keeps one blank before its longest text).
struct ListEntryFormat {
    QLocale locale;
    QString dateFormat;
    QString timeFormat;
    int dateWidth = 9;
    int timeWidth = 9;
};

ListEntryFormat ListEntryFormatFor(const QLocale &locale);

// The date format with every short year field ("yy") written with four
// digits: the year list runs from 1980 to 2107, so two digits are ambiguous.
QString WithFourDigitYears(const QString &dateFormat);

// The long time format with its time-zone fields (and the blanks before them) removed.
QString WithoutTimeZone(const QString &timeFormat);

// One line of the file list: date and time right-aligned in their columns,
// " - ", the file name.
QString FormatListEntry(const ListEntryFormat &format, const QDateTime &modified, const QString &name);

// The list's order: entries compared as text, ignoring case first.
bool ListEntryLess(const QString &left, const QString &right);

} // namespace vnstampo
