// The technical listing: its lines column for column, the totals, and the
// listing built through the unzip engine into the window and into the list
// file, from the main window's View and List actions.
#include "../operations/OperationFixture.h"
#include "RunProcess.h"

#include "kestrow/contents/TechnicalListing.h"
#include "kestrow/contents/frmTechList.h"
#include "platform/MousePointer.h"
#include "zipengine/ResultCodes.h"

#include <QProcess>

using namespace kestrow;

namespace {

// What a Python script printed (trimmed), or why it failed.
QString PythonOutput(const QString &script, const QStringList &arguments)
{
    // On failure the script's output comes back in place of the expected text, so a caller that
    // compares the string shows the Python error in the test log.
    const testsupport::RunResult run = testsupport::Python(script, arguments);
    const QString output = QString::fromUtf8(run.output).trimmed();
    return run.exitCode == 0 ? output : "FAILED " + output;
}

// Runs a Python script that writes a zip file and prints what it made.
// `count` entries in ten folders, some stored, some deflated, one empty;
// prints the totals of expanded and compressed sizes as zipfile reads them.
const char *ManyEntries = R"(
import sys, zipfile
path, count = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, 'w') as z:
    for i in range(count):
        info = zipfile.ZipInfo('dir%d/file%04d.txt' % (i % 10, i), (2023, 4, 5, 6, 7, 8))
        info.compress_type = zipfile.ZIP_STORED if i % 7 == 0 else zipfile.ZIP_DEFLATED
        if i == 5:
            info.create_system, info.external_attr = 0, 0x21
        z.writestr(info, b'' if i == 3 else (b'line %d of the listing test\n' % i) * (i % 50 + 1))
with zipfile.ZipFile(path) as z:
    infos = z.infolist()
    print(sum(i.file_size for i in infos), sum(i.compress_size for i in infos), len(infos))
)";

// `crlf` becomes true only if the file ends in CR LF and has no bare LF. For a missing file it is
// left untouched, so callers start it at false.
QStringList ReadLines(const QString &path, bool *crlf)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    // Read without text mode, which could turn CR LF into LF and hide the very thing being
    // checked.
    const QByteArray bytes = file.readAll();
    *crlf = bytes.endsWith("\r\n") && bytes.count("\n") == bytes.count("\r\n");
    // The text "a\r\nb\r\n" splits into "a", "b" and an empty piece after the last break; that
    // piece is removed, so the count is the number of lines written.
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    lines.removeLast();
    return lines;
}

// The date is fixed, and the time in it must not show up in a line: the listing prints "04/05/23"
// alone, month first.
ListingEntry Entry(qint64 size, qint64 compressed, int attributes, const QString &name)
{
    return ListingEntry{size, compressed, "04/05/23 06:07", attributes, name};
}

} // namespace

