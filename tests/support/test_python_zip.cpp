// The shared Python zip reader on archives that Python itself wrote.
#include "FixtureFiles.h"
#include "PythonZip.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes `archive` with zipfile: a folder entry, a text entry repeated to 3000
// bytes and a short one.
bool WriteSample(const QString &archive)
{
    // The path travels as sys.argv[1], so no character in it needs quoting inside the script. The
    // entries go in out of order, which gives the sorting something to do.
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                             "    z.writestr('sub/', '')\n"
                             "    z.writestr('sub/b.txt', 'bee')\n"
                             "    z.writestr('a.txt', 'A' * 3000)\n",
                             archive});
    // A python3 that cannot be started makes waitForFinished() false as well. The exit code means
    // something only after a normal exit, so the status is tested first.
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}
} // namespace

// Has Python write a small archive, reads it back through ReadWithPython() and checks the fields
// of the reading. The tests cover three outcomes: all entries good, one entry damaged while the
// reading as a whole still succeeds, and a file that is no archive. init() runs before each test
// and skips it where Python is not available.
class TestPythonZip : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!testsupport::HavePython())
            QSKIP("python3 is needed to write and read the archives");
    }

    void names_are_sorted_and_file_entries_read()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("sample.zip");
        QVERIFY(WriteSample(archive));
        const testsupport::PythonZipReading reading = testsupport::ReadWithPython(archive);
        QVERIFY2(reading.ok, qPrintable(reading.failure));
        QVERIFY(reading.listed);
        QCOMPARE(reading.names, (QStringList{"a.txt", "sub/", "sub/b.txt"}));
        // The folder entry "sub/" is among the names but has no contents here.
        QCOMPARE(reading.files.keys(), (QStringList{"a.txt", "sub/b.txt"}));
        QCOMPARE(reading.files.value("a.txt"), QByteArray(3000, 'A'));
        QCOMPARE(reading.files.value("sub/b.txt"), QByteArray("bee"));
        QVERIFY(reading.badEntry.isEmpty());
    }

    // A stored CRC changed in the local header and the central directory.
    void an_entry_failing_its_check_is_named()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("bad.zip");
        QVERIFY(WriteSample(archive));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        file.close();
        // A local header has 30 fixed bytes before the name, a central directory record 46. The
        // name's first occurrence belongs to the local header; the second search starts at the
        // first central record.
        const qsizetype localA = data.indexOf("a.txt") - 30;
        const qsizetype centralA = data.indexOf("a.txt", data.indexOf("PK\x01\x02")) - 46;
        // A name that was not found gives -1 - 30 = -31 and is caught here, before the offsets are
        // used as indexes.
        QVERIFY(localA >= 0 && centralA > localA);
        QCOMPARE(data.mid(localA, 4), QByteArray("PK\x03\x04"));
        QCOMPARE(data.mid(centralA, 4), QByteArray("PK\x01\x02"));
        // The CRC starts at byte 14 of the local header and byte 16 of the central record. XOR
        // with 0xFF changes the byte whatever it was, and the same change in both keeps the two
        // copies equal.
        data[localA + 14] = char(data[localA + 14] ^ 0xFF);
        data[centralA + 16] = char(data[centralA + 16] ^ 0xFF);
        QVERIFY(testsupport::WriteFile(archive, data));

        const testsupport::PythonZipReading reading = testsupport::ReadWithPython(archive);
        // A damaged entry does not make the reading fail: the names stay complete and the entry is
        // reported by itself.
        QVERIFY2(reading.ok, qPrintable(reading.failure));
        QCOMPARE(reading.names, (QStringList{"a.txt", "sub/", "sub/b.txt"}));
        QCOMPARE(reading.badEntry, QString("a.txt"));
        QVERIFY(!reading.files.contains("a.txt"));
    }

    void what_is_no_zip_file_fails_with_pythons_reason()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("plain.zip");
        QVERIFY(testsupport::WriteFile(archive, "not a zip file at all"));
        const testsupport::PythonZipReading reading = testsupport::ReadWithPython(archive);
        QVERIFY(!reading.ok);
        QVERIFY(!reading.listed);
        QVERIFY2(reading.failure.contains("BadZipFile"), qPrintable(reading.failure));
        QVERIFY(reading.names.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPythonZip)
#include "test_python_zip.moc"
