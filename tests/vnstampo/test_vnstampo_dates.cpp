// The date arithmetic, the file list's entries and the reading of a folder, without windows.
#include "FixtureFiles.h"
#include "TestFiles.h"

#include "vnstampo/DosDateTime.h"
#include "vnstampo/FileListEntry.h"
#include "vnstampo/FolderFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnstampo;

// Checks the vnstampo functions that pack and convert DOS dates, build and order the list entries,
// and read a folder. Most tests come in pairs: Qt Test calls the function ending in _data first
// and then runs its partner once per row, with QFETCH and QTEST picking the columns by name. A
// column's type must therefore match the type fetched. The tests share no state; a time zone set
// for a row is put back when that row ends.
class TestDates : public QObject {
    Q_OBJECT
private slots:
    void compose_dos_date_time_data()
    {
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<quint32>("date");
        QTest::addColumn<quint32>("time");
        // The date packs years since 1980, month and day as 16 * 512 + 12 * 32 + 5 = 8581. The
        // time packs hours, minutes and half the seconds as 14 * 2048 + 30 * 32 + 22 = 29654.
        QTest::newRow("5 Dec 1996 14:30:44") << QList<int>{1996, 12, 5, 14, 30, 44} << 8581u << 29654u;
        QTest::newRow("first DOS moment") << QList<int>{1980, 1, 1, 0, 0, 0} << 33u << 0u;
        // Seven bits hold the year, so 1980 + 127 = 2107 is the last one.
        QTest::newRow("last DOS moment") << QList<int>{2107, 12, 31, 23, 59, 58} << 65439u << 49021u;
        // Seconds are stored halved: 45 / 2 gives 22, the same as for 44.
        QTest::newRow("odd second drops to the even one") << QList<int>{1996, 12, 5, 14, 30, 45} << 8581u << 29654u;
    }
    void compose_dos_date_time()
    {
        QFETCH(QList<int>, fields);
        const DosDateTime moment = ComposeDosDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        QTEST(moment.date, "date");
        QTEST(moment.time, "time");
    }

