// An archive whose entries our own reader reads alone is not opened in
// libzip: its entries' details then come from our scan of the directory.
// They must be what libzip reports for the same archive, field by field, on
// archives from Info-ZIP and Python with the features that change them; and
// an archive with an entry our reader does not take goes to libzip.
#include "ZipTestSupport.h"

#include "zipengine/EntryReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zipengine;
using namespace ziptest;

// Builds small archives in a temporary folder and checks which reader OpenArchive settles on:
// after Open, a null `za` means libzip was not needed, a set one means it was. Each test takes its
// rows from the function of the same name ending in _data, which Qt Test runs first. The matching
// test holds the same file in two OpenArchive objects, sets `za` by hand on one, and compares what
// ReadInfo gives for each index. The other test expects Open itself to have set `za`.
class TestEntryDetails : public QObject {
    Q_OBJECT
private slots:
    void details_from_the_scan_match_libzip_data();
    void details_from_the_scan_match_libzip();
    void archives_our_reader_does_not_take_open_in_libzip_data();
    void archives_our_reader_does_not_take_open_in_libzip();
};

namespace {

// A tree with a link, a read-only file, a non-ASCII name, an empty file and
// a folder of its own.
void MakeTree(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/sub/empty"));
    // 3,000 repetitive bytes, so deflate makes the compressed size differ from the size and a
    // mix-up of the two shows.
    WriteFile(root + QStringLiteral("/a.txt"), QByteArray("alpha\n").repeated(500));
    WriteFile(root + QStringLiteral("/sub/Ünïcödé.txt"), "deep");
    WriteFile(root + QStringLiteral("/sub/zero.txt"), "");
    WriteFile(root + QStringLiteral("/readonly.txt"), "keep");
    // Set after the write, which needs a writable file. Mode 0440 ends up in the entry's external
    // attributes.
    QFile::setPermissions(root + QStringLiteral("/readonly.txt"), QFile::ReadOwner | QFile::ReadGroup);
    // The target is relative, so it means the a.txt beside the link. The -y in each Info-ZIP row
    // stores the link itself, not the file it points to.
    QVERIFY(symlink("a.txt", QFile::encodeName(root + QStringLiteral("/link")).constData()) == 0);
}

// The archive named by the row, made in `dir`; empty when its tool is missing.
QString MakeRowArchive(const QString &dir, const QString &tool, const QStringList &arguments, const QString &script)
{
    const QString tree = dir + QStringLiteral("/tree");
    const QString archive = dir + QStringLiteral("/row.zip");
    if (tool == QLatin1String("python")) {
        const RunResult made = Python(script, {archive});
        // A failed run gives an empty path too, and the matching test then skips the row.
        return made.exitCode == 0 ? archive : QString();
    }
    if (!HaveTool(tool))
        return {};
    MakeTree(tree);
    // Run inside the tree with ".", so entry names are relative to it. The archive lies beside the
    // tree, not in it, and so cannot take itself in.
    const RunResult made = Run(tool, arguments + QStringList{archive, QStringLiteral(".")}, tree);
    return made.exitCode == 0 ? archive : QString();
}

void AddRows()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("script");
    QTest::newRow("Info-ZIP with links and time stamps") << "zip" << QStringList{"-qry"} << QString();
    // -X drops the extra time stamps, which leaves the DOS time and its two-second steps.
    QTest::newRow("Info-ZIP without extra fields (DOS times)") << "zip" << QStringList{"-qryX"} << QString();
    QTest::newRow("Info-ZIP with ZIP64 records") << "zip" << QStringList{"-qry", "-fz"} << QString();
    QTest::newRow("Info-ZIP stored") << "zip" << QStringList{"-qry0"} << QString();
}

} // namespace

void TestEntryDetails::details_from_the_scan_match_libzip_data()
{
    // Declares the three columns, so it has to come before the row added below.
    AddRows();
    // The seconds are even because DOS times cannot hold odd ones. force_zip64 puts a 20-byte
    // extra field in big.txt's local header, so its data starts 30 + 7 + 20 = 57 bytes after that
    // header's start.
    QTest::newRow("Python, UTF-8 flag, stored and deflated, ZIP64 extra")
        << "python" << QStringList{}
        << QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    z.writestr(zipfile.ZipInfo('stored.txt', (2001, 2, 3, 4, 5, 6)), b'plain')\n"
                          "    z.writestr(zipfile.ZipInfo('née/d.txt', (2024, 7, 1, 23, 59, 58)), b'x' * 5000, zipfile.ZIP_DEFLATED)\n"
                          "    z.writestr(zipfile.ZipInfo('folder/'), b'')\n"
                          "    with z.open(zipfile.ZipInfo('big.txt', (1999, 12, 31, 12, 0, 0)), 'w', force_zip64=True) as f: f.write(b'y' * 100)\n");
}

