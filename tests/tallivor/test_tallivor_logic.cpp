// The tallies, the number and size texts and the report lines, without windows.
#include "tallivor/CommandLine.h"
#include "tallivor/ExtensionTable.h"
#include "tallivor/ReportLines.h"
#include "tallivor/SummaryFormat.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace tallivor;

namespace {

// The four flags go in the order read-only, hidden, system, archive, as classes() below passes
// them. With none of them set a file counts as normal, and it also counts among all files.
const ClassSet Normal = ClassesOf(false, false, false, false);
const ClassSet ReadOnly = ClassesOf(true, false, false, false);
const ClassSet Hidden = ClassesOf(false, true, false, false);
const ClassSet Archived = ClassesOf(false, false, false, true);

// Collects the extensions in row order, so a sort can be checked as one list. Rows start at 1
// because row 0 holds the grand totals, and nextFreeRow() is one past the last used row, so a
// table without extensions gives an empty list.
QStringList Extensions(const ExtensionTable &table)
{
    QStringList texts;
    for (int row = 1; row < table.nextFreeRow(); ++row)
        texts.append(table.row(row).extension);
    return texts;
}

} // namespace

// Qt Test runs each private slot as a case. A slot with a partner named with _data runs once per
// row of that partner, and QFETCH finds the columns by name and type, so a renamed column must
// change in both. Each case builds its own table, so no tally carries over from one case to the
// next.
class TestTallivorLogic : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first case and sets the default locale for the whole process, so that text
    // formatted through a default-made QLocale does not vary with the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // Three blanks stand for a name without an extension. A missing dot, a dot at the very end
        // and a dot followed only by blanks all give this same text, so such files share one row.
        QTest::newRow("no dot") << "README" << "   ";
        QTest::newRow("trailing dot") << "README." << "   ";
        QTest::newRow("only blanks after the dot") << "notes.  " << "   ";
        QTest::newRow("last dot wins") << "archive.tar.gz" << "gz";
        QTest::newRow("leading dot only") << ".bashrc" << "bashrc";
        QTest::newRow("upper case lowered") << "Data.TXT" << "txt";
        QTest::newRow("two dots") << "x..y" << "y";
        // The capital Ü must be lowered too, which a conversion limited to ASCII letters would
        // leave as it is.
        QTest::newRow("non-ASCII lowered") << QString::fromUtf8("Straße.ÜBER") << QString::fromUtf8("über");
        QTest::newRow("blank inside kept") << "a.b c" << "b c";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(ExtensionOf(name), extension);
    }

    // Data.TXT and notes.txt both come down to "txt", so the second call adds to row 1 instead of
    // opening row 2: 2 files and 100 + 50 = 150 bytes.
    void files_sharing_an_extension_share_its_row()
    {
        ExtensionTable table;
        QVERIFY(table.tallyFile("Data.TXT", 100, Normal).newRow);
        const TallyResult second = table.tallyFile("notes.txt", 50, Normal);
        QVERIFY(!second.newRow);
        QCOMPARE(second.row, 1);
        QCOMPARE(table.usedRows(), 1);
        QCOMPARE(table.value(1, AllFiles, Files), 2);
        QCOMPARE(table.value(1, AllFiles, Bytes), 150);
        QCOMPARE(table.findRow("txt"), 1);
        // Look-up compares exactly, so the caller must pass the lowered form. The answer 0 means
        // not found, which cannot be mistaken for an extension's row because those start at 1.
        QCOMPARE(table.findRow("TXT"), 0);
    }

    void classes_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QList<int>>("classes");
        // The lists hold class indices: 0 all, 1 normal, 2 read-only, 3 system or hidden, 4
        // archive. Index 0 is in every list, and 1 appears only when no attribute is set.
        QTest::newRow("no attributes: all and normal") << false << false << false << false << QList<int>{0, 1};
        QTest::newRow("read-only archived") << true << false << false << true << QList<int>{0, 2, 4};
        QTest::newRow("hidden") << false << true << false << false << QList<int>{0, 3};
        QTest::newRow("system") << false << false << true << false << QList<int>{0, 3};
        // Hidden and system share class 3, so a file with both must be added there once. Counting
        // it per attribute would give 2 files and 600 bytes instead of 1 and 300.
        QTest::newRow("hidden and system once") << false << true << true << false << QList<int>{0, 3};
        QTest::newRow("everything") << true << true << true << true << QList<int>{0, 2, 3, 4};
    }
    void classes()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, hidden);
        QFETCH(bool, system);
        QFETCH(bool, archive);
        QFETCH(QList<int>, classes);
        ExtensionTable table;
        table.tallyFile("f.dat", 300, ClassesOf(readOnly, hidden, system, archive));
        // Goes through all the classes, not just the expected ones, so a tally that lands in a
        // wrong class fails as well.
        for (int c = 0; c < ClassCount; ++c) {
            const bool expected = classes.contains(c);
            QCOMPARE(table.value(1, c, Files), expected ? 1 : 0);
            QCOMPARE(table.value(1, c, Bytes), expected ? 300 : 0);
        }
    }

    void table_fills_at_1999_extensions()
    {
        ExtensionTable table;
        TallyResult last;
        int calls = 0;
        // Each name brings a new extension, so each call takes a new row. The loop relies on a
        // fresh TallyResult having the status Counted, and the bound of 2500 ends it even if the
        // table never reports being full.
        for (int i = 0; i < 2500 && last.status == TallyStatus::Counted; ++i, ++calls)
            last = table.tallyFile(QStringLiteral("f.e%1").arg(i), 1, Normal);
        // The call that takes the last row already answers TableFull, yet its file is counted:
        // 1999 calls leave 1999 used rows. The status therefore means that nothing more fits, not
        // that this file was refused.
        QCOMPARE(calls, 1999);
        QCOMPARE(last.status, TallyStatus::TableFull);
        QCOMPARE(table.usedRows(), 1999);
        QCOMPARE(table.nextFreeRow(), 2000);
        // A full table takes nothing more, not even a known extension.
        QCOMPARE(table.tallyFile("g.e5", 1, Normal).status, TallyStatus::TableFull);
        // Extension e5 came sixth, counting from e0, so it sits in row 6. Its count is still 1,
        // which shows that the refused g.e5 changed nothing.
        QCOMPARE(table.value(6, AllFiles, Files), 1);
    }

    void tallies_are_64_bit_and_refuse_to_wrap()
    {
        ExtensionTable table;
        const qint64 big = 3'000'000'000LL;  // past the old 2 GB limit
        QCOMPARE(table.tallyFile("a.iso", big, Normal).status, TallyStatus::Counted);
        QCOMPARE(table.tallyFile("b.iso", big, Normal).status, TallyStatus::Counted);
        QCOMPARE(table.value(1, AllFiles, Bytes), 2 * big);
        // This size fits in 64 bits by itself. Only adding it to the 6,000,000,000 bytes already
        // in the row goes past the maximum.
        const qint64 huge = std::numeric_limits<qint64>::max() - 10;
        QCOMPARE(table.tallyFile("c.iso", huge, Normal).status, TallyStatus::Overflow);
        // A refused file leaves the row as it was. Both bytes and files are checked, because
        // raising one before finding the overflow in the other would leave them out of step.
        QCOMPARE(table.value(1, AllFiles, Bytes), 2 * big);
        QCOMPARE(table.value(1, AllFiles, Files), 2);
    }

    void grand_totals_sum_the_rows()
    {
        ExtensionTable table;
        table.tallyFile("a.txt", 10, Archived);
        table.tallyFile("b.gz", 20, ReadOnly);
        table.tallyFile(".rc", 5, Hidden);
        // Row 0 is filled by this call, so it has to come after the last file is tallied. The sum
        // runs down each class separately: 10 + 20 + 5 = 35 bytes for all files, but only 10 for
        // archived ones.
        table.formGrandTotals();
        QCOMPARE(table.value(0, AllFiles, Bytes), 35);
        QCOMPARE(table.value(0, AllFiles, Files), 3);
        QCOMPARE(table.value(0, ArchiveFiles, Bytes), 10);
        QCOMPARE(table.value(0, ReadOnlyFiles, Bytes), 20);
        QCOMPARE(table.value(0, SysHiddenFiles, Bytes), 5);
        QCOMPARE(table.value(0, NormalFiles, Files), 0);
    }

    void sort_descending_keeps_first_met_among_ties()
    {
        ExtensionTable table;
        // b, c and e tie at 30 bytes and must keep the order in which they were met, so the sort
        // has to be stable. a with 10 and d with 5 follow, which puts a in row 4.
        const QList<QPair<QString, int>> rows = {{"a", 10}, {"b", 30}, {"c", 30}, {"d", 5}, {"e", 30}};
        for (const auto &[ext, bytes] : rows)
            table.tallyFile("f." + ext, bytes, Normal);
        table.sortRowsDescending(Bytes);
        QCOMPARE(Extensions(table), QStringList({"b", "c", "e", "a", "d"}));
        // The rows moved with all their tallies, and look-up follows them.
        QCOMPARE(table.findRow("a"), 4);
        QCOMPARE(table.value(4, NormalFiles, Bytes), 10);
    }

    // ro is met first with 2 read-only files, plain second with 3 normal ones. Ordering by the
    // count of all files moves plain to the top, while ordering by the read-only class would leave
    // ro there.
    void sort_by_files_uses_all_files()
    {
        ExtensionTable table;
        table.tallyFile("1.ro", 1, ReadOnly);
        table.tallyFile("2.ro", 1, ReadOnly);
        for (int i = 0; i < 3; ++i)
            table.tallyFile(QStringLiteral("%1.plain").arg(i), 1, Normal);
        table.sortRowsDescending(Files);
        QCOMPARE(Extensions(table), QStringList({"plain", "ro"}));
    }

    void list_entries()
    {
        QCOMPARE(ListEntryText("txt"), QStringLiteral("  txt"));
        // The bracketed form is indented by one blank instead of two.
        QCOMPARE(ListEntryText(NoExtension), QStringLiteral(" [none]"));
    }

    void grouped_numbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // The casts are needed because Qt Test checks the type of each value against its column,
        // and a plain int does not match qint64.
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("below a thousand") << qint64(999) << "999";
        QTest::newRow("a thousand") << qint64(1000) << "1,000";
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
        QTest::newRow("past 32 bits") << qint64(3000000000LL) << "3,000,000,000";
    }
    void grouped_numbers()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(GroupedNumber(value), text);
    }

    void size_text_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << 10 << "    0.0 kb";
        QTest::newRow("1,000 bytes") << qint64(1000) << 10 << "    1.0 kb";
        QTest::newRow("100 bytes") << qint64(100) << 10 << "  < 0.1 kb";
        QTest::newRow("100 bytes, width 12") << qint64(100) << 12 << "    < 0.1 kb";
        // A kb is 1024 bytes, so 102 bytes are 0.0996 kb and get the "less than" form, while 103
        // bytes are 0.1006 kb and print as 0.1. Zero bytes print as 0.0 and not as less than 0.1.
        QTest::newRow("just below a tenth") << qint64(102) << 10 << "  < 0.1 kb";
        QTest::newRow("just above a tenth") << qint64(103) << 10 << "    0.1 kb";
        QTest::newRow("920 kb stays kb") << qint64(942080) << 10 << "  920.0 kb";
        // The unit changes well before 1024 kb: 942,080 bytes are exactly 920 kb and stay in kb,
        // but 943,000 bytes are about 920.9 kb and turn into 0.9 Mb.
        QTest::newRow("943,000 bytes") << qint64(943000) << 10 << "    0.9 Mb";
        QTest::newRow("grouped kb") << qint64(900 * 1024 + 512) << 12 << "    900.5 kb";
        QTest::newRow("2 GB fills 10") << qint64(2147483647) << 10 << "2,048.0 Mb";
        // The width is a minimum. This text has 14 characters and is returned whole although 10
        // were asked for.
        QTest::newRow("1 TB keeps its digits") << qint64(1099511627776LL) << 10 << "1,048,576.0 Mb";
    }
    void size_text()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(SizeText(bytes, width), text);
    }

    void window_share_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("all");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.3%") << qint64(3) << qint64(1000) << "< 1%";
        // Halves go to the even neighbour, so 0.5 becomes 0, 1.5 and 2.5 both become 2, and 3.5
        // becomes 4. A share that rounds to 0 although there are bytes shows as "< 1%", and "0%"
        // is kept for files without bytes.
        QTest::newRow("0.5% rounds to even 0") << qint64(5) << qint64(1000) << "< 1%";
        QTest::newRow("1.5% rounds to 2") << qint64(15) << qint64(1000) << "2%";
        QTest::newRow("2.5% rounds to 2") << qint64(25) << qint64(1000) << "2%";
        QTest::newRow("3.5% rounds to 4") << qint64(35) << qint64(1000) << "4%";
        QTest::newRow("empty files") << qint64(0) << qint64(1000) << "0%";
        QTest::newRow("everything") << qint64(1000) << qint64(1000) << "100%";
    }
    void window_share()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, all);
        QFETCH(QString, text);
        QCOMPARE(WindowShareText(bytes, all), text);
    }

    void report_share_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("all");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.05%") << qint64(5) << qint64(10000) << "  < 0.1%";
        QTest::newRow("exactly 0.1%") << qint64(1) << qint64(1000) << "    0.1%";
        QTest::newRow("12.34%") << qint64(1234) << qint64(10000) << "   12.3%";
        QTest::newRow("100%") << qint64(7) << qint64(7) << "  100.0%";
        // With a total of 0 there is no share to work out, so the field is filled with 8 blanks,
        // the same width as the other texts here.
        QTest::newRow("no bytes at all") << qint64(0) << qint64(0) << "        ";
    }
    void report_share()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, all);
        QFETCH(QString, text);
        QCOMPARE(ReportShareText(bytes, all), text);
    }

    void right_aligned_never_drops_digits()
    {
        QCOMPARE(RightAligned("12", 5), QStringLiteral("   12"));
        QCOMPARE(RightAligned("123,456,789", 8), QStringLiteral("123,456,789"));
        // Only leading blanks give way to a narrow field.
        QCOMPARE(RightAligned("     < 0.1 kb", 10), QStringLiteral("  < 0.1 kb"));
    }

    void report_head_lines()
    {
        const QStringList with = ReportHeadLines(QDate(2026, 3, 7), "/tmp/Some Dir", true);
        // The rule is 78 underscores, one more than the 77 columns of an ordinary extension line.
        const QString rule(78, u'_');
        QCOMPARE(with, QStringList({rule, "", "    'Tallivor' File Extension List - 07 March 2026.", "",
                                    "     From -  /TMP/SOME DIR  including Sub-Directory Files.", rule, "",
                                    "Type   Number   <------- Total Bytes ------>   Archived  Read Only  Sys/Hidden",
                                    ""}));
        const QStringList without = ReportHeadLines(QDate(2026, 3, 7), "/tmp/x", false);
        // Index 4 is the folder line. Without subfolders it ends right after the folder, which is
        // put in capitals in both forms.
        QCOMPARE(without.at(4), QStringLiteral("     From -  /TMP/X"));
    }

    void report_extension_lines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<uint>("classes");
        QTest::addColumn<QString>("line");
        // The lines are made against a total of 4000 bytes, so 2000 bytes give 50.0%. The last
        // three columns are archived, read-only and system or hidden; a file with two attributes
        // shows its size in both, so these columns need not add up to the total.
        QTest::newRow("three letters, columns under the heads")
            << "a.txt" << qint64(2000) << uint(ClassesOf(true, false, false, true))
            << "txt        1         2,000    2.0 kb   50.0%     2.0 kb     2.0 kb     0.0 kb";
        QTest::newRow("no extension is none")
            << "README" << qint64(1000) << uint(Hidden)
            << "none       1         1,000    1.0 kb   25.0%     0.0 kb     0.0 kb     1.0 kb";
        // With no bytes there is neither a share nor a size to show, so the line stops after the
        // byte count and has no trailing blanks.
        QTest::newRow("empty files end after the bytes") << ".keep" << qint64(0) << uint(Hidden)
                                                         << "keep        1             0";
        QTest::newRow("small share") << "x.log" << qint64(2) << uint(Normal)
                                     << "log        1             2  < 0.1 kb  < 0.1%     0.0 kb     0.0 kb     0.0 kb";
    }
    void report_extension_lines()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bytes);
        QFETCH(uint, classes);
        QFETCH(QString, line);
        ExtensionTable table;
        table.tallyFile(name, bytes, classes);
        QCOMPARE(ExtensionLine(table.row(1), 4000), line);
    }

    void report_column_ends()
    {
        ExtensionTable table;
        table.tallyFile("a.txt", 123456, Normal);
        const QString line = ExtensionLine(table.row(1), 200000);
        // The fields are 4, 8, 14, 10, 8, 11, 11 and 11 characters wide, which makes 77. The
        // column numbers checked below are the running sums of these widths.
        QCOMPARE(line.size(), 77);
        // The type piece "txt " ends at column 4 with its blank.
        QCOMPARE(line.left(4), QStringLiteral("txt "));
        // Columns count from 1 and string positions from 0, hence end - 1. A right-aligned figure
        // must have a character other than a blank at the end of its field.
        for (int end : {12, 26, 36, 44, 55, 66, 77})
            QVERIFY2(line.at(end - 1) != u' ', qPrintable(QStringLiteral("column %1 in [%2]").arg(end).arg(line)));
    }

    void report_tail_lines()
    {
        ExtensionTable table;
        table.tallyFile("a.txt", 1500, Archived);
        table.tallyFile("b.txt", 500, ReadOnly);
        table.tallyFile("README", 2000, Hidden);
        // Must run before row(0) is read for the ALL line. The two txt files and the README then
        // give 4,000 bytes, with 1.5 kb archived, 0.5 kb read-only and 2.0 kb hidden. The share
        // field stays blank in this line, so the attribute columns still stand under their heads.
        table.formGrandTotals();
        const QString rule(78, u'_');
        QCOMPARE(ReportTailLines(table.row(0)),
                 QStringList({rule, "",
                              " ALL       3         4,000    3.9 kb             1.5 kb     0.5 kb     2.0 kb", rule}));
        ExtensionTable empty;
        empty.tallyFile(".keep", 0, Hidden);
        empty.formGrandTotals();
        QCOMPARE(ReportTailLines(empty.row(0)).at(2), QStringLiteral(" ALL       1             0"));
    }

    // Figures as wide as their fields or wider (a 12 GB file, a million
    // files) keep one blank before them in the extension and the ALL line.
    void report_lines_of_large_figures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("size");  // of each file
        QTest::addColumn<uint>("classes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("all");
        // The size text has exactly 10 characters, as many as its field, so it would touch the
        // byte count. The blank put before it makes the line one character longer than usual and
        // shifts the later columns by one.
        QTest::newRow("8,779.2 Mb fills the size field")
            << "big.txt" << 1 << qint64(9205687121LL) << uint(Archived)
            << "txt        1 9,205,687,121 8,779.2 Mb  100.0% 8,779.2 Mb     0.0 kb     0.0 kb"
            << " ALL       1 9,205,687,121 8,779.2 Mb         8,779.2 Mb     0.0 kb     0.0 kb";
        // The byte count fills its 14 columns, and the size text has 11 characters, too many for
        // its field of 10 and just filling the attribute fields of 11. Each of them still gets one
        // blank in front.
        QTest::newRow("12 GB fills the bytes and attribute fields")
            << "huge.iso" << 1 << qint64(12345678901LL) << uint(ClassesOf(true, false, false, true))
            << "iso        1 12,345,678,901 11,773.8 Mb  100.0% 11,773.8 Mb 11,773.8 Mb     0.0 kb"
            << " ALL       1 12,345,678,901 11,773.8 Mb         11,773.8 Mb 11,773.8 Mb     0.0 kb";
        QTest::newRow("a million files fill the number field")
            << "README" << 1000000 << qint64(1000) << uint(Hidden)
            << "none 1,000,000 1,000,000,000  953.7 Mb  100.0%     0.0 kb     0.0 kb   953.7 Mb"
            << " ALL 1,000,000 1,000,000,000  953.7 Mb             0.0 kb     0.0 kb   953.7 Mb";
    }
    void report_lines_of_large_figures()
    {
        QFETCH(QString, name);
        QFETCH(int, files);
        QFETCH(qint64, size);
        QFETCH(uint, classes);
        QFETCH(QString, line);
        QFETCH(QString, all);
        ExtensionTable table;
        // Tallies the same name again and again, so everything gathers in row 1. The status is
        // checked on every call, so a refused file is reported at once and not as a wrong figure
        // at the end.
        for (int i = 0; i < files; ++i)
            QCOMPARE(table.tallyFile(name, size, classes).status, TallyStatus::Counted);
        table.formGrandTotals();
        // The total comes from row 0, so the grand totals must be formed first. As the table has a
        // single extension, its share is 100.0% in each of these rows.
        QCOMPARE(ExtensionLine(table.row(1), table.value(0, AllFiles, Bytes)), line);
        QCOMPARE(ReportTailLines(table.row(0)).at(2), all);
    }

    void command_line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("hasFolder");
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << "" << false << false << "";
        QTest::newRow("/KEYS alone") << "/KEYS" << true << false << "";
        QTest::newRow("folder and /KEYS") << "/tmp/data /KEYS" << true << true << "/tmp/data/";
        // Blanks around the folder and the switch are dropped, and a folder that already ends in a
        // slash does not get a second one. Blanks inside a folder name are kept, as the "my docs"
        // row shows.
        QTest::newRow("blanks round /KEYS") << "  /tmp/data/   /KEYS " << true << true << "/tmp/data/";
        QTest::newRow("folder only") << "/tmp/data" << false << true << "/tmp/data/";
        QTest::newRow("folder with blanks") << "/tmp/my docs" << false << true << "/tmp/my docs/";
        // Here /KEYS is the tail of a path with no blank before it, so it must not be taken for
        // the switch. Looking for the text alone would cut the folder down to /home/ann.
        QTest::newRow("a folder named KEYS stays a folder") << "/home/ann/KEYS" << false << true
                                                             << "/home/ann/KEYS/";
    }
    void command_line()
    {
        QFETCH(QString, text);
        QFETCH(bool, keys);
        QFETCH(bool, hasFolder);
        QFETCH(QString, folder);
        const TallivorCommandLine line = ParseCommandLine(text);
        QCOMPARE(line.cursorKeys, keys);
        QCOMPARE(line.hasFolder, hasFolder);
        // Holds for every row, the empty text included: giving no folder is a valid command line,
        // with hasFolder false and an empty folder.
        QVERIFY(line.valid);
        QCOMPARE(line.folder, folder);
    }
};

// Starts the cases with a QCoreApplication, so they need no display. The moc output is included
// after the class because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTallivorLogic)
#include "test_tallivor_logic.moc"
