// The unzip engine against archives that peers read although they are
// partly damaged or odd: a directory count that wrapped past 65,535, a
// directory that does not account for the file (an inner archive's end record
// taken for the outer one's), one damaged entry among sound ones, and extra
// fields that do not parse (zip -FF output). Fixtures are written at test
// time by Python, Info-ZIP and 7-Zip.
#include "EngineRunner.h"
#include "FixtureFiles.h"
#include "ZipTestSupport.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ResultCodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace UR = zipengine::UnzipResult;

class TestDamagedArchives : public QObject {
    Q_OBJECT

private slots:
    void wrapped_entry_count_reads_every_entry_data();
    void wrapped_entry_count_reads_every_entry();
    void directory_that_does_not_account_for_the_file_is_refused_data();
    void directory_that_does_not_account_for_the_file_is_refused();
    void inner_archive_of_a_lost_directory_is_repaired_to_the_outer_entries();
    void one_damaged_entry_fails_alone_data();
    void one_damaged_entry_fails_alone();
    void unknown_aes_vendor_version_fails_that_entry_alone();
    void zip_ff_output_is_read_data();
    void zip_ff_output_is_read();
};

namespace {

// Runs a Python generator that writes sys.argv[1] (further arguments after
// it); "" on success.
QString Generate(const QString &script, const QString &path, const QStringList &arguments = {})
{
    const RunResult run = Python(script, QStringList{path} + arguments);
    return run.exitCode == 0 ? QString() : QString::fromUtf8(run.output);
}

// The number of files below a folder.
int FileCount(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// Stored entries "dNN/fNNNNN.txt" holding their number, written record by
// record with a 16-bit count (count modulo 65,536) and no ZIP64 record, as
// writers that let the count wrap do. With "libzip", the last entry's name is
// in code page 437, which only libzip reads here.
const char *const kWrapped = R"(import sys, struct, zlib, zipfile
n = int(sys.argv[2]); odd = sys.argv[3] == 'libzip'
body = bytearray(); cd = bytearray()
for i in range(n):
    name = ('d%02d/f%05d.txt' % (i % 40, i)).encode()
    if odd and i == n - 1:
        name = b'd00/caf\x82.txt'
    data = b'%d' % i
    crc = zlib.crc32(data)
    cd += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(name), 0, 0, 0, 0, 0, len(body)) + name
    body += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(name), 0) + name + data
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, n & 0xFFFF, n & 0xFFFF, len(cd), len(body), 0)
open(sys.argv[1], 'wb').write(body + cd + end)
# Python reads the directory to its end: every entry is there.
assert len(zipfile.ZipFile(sys.argv[1]).infolist()) == n
)";

} // namespace

void TestDamagedArchives::wrapped_entry_count_reads_every_entry_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("reader");  // "plain": our own reader alone; "libzip": through libzip
    QTest::newRow("65,537 counted as 1") << 65537 << "plain";
    QTest::newRow("65,536 counted as 0") << 65536 << "plain";
    QTest::newRow("65,537 counted as 1, through libzip") << 65537 << "libzip";
}

void TestDamagedArchives::wrapped_entry_count_reads_every_entry()
{
    QFETCH(int, entries);
    QFETCH(QString, reader);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("wrapped.zip"));
    QCOMPARE(Generate(QString::fromLatin1(kWrapped), archive, {QString::number(entries), reader}), QString());
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(archive);
    QCOMPARE(layout.status, zipengine::ArchiveLayout::Status::Ok);
    QCOMPARE(layout.entryCount, uint64_t(entries));
    QCOMPARE(layout.Plain(), reader == QLatin1String("plain"));

    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), 32767);  // the property's most
    // Stepping reaches every entry, and the last is the last written.
    QString last;
    int stepped = 0;
    for (;; ++stepped) {
        engine.SetProperty(UnzipEngine::Action, int(UnzipEngine::NextEntry));
        if (engine.Property(UnzipEngine::Result).toInt() != 0)
            break;
        last = engine.Property(UnzipEngine::EntryName).toString();
    }
    QCOMPARE(engine.Property(UnzipEngine::Result).toInt(), int(UR::IndexOutOfBounds));
    QCOMPARE(stepped, entries);
    const QString lastName = reader == QLatin1String("plain")
                                 ? QStringLiteral("d%1/f%2.txt").arg((entries - 1) % 40, 2, 10, QChar(u'0')).arg(entries - 1, 5, 10, QChar(u'0'))
                                 : QStringLiteral("d00/café.txt");
    QCOMPARE(last, lastName);

    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(FileCount(out), entries);
    QCOMPARE(ReadFile(out + QStringLiteral("/d00/f00000.txt")), QByteArray("0"));
    QCOMPARE(ReadFile(out + QStringLiteral("/d35/f65515.txt")), QByteArray("65515"));
    QCOMPARE(ReadFile(out + u'/' + lastName), QByteArray::number(entries - 1));
}

