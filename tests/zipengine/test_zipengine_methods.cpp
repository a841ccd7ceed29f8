// The unzip engine on entries of the methods beyond stored and deflated:
// Deflate64, bzip2, LZMA, xz and PPMd as 7-Zip writes them, Zstandard (which
// this 7-Zip does not write) made here with the zstd tool. Each reads back
// byte for byte in a test and an extraction, encrypted ones too; damaged or
// overlong data fails its own entry only.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;
using zipengine::UnzipEngine;
namespace UR = zipengine::UnzipResult;

namespace {

// The list for a run that writes files: the entry pattern takes in the whole archive, and both
// folder-dropping options are off, so the paths under `destination` can be compared with the
// source tree.
Properties ExtractProperties(const QString &archive, const QString &destination, const QString &password = QString())
{
    Properties p{{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                 {UnzipEngine::Destination, destination}, {UnzipEngine::DropFolders, false},
                 {UnzipEngine::DropFoldersToo, false}};
    // An empty password adds neither property, so a data row without encryption gives the same
    // list as a call that leaves the argument out.
    if (!password.isEmpty())
        p << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(password));
    return p;
}

Properties TestProperties(const QString &archive, const QString &password = QString())
{
    // Starts from the extraction list so that both runs select entries alike. The destination is a
    // single backslash, and no test looks for output there.
    Properties p = ExtractProperties(archive, QStringLiteral("\\"), password);
    p << qMakePair(int(UnzipEngine::TestOnly), QVariant(true));
    return p;
}

// The sample tree with a larger text (long matches, many blocks) and
// larger runs of noise (Deflate64 stores them).
QMap<QString, QByteArray> MakeMethodTree(const QString &folder)
{
    // The map returned is both the plan and the expected result: its keys are paths relative to
    // `folder`, which the tests later compare with what they extracted.
    QMap<QString, QByteArray> files = MakeSampleTree(folder);
    QByteArray text;
    // 7919 and 100003 share no factor and i stays below 100003, so no number repeats: i = 1 gives
    // 7919, i = 13 gives 102947 % 100003 = 2944. The largest product, 59999 * 7919 = 475132081,
    // still fits an int. Lines where i divides by 3 end in "and another", which breaks up the
    // repetition.
    for (int i = 0; i < 60000; ++i)
        text += "Entry " + QByteArray::number(i * 7919 % 100003) + (i % 3 ? " holds a line\n" : " and another\n");
    files.insert(QStringLiteral("big/text.txt"), text);
    // 400,000 bytes are three blocks of 128 KB and 6,784 bytes more, so this file ends on a partly
    // filled buffer, the opposite of the exact one.
    files.insert(QStringLiteral("big/noise.bin"), Noise(400000, 11));
    // Exactly 8 x 128 KB: decoders that hand on 128 KB at a time end on a full buffer.
    files.insert(QStringLiteral("big/exact.bin"), Noise(1 << 20, 12));
    // Writes just the files added here, with their bytes taken from the map, so that disk and
    // expected result cannot differ.
    for (const QString &name : {QStringLiteral("big/text.txt"), QStringLiteral("big/noise.bin"), QStringLiteral("big/exact.bin")})
        WriteFile(QDir(folder).filePath(name), files.value(name));
    return files;
}

// Zips every file below `folder` as single entries of Zstandard data, each
// made by the zstd tool; `shortBy` declares each size that many bytes short.
const char *ZstdZip = R"(
import os, struct, subprocess, sys, zlib
root, target, short = sys.argv[1], sys.argv[2], int(sys.argv[3])
out, central, count = bytearray(), bytearray(), 0
for folder, _, files in sorted(os.walk(root)):
    for f in sorted(files):
        path = os.path.join(folder, f)
        name = os.path.relpath(path, root).replace(os.sep, '/').encode()
        data = open(path, 'rb').read()
        packed = subprocess.run(['zstd', '-q', '-c', '-3'], input=data, capture_output=True, check=True).stdout
        size = max(len(data) - short, 0)
        crc, offset = zlib.crc32(data), len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 63, 0x800, 93, 0, 0x21, crc, len(packed), size, len(name), 0) + name + packed
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 63, 63, 0x800, 93, 0, 0x21, crc, len(packed), size,
                               len(name), 0, 0, 0, 0, 0, offset) + name
        count += 1
start = len(out)
out += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), start, 0)
open(target, 'wb').write(out)
)";

