// The zip engine's two repair passes on archives damaged in the ways users
// meet: cut off, without their central directory, with one corrupt entry,
// written with data descriptors, holding a stored zip of their own. The
// repaired archive is checked by Info-ZIP and Python, and compared with what
// Info-ZIP's "zip -FF" recovers from the same damage.
#include "EngineRunner.h"
#include "ZipTestSupport.h"
#include "PythonZip.h"

#include "zipengine/RepairFolder.h"
#include "zipengine/ResultCodes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace ziptest;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

// Starts from CRC 0 as a zip's CRC-32 field requires. The length goes through zlib's 32-bit uInt,
// so the data must stay below 4 GiB.
uint32_t ZlibCrc(const QByteArray &data)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Writes an archive with Python: each entry "name|method|file" (method
// "store" or "deflate"). Unseekable output makes Python write data
// descriptors after each entry's data.
const char *WriteScript = R"(
import sys, zipfile, io
path, seekable = sys.argv[1], sys.argv[2] == 'seekable'
class Stream(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open(path, 'wb') as raw:
    out = raw if seekable else Stream(raw)
    with zipfile.ZipFile(out, 'w') as z:
        for spec in sys.argv[3:]:
            name, method, source = spec.split('|')
            info = zipfile.ZipInfo(name, (2020, 5, 17, 10, 30, 0))
            info.compress_type = zipfile.ZIP_STORED if method == 'store' else zipfile.ZIP_DEFLATED
            with z.open(info, 'w') as entry, open(source, 'rb') as data:
                entry.write(data.read())
)";

// The entries of an archive whose data Python reads intact, with their data.
const char *IntactScript = R"(
import sys, zipfile
try:
    z = zipfile.ZipFile(sys.argv[1])
except Exception as e:
    sys.exit(0)
for info in z.infolist():
    try:
        data = z.read(info)
    except Exception:
        continue
    print(info.filename + '\t' + data.hex())
)";

// The script prints name, tab and hex data per line, and hex keeps line breaks and tabs in the
// data from disturbing the split. Entries that fail to read are skipped, and an archive Python
// cannot open gives an empty map, so callers must check for emptiness themselves.
QMap<QString, QByteArray> IntactEntries(const QString &archive)
{
    QMap<QString, QByteArray> entries;
    const RunResult run = Python(QString::fromLatin1(IntactScript), {archive});
    for (const QByteArray &line : run.output.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // The piece after the final line break has no tab, so indexOf gives -1 and it is skipped.
        // An entry with empty data still has its tab and is kept with an empty value.
        if (tab > 0)
            entries.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
    }
    return entries;
}

