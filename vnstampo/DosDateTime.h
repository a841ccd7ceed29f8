#pragma once
// The MS-DOS packed date and time that VNStampo sets, its checks, and its
// reading as local time.
#include <QString>

#include <ctime>

namespace vnstampo {

// A moment in the MS-DOS date and time format of FAT directory entries:
// date bits 15-9 year - 1980, 8-5 month, 4-0 day; time bits 15-11 hours,
// 10-5 minutes, 4-0 seconds / 2.
struct DosDateTime {
    quint32 date = 0;
    quint32 time = 0;
};

// The earliest and latest year the DOS date format can hold.
constexpr int DosFirstYear = 1980;
constexpr int DosLastYear = 2107;

// Packs the chosen fields; odd seconds drop to the even second below.
DosDateTime ComposeDosDateTime(int year, int month, int day, int hours, int minutes, int seconds);

// True when the year, month and day texts are whole numbers that form a real
// date: the day may not run over into the following month.
bool DateIsValid(const QString &yearText, const QString &monthText, const QString &dayText);

// The packed moment read as local time, with the time zone and the daylight
// rule in force at that moment, as seconds since the epoch. False when the
// packed fields do not form a valid moment.
bool DosDateTimeToEpoch(DosDateTime moment, std::time_t *seconds);

// A valid moment that the local zone skips (in the hour the clocks go
// forward) becomes a later one; this gives that local time as "hh:mm", or
// the empty text when the moment exists as chosen.
QString SkippedLocalTime(DosDateTime moment);

} // namespace vnstampo