// Makes `archive` of the files below `source` in `method` (7-Zip's -mm
// name, or "Zstandard"); `sevenZipOptions` adds 7-Zip's encryption options.
// Empty on success, else why not.
QString MakeMethodArchive(const QString &method, const QString &source, const QString &archive,
                          const QStringList &sevenZipOptions = {}, int shortBy = 0)
{
    // Only this branch uses `shortBy`. An archive made by 7-Zip declares its true sizes whatever
    // is passed, and a test that wants them short has to patch it afterwards.
    if (method == QLatin1String("Zstandard")) {
        if (!HaveTool(QStringLiteral("zstd")))
            return QStringLiteral("the zstd tool is not installed");
        // The script runs zstd with check=True, so a failing zstd ends Python with an error as
        // well and its exit code covers both tools.
        const RunResult made = Python(QString::fromLatin1(ZstdZip), {source, archive, QString::number(shortBy)});
        return made.exitCode == 0 ? QString() : QString::fromUtf8(made.output);
    }
    if (!HaveTool(QStringLiteral("7zz")))
        return QStringLiteral("7-Zip (7zz) is not installed");
    // 7-Zip is started inside `source` and given ".", so entry names come out relative to that
    // folder. The extra options go before the archive name. The callers keep the archive beside
    // `source`, not in it, so it cannot pack itself.
    const RunResult made = Run(QStringLiteral("7zz"), QStringList{QStringLiteral("a"), QStringLiteral("-tzip"),
                                                                   QStringLiteral("-mm=") + method}
                                                           + sevenZipOptions + QStringList{archive, QStringLiteral(".")},
                               source);
    return made.exitCode == 0 ? QString() : QString::fromUtf8(made.output);
}