void TestDamagedArchives::directory_that_does_not_account_for_the_file_is_refused_data()
{
    // A Python generator's body after `d` (an archive of a.txt, b.txt and a
    // stored inner.zip holding x.txt and y.txt, deflated, in that order) and
    // `cd`, the offset of its directory: it writes `out`.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem");
    const QString inner = QStringLiteral("local headers that the directory does not name (an inner archive, or damage)");
    const QString gap = QStringLiteral("directory does not start where the entries' data ends (an inner archive, or damage)");
    // Its directory lost: the last end record is the inner archive's.
    QTest::newRow("outer directory lost") << "out = d[:cd]" << inner;
    // The outer directory without the last entry's record (and the counts
    // lowered): the inner archive's data lies unnamed before the directory.
    QTest::newRow("last entry not named")
        << "out = drop(d, cd, 2)" << gap;
    QTest::newRow("middle entry not named") << "out = drop(d, cd, 1)" << inner;
    QTest::newRow("bytes between the data and the directory") << "out = shift(d, cd, b'\\0' * 100)" << gap;
}

void TestDamagedArchives::directory_that_does_not_account_for_the_file_is_refused()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("outer.zip"));
    QCOMPARE(Generate(QStringLiteral(R"(import sys, io, struct, zipfile
inner = io.BytesIO()
with zipfile.ZipFile(inner, 'w') as z:
    z.writestr('x.txt', 'inner x')
    z.writestr('y.txt', 'inner y')
outer = io.BytesIO()
with zipfile.ZipFile(outer, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('a.txt', 'outer a ' * 100)
    z.writestr('b.txt', 'outer b ' * 100)
    z.writestr('inner.zip', inner.getvalue(), compress_type=zipfile.ZIP_STORED)
d = outer.getvalue()
e = d.rindex(b'PK\x05\x06')
count, size, cd = struct.unpack('<HII', d[e + 10:e + 20])
def records(d, cd):
    out, pos = [], cd
    for _ in range(count):
        n, x, c = struct.unpack('<HHH', d[pos + 28:pos + 34])
        out.append(d[pos:pos + 46 + n + x + c])
        pos += 46 + n + x + c
    return out
def drop(d, cd, k):
    kept = [r for i, r in enumerate(records(d, cd)) if i != k]
    body = b''.join(kept)
    return d[:cd] + body + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(kept), len(kept), len(body), cd, 0)
def shift(d, cd, filler):
    return d[:cd] + filler + d[cd:e] + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, size, cd + len(filler), 0)
%1
open(sys.argv[1], 'wb').write(out)
)").arg(damage),
                      archive),
             QString());
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(archive);
    QCOMPARE(layout.status, zipengine::ArchiveLayout::Status::Invalid);
    QCOMPARE(layout.problem, problem);
    // The count fails (the program then offers the repair), so do test and extraction.
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), int(UR::InvalidStructure));
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("outer.zip: ") + problem});
    QVERIFY2(log.itemTexts.contains(QStringLiteral("outer.zip: Zip file structure invalid (") + problem + u')'),
             qPrintable(log.itemTexts.join(u'|')));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(FileCount(out), 0);
    // Nor is it rewritten as if it were the archive.
    const QByteArray before = ReadFile(archive);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("new.txt")), "new"));
    zipengine::ZipEngine zip;
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("new.txt"))}, {ZipEngine::NameOptions, 1}}, zipengine::ZipEngine::Add),
             int(zipengine::ZipResult::InvalidStructure));
    QCOMPARE(ReadFile(archive), before);
}

// The repair the program offers then walks the local headers from the start
// and keeps the outer entries, the inner archive among them as one entry.
void TestDamagedArchives::inner_archive_of_a_lost_directory_is_repaired_to_the_outer_entries()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("outer.zip"));
    QCOMPARE(Generate(QStringLiteral(R"(import sys, io, struct, zipfile
inner = io.BytesIO()
with zipfile.ZipFile(inner, 'w') as z:
    z.writestr('x.txt', 'inner x')
outer = io.BytesIO()
with zipfile.ZipFile(outer, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('a.txt', 'outer a ' * 100)
    z.writestr('inner.zip', inner.getvalue(), compress_type=zipfile.ZIP_STORED)
d = outer.getvalue()
open(sys.argv[1], 'wb').write(d[:struct.unpack('<I', d[d.rindex(b'PK\x05\x06') + 16:][:4])[0]])
)"),
                      archive),
             QString());
    zipengine::ZipEngine repair;
    QCOMPARE(RunZip(repair, {{ZipEngine::RepairFirstPass, true}, {ZipEngine::RepairSecondPass, true}, {ZipEngine::ZipFile, archive}}, zipengine::ZipEngine::Add), 0);
    QCOMPARE(PythonNames(archive), (QStringList{"a.txt", "inner.zip"}));
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(ReadFile(out + QStringLiteral("/a.txt")), QByteArray("outer a ").repeated(100));
    QCOMPARE(PythonRead(out + QStringLiteral("/inner.zip")), (QMap<QString, QByteArray>{{"x.txt", "inner x"}}));
}

