/*
 * Builds the text lines of the file list and gives their order. ListEntryFormatFor adapts a
 * locale's date and time formats once and measures sample texts to find the column widths;
 * FormatListEntry then uses that result for each line. The two format rewriters walk the pattern
 * character by character and leave quoted literal text untouched.
 */
#include "vnstampo/FileListEntry.h"

#include <algorithm>

namespace vnstampo {

QString RightAligned(const QString &text, int width)
{
    return (QString(width, u' ') + text).right(width);
}

QString WithFourDigitYears(const QString &dateFormat)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < dateFormat.size(); ++i) {
        const QChar c = dateFormat.at(i);
        // A doubled quote, which stands for a literal one, flips the state twice and so leaves it
        // as it was.
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (!quoted && c == u'y') {
            qsizetype run = 1;
            while (i + 1 < dateFormat.size() && dateFormat.at(i + 1) == u'y') {
                ++i;
                ++run;
            }
            // A run of one to three y becomes four, so "dd.MM.yy" turns into "dd.MM.yyyy"; longer
            // runs keep their length.
            result += run >= 4 ? QString(run, u'y') : QStringLiteral("yyyy");
            continue;
        }
        result += c;
    }
    return result;
}

QString WithoutTimeZone(const QString &timeFormat)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (!quoted && c == u't') {
            while (i + 1 < timeFormat.size() && timeFormat.at(i + 1) == u't')
                ++i;
            // The blanks before the zone field have already been copied, so they are taken back
            // here: "HH:mm:ss t" ends as "HH:mm:ss". A zone field at the front leaves its blank
            // behind, which the final trim removes.
            while (result.endsWith(u' '))
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

ListEntryFormat ListEntryFormatFor(const QLocale &locale)
{
    ListEntryFormat format;
    format.locale = locale;
    format.dateFormat = WithFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    format.timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    // The longest texts the formats give: every month (names differ in
    // length), one- and two-digit days, hours before and after noon.
    for (int month = 1; month <= 12; ++month)
        for (int day : {5, 28}) {
            const QString text = locale.toString(QDate(2000, month, day), format.dateFormat);
            format.dateWidth = std::max(format.dateWidth, int(text.size()));
        }
    // On a 12-hour clock 1 and 13 give one-digit hours, 10 and 22 two-digit ones, each before and
    // after noon. A longest text of "10:59:59 PM", 11 characters, makes the column 12 wide.
    for (int hour : {1, 10, 13, 22}) {
        const QString text = locale.toString(QTime(hour, 59, 59), format.timeFormat);
        // A blank always parts the time from the date before it.
        format.timeWidth = std::max(format.timeWidth, int(text.size()) + 1);
    }
    return format;
}

QString FormatListEntry(const ListEntryFormat &format, const QDateTime &modified, const QString &name)
{
    const QDateTime local = modified.toLocalTime();
    return RightAligned(format.locale.toString(local.date(), format.dateFormat), format.dateWidth)
         + RightAligned(format.locale.toString(local.time(), format.timeFormat), format.timeWidth)
         + QStringLiteral(" - ") + name;
}

bool ListEntryLess(const QString &left, const QString &right)
{
    const int folded = QString::compare(left, right, Qt::CaseInsensitive);
    // Names that differ only in case still need a fixed order: "A.txt" comes before "a.txt" by
    // character code. Only identical texts rank as equal.
    return folded != 0 ? folded < 0 : left < right;
}

} // namespace vnstampo