// The compressed data of the first entry: where it starts and how long it is.
QPair<qsizetype, qsizetype> FirstEntryData(const QByteArray &zip)
{
    // Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. Without the uchar casts a byte from
    // 0x80 up could turn negative where char is signed and spoil the sum.
    const auto u16 = [&](qsizetype at) { return qsizetype(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths stand at
    // 26 and 28. For "a.txt" with no extra field the data starts at 30 + 5 + 0 = 35. This holds
    // only for an archive whose first entry begins at byte 0.
    const qsizetype start = 30 + u16(26) + u16(28);
    // The packed size is a 32-bit field at 18, read as two halves: a low half of 10 and a high
    // half of 1 make 65546. It must be filled in here in the local header; a size given only after
    // the data would read as 0.
    const qsizetype size = u16(18) | (u16(20) << 16);
    return {start, size};
}

} // namespace

// Qt Test runs each slot once per row of the table that its "_data" namesake fills, and QFETCH
// finds a column by name and type, so the two must change together. Each row works in its own
// temporary folder, which is removed when the row ends.
class TestUnzipEngineMethods : public QObject {
    Q_OBJECT

private slots:
    void methods_read_back_data()
    {
        // `method` is handed to MakeMethodArchive as it stands, so apart from "Zstandard" it must
        // be spelled as 7-Zip's -mm option expects. `methodNumber` is the number the zip headers
        // carry for it.
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("methodNumber");
        QTest::newRow("7-Zip Deflate64") << "Deflate64" << 9;
        QTest::newRow("7-Zip BZip2") << "BZip2" << 12;
        QTest::newRow("7-Zip LZMA") << "LZMA" << 14;
        QTest::newRow("7-Zip xz") << "XZ" << 95;
        QTest::newRow("7-Zip PPMd") << "PPMd" << 98;
        QTest::newRow("Zstandard (zstd tool)") << "Zstandard" << 93;
    }
    void methods_read_back()
    {
        QFETCH(QString, method);
        QFETCH(int, methodNumber);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        const QMap<QString, QByteArray> files = MakeMethodTree(source);
        const QString archive = dir.filePath(QStringLiteral("methods.zip"));
        // A missing tool and one that fails both give a reason here, so the row is skipped with
        // that reason shown and does not count as a failure.
        if (const QString why = MakeMethodArchive(method, source, archive); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The archive holds the method (7-Zip may store what does not
        // shrink) and an independent reader reads it.
        const RunResult listed = Python(QStringLiteral("import sys, zipfile\n"
                                                       "print(sorted({i.compress_type for i in zipfile.ZipFile(sys.argv[1]).infolist()}))\n"),
                                        {archive});
        // Listing needs only the central directory, so Python can report methods it could not
        // decode itself. The set prints each method once, for example [0, 9] when some files were
        // stored and the others packed with Deflate64.
        QVERIFY2(listed.output.contains(QByteArray::number(methodNumber)), listed.output.constData());
        // Asked again because the Zstandard row is made without 7zz and can get this far where it
        // is not installed.
        if (HaveTool(QStringLiteral("7zz")))
            QCOMPARE(Run(QStringLiteral("7zz"), {QStringLiteral("t"), archive}).exitCode, 0);

        UnzipEngine engine;
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
        // Compared with Python's list and not with files.size(), because an archive may also hold
        // entries for folders, which the map of files does not have.
        QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), int(PythonNames(archive).size()));
        QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), 0);
        QVERIFY2(engine.FailedEntries().isEmpty(), qPrintable(engine.FailedEntries().join(u'|')));
        const QString out = dir.filePath(QStringLiteral("out"));
        // The same engine has just run with TestOnly, which this list does not mention. Were it
        // still in force, nothing would be written and the comparison below would fail.
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
        QCOMPARE(TreeContents(out), files);
    }

    // A self-extractor stub put in front without adjusting the offsets: the
    // data is read where it really lies.
    void stub_before_the_archive_data()
    {
        // An empty password stands for an unencrypted archive, both when 7-Zip makes it and when
        // the engine reads it.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("password");
        QTest::newRow("Deflate64") << "Deflate64" << QString();
        QTest::newRow("LZMA") << "LZMA" << QString();
        QTest::newRow("PPMd, ZipCrypto") << "PPMd" << "Pass1234";
    }
    void stub_before_the_archive()
    {
        QFETCH(QString, method);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        const QMap<QString, QByteArray> files = MakeSampleTree(source);
        const QString archive = dir.filePath(QStringLiteral("stub.zip"));
        // 7-Zip takes the password joined to the switch, as in "-pPass1234"; with no -mem option
        // it encrypts zip entries with ZipCrypto.
        const QStringList options = password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-p") + password};
        if (const QString why = MakeMethodArchive(method, source, archive, options); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The old contents are read while the argument is built, before the file is rewritten. The
        // stub is 8 x 700 = 5,600 bytes, so each offset in the archive is now that much too low:
        // the first entry is recorded at 0 but begins at 5600.
        QVERIFY(WriteFile(archive, QByteArray("MZ stub ").repeated(700) + ReadFile(archive)));
        UnzipEngine engine;
        QCOMPARE(RunUnzip(engine, TestProperties(archive, password), UnzipEngine::Extract), 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out, password), UnzipEngine::Extract), 0);
        QCOMPARE(TreeContents(out), files);
    }

    // Encrypted entries of these methods: libzip decrypts, the engine decodes.
    void encrypted_entries_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("options");
        const QStringList zipCrypto{QStringLiteral("-pPass1234")};
        // The -mem option is what separates the two lists; the password is the same, so the test
        // can open either kind with it.
        const QStringList aes{QStringLiteral("-pPass1234"), QStringLiteral("-mem=AES256")};
        QTest::newRow("Deflate64, ZipCrypto") << "Deflate64" << zipCrypto;
        QTest::newRow("Deflate64, AES-256") << "Deflate64" << aes;
        QTest::newRow("LZMA, ZipCrypto") << "LZMA" << zipCrypto;
        QTest::newRow("LZMA, AES-256") << "LZMA" << aes;
        QTest::newRow("PPMd, AES-256") << "PPMd" << aes;
        QTest::newRow("xz, ZipCrypto") << "XZ" << zipCrypto;
    }
    void encrypted_entries()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        const QMap<QString, QByteArray> files = MakeSampleTree(source);
        const QString archive = dir.filePath(QStringLiteral("locked.zip"));
        if (const QString why = MakeMethodArchive(method, source, archive, options); !why.isEmpty())
            QSKIP(qPrintable(why));
        UnzipEngine engine;
        QCOMPARE(RunUnzip(engine, TestProperties(archive, QStringLiteral("Pass1234")), UnzipEngine::Extract), 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out, QStringLiteral("Pass1234")), UnzipEngine::Extract), 0);
        QCOMPARE(TreeContents(out), files);
        // Both refusals are test runs, so they leave the files already extracted and compared
        // alone.
        QCOMPARE(RunUnzip(engine, TestProperties(archive, QStringLiteral("Wrong999")), UnzipEngine::Extract),
                 int(UR::BadPassword));
        // Without a password the Decrypt property is not set either, yet the result must be the
        // same as for a wrong one.
        QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::BadPassword));
    }

    // A byte changed inside the first entry's data fails that entry, named;
    // the entry after it is still extracted.
    void damaged_data_fails_its_entry_only_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("Deflate64") << "Deflate64" << QStringList();
        QTest::newRow("LZMA") << "LZMA" << QStringList();
        QTest::newRow("xz") << "XZ" << QStringList();
        QTest::newRow("PPMd") << "PPMd" << QStringList();
        QTest::newRow("Zstandard") << "Zstandard" << QStringList();
        // A row with options is taken as encrypted: the test passes the password to the engine
        // exactly when this list is not empty.
        QTest::newRow("Deflate64, AES-256 (authentication code)")
            << "Deflate64" << QStringList{QStringLiteral("-pPass1234"), QStringLiteral("-mem=AES256")};
    }
    void damaged_data_fails_its_entry_only()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        QByteArray text;
        // The numbers start over after 997 rows (row 33 gives 1023 % 997 = 26), so the text packs
        // well but still leaves enough data to damage in the middle.
        for (int i = 0; i < 20000; ++i)
            text += "Row " + QByteArray::number(i * 31 % 997) + " of the first entry\n";
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/a.txt")), text));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/b.txt")), "the second entry\n"));
        const QString archive = dir.filePath(QStringLiteral("damaged.zip"));
        if (const QString why = MakeMethodArchive(method, dir.filePath(QStringLiteral("src")), archive, options);
            !why.isEmpty())
            QSKIP(qPrintable(why));
        QByteArray zip = ReadFile(archive);
        const auto [start, size] = FirstEntryData(zip);
        // Also guards the order of the entries: b.txt holds only 17 bytes, so if it came first the
        // test would stop here and not damage the wrong entry.
        QVERIFY(size > 100);
        // XOR with 0x55 flips four bits, so the byte changes whatever it was. The middle keeps
        // clear of the headers and of what encryption puts at either end: with start 35 and size
        // 1000 it is byte 535. The length stays the same, so the recorded offsets still hold.
        zip[start + size / 2] = char(zip[start + size / 2] ^ 0x55);
        QVERIFY(WriteFile(archive, zip));

        const QString password = options.isEmpty() ? QString() : QStringLiteral("Pass1234");
        UnzipEngine engine;
        const int tested = RunUnzip(engine, TestProperties(archive, password), UnzipEngine::Extract);
        // Either result is right: a decoder may notice the broken stream itself, or decode it to
        // wrong bytes that only the checksum shows up.
        QVERIFY2(tested == UR::InvalidStructure || tested == UR::CrcFailure, qPrintable(QString::number(tested)));
        QCOMPARE(engine.FailedEntries().size(), 1);
        QVERIFY2(engine.FailedEntries().first().startsWith(QStringLiteral("a.txt: ")), qPrintable(engine.FailedEntries().first()));
        const QString out = dir.filePath(QStringLiteral("out"));
        // Extraction must end with the very result the test run gave, not just with one of the two
        // allowed.
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out, password), UnzipEngine::Extract), tested);
        // The whole tree is compared, so a partly written a.txt left behind would fail the test
        // too.
        QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{QStringLiteral("b.txt"), "the second entry\n"}}));
    }

    // Data that decodes to more than its entry declares is stopped there and
    // nothing of it is written.
    void data_longer_than_declared_is_stopped_data()
    {
        QTest::addColumn<QString>("method");
        // An empty reason means the wording is not fixed, and the test then checks only that a.txt
        // is the one entry named.
        QTest::addColumn<QString>("reason");
        QTest::newRow("Deflate64") << "Deflate64" << "a.txt: Zip file structure invalid (longer than declared)";
        QTest::newRow("Zstandard") << "Zstandard" << "a.txt: Zip file structure invalid (longer than declared)";
        // libarchive's words vary by method ("lzma unknown error 10"): the entry is named.
        QTest::newRow("LZMA (libarchive)") << "LZMA" << QString();
        QTest::newRow("PPMd (libarchive)") << "PPMd" << QString();
    }
    void data_longer_than_declared_is_stopped()
    {
        QFETCH(QString, method);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // 12 x 1000 = 12,000 bytes that repeat, so the data shrinks and 7-Zip has no cause to
        // store it instead of using the method.
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/a.txt")), QByteArray("twelve bytes").repeated(1000)));
        const QString archive = dir.filePath(QStringLiteral("long.zip"));
        if (const QString why = MakeMethodArchive(method, dir.filePath(QStringLiteral("src")), archive, {}, 1);
            !why.isEmpty())
            QSKIP(qPrintable(why));
        // The unpacked size stands at 22 in the local header, which begins at byte 0 here, and at
        // 24 in the central record. Searching from the end finds that record even if its signature
        // also turned up in the packed data. Both fields go from 12000 to 11999.
        if (method != QLatin1String("Zstandard")) {  // (the zstd maker declares it short itself)
            // The declared size one byte short, in the local header and the central record.
            const RunResult patched = Python(QStringLiteral(
                "import struct, sys\n"
                "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                "c = d.rfind(b'PK\\x01\\x02')\n"
                "for at in (22, c + 24):\n"
                "    struct.pack_into('<I', d, at, struct.unpack_from('<I', d, at)[0] - 1)\n"
                "open(sys.argv[1], 'wb').write(d)\n"), {archive});
            // An unpatched archive would be valid and extract without error, so the patch has to
            // have worked before the engine is judged.
            QCOMPARE(patched.exitCode, 0);
        }
        UnzipEngine engine;
        const QString out = dir.filePath(QStringLiteral("out"));
        // The recorded CRC still belongs to all 12,000 bytes, so a checksum over the full output
        // would match; it is the declared size that has to stop this entry.
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
        if (reason.isEmpty()) {
            QCOMPARE(engine.FailedEntries().size(), 1);
            QVERIFY2(engine.FailedEntries().first().startsWith(QStringLiteral("a.txt: ")), qPrintable(engine.FailedEntries().first()));
        } else {
            QCOMPARE(engine.FailedEntries(), QStringList{reason});
        }
        // Not even the 11,999 bytes that were within the declared size may remain as a file.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/a.txt")));
    }

    // A method no reader here decodes fails its entry with result 42, the
    // method named; the other entry is still read.
    void unknown_method_is_named_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("named");
        QTest::newRow("Implode") << 6 << "a.txt: Unknown compression method (method 6, Implode)";
        QTest::newRow("WavPack") << 97 << "a.txt: Unknown compression method (method 97, WavPack)";
        // With no known name the message ends after the number, without the comma the other rows
        // have.
        QTest::newRow("a number without a name") << 200 << "a.txt: Unknown compression method (method 200)";
    }
    void unknown_method_is_named()
    {
        QFETCH(int, method);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("old.zip"));
        // a.txt claims the method (its bytes are only a stand-in), b.txt is stored.
        const RunResult made = Python(QStringLiteral(
            "import struct, sys, zlib\n"
            "out, central = bytearray(), bytearray()\n"
            "for name, method, data, packed in ((b'a.txt', int(sys.argv[2]), b'x' * 100, b'\\x01' * 40),\n"
            "                                   (b'b.txt', 0, b'plain\\n', b'plain\\n')):\n"
            "    crc, offset = zlib.crc32(data), len(out)\n"
            "    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x21, crc, len(packed), len(data), len(name), 0) + name + packed\n"
            "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0x21, crc, len(packed), len(data), len(name), 0, 0, 0, 0, 0, offset) + name\n"
            "start = len(out)\n"
            "out += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(central), start, 0)\n"
            "open(sys.argv[1], 'wb').write(out)\n"),
            {archive, QString::number(method)});
        // Python alone makes this archive, so a failure here fails the row and does not skip it.
        QCOMPARE(made.exitCode, 0);
        UnzipEngine engine;
        EventLog log;
        log.Attach(engine);
        const QString out = dir.filePath(QStringLiteral("out"));
        // One unreadable entry decides the result of the whole run, although b.txt is extracted.
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::UnknownMethod));
        // The failed-entry list and the notice say the same.
        QCOMPARE(engine.FailedEntries(), QStringList{named});
        QVERIFY2(log.itemTexts.contains(named), qPrintable(log.itemTexts.join(u'|')));
        QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{QStringLiteral("b.txt"), "plain\n"}}));
    }
};

// Gives the program a main with a QCoreApplication, so the tests need no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUnzipEngineMethods)
#include "test_zipengine_methods.moc"