// Offsets in an archive: where each local header begins, and the central directory.
// The outer archive's directory, as its end record gives it (the inner zip
// has a directory of its own before it).
qsizetype CentralDirectory(const QByteArray &zip)
{
    // Searching from the back matters: a stored inner zip brings its own end record, which stands
    // earlier in the file.
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    // 22 bytes is the fixed part of an end record. Without this check the four bytes read below
    // could lie past the end of the array.
    if (end < 0 || end + 22 > zip.size())
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(zip.constData() + end + 16);
    // The offset is little-endian: bytes 10 27 00 00 give 0x2710, or 10000. The top byte is made
    // unsigned before the shift because 0x80 or more shifted by 24 would not fit an int. The
    // result is the stored number, so bytes put in front of the archive later are not counted in
    // it.
    return qsizetype(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

// Holds the data as it was before any damage, so tests can take away the names they expect to lose
// and compare the rest.
struct Sample {
    QString archive;
    QMap<QString, QByteArray> data;  // entry name -> data
};

// The entries x.txt (deflated text), noise.bin (stored), inner.zip (a
// stored zip of two entries), y.txt (deflated) and empty.txt.
Sample MakeSample(const QString &folder, bool seekable)
{
    Sample sample;
    // The map looks up method and data by name. It sorts its keys, so the order of entries in the
    // archive comes from the list further down instead.
    QMap<QString, QPair<QString, QByteArray>> entries;  // name -> method, data
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "line " + QByteArray::number(i) + " of a text that compresses well\n";
    entries.insert(QStringLiteral("x.txt"), {QStringLiteral("deflate"), text});
    entries.insert(QStringLiteral("noise.bin"), {QStringLiteral("store"), Noise(5000, 7)});
    entries.insert(QStringLiteral("y.txt"), {QStringLiteral("deflate"), text + "the end\n"});
    entries.insert(QStringLiteral("empty.txt"), {QStringLiteral("store"), QByteArray()});

    // The inner zip, stored as it is.
    const QString innerPath = folder + QStringLiteral("/inner-made.zip");
    // The inner zip is built first because its finished bytes become the data of an outer entry.
    QStringList innerSpecs;
    for (const QString &name : {QStringLiteral("inner-a.txt"), QStringLiteral("inner-b.txt")}) {
        const QString file = folder + QStringLiteral("/data/") + name;
        WriteFile(file, "inside the inner zip: " + name.toUtf8() + QByteArray(300, 'i'));
        innerSpecs << name + QStringLiteral("|deflate|") + file;
    }
    // The inner zip is written seekable whatever the outer one is, so its headers carry sizes even
    // in the data descriptor rows.
    Python(QString::fromLatin1(WriteScript), QStringList{innerPath, QStringLiteral("seekable")} + innerSpecs);
    // Storing it leaves its local headers and directory readable inside the outer archive. A
    // search for signatures therefore meets inner-a.txt and inner-b.txt too, and the repair must
    // not take them for outer entries.
    entries.insert(QStringLiteral("inner.zip"), {QStringLiteral("store"), ReadFile(innerPath)});

    QStringList specs;
    // A fixed order: x.txt, noise.bin, inner.zip, y.txt, empty.txt.
    for (const QString &name : {QStringLiteral("x.txt"), QStringLiteral("noise.bin"), QStringLiteral("inner.zip"),
                                QStringLiteral("y.txt"), QStringLiteral("empty.txt")}) {
        const QString file = folder + QStringLiteral("/data/") + name;
        WriteFile(file, entries[name].second);
        // Gives for example "x.txt|deflate|<folder>/data/x.txt". The script splits this into
        // exactly three parts, so neither name nor folder may contain a bar.
        specs << name + u'|' + entries[name].first + u'|' + file;
        sample.data.insert(name, entries[name].second);
    }
    sample.archive = folder + QStringLiteral("/sample.zip");
    Python(QString::fromLatin1(WriteScript),
           QStringList{sample.archive, seekable ? QStringLiteral("seekable") : QStringLiteral("unseekable")} + specs);
    return sample;
}

// What the central directory says of each entry beyond its data, as Python
// reads it: system, attributes, time, extra fields, comment.
const char *FactsScript = R"(
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print('\t'.join([info.filename, str(info.create_system), oct(info.external_attr), repr(info.date_time),
                     info.extra.hex(), info.comment.hex()]))
)";

QStringList DirectoryFacts(const QString &archive)
{
    const RunResult run = Python(QString::fromLatin1(FactsScript), {archive});
    QStringList rows = QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
    // Sorted so that two archives can be compared without regard to the order of their records.
    // The name is the first field, which the tests rely on to find an entry's row.
    rows.sort();
    return rows;
}

// An Info-ZIP archive (zip -r -y) of files with modes 0750 and 0444, a link
// to a file, a link to a folder and a sub-folder, each entry with a comment.
QString MakeUnixArchive(const QString &folder)
{
    const QString tree = folder + QStringLiteral("/tree");
    QDir().mkpath(tree + QStringLiteral("/sub"));
    WriteFile(tree + QStringLiteral("/run.sh"), "#!/bin/sh\necho run\n" + QByteArray(2000, 'r'));
    WriteFile(tree + QStringLiteral("/notes.txt"), QByteArray(3000, 'n'));
    WriteFile(tree + QStringLiteral("/sub/deep.bin"), Noise(4000, 11));
    // Set explicitly, so the modes recorded in the archive do not depend on the umask of whoever
    // runs the test.
    QFile::setPermissions(tree + QStringLiteral("/run.sh"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                 | QFileDevice::ExeGroup);
    QFile::setPermissions(tree + QStringLiteral("/notes.txt"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The link text is the bare relative name, so after extraction elsewhere the link points to
    // the notes.txt next to it and not back into this tree.
    QFile::link(QStringLiteral("notes.txt"), tree + QStringLiteral("/link-to-notes"));
    QFile::link(QStringLiteral("sub"), tree + QStringLiteral("/link-to-sub"));
    const QString archive = folder + QStringLiteral("/unix.zip");
    // Run inside the tree on ".", so names are relative to it, such as sub/deep.bin. With -y the
    // links are stored as links; without it zip would store what they point to.
    Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), archive, QStringLiteral(".")},
        tree);
    // A comment for every entry (zip -c asks for them one by one).
    Python(QStringLiteral("import sys, zipfile\n"
                          "src = zipfile.ZipFile(sys.argv[1])\n"
                          "infos = src.infolist()\n"
                          "data = [src.read(i) for i in infos]\n"
                          "with zipfile.ZipFile(sys.argv[1] + '.new', 'w') as out:\n"
                          "    for i, d in zip(infos, data):\n"
                          "        i.comment = ('about ' + i.filename).encode()\n"
                          "        out.writestr(i, d)\n"),
           {archive});
    // QFile::rename does not replace an existing file, so the old archive has to go before the
    // commented copy can take its name.
    QFile::remove(archive);
    QFile::rename(archive + QStringLiteral(".new"), archive);
    return archive;
}

// An entry's local header and data, stored; `extra` after the name.
QByteArray StoredEntry(const QByteArray &name, const QByteArray &data, uint16_t flags, uint16_t method = 0,
                       const QByteArray &extra = QByteArray(), uint32_t crc = 0, bool crcOfData = true)
{
    QByteArray b("PK\x03\x04", 4);
    const auto put16 = [&](uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    // Low half first, and put16 writes its low byte first, so 0x12345678 comes out as 78 56 34 12.
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    put16(20);
    put16(flags);
    put16(method);
    put16(0x5000);
    put16(0x5a21);
    // With crcOfData false the given value is written as it is, which lets a caller make an entry
    // whose CRC field does not describe its data.
    put32(crcOfData ? ZlibCrc(data) : crc);
    // Compressed and uncompressed size are the same number because the data is written unchanged,
    // whatever method the header names.
    put32(uint32_t(data.size()));
    put32(uint32_t(data.size()));
    put16(uint32_t(name.size()));
    put16(uint32_t(extra.size()));
    // Name, extra field and data must follow the 30 fixed bytes in this order. No directory is
    // added, so a file made of such entries can be recovered from local headers alone.
    return b + name + extra + data;
}

// Pass 12 is the first repair pass and 13 the second. A fresh engine is made per call, so the
// second pass has nothing but the file the first one left. Returns the engine's result code, 0 for
// success.
int RunPass(int pass, const QString &archive)
{
    ZipEngine engine;
    return RunZip(engine, {{pass, true}, {ZipEngine::ReportFlag, true}, {ZipEngine::ZipFile, archive}}, ZipEngine::Add);
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Most tests follow one path:
// build an archive in a temporary folder, damage known bytes, run the first pass and then the
// second, and compare what is left with the data kept from before the damage. Damage is placed by
// arithmetic from an entry's local header, so the names and order of the sample entries must stay
// in step with the offsets.
class TestZipEngineRepair : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and data row, so a missing tool skips the tests
    // instead of failing them.
    void init()
    {
        if (!testsupport::HavePython() || !HaveTool(QStringLiteral("unzip")))
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    void damaged_archives_keep_their_intact_entries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("seekable");  // false: data descriptors
        // Names that may not appear after the repair. A cut inside y.txt also costs empty.txt,
        // which is written after it, while damage to the directory alone costs no entry.
        QTest::addColumn<QStringList>("lost");
        QTest::newRow("central directory lost") << "no-directory" << true << QStringList();
        QTest::newRow("cut in the last entry") << "cut-in-y" << true << QStringList{"y.txt", "empty.txt"};
        QTest::newRow("corrupt deflated entry") << "corrupt-x" << true << QStringList{"x.txt"};
        QTest::newRow("corrupt stored entry") << "corrupt-noise" << true << QStringList{"noise.bin"};
        QTest::newRow("descriptors, directory lost") << "no-directory" << false << QStringList();
        QTest::newRow("descriptors, corrupt stored entry") << "corrupt-noise" << false << QStringList{"noise.bin"};
        QTest::newRow("descriptors, cut in the last entry") << "cut-in-y" << false << QStringList{"y.txt", "empty.txt"};
        QTest::newRow("self-extractor stub before it") << "stub" << true << QStringList();
        QTest::newRow("directory cut in half") << "cut-directory" << true << QStringList();
    }
    void damaged_archives_keep_their_intact_entries()
    {
        QFETCH(QString, damage);
        QFETCH(bool, seekable);
        QFETCH(QStringList, lost);
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), seekable);
        QByteArray zip = ReadFile(sample.archive);
        // The cuts below are measured from this offset. A -1 from a sample that was not written
        // properly would make them meaningless, so the test stops here.
        QVERIFY(CentralDirectory(zip) > 0);
        if (damage == "no-directory") {
            // Drops the directory together with the end record behind it, leaving just the run of
            // local entries.
            zip.truncate(CentralDirectory(zip));
        } else if (damage == "cut-directory") {
            // Cuts halfway through what follows the entries: with the directory at 12000 in a file
            // of 12400 bytes, 12200 remain. The end record is lost as well.
            zip.truncate(CentralDirectory(zip) + (zip.size() - CentralDirectory(zip)) / 2);
        } else if (damage == "cut-in-y") {
            // Header (30) and name (5) take 35 bytes, so 25 bytes of y.txt's compressed data
            // remain.
            zip.truncate(LocalHeader(zip, "y.txt") + 60);
        } else if (damage == "stub") {
            const qsizetype directory = CentralDirectory(zip);
            zip.prepend(QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(500, 's'));
            // The stub is 17 bytes of script plus 500 of filler, 517 in all. The stored offset
            // does not count them, so adding 517 cuts exactly where the directory now begins.
            zip.truncate(directory + 517);
        } else {
            const QByteArray name = damage == "corrupt-x" ? "x.txt" : "noise.bin";
            // Skips the 30 fixed header bytes and the name to land 200 bytes into the data: 235
            // past the header's start for x.txt, 239 for noise.bin.
            const qsizetype at = LocalHeader(zip, name) + 30 + name.size() + 200;
            // XOR with a value other than zero changes the byte whatever it was, so the damage
            // cannot turn out to be none.
            zip[at] = char(zip[at] ^ 0x5A);
        }
        QVERIFY(WriteFile(sample.archive, zip));

        // The order matters: the first pass leaves a clean run of entries, and the second refuses
        // a file that is not one.
        QCOMPARE(RunPass(12, sample.archive), 0);
        QCOMPARE(RunPass(13, sample.archive), 0);

        QMap<QString, QByteArray> expected = sample.data;
        for (const QString &name : lost)
            expected.remove(name);
        // unzip -t decompresses the entries and checks their CRCs. Its exit code is not 0 for mere
        // warnings either, so the structure has to be right as well as the data.
        const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), sample.archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());
        // Every intact entry, its data whole; the inner zip's entries are not the outer zip's.
        QCOMPARE(PythonNames(sample.archive), QStringList(expected.keys()));
        QCOMPARE(PythonRead(sample.archive), expected);
        // Work files named _z... must be gone, hidden ones included.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // What Info-ZIP's zip -FF recovers intact from the same damage, the
    // repair recovers too.
    void recovers_every_entry_that_zip_ff_recovers_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("seekable");
        QTest::newRow("directory lost") << "no-directory" << true;
        QTest::newRow("cut in the last entry") << "cut-in-y" << true;
        QTest::newRow("corrupt entry") << "corrupt-noise" << true;
        QTest::newRow("descriptors, directory lost") << "no-directory" << false;
        QTest::newRow("descriptors, corrupt entry") << "corrupt-noise" << false;
    }
    void recovers_every_entry_that_zip_ff_recovers()
    {
        QFETCH(QString, damage);
        QFETCH(bool, seekable);
        // init() asks just for unzip and Python; zip is a further need of this test.
        if (!HaveTool(QStringLiteral("zip")))
            QSKIP("Info-ZIP zip is needed for the comparison with zip -FF");
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), seekable);
        QByteArray zip = ReadFile(sample.archive);
        if (damage == "no-directory") {
            zip.truncate(CentralDirectory(zip));
        } else if (damage == "cut-in-y") {
            zip.truncate(LocalHeader(zip, "y.txt") + 60);
        } else {
            // 30 header bytes, 9 for the name "noise.bin", then 100 bytes into its stored data.
            const qsizetype at = LocalHeader(zip, "noise.bin") + 30 + 9 + 100;
            zip[at] = char(zip[at] ^ 0x5A);
        }
        QVERIFY(WriteFile(sample.archive, zip));
        const QString fixedByZip = dir.filePath(QStringLiteral("zip-ff.zip"));
        // The "y" on standard input answers the question zip -FF asks about a single-disk archive.
        // With --out the result goes to another file, so the repair below still starts from the
        // damaged one.
        Run(QStringLiteral("zip"), {QStringLiteral("-FF"), sample.archive, QStringLiteral("--out"), fixedByZip},
            dir.path(), "y\n");
        const QMap<QString, QByteArray> byZip = IntactEntries(fixedByZip);
        // With an empty map the loop below would check nothing and the test would pass without
        // having compared anything.
        QVERIFY2(!byZip.isEmpty(), "zip -FF recovered nothing: the comparison would be empty");

        QCOMPARE(RunPass(12, sample.archive), 0);
        QCOMPARE(RunPass(13, sample.archive), 0);
        const QMap<QString, QByteArray> byUs = IntactEntries(sample.archive);
        // Checked in one direction: the repair may recover more than zip -FF, but not less, and
        // the data must be equal.
        for (auto it = byZip.begin(); it != byZip.end(); ++it) {
            QVERIFY2(byUs.contains(it.key()), qPrintable("zip -FF recovers " + it.key() + ", the repair does not"));
            QCOMPARE(byUs.value(it.key()), it.value());
        }
        qInfo("zip -FF recovered %d intact entries, the repair %d", int(byZip.size()), int(byUs.size()));
    }

    // Where the old directory's record of an entry is intact and the entry's
    // data checks, the repaired directory says what it said (modes, links,
    // times, extra fields, comments); only entries whose record is lost fall
    // back to what their local header says.
    void intact_records_keep_what_they_say_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("intact archive") << "none";
        QTest::newRow("one corrupt entry") << "corrupt-deep";
        QTest::newRow("end record lost") << "no-end";
        QTest::newRow("directory cut after two records") << "cut-directory";
    }
    void intact_records_keep_what_they_say()
    {
        QFETCH(QString, damage);
        if (!HaveTool(QStringLiteral("zip")))
            QSKIP("Info-ZIP zip is needed to write the archive");
        QTemporaryDir dir;
        const QString archive = MakeUnixArchive(dir.path());
        // Taken before the damage, as the reference for the rows read after the repair.
        const QStringList before = DirectoryFacts(archive);
        // run.sh, notes.txt, the two links, the folder sub and sub/deep.bin.
        QCOMPARE(before.size(), 6);
        QByteArray zip = ReadFile(archive);
        const qsizetype directory = CentralDirectory(zip);
        QStringList lost;         // entries lost
        QStringList lostRecords;  // entries whose record is lost
        if (damage == "corrupt-deep") {
            // The name takes 12 bytes, 40 more leave room for the extra field after it, and 100
            // lead into the data: 182 bytes from the header's start, well inside the 4000 bytes of
            // noise.
            const qsizetype at = LocalHeader(zip, "sub/deep.bin") + 30 + 12 + 40 + 100;
            zip[at] = char(zip[at] ^ 0x5A);
            lost << QStringLiteral("sub/deep.bin");
        } else if (damage == "no-end") {
            // The records themselves stay whole; what is lost is the end record that says where
            // they begin.
            zip.truncate(zip.lastIndexOf("PK\x05\x06"));
        } else if (damage == "cut-directory") {
            // Starts on the first record, so two searches end on the third: the first two records
            // stay and the cut falls between records.
            qsizetype at = directory;
            for (int i = 0; i < 2; ++i)
                at = zip.indexOf("PK\x01\x02", at + 1);
            // Collects the names before the cut removes them. In a record the name's length is at
            // bytes 28 and 29, low byte first, and the name begins at 46. The uchar casts keep a
            // byte of 0x80 or more from turning negative.
            for (qsizetype r = at; r >= 0; r = zip.indexOf("PK\x01\x02", r + 1))
                lostRecords << QString::fromUtf8(zip.mid(r + 46, uchar(zip[r + 28]) | (uchar(zip[r + 29]) << 8)));
            // Six records less the two kept. Any other count would mean the signature search had
            // met something that is not a record.
            QCOMPARE(lostRecords.size(), 4);
            zip.truncate(at);
        }
        QVERIFY(WriteFile(archive, zip));
        QCOMPARE(RunPass(12, archive), 0);
        QCOMPARE(RunPass(13, archive), 0);
        const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());

        const QStringList after = DirectoryFacts(archive);
        for (const QString &row : before) {
            const QString name = row.section(u'\t', 0, 0);
            if (lost.contains(name))
                continue;
            // Anchored at the start and closed by the tab, so "sub/" does not match the row of
            // "sub/deep.bin". Escaping keeps the dots in names literal, and value(0) gives an
            // empty string when no row matches.
            const QString now = after.filter(QRegularExpression(u'^' + QRegularExpression::escape(name) + u'\t')).value(0);
            QVERIFY2(!now.isEmpty(), qPrintable(name + " is not kept"));
            // The rows must differ here: the entry comment is kept in the directory record and not
            // in the local header, so a repair cannot know it once the record is gone.
            if (lostRecords.contains(name))
                QVERIFY2(now != row, qPrintable(name + ": its record was lost, yet it says what the record said"));
            else
                QCOMPARE(now, row);
        }
        // The loop finds rows that are missing or changed; the count also catches entries that
        // were added.
        QCOMPARE(after.size(), before.size() - lost.size());
        // Modes and link types are held in the directory records, so they can be expected on disk
        // just where no record was lost.
        if (lostRecords.isEmpty()) {
            // Extracted, the modes and links are back.
            const QString out = dir.filePath(QStringLiteral("out"));
            QVERIFY(Run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out}).exitCode == 0);
            // Qt gives one hex digit each to owner, current user, group and others. The test owns
            // the files, so owner and user both read 7, followed by 5 and 0.
            QCOMPARE(int(QFileInfo(out + QStringLiteral("/run.sh")).permissions() & 0x7777), 0x7750);  // 0750
            QVERIFY(QFileInfo(out + QStringLiteral("/link-to-notes")).isSymLink());
            // symLinkTarget gives an absolute path, so the relative link shows up as the notes.txt
            // in the extraction folder.
            QCOMPARE(QFileInfo(out + QStringLiteral("/link-to-notes")).symLinkTarget(), out + QStringLiteral("/notes.txt"));
            QVERIFY(QFileInfo(out + QStringLiteral("/link-to-sub")).isSymLink());
        }
    }

    // An outer entry holding a stored zip, the file cut inside it after the
    // inner zip's first entry: the inner entries are never the outer zip's.
    void cut_inside_an_inner_zip_data()
    {
        QTest::addColumn<bool>("seekable");
        QTest::newRow("sizes in the header") << true;
        QTest::newRow("data descriptors") << false;
    }
    void cut_inside_an_inner_zip()
    {
        QFETCH(bool, seekable);
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), seekable);
        QByteArray zip = ReadFile(sample.archive);
        // Found inside the stored bytes of inner.zip, which is why inner entries can be located in
        // the outer file at all.
        const qsizetype second = LocalHeader(zip, "inner-b.txt");
        QVERIFY(second > LocalHeader(zip, "inner-a.txt"));
        // Keeps ten bytes of inner-b.txt's header. The whole inner-a.txt stands before it and
        // looks like an entry that could be recovered.
        zip.truncate(second + 10);
        QVERIFY(WriteFile(sample.archive, zip));
        QCOMPARE(RunPass(12, sample.archive), 0);
        QCOMPARE(RunPass(13, sample.archive), 0);
        // inner.zip is cut short and y.txt and empty.txt lay behind it, so the two entries before
        // it are all that remains. The names are in sorted order, not archive order.
        QCOMPARE(PythonNames(sample.archive), (QStringList{"noise.bin", "x.txt"}));
        QMap<QString, QByteArray> expected{{"x.txt", sample.data["x.txt"]}, {"noise.bin", sample.data["noise.bin"]}};
        QCOMPARE(PythonRead(sample.archive), expected);
    }

    // Entries whose data checks but that readers refuse (a name flagged
    // UTF-8 that is not, a WinZip AES form no reader knows) are dropped;
    // with nothing else, the repair fails and the file stays as it was.
    void entries_readers_refuse_are_dropped_data()
    {
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<QString>("notice");
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end. "AE" is a literal of its own because a hex escape takes all hex digits that follow,
        // so A and E would be swallowed by \x00.
        const QByteArray aesExtra("\x01\x99\x07\x00\x03\x00" "AE" "\x03\x08\x00", 11);
        // 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue one. The notice therefore
        // shows the replacement character, the bytes EF BF BD, in its place.
        QTest::newRow("name flagged UTF-8 that is not")
            << StoredEntry("\xc3(bad.txt", QByteArray(100, 'b'), 0x0800) << "Dropped \xef\xbf\xbd(bad.txt: name not readable";
        QTest::newRow("AES with an unknown vendor version")
            << StoredEntry("secret.bin", Noise(68, 4), 0x0001, 99, aesExtra, 0, false)
            << "Dropped secret.bin: encryption not supported";
    }
    void entries_readers_refuse_are_dropped()
    {
        QFETCH(QByteArray, refused);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("refused.zip"));
        // First the refused entry alone: nothing else can be kept, so the pass must fail and leave
        // the bytes untouched.
        QVERIFY(WriteFile(archive, refused));
        QCOMPARE(RunPass(12, archive), int(ZR::InvalidStructure));
        QCOMPARE(ReadFile(archive), refused);

        // With a good entry in front the repair has something to keep, so it succeeds and reports
        // the refused one as dropped.
        const QByteArray good = StoredEntry("good.txt", "good data", 0);
        QVERIFY(WriteFile(archive, good + refused));
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        // Both passes are asked for in a single run here, unlike RunPass, which runs one at a
        // time.
        QCOMPARE(RunZip(engine, {{ZipEngine::RepairFirstPass, true}, {ZipEngine::RepairSecondPass, true}, {ZipEngine::ZipFile, archive}}, ZipEngine::Add), 0);
        QVERIFY2(log.itemTexts.contains(notice), qPrintable(log.itemTexts.join('|')));
        QCOMPARE(PythonRead(archive), (QMap<QString, QByteArray>{{"good.txt", "good data"}}));
        // The project's own reader has to accept the repaired archive too, not just Python.
        zipengine::UnzipEngine reader;
        QCOMPARE(RunUnzip(reader, {{zipengine::UnzipEngine::ZipFile, archive}, {zipengine::UnzipEngine::TestOnly, true}},
                          zipengine::UnzipEngine::Extract),
                 0);
    }

    // Repairs killed (kill -9) while they work leave their folders, copies
    // and work files behind; the next repair's folder removes them all,
    // except the folder of a repair still running.
    void killed_repairs_leave_nothing_after_the_next_run()
    {
        QTemporaryDir dir;
        const QString temp = dir.filePath(QStringLiteral("temp"));
        QDir().mkpath(temp);
        // Starts a child process that sets up a repair's folder and files and then waits. Returns
        // its pid even when *ok is false, so the caller can still end it.
        const auto start = [&](bool *ok) -> pid_t {
            int ready[2];
            *ok = pipe(ready) == 0;
            const pid_t child = fork();
            if (child == 0) {
                close(ready[0]);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                // Lives in the child, which is ended by SIGKILL. No destructor runs then, so
                // folder and files stay behind as after a real kill.
                zipengine::RepairFolder folder(temp);
                const QByteArray copy = QFile::encodeName(folder.CopyPath());
                // O_EXCL makes this fail if the path already exists, so the copy is certain to be
                // this child's own. The loop then writes 16 chunks of 64 KiB, 1 MiB in all.
                const int fd = open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                const QByteArray chunk(1 << 16, 'c');
                for (int i = 0; i < 16 && fd >= 0; ++i)
                    (void)!write(fd, chunk.constData(), size_t(chunk.size()));
                // mkstemp writes the chosen name over the X's, so it needs a buffer of its own
                // that can be changed.
                QByteArray work = QFile::encodeName(folder.Path() + QStringLiteral("/_zXXXXXX"));
                const int workFd = mkstemp(work.data());
                (void)!write(workFd, chunk.constData(), size_t(chunk.size()));
                (void)!write(ready[1], folder.Made() ? "y" : "n", 1);
                // Keeps the child from returning into the test runner it was forked from; it stays
                // here until it is killed.
                for (;;)
                    pause();
            }
            // The parent must give up its own write end. If the child died before answering, the
            // read below then sees the end of the pipe instead of waiting forever.
            close(ready[1]);
            char answer = 0;
            *ok = *ok && child > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
            close(ready[0]);
            return child;
        };
        // A child still running when the test fails must not outlive it.
        struct Reaper {
            // Declared after the temporary folder and so destroyed before it: a leftover child is
            // gone by the time its files are removed.
            pid_t pid = -1;
            void Kill()
            {
                // After a failed fork the pid is -1, and kill(-1, ...) would signal every process
                // the user may signal.
                if (pid > 0) {
                    kill(pid, SIGKILL);
                    // Waits until the child has really ended, so the folder listings that follow
                    // are not taken while it is still there.
                    waitpid(pid, nullptr, 0);
                }
                // Makes a second Kill() harmless, as when the destructor follows a direct call;
                // the system may have given the old number to another process.
                pid = -1;
            }
            ~Reaper() { Kill(); }
        } child;
        const auto entries = [&] {
            return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        };
        // From the second round on, each start finds the folder of the killed run before it. If
        // clean-up failed, the count would grow beyond one.
        for (int round = 0; round < 8; ++round) {
            bool ok = false;
            child.pid = start(&ok);
            QVERIFY(ok);
            // The run before this one was killed: its folder went when this one began.
            QCOMPARE(entries().size(), 1);
            child.Kill();
            const QStringList left = entries();
            QCOMPARE(left.size(), 1);
            // The 1 MiB copy and the _z work file, which proves that the kill left something to
            // clean up.
            QCOMPARE(QDir(temp + u'/' + left[0]).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
        bool ok = false;
        child.pid = start(&ok);
        QVERIFY(ok);
        QCOMPARE(entries().size(), 1);
        {
            // The ninth child is alive while this folder is made, so its folder must be spared.
            // Leaving the block destroys this one, which brings the count back to one.
            const zipengine::RepairFolder next(temp);
            QVERIFY(next.Made());
            QCOMPARE(entries().size(), 2);  // the running one's stays
        }
        QCOMPARE(entries().size(), 1);
        child.Kill();
        // Once the child is dead its folder counts as left over, and the call reports the one it
        // removed.
        QCOMPARE(zipengine::RemoveRepairLeftOvers(temp), 1);
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void nothing_to_recover_leaves_the_file_as_it_was()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("junk.zip"));
        // Begins with a local header signature, but what follows is filler, so finding the
        // signature must not be enough to accept an entry.
        const QByteArray junk = QByteArray("PK\x03\x04", 4) + QByteArray(100, 'j') + Noise(2000, 3);
        QVERIFY(WriteFile(archive, junk));
        QCOMPARE(RunPass(12, archive), int(ZR::InvalidStructure));
        QCOMPARE(RunPass(13, archive), int(ZR::InvalidStructure));
        QCOMPARE(ReadFile(archive), junk);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden), QStringList());
        // A file that does not exist has its own result code, distinct from one in which nothing
        // can be recovered.
        QCOMPARE(RunPass(12, dir.filePath(QStringLiteral("missing.zip"))), int(ZR::MissingZip));
    }

    // The second pass alone refuses a file that is not a clean run of entries.
    void second_pass_alone_needs_clean_entries()
    {
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), true);
        QByteArray zip = ReadFile(sample.archive);
        // The same spot as in the zip -FF comparison, 139 bytes from the header's start. The
        // directory stays intact, so the damaged data alone must cause the refusal.
        const qsizetype at = LocalHeader(zip, "noise.bin") + 30 + 9 + 100;
        zip[at] = char(zip[at] ^ 0x5A);
        QVERIFY(WriteFile(sample.archive, zip));
        QCOMPARE(RunPass(13, sample.archive), int(ZR::InvalidStructure));
        QCOMPARE(ReadFile(sample.archive), zip);
    }

    void cancel_leaves_the_file_as_it_was()
    {
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), true);
        QByteArray zip = ReadFile(sample.archive);
        zip.truncate(CentralDirectory(zip));
        QVERIFY(WriteFile(sample.archive, zip));
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        // Cancels at the first chance it is asked, whatever the text or number passed to it.
        log.cancelWhen = [](const QString &, int) { return true; };
        QCOMPARE(RunZip(engine, {{ZipEngine::RepairFirstPass, true}, {ZipEngine::ZipFile, sample.archive}}, ZipEngine::Add), int(ZR::Cancelled));
        // The damaged file must be unchanged byte for byte, and the check after it shows that no
        // work file stays in its folder.
        QCOMPARE(ReadFile(sample.archive), zip);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void notices_name_kept_and_dropped_entries()
    {
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), true);
        QByteArray zip = ReadFile(sample.archive);
        // 30 header bytes, 5 for "x.txt" and 50 into its compressed data.
        const qsizetype at = LocalHeader(zip, "x.txt") + 30 + 5 + 50;
        zip[at] = char(zip[at] ^ 0x5A);
        QVERIFY(WriteFile(sample.archive, zip));
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunZip(engine, {{ZipEngine::RepairFirstPass, true}, {ZipEngine::RepairSecondPass, true}, {ZipEngine::ZipFile, sample.archive}}, ZipEngine::Add), 0);
        QVERIFY2(log.itemTexts.contains("Dropped x.txt: damaged"), qPrintable(log.itemTexts.join('|')));
        QVERIFY2(log.itemTexts.contains("Keeping inner.zip"), qPrintable(log.itemTexts.join('|')));
        // The inner zip is announced as a single entry; a notice for inner-a.txt would mean its
        // contents were taken for outer entries.
        QVERIFY(!log.itemTexts.contains("Keeping inner-a.txt"));
        QVERIFY(log.progressTexts.contains("Repairing sample.zip"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestZipEngineRepair)
#include "test_zipengine_repair.moc"
