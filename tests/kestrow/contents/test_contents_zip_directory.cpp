/*
 * Checks how a ZIP archive's central directory is read into the items, names, column count,
 * archive type and failure messages of the contents window. The tests build small archives byte by
 * byte with the fixture's Named, Zip and Layout, or damage a good one. They pass the bytes or a
 * written file to ReadZipDirectory and compare the reading it returns. The zip type of the
 * previous reading goes in as an argument and can come out unchanged, so many rows pair an archive
 * with a type from before. The tests share no state and can run alone or in any order.
 */
#include "ZipFixture.h"
#include "ZipTestSupport.h"

#include "kestrow/contents/EntryItems.h"
#include "kestrow/contents/EntryListModel.h"
#include "kestrow/contents/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace kestrow;
using namespace ziptestfixture;

namespace {

// Reads an archive held in memory. The type stands for the zip type left by the previous reading;
// the default, an empty string, means there was none.
ZipDirectoryReading ReadBytes(const QByteArray &zip, const QString &type = QString())
{
    MemoryZipBytes bytes(zip);
    return ReadZipDirectory(bytes, type);
}

// The items as the contents window sorts them.
QStringList Sorted(QStringList items)
{
    // The names are left empty, so rows with equal items have nothing further to be ordered by.
    // items_shown_alike_go_by_their_names_bytes covers sorting with names.
    EntryRows rows{items, {}};
    SortEntryRows(rows);
    return rows.items;
}

// The name as Info-ZIP or Python would store it on this system.
QByteArray Utf8(const char *text) { return QByteArray(text); }

// In these "version made by" values the high byte is the system that stored the entry: 0 for DOS,
// 0x0b for NTFS and 3 for Unix. It decides how a name without the UTF-8 flag is read. The low byte
// is the ZIP version, 0x14 meaning 2.0 and 0x1e meaning 3.0.
constexpr quint16 MadeOnDos = 0x0014;
constexpr quint16 MadeOnNtfs = 0x0b14;
constexpr quint16 MadeOnUnix = 0x031e;
// Bit 11 of the general purpose flags: the entry's name is stored as UTF-8, whatever system made
// it.
constexpr quint16 Utf8Flag = 0x0800;

// An entry as Named makes it, with the two header values that choose the name's encoding. The
// flags replace those Named set rather than being added to them.
Entry Made(const QByteArray &name, quint16 versionMadeBy, quint16 flags = 0)
{
    Entry e = Named(name);
    e.versionMadeBy = versionMadeBy;
    e.flags = flags;
    return e;
}

// Checks all that a failed reading must hold: the code, no entries, the type and the message.
// QCOMPARE and QVERIFY leave only this helper when they fail, so the calling test goes on to its
// next line, though the failure is still recorded. The macros return without a value, so the
// helper has to stay void.
void CheckFailure(const ZipDirectoryReading &r, int code, const QString &type, const QString &text)
{
    QCOMPARE(r.failureCode, code);
    QCOMPARE(r.entryCount, 0);
    QVERIFY(r.entryItems.isEmpty());
    QCOMPARE(r.zipType, type);
    QCOMPARE(r.messageText, text);
    // Title and text go together: a failure that shows no message has no title either.
    QCOMPARE(r.messageTitle, text.isEmpty() ? QString() : QStringLiteral("Error reading ZipFile"));
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. A test and its _data slot must therefore be renamed together.
class TestZipDirectory : public QObject {
    Q_OBJECT
private slots:
    void record_signatures_name_the_record_by_their_third_byte_data()
    {
        // QFETCH finds a column by name and checks its type, so these names and types must match
        // the variables fetched in the test. This is also why the rows cast to qint64: a plain 0
        // would be an int.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("n");
        QTest::newRow("central header") << QByteArray("PK\x01\x02", 4) << qint64(0) << 1;
        QTest::newRow("local header") << QByteArray("PK\x03\x04", 4) << qint64(0) << 3;
        QTest::newRow("end record") << QByteArray("PK\x05\x06", 4) << qint64(0) << 5;
        QTest::newRow("spanning marker") << QByteArray("PK\x07\x08", 4) << qint64(0) << 7;
        // Any third byte is accepted so long as the fourth is one more, here 9 and 10. It is left
        // to the caller to reject a record it did not expect.
        QTest::newRow("another n is no complaint") << QByteArray("PK\x09\x0a", 4) << qint64(0) << 9;
        QTest::newRow("at a later position") << QByteArray("xyzPK\x01\x02", 7) << qint64(3) << 1;
        QTest::newRow("fourth byte not third plus 1") << QByteArray("PK\x01\x03", 4) << qint64(0) << -1;
        // Adding 1 to 0xff in a single byte would wrap to 0 and match the fourth byte here. The
        // sum has to be taken in a wider type for this to give -1.
        QTest::newRow("0xff has no successor") << QByteArray("PK\xff\x00", 4) << qint64(0) << -1;
        QTest::newRow("not P") << QByteArray("QK\x01\x02", 4) << qint64(0) << -1;
        QTest::newRow("not K") << QByteArray("PL\x01\x02", 4) << qint64(0) << -1;
        QTest::newRow("three bytes left") << QByteArray("PK\x01", 3) << qint64(0) << -1;
        // Four bytes from position 1 would need five in all, so the signature is refused although
        // the position itself lies inside the data.
        QTest::newRow("past the end") << QByteArray("PK\x01\x02", 4) << qint64(1) << -1;
        QTest::newRow("negative position") << QByteArray("PK\x01\x02", 4) << qint64(-1) << -1;
    }
    void record_signatures_name_the_record_by_their_third_byte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, position);
        QFETCH(int, n);
        // The two overloads, one for a plain byte view and one for a zip byte source, must agree
        // on every row, including positions outside the data.
        QCOMPARE(int(ReadRecordSignature(QByteArrayView(bytes), position)), n);
        MemoryZipBytes view(bytes);
        QCOMPARE(int(ReadRecordSignature(view, position)), n);
    }