    void date_is_valid_data()
    {
        // The parts are passed as text, so empty and non-numeric input must be refused as well as
        // impossible dates.
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("valid");
        QTest::newRow("29 Feb 1996, leap year") << "1996" << "2" << "29" << true;
        QTest::newRow("29 Feb 1997") << "1997" << "2" << "29" << false;
        QTest::newRow("29 Feb 2000, leap century") << "2000" << "2" << "29" << true;
        // A century year is a leap year only if 400 divides it: 2000 is one, 2100 is not.
        QTest::newRow("29 Feb 2100, no leap century") << "2100" << "2" << "29" << false;
        QTest::newRow("28 Feb 1997") << "1997" << "2" << "28" << true;
        QTest::newRow("31 Apr") << "2026" << "4" << "31" << false;
        QTest::newRow("30 Apr") << "2026" << "4" << "30" << true;
        QTest::newRow("31 Dec") << "2026" << "12" << "31" << true;
        QTest::newRow("32 Jan") << "2026" << "1" << "32" << false;
        QTest::newRow("day 0") << "2026" << "3" << "0" << false;
        QTest::newRow("month 13") << "2026" << "13" << "1" << false;
        QTest::newRow("empty day") << "2026" << "3" << "" << false;
        QTest::newRow("not a number") << "19x6" << "3" << "1" << false;
    }
    void date_is_valid()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QTEST(DateIsValid(year, month, day), "valid");
    }

    // The packed moment is local time under the zone's rule for that date.
    void dos_date_time_to_epoch_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("offsetSeconds");  // local time minus UTC
        QTest::newRow("UTC") << QByteArray("UTC0") << QList<int>{1996, 12, 5, 14, 30, 44} << true << 0;
        QTest::newRow("CET winter") << QByteArray(testfiles::CentralEurope) << QList<int>{1996, 12, 5, 14, 30, 44} << true << 3600;
        QTest::newRow("CEST summer") << QByteArray(testfiles::CentralEurope) << QList<int>{1996, 7, 1, 12, 0, 0} << true << 7200;
        // This moment lies beyond the range of a signed 32-bit count of seconds, so it also needs
        // a wider time_t.
        QTest::newRow("New York winter") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << QList<int>{2107, 12, 31, 23, 59, 58} << true << -18000;
        // The packed fields have room for these values, for example five bits for hour 24, so it
        // is the conversion that has to refuse them.
        QTest::newRow("31 April") << QByteArray("UTC0") << QList<int>{1996, 4, 31, 0, 0, 0} << false << 0;
        QTest::newRow("month 0") << QByteArray("UTC0") << QList<int>{1996, 0, 1, 0, 0, 0} << false << 0;
        QTest::newRow("hour 24") << QByteArray("UTC0") << QList<int>{1996, 1, 1, 24, 0, 0} << false << 0;
        QTest::newRow("minute 60") << QByteArray("UTC0") << QList<int>{1996, 1, 1, 0, 60, 0} << false << 0;
        QTest::newRow("second 60") << QByteArray("UTC0") << QList<int>{1996, 1, 1, 0, 0, 60} << false << 0;
    }
    void dos_date_time_to_epoch()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<int>, fields);
        QFETCH(bool, ok);
        QFETCH(int, offsetSeconds);
        // Set before the conversion, which depends on the zone. Its destructor restores the old
        // zone even when a comparison returns early.
        testfiles::ZoneRule rule(zone.constData());
        const DosDateTime moment = ComposeDosDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        std::time_t seconds = 0;
        QCOMPARE(DosDateTimeToEpoch(moment, &seconds), ok);
        // A refused moment has no seconds to compare.
        if (!ok)
            return;
        // Reads the local fields as if they were UTC and then takes off the offset: 14:30:44 in
        // the CET row becomes 13:30:44 UTC. Dividing and multiplying by 2 follows the two-second
        // steps of the packed time.
        const QDateTime asUtc(QDate(fields[0], fields[1], fields[2]), QTime(fields[3], fields[4], fields[5] / 2 * 2), Qt::UTC);
        QCOMPARE(qint64(seconds), asUtc.toSecsSinceEpoch() - offsetSeconds);
    }

    void right_aligned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("aligned");
        QTest::newRow("shorter") << "12/5/96" << "  12/5/96";
        QTest::newRow("exact") << "123456789" << "123456789";
        // Text that is too long is cut at the left, so its right edge still lines up.
        QTest::newRow("longer loses its first characters") << "1234567890" << "234567890";
        QTest::newRow("empty") << "" << "         ";
    }
    void right_aligned()
    {
        QFETCH(QString, text);
        QTEST(RightAligned(text, 9), "aligned");
    }

    void without_time_zone_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("stripped");
        // The blank next to the removed t goes too, whether the zone stands at the end or in
        // front.
        QTest::newRow("24 hours") << "HH:mm:ss t" << "HH:mm:ss";
        QTest::newRow("12 hours") << "h:mm:ss AP t" << "h:mm:ss AP";
        QTest::newRow("zone in front") << "t HH:mm:ss" << "HH:mm:ss";
        // Letters between quotes are literal text, so the t of 'at' is no zone mark.
        QTest::newRow("quoted t stays") << "HH 'at' mm t" << "HH 'at' mm";
        QTest::newRow("no zone") << "HH:mm:ss" << "HH:mm:ss";
    }
    void without_time_zone()
    {
        QFETCH(QString, format);
        QTEST(WithoutTimeZone(format), "stripped");
    }

    void four_digit_years_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("widened");
        QTest::newRow("German") << "dd.MM.yy" << "dd.MM.yyyy";
        QTest::newRow("US") << "M/d/yy" << "M/d/yyyy";
        QTest::newRow("four digits stay") << "yyyy-MM-dd" << "yyyy-MM-dd";
        // Only the unquoted yy is a year field; the quoted one must come through unchanged.
        QTest::newRow("quoted y stays") << "d 'yy' yy" << "d 'yy' yyyy";
    }
    void four_digit_years()
    {
        QFETCH(QString, format);
        QTEST(WithFourDigitYears(format), "widened");
    }

    // Date and time right-aligned in 9 characters (wider only where the
    // locale's texts are longer), " - ", the name.
    void list_entry_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("entry");
        // The date takes 10 characters and the time 9 with its leading blank, so 19 stand before
        // the " - "; two plain columns of 9 would give 18.
        QTest::newRow("German: the four-digit year widens the date") << QLocale(QLocale::German, QLocale::Germany)
                                                                    << "05.12.1996 14:30:44 - Read Me.txt";
        // Here 22 characters stand before the " - ", because the columns must also hold longer
        // texts such as 12/28/1996 and 12:30:44 PM.
        QTest::newRow("US: 12-hour clock widens the time")
            << QLocale(QLocale::English, QLocale::UnitedStates) << " 12/5/1996  2:30:44 PM - Read Me.txt";
        QTest::newRow("C: month names widen the date") << QLocale(QLocale::C) << " 5 Dec 1996 14:30:44 - Read Me.txt";
        QTest::newRow("Swedish: ISO date") << QLocale(QLocale::Swedish, QLocale::Sweden)
                                          << "1996-12-05 14:30:44 - Read Me.txt";
    }
    void list_entry()
    {
        QFETCH(QLocale, locale);
        const ListEntryFormat format = ListEntryFormatFor(locale);
        const QDateTime modified(QDate(1996, 12, 5), QTime(14, 30, 44));
        QTEST(FormatListEntry(format, modified, QStringLiteral("Read Me.txt")), "entry");
        // Every entry of the locale has its name at the same column.
        const QString other = FormatListEntry(format, QDateTime(QDate(2001, 1, 28), QTime(9, 5, 6)), "x");
        // The day now has two digits and the hour one, the reverse of the first entry. The name
        // keeps its column only if the widths come from the format and not from the text at hand.
        QCOMPARE(other.indexOf(QStringLiteral(" - x")), format.dateWidth + format.timeWidth);
    }

    // The list comes in the order of the date text, not of the names.
    void entries_sort_by_date_text()
    {
        // The German date text starts with the day, so 04.03.2001 sorts before 05.12.1996 although
        // it is the later date.
        const ListEntryFormat format = ListEntryFormatFor(QLocale(QLocale::German, QLocale::Germany));
        QStringList entries = {
            FormatListEntry(format, QDateTime(QDate(2001, 3, 4), QTime(5, 6, 8)), "a.txt"),
            FormatListEntry(format, QDateTime(QDate(1996, 12, 5), QTime(14, 30, 44)), "b.txt"),
            FormatListEntry(format, QDateTime(QDate(1996, 12, 5), QTime(10, 0, 0)), "c.txt"),
            FormatListEntry(format, QDateTime(QDate(1996, 12, 5), QTime(10, 0, 0)), "B.txt"),
        };
        std::sort(entries.begin(), entries.end(), ListEntryLess);
        // Entries with the same date text follow the time, and with the same time the name: B.txt
        // comes before c.txt.
        QCOMPARE(entries, (QStringList{"04.03.2001 05:06:08 - a.txt", "05.12.1996 10:00:00 - B.txt",
                                       "05.12.1996 10:00:00 - c.txt", "05.12.1996 14:30:44 - b.txt"}));
    }

    void read_folder_files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        QVERIFY(testsupport::WriteFile(base + "plain.txt", "data\n"));
        QVERIFY(testsupport::WriteFile(base + "read only.txt", "data\n"));
        // A file without write permission must still be listed.
        QVERIFY(QFile::setPermissions(base + "read only.txt", QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(testsupport::WriteFile(base + ".hidden", "data\n"));
        QVERIFY(testsupport::WriteFile(base + "Ünïcode.c", "data\n"));
        QVERIFY(QDir(base).mkdir("folder"));
        // A link to a file is listed under its own name. The next one has no target and must be
        // left out.
        QVERIFY(QFile::link(base + "plain.txt", base + "link to plain"));
        QVERIFY(QFile::link(base + "nowhere", base + "dangling"));
        // A pipe is not a regular file and must not appear in the list.
        QCOMPARE(mkfifo(QFile::encodeName(base + "pipe").constData(), 0600), 0);
        // Set after the file is written, since writing would replace the modification time.
        QVERIFY(testfiles::SetTimes(base + "plain.txt", 849796244));

        const FolderReading reading = ReadFolderFiles(dir.path());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QStringList names;
        for (const FolderFile &file : reading.files)
            names.append(file.name);
        // The order of the reading is not under test, only which names it holds.
        names.sort();
        QCOMPARE(names, (QStringList{"link to plain", "plain.txt", "read only.txt", "Ünïcode.c"}));
        // This loop would pass without comparing anything if plain.txt were absent; the comparison
        // of names above rules that out.
        for (const FolderFile &file : reading.files)
            if (file.name == "plain.txt")
                QCOMPARE(file.modified.toSecsSinceEpoch(), 849796244);
    }

    void folder_with_only_hidden_files_is_empty()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath(".profile"), "data\n"));
        QVERIFY(testsupport::WriteFile(dir.filePath(".cache"), "data\n"));
        const FolderReading reading = ReadFolderFiles(dir.path());
        // An empty list alone could also come from a failed reading, so success is checked first.
        QVERIFY(reading.ok());
        QVERIFY(reading.files.isEmpty());
    }

    void missing_folder_gives_the_systems_text()
    {
        QTemporaryDir dir;
        const FolderReading reading = ReadFolderFiles(dir.filePath("gone"));
        // The reading passes on the system's message for a folder that does not exist.
        QCOMPARE(reading.error, QStringLiteral("No such file or directory"));
    }
};

// Creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDates)
#include "test_vnstampo_dates.moc"