void TestDamagedArchives::one_damaged_entry_fails_alone_data()
{
    // Python's lines after `d` (a.txt, b.txt, c.txt deflated, in that order)
    // and `at(name)`, the offset of an entry's local header; `central(name)`
    // that of its central record.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("bad");      // the entry that fails
    QTest::addColumn<QString>("reason");   // as FailedEntries() gives it
    QTest::addColumn<int>("code");
    QTest::newRow("local header signature, middle entry")
        << "d[at('b.txt') + 3] = 5" << "b.txt" << "b.txt: local header not found" << int(UR::InvalidStructure);
    QTest::newRow("local header signature, last entry")
        << "d[at('c.txt') + 3] = 5" << "c.txt" << "c.txt: local header not found" << int(UR::InvalidStructure);
    // a.txt's name in code page 437 makes the archive go through libzip.
    QTest::newRow("local header signature, through libzip")
        << "d[at('b.txt') + 3] = 5; rename('a.txt', b'\\x82.txt')" << "b.txt" << "b.txt: local header not found"
        << int(UR::InvalidStructure);
    QTest::newRow("unknown compression method")
        << "struct.pack_into('<H', d, at('b.txt') + 8, 77); struct.pack_into('<H', d, central('b.txt') + 10, 77)"
        << "b.txt" << "b.txt: Unknown compression method (method 77)" << int(UR::UnknownMethod);
}

void TestDamagedArchives::one_damaged_entry_fails_alone()
{
    QFETCH(QString, damage);
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("one-bad.zip"));
    QCOMPARE(Generate(QStringLiteral(R"(import sys, struct, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for n in ('a.txt', 'b.txt', 'c.txt'):
        z.writestr(n, (n + ' ') * 300)
d = bytearray(open(sys.argv[1], 'rb').read())
def at(name):
    return d.index(name.encode()) - 30
def central(name):
    return d.rindex(name.encode()) - 46
def rename(name, new):
    for pos in (at(name) + 30, central(name) + 46):
        d[pos:pos + len(new)] = new
%1
open(sys.argv[1], 'wb').write(d)
)").arg(damage),
                      archive),
             QString());
    QMap<QString, QByteArray> good;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        if (QLatin1String(name) != bad)
            good.insert(QString::fromLatin1(name), QByteArray(name).append(' ').repeated(300));
    // a.txt renamed: an entry made on Unix comes back under its name's
    // bytes (as unzip writes it), which a QString cannot name.
    const bool renamed = damage.contains(QLatin1String("rename"));
    if (renamed)
        good.remove(QStringLiteral("a.txt"));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    // Listed whole: every entry is counted and stepped through.
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), 3);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), code);
    QCOMPARE(TreeContents(out), good);
    if (renamed) {
        QCOMPARE(testsupport::ReadRawFile(QFile::encodeName(out) + "/\x82.txt"), QByteArray("a.txt ").repeated(300));
    }
    QCOMPARE(engine.FailedEntries(), QStringList{reason});
    QVERIFY2(!log.itemTexts.filter(bad + QStringLiteral(": ") + zipengine::GetResultText(zipengine::ResultTable::Unzip, code)).isEmpty(),
             qPrintable(log.itemTexts.join(u'|')));
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), code);
    QCOMPARE(engine.FailedEntries(), QStringList{reason});
}

