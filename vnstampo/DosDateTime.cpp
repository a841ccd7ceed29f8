/*
 * Packs calendar fields into the two DOS words, checks dates given as text, and turns a packed
 * moment into epoch seconds through the C library's local time zone. ComposeDosDateTime checks
 * nothing; the range checks sit in DosDateTimeToEpoch, which unpacks the same bits.
 * SkippedLocalTime converts there and back again and compares the fields to see whether the zone
 * moved the moment.
 */
#include "vnstampo/DosDateTime.h"

#include <QDate>

namespace vnstampo {

DosDateTime ComposeDosDateTime(int year, int month, int day, int hours, int minutes, int seconds)
{
    DosDateTime moment;
    // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 22639. The fields are not masked, so a month of
    // 16 would spill into the year bits.
    moment.date = (quint32(year - DosFirstYear) << 9) | (quint32(month) << 5) | quint32(day);
    moment.time = (quint32(hours) << 11) | (quint32(minutes) << 5) | quint32(seconds / 2);
    return moment;
}

bool DateIsValid(const QString &yearText, const QString &monthText, const QString &dayText)
{
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = yearText.trimmed().toInt(&yearOk);
    const int month = monthText.trimmed().toInt(&monthOk);
    const int day = dayText.trimmed().toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk || month < 1 || month > 12)
        return false;
    // The day counts on from the first of the month, so 31 April becomes 1 May.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return false;
    // Day 0 lands in the month before and fails the month test. The year test matters too: day 366
    // of January 2001 is 1 January 2002, again a January. The 64-bit subtraction cannot overflow.
    const QDate date = first.addDays(qint64(day) - 1);
    return date.isValid() && date.year() == year && date.month() == month;
}

bool DosDateTimeToEpoch(DosDateTime moment, std::time_t *seconds)
{
    if (moment.date > 0xFFFF || moment.time > 0xFFFF)
        return false;
    const int year = DosFirstYear + int(moment.date >> 9);
    const int month = int((moment.date >> 5) & 0x0F);
    const int day = int(moment.date & 0x1F);
    const int hours = int(moment.time >> 11);
    const int minutes = int((moment.time >> 5) & 0x3F);
    const int twoSeconds = int(moment.time & 0x1F);
    // mktime would quietly carry fields that are out of range into the next unit, so they are
    // refused first. The five second bits can hold 30 and 31, which would mean 60 and 62 seconds.
    if (!QDate(year, month, day).isValid() || hours > 23 || minutes > 59 || twoSeconds > 29)
        return false;

    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hours;
    fields.tm_min = minutes;
    fields.tm_sec = twoSeconds * 2;
    fields.tm_isdst = -1;  // let the zone's rule for that date decide
    tzset();
    const std::time_t result = std::mktime(&fields);
    if (result == std::time_t(-1))  // our years all lie after that second
        return false;
    *seconds = result;
    return true;
}

QString SkippedLocalTime(DosDateTime moment)
{
    std::time_t seconds = 0;
    // An invalid moment also gives the empty text, so an empty result does not prove that the
    // moment is valid.
    if (!DosDateTimeToEpoch(moment, &seconds))
        return QString();
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return QString();
    const int hours = int(moment.time >> 11);
    const int minutes = int((moment.time >> 5) & 0x3F);
    // A 02:30 that mktime moved to 03:30 differs in the hour and is returned as "03:30". The day
    // is compared as well, because a zone that skips a whole day leaves hour and minute alike.
    if (local.tm_hour == hours && local.tm_min == minutes && local.tm_mday == int(moment.date & 0x1F))
        return QString();
    return QStringLiteral("%1:%2").arg(local.tm_hour, 2, 10, QChar(u'0')).arg(local.tm_min, 2, 10, QChar(u'0'));
}

} // namespace vnstampo