void TestEntryDetails::details_from_the_scan_match_libzip()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, script);
    QTemporaryDir dir;
    const QString archive = MakeRowArchive(dir.path(), tool, arguments, script);
    if (archive.isEmpty())
        QSKIP("the archive could not be made here");
    OpenArchive scanned;
    QCOMPARE(scanned.Open(archive), int(UnzipResult::Ok));
    QVERIFY2(!scanned.za, "a plain archive is read without libzip");
    // Without an entry the loop below would pass having compared nothing.
    QVERIFY(scanned.EntryCount() > 0);

    // The same archive through libzip, with the same scan beside it.
    OpenArchive opened;
    QCOMPARE(opened.Open(archive), int(UnzipResult::Ok));
    int error = 0;
    // Open left `za` null for this same file, as checked above, so no handle is overwritten here.
    opened.za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QVERIFY(opened.za);
    // One index addresses both objects below, so the counts must agree first.
    QCOMPARE(opened.EntryCount(), scanned.EntryCount());
    for (zip_uint64_t i = 0; i < scanned.EntryCount(); ++i) {
        const EntryInfo ours = ReadInfo(scanned, i), theirs = ReadInfo(opened, i);
        const QByteArray where = ours.name.toUtf8();
        // Two empty names would compare equal, so a name has to be there.
        QVERIFY2(!ours.name.isEmpty(), where.constData());
        QCOMPARE(ours.name, theirs.name);
        QCOMPARE(ours.size, theirs.size);
        QCOMPARE(ours.compressedSize, theirs.compressedSize);
        QCOMPARE(ours.mtime, theirs.mtime);
        QCOMPARE(ours.crc, theirs.crc);
        QCOMPARE(ours.method, theirs.method);
        QCOMPARE(ours.encrypted, theirs.encrypted);
        QCOMPARE(ours.dataStart, theirs.dataStart);
        QCOMPARE(ours.link, theirs.link);
        QCOMPARE(ours.unixMade, theirs.unixMade);
        QCOMPARE(ours.external, theirs.external);
        QCOMPARE(AttributeWord(ours), AttributeWord(theirs));
    }
}

void TestEntryDetails::archives_our_reader_does_not_take_open_in_libzip_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("encrypted entry") << QString();  // made with Info-ZIP below
    // Overwrites the first letter in both the local and the central name with 0x82, "é" in code
    // page 437 and not valid UTF-8 here. The length stays the same, so no offset moves, and the
    // UTF-8 flag stays clear because Python wrote an ASCII name.
    QTest::newRow("name in code page 437")
        << QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('plain.txt', b'a')\n"
                          "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                          "for at in (d.find(b'plain.txt'), d.rfind(b'plain.txt')): d[at] = 0x82\n"
                          "open(sys.argv[1], 'wb').write(d)\n");
    // The field holds a version byte, the CRC of the header's name and the UTF-8 name: 5 + 9 = 14
    // bytes. The CRC ties it to "plain.txt"; with another value a reader should ignore the field.
    QTest::newRow("Info-ZIP Unicode path field")
        << QStringLiteral("import sys, zipfile, struct, zlib\n"
                          "i = zipfile.ZipInfo('plain.txt')\n"
                          "u = 'ünï.txt'.encode()\n"
                          "i.extra = struct.pack('<HHBI', 0x7075, 5 + len(u), 1, zlib.crc32(b'plain.txt')) + u\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr(i, b'a')\n");
    QTest::newRow("method other than stored and deflated")
        << QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_BZIP2) as z: z.writestr('b.txt', b'b' * 100)\n");
}

void TestEntryDetails::archives_our_reader_does_not_take_open_in_libzip()
{
    QFETCH(QString, script);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("row.zip"));
    // An empty script marks the encrypted row, made with zip since Python's zipfile cannot write
    // encrypted entries.
    if (script.isEmpty()) {
        if (!HaveTool(QStringLiteral("zip")))
            QSKIP("Info-ZIP zip is not installed");
        WriteFile(dir.filePath(QStringLiteral("secret.txt")), "secret");
        QCOMPARE(Run(QStringLiteral("zip"), {"-qP", "pw", archive, "secret.txt"}, dir.path()).exitCode, 0);
    } else {
        const RunResult made = Python(script, {archive});
        // A failing script fails the test here, where the matching test would skip.
        QVERIFY2(made.exitCode == 0, made.output.constData());
    }
    OpenArchive archiveOpened;
    // No password is set: opening must succeed for the encrypted row without one.
    QCOMPARE(archiveOpened.Open(archive), int(UnzipResult::Ok));
    QVERIFY2(archiveOpened.za, "libzip reads this archive");
    // Each row's archive holds a single entry, so index 0 covers it.
    QVERIFY(!ReadInfo(archiveOpened, 0).name.isEmpty());
}

// Runs without a GUI, so no display is needed. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestEntryDetails)
#include "test_zipengine_entry_details.moc"
