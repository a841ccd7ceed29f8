// The shared fixture writer: what it makes, and that a failure is reported.
#include "FixtureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Writes files through the shared helpers into a QTemporaryDir made afresh in each test, then
// checks the result on disk. The first two tests read back through QFile, so a fault in the
// reading helpers cannot hide one in the writers. The last test covers the readers, with files the
// writer made.
class TestFixtureFiles : public QObject {
    Q_OBJECT
private slots:
    void writes_the_bytes_below_new_folders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("one/two/file.bin");
        // Twelve bytes go in first, so that a second write that did not cut the file down would
        // leave a tail behind the three new bytes.
        QVERIFY(testsupport::WriteFile(path, "longer first"));
        // The length 3 is needed: without it the array would end at the null byte and hold just
        // "a".
        QVERIFY(testsupport::WriteFile(path, QByteArray("a\0b", 3)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a\0b", 3));
    }

    void a_file_of_a_size_holds_that_many_zero_bytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub/sized.bin");
        QVERIFY(testsupport::WriteFileOfSize(path, 5000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(5000, '\0'));
    }

    // A file where a folder of the path should be stops both, also for root.
    void a_path_that_cannot_be_made_fails_with_a_warning()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("plain"), "x"));
        const QString path = dir.filePath("plain/inner.txt");
        const QRegularExpression warning("^cannot write the fixture " + QRegularExpression::escape(path));
        // An expectation is used up by one message and must be set before the call that warns, so
        // it is set again for the second writer.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(!testsupport::WriteFile(path, "x"));
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(!testsupport::WriteFileOfSize(path, 10));
        QVERIFY(QFileInfo(dir.filePath("plain")).isFile());
    }

    // A missing file reads as the marker, never as an empty file's nothing.
    void reading_tells_a_missing_file_from_an_empty_one()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("empty"), QByteArray()));
        // The literal is split because a hex escape takes in all hex digits that follow, and the
        // "e" is one.
        QVERIFY(testsupport::WriteFile(dir.filePath("text"), "Gr\xc3\xb6\xc3\x9f" "e\r\n"));
        QCOMPARE(testsupport::ReadFile(dir.filePath("empty")), QByteArray());
        QCOMPARE(testsupport::ReadFile(dir.filePath("absent")), QByteArray("<missing>"));
        QCOMPARE(testsupport::ReadFile(dir.filePath("text")), QByteArray("Gr\xc3\xb6\xc3\x9f" "e\r\n"));
        QCOMPARE(testsupport::ReadTextFile(dir.filePath("text")), QString::fromUtf8("Größe\r\n"));
        // The text reader gives an empty string here, not the marker.
        QCOMPARE(testsupport::ReadTextFile(dir.filePath("absent")), QString());
    }
};

QTEST_GUILESS_MAIN(TestFixtureFiles)
#include "test_fixture_files.moc"