// The first tests check the formatting functions alone. The others make an archive with an outside
// tool and pass its path and entry count to the listing, either directly or through cmdDoZip; a
// direct call returns 0 or a result code.
class TestTechnicalListing : public QObject {
    Q_OBJECT
private slots:
    // A line is the date with its leading blank (9), the size (11), the compressed size (10), the
    // rate (5), the attributes (6) and the encryption mark (3), so the name starts in column 45.
    // Numbers are right-aligned in their fields.
    void listing_lines_are_laid_out_column_for_column_data()
    {
        QTest::addColumn<ListingEntry>("entry");
        QTest::addColumn<QString>("line");
        //                                                   1        10         21        31   36 39 42  45
        QTest::newRow("deflated") << Entry(1000, 250, 0x20, "a.txt")
                                  << QString(" 04/05/23       1000       250  75%  ---a   a.txt");
        QTest::newRow("stored") << Entry(512, 512, 0, "s.bin")
                                << QString(" 04/05/23        512       512   0%  ----   s.bin");
        // With a size of 0 there is nothing to take a percentage of, so the rate's five columns
        // stay blank instead of showing 0%.
        QTest::newRow("empty") << Entry(0, 0, 0x20, "dir\\empty.txt")
                               << QString(" 04/05/23          0         0       ---a   dir\\empty.txt");
        // Bit 0x0100 sits above the file attributes and only sets the star. The rate is the share
        // saved: (100 - 60) / 100 gives 40%.
        QTest::newRow("encrypted") << Entry(100, 60, 0x20 | 0x0100, "secret.txt")
                                   << QString(" 04/05/23        100        60  40%  ---a * secret.txt");
        // The letters stand in the order r, h, s, a for the bits 1, 2, 4 and 0x20, so 0x21 gives
        // "r--a" and 0x06 gives "-hs-".
        QTest::newRow("read-only and archive") << Entry(10, 5, 0x21, "ro.txt")
                                               << QString(" 04/05/23         10         5  50%  r--a   ro.txt");
        QTest::newRow("hidden and system") << Entry(10, 5, 0x06, "h.sys")
                                           << QString(" 04/05/23         10         5  50%  -hs-   h.sys");
        // One byte of growth on 200 is -0.5%, and rounding down gives -1. Cutting off the fraction
        // would give 0 and hide the growth.
        QTest::newRow("rate rounded down below zero") << Entry(200, 201, 0, "grew")
                                                      << QString(" 04/05/23        200       201  -1%  ----   grew");
        // A size longer than its column keeps every digit.
        QTest::newRow("size wider than its column") << Entry(123456789012LL, 1234567890LL, 0, "big")
                                                    << QString(" 04/05/23") + "123456789012" + "1234567890" + "  99%" + "  ----" + "   big";
        // (1 - 13) / 1 is -1200%, six characters in a five-column field, so it touches the number
        // before it.
        QTest::newRow("rate wider than its column") << Entry(1, 13, 0x0100, "tiny")
                                                    << QString(" 04/05/23          1        13-1200%  ---- * tiny");
    }
    void listing_lines_are_laid_out_column_for_column()
    {
        QFETCH(ListingEntry, entry);
        QFETCH(QString, line);
        QCOMPARE(ListingLine(entry), line);
        // The fixed positions hold only while every number fits its field. In the two wide rows
        // the part before the name is 45 characters long, so they are checked by the full
        // comparison alone.
        if (line.size() - entry.name.size() == 44) {
            // Two blanks and then the first attribute letter, which puts that letter in column 38.
            QCOMPARE(line.mid(35, 3), (entry.attributes & 1) ? QString("  r") : QString("  -"));
            QCOMPARE(line.mid(44), entry.name);
        }
    }

    void the_header_stands_over_its_columns()
    {
        // indexOf counts from 0, so adding 1 gives the column. For FileSize, adding its 8 letters
        // gives the column of its last letter, 20, where the right-aligned sizes end.
        QCOMPARE(ListingColumnHeader.indexOf("Date") + 1, 4);
        QCOMPARE(ListingColumnHeader.indexOf("FileSize") + 8, 20);
        QCOMPARE(ListingColumnHeader.indexOf("Attr") + 1, 38);
        // The search starts at 40 because "FileSize" earlier in the header would match "File" too.
        QCOMPARE(ListingColumnHeader.indexOf("File", 40) + 1, 45);
    }

    void totals_line_and_rates()
    {
        // The totals stand under the columns of the entries: the label and the expanded size end
        // in column 20, the compressed size in 30 and the rate in 35.
        QCOMPARE(MakeTotalsString(5000, 1000, 80, 12),
                 QString(" Totals:        5000      1000  80%         12 Files"));
        // Unlike an entry's line, the totals line prints 0% when the size is 0, and it says
        // "Files" even for one.
        QCOMPARE(MakeTotalsString(0, 0, 0, 1), QString(" Totals:           0         0   0%          1 Files"));
        QCOMPARE(CompressionRate(1000, 250), 75);
        QCOMPARE(CompressionRate(3, 2), 33);
        QCOMPARE(CompressionRate(200, 201), -1);
        // A size of 0 must be answered without dividing by it.
        QCOMPARE(CompressionRate(0, 0), 0);
        // The result is rounded down even this close to 100, and a 32-bit product of this size and
        // 100 would overflow.
        QCOMPARE(CompressionRate(2147483647, 1), 99);
    }