// 7-Zip reads the other entries of an archive whose one WinZip AES entry has
// a vendor version it does not know; so does the engine, with the password.
void TestDamagedArchives::unknown_aes_vendor_version_fails_that_entry_alone()
{
    if (!HaveTool(QStringLiteral("7zz")))
        QSKIP("7zz not installed");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(src + QStringLiteral("/a.txt"), QByteArray("plain a ").repeated(50)));
    QVERIFY(WriteFile(src + QStringLiteral("/c.txt"), QByteArray("plain c ").repeated(50)));
    QVERIFY(WriteFile(src + QStringLiteral("/b.bin"), Noise(5000, 7)));
    QVERIFY(WriteFile(src + QStringLiteral("/d.bin"), Noise(3000, 8)));
    const QString archive = dir.filePath(QStringLiteral("aes.zip"));
    QCOMPARE(Run(QStringLiteral("7zz"), {"a", "-tzip", "-bso0", "-bsp0", archive, "a.txt", "c.txt"}, src).exitCode, 0);
    QCOMPARE(Run(QStringLiteral("7zz"), {"a", "-tzip", "-bso0", "-bsp0", "-psecret", "-mem=AES256", archive, "b.bin", "d.bin"}, src).exitCode, 0);
    // b.bin's AES extra field (local and central) gets vendor version 3.
    QCOMPARE(Generate(QStringLiteral(R"(import sys, struct
d = bytearray(open(sys.argv[1], 'rb').read())
for name in (b'b.bin',):
    for pos in (d.index(name), d.rindex(name)):
        x = d.index(b'\x01\x99\x07\x00', pos)
        struct.pack_into('<H', d, x + 4, 3)
open(sys.argv[1], 'wb').write(d)
)"),
                      archive),
             QString());
    // 7-Zip still reads the rest.
    const RunResult peer = Run(QStringLiteral("7zz"), {"t", "-psecret", archive, "a.txt", "c.txt", "d.bin"});
    QVERIFY2(peer.exitCode == 0, peer.output.constData());

    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), 4);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out, QStringLiteral("secret")), UnzipEngine::Extract),
             int(UR::SkippedEncrypted));
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"a.txt", QByteArray("plain a ").repeated(50)},
                                                           {"c.txt", QByteArray("plain c ").repeated(50)},
                                                           {"d.bin", Noise(3000, 8)}}));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("b.bin: unknown AES vendor version 3")});
    QCOMPARE(RunUnzip(engine, TestProperties(archive, QStringLiteral("secret")), UnzipEngine::Extract), int(UR::SkippedEncrypted));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("b.bin: unknown AES vendor version 3")});
}

void TestDamagedArchives::zip_ff_output_is_read_data()
{
    QTest::addColumn<QString>("password");  // encrypted entries go through libzip
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted") << QStringLiteral("secret");
}

// zip -FF, salvaging an archive that lost its directory, writes central
// extra fields whose last record runs past the field (Python calls them
// corrupt); unzip and 7-Zip read the archive.
void TestDamagedArchives::zip_ff_output_is_read()
{
    QFETCH(QString, password);
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("zip not installed");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    const QMap<QString, QByteArray> files{{"one.txt", QByteArray("first file ").repeated(400)},
                                          {"two.bin", Noise(4000, 2)},
                                          {"three.txt", QByteArray("third ").repeated(700)}};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(WriteFile(src + u'/' + it.key(), it.value()));
    const QString whole = dir.filePath(QStringLiteral("whole.zip")), cut = dir.filePath(QStringLiteral("cut.zip")),
                  fixed = dir.filePath(QStringLiteral("fixed.zip"));
    QStringList zipArguments{"-q"};
    if (!password.isEmpty())
        zipArguments << "-P" << password;
    QCOMPARE(Run(QStringLiteral("zip"), zipArguments << whole << "one.txt" << "two.bin" << "three.txt", src).exitCode, 0);
    // The directory lost (a few of its bytes left), then salvaged.
    QCOMPARE(Generate(QStringLiteral(R"(import sys, struct
d = open(sys.argv[2], 'rb').read()
cd = struct.unpack('<I', d[d.rindex(b'PK\x05\x06') + 16:][:4])[0]
open(sys.argv[1], 'wb').write(d[:cd + 10])
)"),
                      cut, {whole}),
             QString());
    const RunResult salvage = Run(QStringLiteral("zip"), {"-FF", cut, "--out", fixed}, dir.path(), "y\n");
    QVERIFY2(salvage.exitCode == 0, salvage.output.constData());
    // The fixture holds the field Python refuses, and unzip reads it.
    const RunResult python = Python(QStringLiteral("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).infolist()"), {fixed});
    QVERIFY2(python.exitCode != 0 && python.output.contains("Corrupt extra field"), python.output.constData());
    QStringList unzipArguments{"-tq"};
    if (!password.isEmpty())
        unzipArguments << "-P" << password;
    QCOMPARE(Run(QStringLiteral("unzip"), unzipArguments << fixed).exitCode, 0);
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(fixed);
    QCOMPARE(layout.status, zipengine::ArchiveLayout::Status::Ok);
    QVERIFY(layout.extraTrimmed);

    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, fixed}}, UnzipEngine::Count), 0);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), 3);
    QCOMPARE(RunUnzip(engine, TestProperties(fixed, password), UnzipEngine::Extract), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(fixed, out, password), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), files);
    // An update keeps every entry (the fields cut to what parses).
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("new.txt")), "new"));
    zipengine::ZipEngine zip;
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, fixed}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("new.txt"))}, {ZipEngine::NameOptions, 1}}, zipengine::ZipEngine::Add), 0);
    QCOMPARE(PythonNames(fixed), (QStringList{"new.txt", "one.txt", "three.txt", "two.bin"}));
    QCOMPARE(Run(QStringLiteral("unzip"), unzipArguments).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestDamagedArchives)
#include "test_zipengine_damage.moc"
