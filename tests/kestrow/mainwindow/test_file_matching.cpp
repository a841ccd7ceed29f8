/*
 * Checks how file names are matched against specifications, for single names and for whole folder
 * listings. The pattern cases call the matcher directly. The listing tests build files in a
 * temporary folder and, apart from the one on names that are not UTF-8, go through a helper that
 * runs the text and the byte listing and compares them, so that both are covered at once.
 */
#include "kestrow/mainwindow/FileMatching.h"

#include "FixtureFiles.h"
#include "NamePatternTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace kestrow;

namespace {
// For results whose order is not part of the test.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Both listings, the text one and the byte one: the names when they agree.
QStringList Listed(const QString &folder, const QString &pattern, int mask)
{
    const QStringList names = ListMatchingFiles(folder, pattern, mask);
    QStringList fromBytes;
    // The byte version takes the folder in the file system's encoding but the pattern as UTF-8.
    for (const QByteArray &name : ListMatchingFileBytes(QFile::encodeName(folder), pattern.toUtf8(), mask))
        fromBytes << QString::fromUtf8(name);
    // Order counts here as well. On a difference the caller gets two labelled lines, such as "text
    // listing: a.doc|b.txt", which equal no expected result and are not empty, so its check fails
    // and a comparison prints both lists.
    if (names != fromBytes)
        return {"text listing: " + names.join('|'), "byte listing: " + fromBytes.join('|')};
    return names;
}
} // namespace

class TestFileMatching : public QObject {
    Q_OBJECT
private slots:
    // The rules behind the rows: "*.*" and a closing ".*" also take names without an extension,
    // "*." takes only those, and an extension must fit in full, so "*.doc" refuses report.docx.
    void matches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("all files") << "report.doc" << "*.*" << true;
        QTest::newRow("all files, no extension") << "README" << "*.*" << true;
        QTest::newRow("extension") << "report.doc" << "*.doc" << true;
        QTest::newRow("extension ignores case") << "REPORT.DOC" << "*.doc" << true;
        QTest::newRow("no 8.3 widening") << "report.docx" << "*.doc" << false;
        QTest::newRow("name prefix") << "report2.doc" << "report*.doc" << true;
        QTest::newRow("name prefix, other ext") << "report2.txt" << "report*.doc" << false;
        QTest::newRow("question mark") << "data.xls" << "*.xl?" << true;
        QTest::newRow("question mark needs a character") << "data.xl" << "*.xl?" << false;
        QTest::newRow("name with .*, has ext") << "backup.zip" << "backup.*" << true;
        QTest::newRow("name with .*, no ext") << "backup" << "backup.*" << true;
        // The stem of this pattern is index.html, the entire name, and the closing ".*" stands for
        // nothing.
        QTest::newRow("long extension kept whole") << "index.html" << "index.html.*" << true;
        QTest::newRow("star dot: no extension") << "Makefile" << "*." << true;
        QTest::newRow("star dot: with extension") << "main.c" << "*." << false;
        QTest::newRow("exact name") << "Backup.Zip" << "backup.zip" << true;
        QTest::newRow("exact name differs") << "backup1.zip" << "backup.zip" << false;
        // As a wildcard set, "[1]" would stand for the single character 1, and the pattern would
        // take a1.txt but not this name.
        QTest::newRow("brackets are plain") << "a[1].txt" << "a[1].txt" << true;
        QTest::newRow("several dots") << "archive.tar.gz" << "*.gz" << true;
    }
    void matches()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchesFileSpec(name, pattern), matches);
    }

    // The same table runs through the zip engine (test_zipengine_zip).
    void listing_takes_what_the_shared_pattern_table_says_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("takes");
        for (const testsupport::NamePatternRow &row : testsupport::NamePatternRows())
            QTest::newRow(row.label) << row.pattern << row.takes;
    }
    void listing_takes_what_the_shared_pattern_table_says()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, takes);
        QTemporaryDir dir;
        for (const QString &name : testsupport::NamePatternFolderNames())
            QVERIFY(testsupport::WriteFile(dir.filePath(name), {}));
        // Only the listing is sorted, so each row of the table must give its names in sorted
        // order.
        QCOMPARE(Sorted(Listed(dir.path(), pattern, PlainFilesMask)), takes);
    }

    void listing_leaves_out_hidden_files_and_folders_unless_asked()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("a.doc"), {}));
        QVERIFY(testsupport::WriteFile(dir.filePath("b.txt"), {}));
        QVERIFY(testsupport::WriteFile(dir.filePath(".hidden.doc"), {}));
        // A folder whose name fits the pattern, to show that neither mask lets folders through.
        QDir(dir.path()).mkdir("folder.doc");
        QCOMPARE(Sorted(Listed(dir.path(), "*.doc", PlainFilesMask)), QStringList({"a.doc"}));
        // This mask adds the hidden files to the plain ones; it does not select hidden files
        // alone.
        QCOMPARE(Sorted(Listed(dir.path(), "*.doc", HiddenSystemMask)),
                 QStringList({".hidden.doc", "a.doc"}));
        QCOMPARE(Sorted(Listed(dir.path(), "*.*", PlainFilesMask)), QStringList({"a.doc", "b.txt"}));
    }

    void listing_of_a_sub_folder_pattern()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        QVERIFY(testsupport::WriteFile(dir.filePath("top.doc"), {}));
        QVERIFY(testsupport::WriteFile(dir.filePath("sub/inner.doc"), {}));
        QVERIFY(testsupport::WriteFile(dir.filePath("sub/inner.txt"), {}));
        // The part before the slash picks the folder, and the names come back without it.
        QCOMPARE(Listed(dir.path(), "sub/*.doc", PlainFilesMask), QStringList({"inner.doc"}));
        QVERIFY(Listed(dir.path(), "nosuch/*.doc", PlainFilesMask).isEmpty());
    }

    void the_byte_listing_gives_a_name_that_is_not_utf8_as_itself()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        QVERIFY(testsupport::WriteFile(dir.filePath("plain.txt"), {}));
        QVERIFY(testsupport::WriteFile(dir.filePath("x"), {}));
        // Renamed through raw bytes, since the name cannot be written as UTF-8 text: 0xE9 opens a
        // three-byte sequence, and the "." after it does not continue one.
        QVERIFY(rename((folder + "x").constData(), (folder + "caf\xe9.txt").constData()) == 0);
        QList<QByteArray> names = ListMatchingFileBytes(folder, "*.txt", PlainFilesMask);
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"caf\xe9.txt", "plain.txt"}));
        // The pattern may hold the raw byte too and still finds the file.
        QCOMPARE(ListMatchingFileBytes(folder, "caf\xe9.*", PlainFilesMask), QList<QByteArray>{"caf\xe9.txt"});
    }

    void listing_of_a_missing_folder_is_empty()
    {
        QVERIFY(Listed("/nonexistent/kestrow-test", "*.*", PlainFilesMask).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileMatching)
#include "test_file_matching.moc"