    void view_lists_a_thousand_entries_with_their_totals_and_prints_them()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/many.zip";
        // The script prints the expanded total, the compressed total and the entry count with
        // blanks between them. They are read back by Python's zipfile, which makes them
        // independent of the engine under test.
        const QStringList made = PythonOutput(ManyEntries, {zip, "1000"}).split(' ');
        QCOMPARE(made.size(), 3);
        const qint64 expanded = made[0].toLongLong(), compressed = made[1].toLongLong();
        QCOMPARE(made[2], QString("1000"));
        InstallTechnicalListingHooks();
        frmKestrow &w = f.openWithDriver();
        InstallTechnicalListingHooks();
        AdvancedWindow().ViewZip->setChecked(true);
        w.SourceSpec->setEditText("many.zip");
        QCOMPARE(w.Mode(), Mode::View);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        frmTechList *list = OpenTechListWindow();
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->windowTitle(), QString("Zip File Contents - Technical Listing"));
        QCOMPARE(list->ZList->count(), 1000);
        QCOMPARE(list->ZName->text(), zip);
        QCOMPARE(list->ZNum->text(), QString("1000"));
        // The window groups digits by the system's locale, so the separator is removed before
        // comparing: 12,345 becomes 12345.
        QCOMPARE(list->CmpTotal->text().remove(QLocale::system().groupSeparator()), QString::number(compressed));
        QCOMPARE(list->ExpTotal->text().remove(QLocale::system().groupSeparator()), QString::number(expanded));
        // The overall rate comes from the two totals; it is not an average of the entries' rates.
        const int rate = CompressionRate(expanded, compressed);
        QCOMPARE(list->CmpPC->text(), QString::number(rate) + " %");
        QCOMPARE(list->PLab[2]->text(), MakeTotalsString(expanded, compressed, rate, 1000));
        QVERIFY(list->PLab[0]->text().endsWith(" - Contents of " + zip));
        QVERIFY(list->lblWait->isHidden());
        QVERIFY(list->cmdClose->isEnabled());
        QVERIFY(list->cmdPrint->isEnabled());
        // Entry 0 is stored, not deflated, and holds its 27-byte line once, so both sizes are 27
        // and the rate is 0%.
        QCOMPARE(list->ZList->item(0)->text(), QString(" 04/05/23         27        27   0%  ----   dir0/file0000.txt"));
        // An empty entry still takes 2 bytes when deflated. The rate stays blank because the
        // expanded size is what decides.
        QCOMPARE(list->ZList->item(3)->text(), QString(" 04/05/23          0         2       ----   dir3/file0003.txt"));
        // Entry 5 is the one the script writes with attributes 0x21, which proves that they travel
        // from the archive to the line.
        QCOMPARE(list->ZList->item(5)->text().mid(35, 6), QString("  r--a"));
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        QVERIFY(f.services.messages.asked.isEmpty());
        QVERIFY(!App().Busy);
        // The main window stays usable beside the listing.
        QVERIFY(!list->isModal());
        QVERIFY(w.cmdDoZip->isEnabled());

        QTest::mouseClick(list->cmdPrint, Qt::LeftButton);
        QCOMPARE(f.services.printing.jobs, 1);
        const QStringList printed = f.services.printing.lines;
        // Four lines come before the entries (title, blank, column header, rule) and six after
        // them (rule, totals, blank, two footer lines, blank). The entries therefore fill
        // printed[4] to printed[1003].
        QCOMPARE(printed.size(), 1000 + 10);
        QCOMPARE(printed[1], QString());
        QCOMPARE(printed[2], ListingColumnHeader);
        // The printed rule is 79 characters wide, while the list file uses 65.
        QCOMPARE(printed[3], QString(79, '='));
        QCOMPARE(printed[4], list->ZList->item(0)->text());
        QCOMPARE(printed[1004], QString(79, '='));
        QCOMPARE(printed[1005], list->PLab[2]->text());
        QCOMPARE(printed.mid(1006), (QStringList{"", ListingFooterMaker, ListingFooterContact, ""}));

        QTest::mouseClick(list->cmdClose, Qt::LeftButton);
        // Polled with a time limit, as the window may be gone only after the event loop has run.
        QTRY_VERIFY_WITH_TIMEOUT(!OpenTechListWindow(), 5000);
    }

    void an_encrypted_entry_is_marked_through_the_engine()
    {
        if (QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("Info-ZIP zip is needed to make an encrypted archive");
        OperationFixture f;
        f.touch("src/plain.txt", "plain plain plain plain");
        f.touch("src/secret.txt", "secret secret secret secret");
        QProcess p;
        p.setWorkingDirectory(f.drive + "/src");
        p.start("zip", {"-q", "mixed.zip", "plain.txt"});
        QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
        // The second run adds to the archive made by the first, and the password applies only to
        // the entry added now. That gives one plain and one encrypted entry, in that order.
        p.start("zip", {"-q", "-P", "pw", "mixed.zip", "secret.txt"});
        QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
        f.openWithDriver();
        // Called directly, without the main window's button. The caller supplies the entry count,
        // and the window mode gets an empty list-file path.
        const int result = BuildTechnicalListing(ListingMode::Window, f.drive + "/src/mixed.zip", 2, QString());
        QCOMPARE(result, 0);
        frmTechList *list = OpenTechListWindow();
        QVERIFY(list);
        const QStringList lines = MainWindowFixture::items(list->ZList);
        QCOMPARE(lines.size(), 2);
        // Offset 41 is the three-character mark field and offset 44 the start of the name. Joining
        // them leaves out the compressed size and rate, which depend on the zip tool.
        QCOMPARE(lines[0].mid(41, 3) + lines[0].mid(44), QString("   plain.txt"));
        QCOMPARE(lines[1].mid(41, 3) + lines[1].mid(44), QString(" * secret.txt"));
        // The texts written above are 23 and 27 characters long, right-aligned here in the eleven
        // columns of the size field.
        QCOMPARE(lines[0].mid(9, 11), QString("%1").arg(23, 11));
        QCOMPARE(lines[1].mid(9, 11), QString("%1").arg(27, 11));
    }

    void list_writes_the_file_with_header_rules_and_footer()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/few.zip";
        // Five entries are enough to include the stored entry 0 and the empty entry 3.
        const QStringList made = PythonOutput(ManyEntries, {zip, "5"}).split(' ');
        QCOMPARE(made.size(), 3);
        frmKestrow &w = f.openWithDriver();
        InstallTechnicalListingHooks();
        AdvancedWindow().ListToFile->setChecked(true);
        AdvancedWindow().ListPath->setText(f.root);
        w.SourceSpec->setEditText("few.zip");
        QCOMPARE(w.Mode(), Mode::List);
        const QString listFile = f.root + "/" + AdvancedWindow().ListFile->text();
        // The old content is longer than the new listing, so writing over it without shortening
        // the file would leave a tail of x's and fail the checks below.
        testsupport::WriteFile(listFile, QByteArray(5000, 'x'));  // an old list file is replaced
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), "Operation complete - no errors - list written to " + listFile);
        QVERIFY(f.services.messages.asked.isEmpty());
        QVERIFY(!OpenTechListWindow());

        bool crlf = false;
        const QStringList lines = ReadLines(listFile, &crlf);
        QVERIFY(crlf);
        // Four lines of heading, five entries, then rule, totals, blank and two footer lines. The
        // file has no closing blank line, unlike the printout.
        QCOMPARE(lines.size(), 4 + 5 + 5);
        QVERIFY(lines[0].endsWith(" - Contents of " + zip));
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], ListingColumnHeader);
        QCOMPARE(lines[3], QString(65, '='));
        QCOMPARE(lines[4], QString(" 04/05/23         27        27   0%  ----   dir0/file0000.txt"));
        QCOMPARE(lines[7], QString(" 04/05/23          0         2       ----   dir3/file0003.txt"));
        QCOMPARE(lines[9], QString(65, '='));
        const qint64 expanded = made[0].toLongLong(), compressed = made[1].toLongLong();
        QCOMPARE(lines[10], MakeTotalsString(expanded, compressed, CompressionRate(expanded, compressed), 5));
        QCOMPARE(lines.mid(11), (QStringList{"", ListingFooterMaker, ListingFooterContact}));
    }

    // A name with a line break or a tab is written as the contents window
    // shows it, so every entry keeps one line of the list file.
    void names_with_line_breaks_keep_one_line_each()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/breaks.zip";
        // The raw string hands the backslashes to Python as they are, so it is Python that turns
        // them into line breaks and a tab inside the names.
        QCOMPARE(PythonOutput(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in ('two\nlines.txt', 'cr\rlf\r\n.txt', 'a\tb.txt'):
        z.writestr(zipfile.ZipInfo(name, (2023, 4, 5, 6, 7, 8)), b'x')
print('made')
)", {zip}), QString("made"));
        f.openWithDriver();
        const QString listFile = f.root + "/breaks.lst";
        // The count of 3 has to match the archive; one more would end in the engine's
        // out-of-bounds result.
        QCOMPARE(BuildTechnicalListing(ListingMode::File, zip, 3, listFile), 0);
        bool crlf = false;
        const QStringList lines = ReadLines(listFile, &crlf);
        QVERIFY(crlf);
        QCOMPARE(lines.size(), 4 + 3 + 5);
        // Each control character becomes one underscore, so the CR LF pair in the second name
        // gives two. The one-byte entries are stored, hence 1, 1 and 0%.
        QCOMPARE(lines.mid(4, 3), (QStringList{" 04/05/23          1         1   0%  ----   two_lines.txt",
                                               " 04/05/23          1         1   0%  ----   cr_lf__.txt",
                                               " 04/05/23          1         1   0%  ----   a_b.txt"}));
    }

    void an_engine_failure_stops_the_listing_with_its_text_last()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/two.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha", "b.txt=beta"}));
        f.openWithDriver();
        // The expected wording is taken from the engine's own result table, so the test holds even
        // if the text is reworded.
        const QString past = zipengine::GetResultText(zipengine::ResultTable::Unzip, zipengine::UnzipResult::IndexOutOfBounds);

        // The archive has fewer entries than counted: the engine stops the steps.
        const QString listFile = f.root + "/two.lst";
        // Two entries are listed, and the third step asks for one that is not there. The engine's
        // code is returned as it is.
        QCOMPARE(BuildTechnicalListing(ListingMode::File, zip, 3, listFile), int(zipengine::UnzipResult::IndexOutOfBounds));
        bool crlf = false;
        QStringList lines = ReadLines(listFile, &crlf);
        // Heading, the two entries that were read and the error text. Rule, totals and footer are
        // left out, because they would describe a complete listing.
        QCOMPARE(lines.size(), 4 + 2 + 1);
        QVERIFY(lines[5].endsWith("b.txt"));
        QCOMPARE(lines.last(), past);
        // The same text goes to three places: the end of the file, one message box and the status
        // line.
        QCOMPARE(f.services.messages.texts(), QStringList{past});
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
        QCOMPARE(f.services.messages.asked[0].title, QString("Kestrow"));
        QCOMPARE(f.status2(), past);

        // In the window the lines so far stay, Close is usable, Print is not
        // enabled without totals.
        QCOMPARE(BuildTechnicalListing(ListingMode::Window, zip, 3, QString()), int(zipengine::UnzipResult::IndexOutOfBounds));
        frmTechList *list = OpenTechListWindow();
        QVERIFY(list);
        QCOMPARE(list->ZList->count(), 2);
        QVERIFY(list->cmdClose->isEnabled());
        QVERIFY(!list->cmdPrint->isEnabled());
        // The waiting label goes away only when the totals are filled in, so after a failure it is
        // still there.
        QVERIFY(list->lblWait->isVisible());

        // A damaged archive: the engine's own text ends the file.
        const QString damaged = f.drive + "/src/damaged.zip";
        QFile whole(zip);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // A zip file without a comment ends in a 22-byte record that locates its directory.
        // Cutting 30 bytes removes that record and the end of the directory too.
        testsupport::WriteFile(damaged, whole.readAll().chopped(30));
        // Recorded messages add up over the test, so the list is emptied to count only those of
        // the next call.
        f.services.messages.asked.clear();
        const int result = BuildTechnicalListing(ListingMode::File, damaged, 2, listFile);
        // Which code the engine gives is left open; it must be nonzero, and the text is then
        // looked up from it.
        QVERIFY(result != 0);
        const QString text = zipengine::GetResultText(zipengine::ResultTable::Unzip, result);
        lines = ReadLines(listFile, &crlf);
        // The heading is written before the first entry is read, so four lines stand above the
        // error text even though nothing was listed. The earlier content of the same file is gone.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.last(), text);
        QCOMPARE(f.services.messages.texts(), QStringList{text});
    }

    void a_list_file_that_cannot_be_made_writes_nothing()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/one.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha"}));
        f.openWithDriver();
        const QString listFile = f.root + "/no such folder/zip_file.lst";
        // The folder is missing and must not be created for the user: the call fails with a
        // message and leaves the disk as it was.
        QCOMPARE(BuildTechnicalListing(ListingMode::File, zip, 1, listFile), 28);
        QCOMPARE(f.services.messages.texts(), QStringList{"TRZ: Error Reading Zip File Table"});
        QVERIFY(!QFileInfo::exists(f.root + "/no such folder"));
        // The failing path must also take back the hourglass, or the pointer would stay busy.
        QVERIFY(!platform::HourglassShown());
        // Nothing to list: nothing happens.
        f.services.messages.asked.clear();
        // A count of 0 gives the same result as the failure above, but silently: no window and no
        // message.
        QCOMPARE(BuildTechnicalListing(ListingMode::Window, zip, 0, QString()), 28);
        QVERIFY(!OpenTechListWindow());
        QVERIFY(f.services.messages.asked.isEmpty());
    }

    void printing_goes_to_a_pdf_and_a_missing_printer_is_reported()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 is needed to make the archive");
        OperationFixture f;
        const QString zip = f.drive + "/src/one.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha alpha alpha alpha"}));
        f.openWithDriver();
        QCOMPARE(BuildTechnicalListing(ListingMode::Window, zip, 1, QString()), 0);
        frmTechList *list = OpenTechListWindow();
        QVERIFY(list);

        // The test's print service is told to refuse, so the error path runs without depending on
        // the machine's printers.
        f.services.printing.succeed = false;
        QTest::mouseClick(list->cmdPrint, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"Print Error: No default printer is set up."});
        QVERIFY(list->isVisible());
        QVERIFY(!platform::HourglassShown());

        // This check stands after the refusal part so that part still runs on a machine without
        // pdftotext.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is needed to read the printed PDF");
        const QString pdf = f.root + "/listing.pdf";
        platform::PrinterPrintService toPdf(pdf);
        platform::SetPrintModuleFolder(KESTROW_PROGRAM_DIR);
        platform::SetPrintService(&toPdf);
        QTest::mouseClick(list->cmdPrint, Qt::LeftButton);
        // The service is installed by pointer and toPdf is local to this test, so the fixture's
        // service is put back right after the click, before any check below can leave the
        // function.
        platform::SetPrintService(&f.services.printing);
        QProcess p;
        // The final dash sends the text to standard output, and -layout keeps the columns as they
        // stand on the page.
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains("a.txt"), qPrintable(text));
        QVERIFY2(text.contains(ListingFooterMaker), qPrintable(text));
        QVERIFY2(text.contains("Totals:"), qPrintable(text));
        // Still only the message from the refused print: printing to the PDF must not have
        // reported anything.
        QCOMPARE(f.services.messages.asked.size(), 1);
    }
};

QTEST_MAIN(TestTechnicalListing)
#include "test_technical_listing.moc"
