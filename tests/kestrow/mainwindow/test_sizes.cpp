/*
 * Checks how byte counts become text for the size labels and how sizes of selected files add up.
 * An error travels as the value -1: the file size function returns it, sums take it over, and the
 * formatter turns it into "-Error-". The files are real ones in temporary folders, while the
 * option countdown and the hook used by one test are program-wide and are put back by it.
 */
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/Sizes.h"
#include "kestrow/app/ProgramState.h"

#include "FixtureFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

namespace {
// Makes a file of exactly the given size and returns its full path. A failure ends the whole run,
// since every size compared afterwards would be wrong.
QString MakeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    if (!testsupport::WriteFileOfSize(path, size))
        qFatal("cannot create fixture %s", qPrintable(name));
    return path;
}
} // namespace

class TestSizes : public QObject {
    Q_OBJECT
private slots:
    void format_size_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("error") << qint64(-1) << "-Error-";
        QTest::newRow("zero is empty") << qint64(0) << "";
        QTest::newRow("one byte") << qint64(1) << " < 1 kB";
        QTest::newRow("1023") << qint64(1023) << " < 1 kB";
        QTest::newRow("1024") << qint64(1024) << "1 kB";
        QTest::newRow("rounds to whole kB") << qint64(1536) << "2 kB";
        QTest::newRow("12 kB") << qint64(12 * 1024) << "12 kB";
        QTest::newRow("grouping below the boundary") << qint64(1048575) << "1,024 kB";
        // The unit changes only above 1048576 bytes: this value still reads "1,024 kB", and one
        // byte more reads "1.0 MB".
        QTest::newRow("exactly 1 MB stays kB") << qint64(1048576) << "1,024 kB";
        QTest::newRow("one byte more is MB") << qint64(1048577) << "1.0 MB";
        QTest::newRow("1.5 MB") << qint64(1572864) << "1.5 MB";
        // 2147378381 / 1048576 is 2047.8996, so the result shows that MB are rounded to one
        // decimal; cutting would give 2047.8.
        QTest::newRow("below 2 GB") << qint64(2147378381) << "2047.9 MB";
        QTest::newRow("above 2 GB, no grouping") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
        QTest::newRow("above 4 GB") << qint64(4294967296) + 104858 << "4096.1 MB";
    }
    void format_size()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatSizeText(bytes), text);
        QCOMPARE(FormatSize(bytes), text);
    }

    void error_text_steps_the_list_hint_while_it_counts()
    {
        int steps = 0;
        Hooks().ListHintStep = [&] { ++steps; };
        App().ListHintCountdown = 2;
        FormatSize(-1);
        FormatSize(4096);
        QCOMPARE(steps, 1);
        App().ListHintCountdown = 0;
        FormatSize(-1);
        QCOMPARE(steps, 1);
        // The hook holds a reference to the local counter, so it must be gone before this function
        // returns.
        Hooks().ListHintStep = nullptr;
    }

    void free_space_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("percent");
        const qint64 kB = 1024, MB = 1024 * 1024;
        QTest::newRow("1000 kB, no grouping") << 1000 * kB << 4000 * kB << "1000 kB" << "25 %";
        QTest::newRow("exactly 1024 kB") << 1024 * kB << 2048 * kB << "1024 kB" << "50 %";
        QTest::newRow("just above 1024 kB") << 1025 * kB << 100000 * kB << "1 MB" << "1 %";
        // 98.76 MB is 103557365.76 bytes, and the conversion drops the fraction. As the text is
        // cut and not rounded, that would read 98.75, so one byte is added.
        QTest::newRow("98.76 MB") << qint64(98.76 * MB) + 1 << 1000 * MB << "98.76 MB" << "9 %";
        // From here on the decimals are left out, while 98.76 still keeps both.
        QTest::newRow("99.99 MB cut to 99") << qint64(99.99 * MB) + 1 << 200 * MB << "99 MB" << "49 %";
        QTest::newRow("150.7 MB") << qint64(150.7 * MB) << 151 * MB << "150 MB" << "99 %";
        QTest::newRow("cut, not rounded") << qint64(45.679 * MB) << 100 * MB << "45.67 MB" << "45 %";
        QTest::newRow("whole MB") << 512 * MB << 1024 * MB << "512 MB" << "50 %";
        QTest::newRow("beyond 2 GB") << 300 * 1024 * MB << 1000 * 1024 * MB << "307200 MB" << "30 %";
        QTest::newRow("nothing free") << qint64(0) << 100 * MB << "0 kB" << "0 %";
        // Without a total there is nothing to divide by, so the percentage stays empty and the
        // free space is still shown.
        QTest::newRow("no total") << 10 * kB << qint64(0) << "10 kB" << "";
    }
    void free_space()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(qint64, totalBytes);
        QFETCH(QString, free);
        QFETCH(QString, percent);
        const FreeSpaceText text = FormatFreeSpace(freeBytes, totalBytes);
        QCOMPARE(text.free, free);
        QCOMPARE(text.percent, percent);
    }

    void file_size_or_error()
    {
        QTemporaryDir dir;
        const QString file = MakeFile(dir, "a.bin", 3000);
        QCOMPARE(FileSizeOrError(file), qint64(3000));
        QCOMPARE(FileSizeOrError(dir.filePath("missing.bin")), qint64(-1));
        QCOMPARE(FileSizeOrError(dir.path()), qint64(-1));
        QCOMPARE(FileSizeOrError(dir.filePath("*.*")), qint64(-1));
        // The size lies above the range of a signed 32-bit number and must come back whole.
        QCOMPARE(FileSizeOrError(MakeFile(dir, "big.bin", qint64(3) * 1024 * 1024 * 1024)),
                 qint64(3) * 1024 * 1024 * 1024);
    }

    void selection_total_stays_in_error_until_reset()
    {
        QTemporaryDir dir;
        const QString a = MakeFile(dir, "a", 2048), b = MakeFile(dir, "b", 1024);
        SelectionSize total;
        QCOMPARE(total.text(), QString());
        total.add(a);
        total.add(b);
        QCOMPARE(total.total(), qint64(3072));
        QCOMPARE(total.text(), QString("3 kB"));
        total.subtract(a);
        QCOMPARE(total.text(), QString("1 kB"));
        QFile::remove(a);
        total.add(a);  // deleted meanwhile
        QCOMPARE(total.text(), QString("-Error-"));
        // Adding and taking off a readable file does not bring the sum back, because the part that
        // could not be read is still unknown.
        total.add(b);
        total.subtract(b);
        QCOMPARE(total.text(), QString("-Error-"));
        total.reset();
        QCOMPARE(total.text(), QString());
        total.add(dir.filePath("*.*"));  // a folder entry has no size
        QCOMPARE(total.total(), qint64(-1));
    }

    void zero_byte_files_total_empty_text()
    {
        QTemporaryDir dir;
        SelectionSize total;
        total.add(MakeFile(dir, "empty", 0));
        // A total of 0 is a valid sum here, but its text is the same empty one as for no
        // selection.
        QCOMPARE(total.total(), qint64(0));
        QCOMPARE(total.text(), QString());
    }

    void highlighted_and_search_sizes()
    {
        QTemporaryDir dir;
        const QString a = MakeFile(dir, "a", 5000), b = MakeFile(dir, "b", 3000);
        QCOMPARE(HighlightedSize({}), qint64(0));
        QCOMPARE(HighlightedSize({a, b}), qint64(8000));
        // One missing file makes the whole sum an error, even between two readable ones.
        QCOMPARE(HighlightedSize({a, dir.filePath("gone"), b}), qint64(-1));
        // 8000 / 1024 is 7.81, cut to 7, where FormatSize() would round to 8. The next line shows
        // that this text also never changes to MB.
        QCOMPARE(SearchSelectionText({a, b}), QString("   Selected Files :  7 Kb"));
        QCOMPARE(SearchSelectionText({MakeFile(dir, "c", 1024 * 1500)}), QString("   Selected Files :  1,500 Kb"));
        QCOMPARE(SearchSelectionText({a, dir.filePath("gone")}), QString("   * File Count Error *"));
    }
};

QTEST_GUILESS_MAIN(TestSizes)
#include "test_sizes.moc"