    void entry_items_follow_the_naming_rules_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("versionMadeBy");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("item");
        // The columns are int while the constants are quint16, and a value of another type does
        // not fit its column. Hence this copy and the int(...) casts below; the test casts back to
        // quint16.
        const int unix = MadeOnUnix;
        // The number of leading spaces is three less the number of slashes, and none from three
        // slashes on. "README.TXT" gets three; "Docs/Letters/" has two slashes and gets one. A
        // name ending in a slash is a folder and has *.* added.
        QTest::newRow("top level, own case") << QByteArray("README.TXT") << unix << 0 << "   README.TXT";
        QTest::newRow("folder two deep") << QByteArray("Docs/Letters/") << unix << 0 << " Docs/Letters/*.*";
        QTest::newRow("three deep") << QByteArray("a/b/c/d.txt") << unix << 0 << "a/b/c/d.txt";
        QTest::newRow("four deep keeps every slash")
            << QByteArray("A/B/C/D/e.TXT") << unix << 0 << "A/B/C/D/e.TXT";
        QTest::newRow("folder four deep") << QByteArray("a/b/c/d/") << unix << 0 << "a/b/c/d/*.*";
        QTest::newRow("a backslash is part of the name") << QByteArray("a\\b.txt") << unix << 0 << "   a\\b.txt";
        QTest::newRow("blank and punctuation kept") << QByteArray("My File (1).Txt") << unix << 0
                                                    << "   My File (1).Txt";
        QTest::newRow("cp437 from DOS") << QByteArray("CAF\x90.TXT") << int(MadeOnDos) << 0 << "   CAFÉ.TXT";
        // The literal is split after \x8e because B is a hex digit too and would otherwise become
        // part of the escape. Other split names in these tests have the same reason.
        QTest::newRow("cp437 from NTFS, in a folder")
            << QByteArray("\x8e" "BLE/\x84hm.txt") << int(MadeOnNtfs) << 0 << "  ÄBLE/ähm.txt";
        QTest::newRow("cp437 box and Greek letters")
            << QByteArray("\xc9\xcd\xbb\xe0\xe1") << int(MadeOnDos) << 0 << "   ╔═╗αß";
        QTest::newRow("UTF-8 flag") << Utf8("Ünïcode/Æble.txt") << unix << int(Utf8Flag) << "  Ünïcode/Æble.txt";
        QTest::newRow("UTF-8 flag on a DOS entry") << Utf8("Größe.txt") << int(MadeOnDos) << int(Utf8Flag)
                                                   << "   Größe.txt";
        QTest::newRow("Unix name in UTF-8 without the flag") << Utf8("Ünï.txt") << unix << 0 << "   Ünï.txt";
        // Without the flag a Unix name is tried as UTF-8 first. 0x82 can only continue a UTF-8
        // character and nothing leads it here, so the whole name is read as cp437, where 0x82 is
        // é.
        QTest::newRow("Unix name that is not UTF-8 reads as cp437")
            << QByteArray("caf\x82.txt") << unix << 0 << "   café.txt";
        // The two bytes of é in UTF-8 are 0xC3 0xA9. For a DOS entry without the flag they are not
        // tried as UTF-8, so each becomes a cp437 character of its own, ├ and ⌐.
        QTest::newRow("UTF-8 bytes from DOS read as cp437")
            << Utf8("é") << int(MadeOnDos) << 0 << QString::fromUtf8("   ├⌐");
        // What cannot be shown on one line is shown as extraction writes it.
        QTest::newRow("tab") << QByteArray("a\t.txt") << unix << 0 << "   a_.txt";
        QTest::newRow("line feed and carriage return") << QByteArray("two\nlines\r.txt") << unix << 0
                                                       << "   two_lines_.txt";
        QTest::newRow("byte 1 from DOS") << QByteArray("a\x01.txt") << int(MadeOnDos) << 0 << "   a_.txt";
        QTest::newRow("byte 31 in a folder") << QByteArray("dir/\x1f") << unix << 0 << "  dir/_";
        QTest::newRow("DEL") << QByteArray("a\x7f.txt") << int(MadeOnDos) << 0 << "   a_.txt";
        // The length is given because a QByteArray made from a plain literal would end at the nul
        // and hold only "a".
        QTest::newRow("nul") << QByteArray("a\0b", 3) << unix << 0 << "   a_b";
        // With the flag set there is no falling back to cp437, unlike the Unix name above: the
        // byte that is not UTF-8 becomes an underscore.
        QTest::newRow("UTF-8 flag, not UTF-8") << QByteArray("caf\xe9.txt") << unix << int(Utf8Flag) << "   caf_.txt";
        // The bytes 0xC2 0x85 are the single character U+0085, so one underscore takes the place
        // of both.
        QTest::newRow("UTF-8 flag, C1 control") << QByteArray("a\xc2\x85" "b") << unix << int(Utf8Flag) << "   a_b";
        QTest::newRow("UTF-8 without flag, C1 control") << QByteArray("a\xc2\x9b" "b") << unix << 0 << "   a_b";
    }
    void entry_items_follow_the_naming_rules()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, versionMadeBy);
        QFETCH(int, flags);
        QFETCH(QString, item);
        // The name under test sits between two plain entries, so a name that upset the count or
        // the step to the next header would show in its neighbours.
        const ZipDirectoryReading r = ReadBytes(Zip({Named("first.txt"), Made(name, quint16(versionMadeBy), quint16(flags)),
                                                     Named("last.txt")}));
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.entryCount, 3);
        QCOMPARE(r.entryItems, (QStringList{"   first.txt", item, "   last.txt"}));
        // The entry is handed on by its stored name, whatever it shows.
        QCOMPARE(r.entryNames.toList(), (QList<QByteArray>{"first.txt", name, "last.txt"}));
    }

    // Info-ZIP's Unicode Path field names the entry when it belongs to the
    // stored name (its CRC-32) and holds UTF-8; otherwise the stored name stands.
    void a_unicode_path_field_names_the_entry_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("name");
        // In cp437 0x94 is ö and 0xe1 is ß, so these bytes show as Größe.txt, the same text as the
        // UTF-8 name below. In most rows the item therefore cannot tell which of the two was used;
        // only the name column can.
        const QByteArray stored("Gr\x94\xe1" "e.txt");  // cp437 bytes, as a DOS tool stores them
        const QByteArray unicode("Größe.txt");
        // Builds the field's data in order: one version byte, the CRC-32 of the stored name, then
        // the name in UTF-8. Version 1 is the one that is accepted.
        const auto field = [&](char version, quint32 crc, const QByteArray &text) {
            QByteArray data(1, version);
            Put32(data, crc);
            return ExtraField(0x7075, data + text);
        };
        const quint32 crc = quint32(ZipCrc32(stored));
        QTest::newRow("valid") << field(1, crc, unicode) << "   Größe.txt" << unicode;
        QTest::newRow("after another field") << ExtraField(0x5455, QByteArray(5, '\1')) + field(1, crc, unicode)
                                             << "   Größe.txt" << unicode;
        // Flipping one bit of the CRC makes the field belong to some other stored name, as when a
        // tool renames an entry but leaves the old field in place.
        QTest::newRow("for another name") << field(1, crc ^ 1, unicode) << "   Größe.txt" << stored;
        QTest::newRow("unknown version") << field(2, crc, unicode) << "   Größe.txt" << stored;
        QTest::newRow("not UTF-8") << field(1, crc, "caf\xe9") << "   Größe.txt" << stored;
        // The field is valid, so it names the entry even though the tab cannot be shown. The item
        // has an underscore while the name handed on keeps the tab.
        QTest::newRow("a tab in it") << field(1, crc, "a\tb.txt") << "   a_b.txt" << QByteArray("a\tb.txt");
    }
    void a_unicode_path_field_names_the_entry()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, item);
        QFETCH(QByteArray, name);
        // These must be the same bytes as stored in the _data slot, because the CRC in the field
        // was worked out from those.
        Entry e = Made("Gr\x94\xe1" "e.txt", MadeOnDos);
        e.extra = field;
        const ZipDirectoryReading r = ReadBytes(Zip({e}));
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.entryItems, QStringList{item});
        QCOMPARE(r.entryNames.toList(), QList<QByteArray>{name});
    }

    void entries_keep_directory_order_and_the_sorted_list_puts_shallow_entries_first()
    {
        const ZipDirectoryReading r = ReadBytes(Zip({Named("b.txt"), Named("a/x.txt"), Named("a/")}));
        QVERIFY(r.succeeded());
        QCOMPARE(r.entryCount, 3);
        QCOMPARE(r.entryItems, (QStringList{"   b.txt", "  a/x.txt", "  a/*.*"}));
        // A space sorts before any letter, so the item with more leading spaces, which is the
        // shallower one, comes first. Within a/ the folder's own row leads because * sorts before
        // x.
        QCOMPARE(Sorted(r.entryItems), (QStringList{"   b.txt", "  a/*.*", "  a/x.txt"}));
    }

    void sorted_items_go_by_depth_from_the_top_level_down()
    {
        // The entries are stored deepest first, so the sort has to turn the whole list round. The
        // last two items both start without a space; they are in order because "three.txt" sorts
        // before "z/", not because of their depth.
        const ZipDirectoryReading r = ReadBytes(Zip({Named("w/x/y/z/deep.txt"), Named("w/x/y/three.txt"),
                                                     Named("w/x/two.txt"), Named("w/one.txt"), Named("top.txt")}));
        QVERIFY(r.succeeded());
        QCOMPARE(Sorted(r.entryItems), (QStringList{"   top.txt", "  w/one.txt", " w/x/two.txt",
                                                    "w/x/y/three.txt", "w/x/y/z/deep.txt"}));
    }

    // The list's order is that of comparing the items ignoring case (ties by
    // case, then by the names' bytes), whatever characters the names hold:
    // ASCII alone, or letters whose case folds outside ASCII (Kelvin sign,
    // final sigma, dotted I), letters past U+FFFF, and names shown alike.
    void sorted_items_follow_a_comparison_ignoring_case_data()
    {
        QTest::addColumn<QStringList>("items");
        // The underscore, 0x5F, lies between the upper and the lower case letters, so its place
        // shows which way letters are folded. Qt folds to lower case, which puts "_" before "a";
        // folding to upper case would put it after "A".
        QTest::newRow("ASCII") << QStringList{"   b.TXT", "   B.txt", "  a/*.*", "   a_b", "   A-B", "   a b", "   a",
                                              "   A", "  Z/x", "   z~", "   Z[", "   1", "   _", "   ~"};
        QTest::newRow("beyond ASCII")
            << QStringList{"   \u00C4rger", "   \u00E4rger", "   arger", "   \u212Aelvin", "   kelvin", "   Kelvin",
                           "   \u03A3\u03C3", "   \u03C3\u03C2", "   \u0130x", "   ix", "   \u0131x", "   \u00DF",
                           "   ss", "   \U00010400", "   \U00010428", "   \uFFFD", "   \u65E5\u672C", "   Z"};
    }
    void sorted_items_follow_a_comparison_ignoring_case()
    {
        QFETCH(QStringList, items);
        QStringList expected = items;
        // A plain reference order to hold SortEntryRows against. The second comparison separates
        // items that differ only in case, such as "   A" and "   a". As no item occurs twice in a
        // row's list, the result is the same whatever order the items start in.
        std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            if (const int blind = a.compare(b, Qt::CaseInsensitive))
                return blind < 0;
            return a.compare(b) < 0;
        });
        QCOMPARE(Sorted(items), expected);
        std::reverse(items.begin(), items.end());
        QCOMPARE(Sorted(items), expected);
        // A list in order stays; one pair out of order anywhere is sorted.
        QCOMPARE(Sorted(expected), expected);
        // Swaps each neighbouring pair in turn. A check for lists already in order that overlooked
        // one pair, say the first or the last, would hand that list back unsorted and fail here.
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QStringList nearly = expected;
            nearly.swapItemsAt(i - 1, i);
            QCOMPARE(Sorted(nearly), expected);
        }
    }

    void items_shown_alike_go_by_their_names_bytes()
    {
        // The first two items are equal, so only their names can order them: the tab, 0x09, goes
        // before the line feed, 0x0a. Names are given one for each item in the same order and must
        // move together with their items.
        EntryRows rows{{"   a_b", "   a_b", "   A"}, {}};
        for (const QByteArray &name : {QByteArray("a\nb"), QByteArray("a\tb"), QByteArray("A")})
            rows.names.append(name);
        SortEntryRows(rows);
        QCOMPARE(rows.items, (QStringList{"   A", "   a_b", "   a_b"}));
        QCOMPARE(rows.names.toList(), (QList<QByteArray>{"A", "a\tb", "a\nb"}));
    }

    // The count is 100 divided by the longest item plus 1, rounded, and at most 8. An exact half
    // goes to the even number: 100/40 = 2.5 gives 2 and 100/200 = 0.5 gives 0, where rounding
    // halves up would give 3 and 1.
    void columns_follow_the_longest_item_data()
    {
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("columns");
        QTest::newRow("short items: at most 8") << 3 << 8;
        QTest::newRow("100/8 = 12.5, still 8") << 7 << 8;
        QTest::newRow("100/13 = 7.7 rounds up") << 12 << 8;
        QTest::newRow("100/14 = 7.1") << 13 << 7;
        QTest::newRow("100/25 = 4") << 24 << 4;
        QTest::newRow("100/40 = 2.5, half to even") << 39 << 2;
        QTest::newRow("100/36 = 2.78") << 35 << 3;
        QTest::newRow("100/67 = 1.49") << 66 << 1;
        QTest::newRow("100/66 = 1.52") << 65 << 2;
        QTest::newRow("100/150 = 0.67") << 149 << 1;
        QTest::newRow("100/200 = 0.5, half to even") << 199 << 0;
        // 100/301 is about 0.33, so the count is 0. Nothing raises it to 1, and whoever uses the
        // columns has to expect a zero.
        QTest::newRow("one long item") << 300 << 0;
    }
    void columns_follow_the_longest_item()
    {
        QFETCH(int, longest);
        QFETCH(int, columns);
        QCOMPARE(EntryListColumns(longest, true), columns);
        // The same through a reading: three leading spaces plus the name.
        const ZipDirectoryReading r = ReadBytes(Zip({Named("a"), Named(QByteArray(longest - 3, 'x'))}));
        QVERIFY(r.succeeded());
        // For a longest of 3 the second name is empty and "   a", 4 characters wide, is the
        // longest item instead. 100/5 = 20 is held to 8 just as 100/4 is, so the expected count
        // still applies.
        QCOMPARE(r.columns, columns);
    }

    void an_archive_without_entries_reads_as_empty_with_eight_columns_data()
    {
        QTest::addColumn<QString>("typeBefore");
        QTest::newRow("first reading") << QString();
        QTest::newRow("after a multi-volume reading") << ZipTypeMultiVolume;
        QTest::newRow("after a normal reading") << ZipTypeNormal;
    }
    void an_archive_without_entries_reads_as_empty_with_eight_columns()
    {
        QFETCH(QString, typeBefore);
        const QByteArray zip = Zip({});
        // An archive without entries is just the end record, 22 bytes when it has no comment.
        QCOMPARE(zip.size(), 22);
        const ZipDirectoryReading r = ReadBytes(zip, typeBefore);
        QVERIFY(r.succeeded());
        QCOMPARE(r.entryCount, 0);
        QVERIFY(r.entryItems.isEmpty());
        QCOMPARE(r.columns, 8);
        // With no entries the type is passed through as it came. It is not set to normal, and an
        // empty type stays empty.
        QCOMPARE(r.zipType, typeBefore);
        QVERIFY(r.messageTitle.isEmpty());
        QVERIFY(r.messageText.isEmpty());
    }

    void the_zip_type_describes_the_archive_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("typeBefore");
        QTest::addColumn<QString>("type");
        // An entry with the given extra field and comment. It can be placed last or earlier in an
        // archive, which matters because only the last entry's extra field and comment affect the
        // type.
        const auto with = [](QByteArray extra, QByteArray comment = {}) {
            Entry e = Named("last.txt");
            e.extra = extra;
            e.comment = comment;
            return e;
        };
        const QByteArray timeStamp = ExtraField(0x5455, QByteArray(5, '\1'));
        // One field of each id that counts as usual, so together they must leave the type normal.
        // The contents are only filler of a plausible length.
        const QByteArray usual = timeStamp + ExtraField(0x7875, QByteArray(11, '\0')) + ExtraField(0x5855, QByteArray(8, '\0'))
            + ExtraField(0x000a, QByteArray(32, '\0')) + ExtraField(0x0001, QByteArray(8, '\0'))
            + ExtraField(0x7075, QByteArray(9, 'u'));
        const QByteArray unusual = ExtraField(0x4453, QByteArray(6, 'x'));  // a Windows NT security descriptor
        Layout commented;
        commented.archiveComment = "made for the test";
        Layout lastDisc;
        // With these bytes in front the archive does not begin with a record signature, as on a
        // later disc of a set where an entry's data carries on from the disc before.
        lastDisc.prefix = QByteArray(100, 'd');  // the middle of an entry's data

        QTest::newRow("plain") << Zip({Named("a.txt"), Named("b.txt")}) << QString() << ZipTypeNormal;
        QTest::newRow("time stamp on the last entry") << Zip({Named("a.txt"), with(timeStamp)}) << QString()
                                                      << ZipTypeNormal;
        QTest::newRow("all the usual fields") << Zip({Named("a.txt"), with(usual)}) << QString() << ZipTypeNormal;
        QTest::newRow("unusual field on the last entry") << Zip({Named("a.txt"), with(unusual)}) << QString()
                                                         << ZipTypeAvCoded;
        QTest::newRow("unusual field after usual ones") << Zip({with(timeStamp + unusual)}) << QString()
                                                        << ZipTypeAvCoded;
        QTest::newRow("unusual field on an earlier entry only")
            << Zip({with(unusual), Named("b.txt")}) << QString() << ZipTypeNormal;
        QTest::newRow("bytes too short for a field") << Zip({with(timeStamp + "\0\0", {})}) << QString()
                                                     << ZipTypeNormal;
        QTest::newRow("comment on the last entry") << Zip({Named("a.txt"), with({}, "note")}) << QString()
                                                   << ZipTypeCommented;
        QTest::newRow("comment on an earlier entry only")
            << Zip({with({}, "note"), Named("b.txt")}) << QString() << ZipTypeNormal;
        // An entry can have both marks but the type holds only one, and the unusual field wins
        // over the comment.
        QTest::newRow("unusual field replaces the comment")
            << Zip({with(unusual, "note")}) << QString() << ZipTypeAvCoded;
        QTest::newRow("archive comment") << Zip({Named("a.txt")}, commented) << QString() << ZipTypeCommented;
        QTest::newRow("archive comment and usual fields")
            << Zip({with(usual)}, commented) << QString() << ZipTypeCommented;
        QTest::newRow("a normal reading replaces an older type")
            << Zip({Named("a.txt")}) << ZipTypeUnknown << ZipTypeNormal;
        // When the file does not begin with a signature, the earlier type is kept and the field
        // and comment on the last entry are not considered. The same bytes in front with no
        // earlier type leave it empty, as a row below shows.
        QTest::newRow("last disc of a set stays multi-volume")
            << Zip({with(unusual, "note")}, lastDisc) << ZipTypeMultiVolume << ZipTypeMultiVolume;
        QTest::newRow("last disc that begins with a local header")
            << Zip({Named("a.txt")}) << ZipTypeMultiVolume << ZipTypeNormal;
        QTest::newRow("data before the first header keeps the type")
            << Zip({Named("a.txt")}, lastDisc) << QString() << QString();
        Layout thirdPart;
        // Disk numbers count from 0, so 2 is the third part. A number above 0 makes the archive
        // multi-volume even though it begins with an ordinary local header and no type came
        // before.
        thirdPart.disk = 2;
        QTest::newRow("last part of a split set, whatever it begins with")
            << Zip({Named("a.txt")}, thirdPart) << QString() << ZipTypeMultiVolume;
    }
    void the_zip_type_describes_the_archive()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, typeBefore);
        QFETCH(QString, type);
        const ZipDirectoryReading r = ReadBytes(zip, typeBefore);
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.zipType, type);
    }

    void an_archive_comment_does_not_hide_the_directory_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::newRow("short") << QByteArray("x");
        // 65535 is the most the 16-bit comment length can hold, so the end record lies as far from
        // the end of the file as it ever can.
        QTest::newRow("longest") << QByteArray(65535, 'c');
        // A copy of an end record inside the comment, with a comment length
        // that reaches the end of the file and an offset of a real header.
        QByteArray fake("PK\x05\x06", 4);
        // After the signature come two disk numbers of 0, two entry counts of 1, a directory size
        // of 10, an offset of 0 and a comment length of 0, making 22 bytes in all. Offset 0 is
        // where the first local header stands, not a central one. Believing this record would not
        // give the two entries the test expects.
        Put16(fake, 0);
        Put16(fake, 0);
        Put16(fake, 1);
        Put16(fake, 1);
        Put32(fake, 10);
        Put32(fake, 0);
        Put16(fake, 0);
        QTest::newRow("fake end record at the end of the comment") << QByteArray("say ") + fake;
        // Here the fake record says its comment is empty, yet 9 bytes follow it, so it does not
        // end with the file. The second signature has only 5 bytes after it, too few for a whole
        // record.
        QTest::newRow("fake end record and more text") << fake + QByteArray("PK\x05\x06 tail", 9);
    }
    void an_archive_comment_does_not_hide_the_directory()
    {
        QFETCH(QByteArray, comment);
        Layout layout;
        layout.archiveComment = comment;
        const ZipDirectoryReading r = ReadBytes(Zip({Named("one.txt"), Named("dir/two.txt")}, layout));
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.entryItems, (QStringList{"   one.txt", "  dir/two.txt"}));
        QCOMPARE(r.zipType, ZipTypeCommented);
    }

    void damaged_archives_cannot_be_read_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<int>("code");
        const QByteArray good = Zip({Named("alpha.txt"), Named("beta/gamma.txt")});
        // The search finds the first central header, because local headers have 3 and 4 as their
        // last two signature bytes. Starting again 4 bytes further on finds the second.
        const qsizetype directory = good.indexOf(QByteArray("PK\x01\x02", 4));
        const qsizetype second = good.indexOf(QByteArray("PK\x01\x02", 4), directory + 4);

        QTest::newRow("empty file") << QByteArray() << int(NoDirectoryOffsetCode);
        // One byte less than the 22 of an end record, which also cuts off the P of its signature.
        QTest::newRow("shorter than an end record") << good.right(21) << int(NoDirectoryOffsetCode);
        QTest::newRow("cut inside the directory") << good.left(second + 10) << int(NoDirectoryOffsetCode);
        QTest::newRow("cut inside the end record") << good.left(good.size() - 5) << int(NoDirectoryOffsetCode);
        // The comment length is still 0, so the record no longer reaches the end of the file and
        // is not accepted as the end record.
        QTest::newRow("bytes after the end record") << good + "junk" << int(NoDirectoryOffsetCode);
        QTest::newRow("no zip at all") << QByteArray(5000, 'z') << int(NoDirectoryOffsetCode);
        Layout beyond;
        // The good archive has one entry more than the one built in this row, so an offset beyond
        // its size is past the end of the smaller file as well.
        beyond.directoryOffset = quint32(good.size() + 100);
        QTest::newRow("offset past the end") << Zip({Named("alpha.txt")}, beyond) << int(NoDirectoryOffsetCode);
        Layout see64;
        see64.offsetSeeZip64 = true;
        QTest::newRow("see ZIP64 without ZIP64 records") << Zip({Named("alpha.txt")}, see64)
                                                         << int(NoDirectoryOffsetCode);

        QByteArray longName = good;
        // In a central header the lengths of the name, the extra field and the comment are 16-bit
        // values at offsets 28, 30 and 32. 65535 is more than this whole file holds.
        Put16At(longName, second + 28, 0xffff);
        QTest::newRow("name runs past the end") << longName << int(HeaderPastEndCode);
        QByteArray longExtra = good;
        // 0x8000 is 32768, but -32768 in a signed 16-bit value. Read that way it would lead
        // backwards instead of past the end.
        Put16At(longExtra, directory + 30, 0x8000);
        QTest::newRow("extra field runs past the end") << longExtra << int(HeaderPastEndCode);
        QByteArray longComment = good;
        // The second header is the last, so one byte of comment ends one byte inside the end
        // record. That is still within the file, so the headers have to be checked against the end
        // of the directory and not the end of the file.
        Put16At(longComment, second + 32, 1);
        QTest::newRow("comment runs into the end record") << longComment << int(HeaderPastEndCode);
        QByteArray shortName = good;
        // The name is alpha.txt, 9 bytes long. With a length of 3 the next header is looked for 6
        // bytes too early, where the bytes are "ha.t" and not a signature.
        Put16At(shortName, directory + 28, 3);
        QTest::newRow("next header not where the lengths lead") << shortName << int(UnexpectedRecordCode);
        QByteArray notHeader = good;
        // This is a well-formed signature, but of a local header. Inside the directory only a
        // central header may follow another, so it fails with the same code as a broken one.
        notHeader[second + 2] = '\x03';
        notHeader[second + 3] = '\x04';
        QTest::newRow("local header inside the directory") << notHeader << int(UnexpectedRecordCode);
        QByteArray broken = good;
        broken[second + 1] = 'X';
        QTest::newRow("broken signature") << broken << int(UnexpectedRecordCode);
    }
    void damaged_archives_cannot_be_read()
    {
        QFETCH(QByteArray, zip);
        QFETCH(int, code);
        // With no type from before, a damaged archive ends as unknown and shows the message. The
        // two checks below use the same damage and expect the same code, so only the type and the
        // message depend on the disc.
        CheckFailure(ReadBytes(zip), code, ZipTypeUnknown, NoContentsTableText);
        // On a disc of a multi-volume set the same failure shows no message.
        if (zip.size() >= 4) {
            // A first disc: it begins with the spanning marker.
            QByteArray disc = zip;
            // Overwrites the first four bytes in place, so every offset in the archive stays
            // valid. The empty file has no such bytes and is left out by the size check.
            disc.replace(0, 4, QByteArray("PK\x07\x08", 4));
            CheckFailure(ReadBytes(disc, QString()), code, ZipTypeMultiVolume, QString());
            // A later disc, read after the first: it begins inside an entry's data.
            disc[0] = 'X';
            // The bytes now begin with no signature at all, so only the type passed in can tell
            // that this is a disc of a set.
            CheckFailure(ReadBytes(disc, ZipTypeMultiVolume), code, ZipTypeMultiVolume, QString());
        }
    }

    void a_missing_file_is_a_general_file_error()
    {
        QTemporaryDir dir;
        const ZipDirectoryReading r = ReadZipDirectory(dir.filePath("missing.zip"), ZipTypeMultiVolume);
        // The type passed in was multi-volume, but it comes back empty and the message is shown.
        // Keeping quiet on a disc of a set applies to damaged directories, not to files that
        // cannot be opened.
        CheckFailure(r, FileNotFoundCode, QString(), GeneralFileErrorText);
    }

    void a_folder_in_place_of_the_file_is_a_general_file_error()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.zip"));
        const ZipDirectoryReading r = ReadZipDirectory(dir.filePath("folder.zip"), ZipTypeNormal);
        QVERIFY(!r.succeeded());
        // The exact code is left open and need only lie below the code for a missing directory.
        // The call after this passes the reading's own code, so there it is the entries, the type
        // and the message that are really checked.
        QVERIFY(r.failureCode < NoDirectoryOffsetCode);
        CheckFailure(r, r.failureCode, QString(), GeneralFileErrorText);
    }

    void a_file_is_read_as_its_bytes_are()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("made.zip");
        Layout layout;
        layout.archiveComment = "comment";
        ziptest::WriteFile(path, Zip({Named("Dir/"), Named("Dir/File.txt")}, layout));
        const ZipDirectoryReading r = ReadZipDirectory(path, QString());
        QVERIFY(r.succeeded());
        QCOMPARE(r.entryItems, (QStringList{"  Dir/*.*", "  Dir/File.txt"}));
        QCOMPARE(r.zipType, ZipTypeCommented);
        // The longest item is "  Dir/File.txt" with 14 characters, and 100/15 = 6.67 rounds to 7.
        QCOMPARE(r.columns, 7);
    }

    void more_than_32767_entries_are_read_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("zip64");
        // 40,000 is more than a signed 16-bit count can hold but still fits the unsigned one in
        // the end record. 70,000 is above 65,535, so the true count can only stand in the ZIP64
        // record.
        QTest::newRow("40,000 in an ordinary end record") << 40000 << false;
        QTest::newRow("70,000 with ZIP64 records") << 70000 << true;
    }
    void more_than_32767_entries_are_read()
    {
        QFETCH(int, entries);
        QFETCH(bool, zip64);
        QList<Entry> list;
        // The entries are spread over seven folders and numbered in the order they are stored. The
        // last of 40,000 is number 39999, and 39999 % 7 = 1, so its item is "  d1/F39999.TXT".
        for (int i = 0; i < entries; ++i)
            list.append(Named(QStringLiteral("d%1/F%2.TXT").arg(i % 7).arg(i).toLatin1()));
        Layout layout;
        layout.zip64 = zip64;
        layout.offsetSeeZip64 = zip64;
        QTemporaryDir dir;
        const QString path = dir.filePath("many.zip");
        ziptest::WriteFile(path, Zip(list, layout));
        const ZipDirectoryReading r = ReadZipDirectory(path, QString());
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        // The count and the list are compared separately, because a count cut to 16 bits would be
        // wrong even if the list were complete.
        QCOMPARE(r.entryCount, entries);
        QCOMPARE(r.entryItems.size(), entries);
        QCOMPARE(r.entryItems.first(), "  d0/F0.TXT");
        QCOMPARE(r.entryItems.last(), QStringLiteral("  d%1/F%2.TXT").arg((entries - 1) % 7).arg(entries - 1));
        QCOMPARE(r.zipType, ZipTypeNormal);
    }

    void zip64_end_records_are_followed_data()
    {
        QTest::addColumn<bool>("see64");
        QTest::addColumn<QByteArray>("comment");
        // Both kinds of end record are present and the ordinary one holds real values, so the
        // archive must read the same whether or not the ZIP64 records are used.
        QTest::newRow("ordinary values in the end record too") << false << QByteArray();
        QTest::newRow("0xFFFFFFFF in the end record") << true << QByteArray();
        QTest::newRow("with an archive comment") << true << QByteArray("zip64 comment");
    }
    void zip64_end_records_are_followed()
    {
        QFETCH(bool, see64);
        QFETCH(QByteArray, comment);
        Layout layout;
        layout.zip64 = true;
        layout.offsetSeeZip64 = see64;
        layout.archiveComment = comment;
        Entry big = Named("Big.bin");
        // A ZIP64 field as large files carry it, with room for two 8-byte sizes. Its id is one of
        // the usual ones, so it must not change the type.
        big.extra = ExtraField(0x0001, QByteArray(16, '\0'));
        const ZipDirectoryReading r = ReadBytes(Zip({Named("a/"), big}, layout));
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.entryItems, (QStringList{"  a/*.*", "   Big.bin"}));
        QCOMPARE(r.zipType, comment.isEmpty() ? ZipTypeNormal : ZipTypeCommented);
    }

    // Inputs the fuzz harness found; each must fail as a damaged directory,
    // never as an input/output error or worse.
    void inputs_found_by_fuzzing_are_damaged_directories_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<int>("code");
        QTest::newRow("ZIP64 locator too near the start")
            << QByteArray::fromBase64("UEsDBC0AAAAAAQD4p1BLBgcAAFBLAAAAAAAAAAAAAAAAUEsFBgAAAAAHAAcAjwIAAP////8AAA==")
            << int(NoDirectoryOffsetCode);
    }
    void inputs_found_by_fuzzing_are_damaged_directories()
    {
        QFETCH(QByteArray, zip);
        QFETCH(int, code);
        // Only the code differs from row to row. The type and the message must be those of any
        // other damaged archive.
        CheckFailure(ReadBytes(zip), code, ZipTypeUnknown, NoContentsTableText);
    }

    void a_zip64_locator_that_leads_nowhere_is_no_directory()
    {
        Layout layout;
        layout.zip64 = true;
        layout.offsetSeeZip64 = true;
        QByteArray zip = Zip({Named("a.txt")}, layout);
        const qsizetype record = zip.indexOf(QByteArray("PK\x06\x06", 4));
        // PK 6 6 begins the ZIP64 end record. With 5 as its fourth byte it is no longer a
        // signature, while the locator still points to it. The ordinary end record only refers to
        // ZIP64 for the offset, so there is no other value to fall back on.
        zip[record + 3] = '\x05';
        CheckFailure(ReadBytes(zip), NoDirectoryOffsetCode, ZipTypeUnknown, NoContentsTableText);
    }
};

// Runs the tests with a QCoreApplication and so needs no display. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestZipDirectory)
#include "test_contents_zip_directory.moc"
