// The zip engine's two repair passes on archives damaged in the ways users
// meet: cut off, without their central directory, with one corrupt entry,
// written with data descriptors, holding a stored zip of their own. The
// repaired archive is checked by Info-ZIP and Python, and compared with what
// Info-ZIP's "zip -FF" recovers from the same damage.
#include "EngineRunner.h"
#include "ZipTestSupport.h"
#include "PythonZip.h"

#include "zipengine/ResultCodes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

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

QMap<QString, QByteArray> IntactEntries(const QString &archive)
{
    QMap<QString, QByteArray> entries;
    const RunResult run = Python(QString::fromLatin1(IntactScript), {archive});
    for (const QByteArray &line : run.output.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            entries.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
    }
    return entries;
}

// Offsets in an archive: where each local header begins, and the central directory.
qsizetype LocalHeader(const QByteArray &zip, const QByteArray &name)
{
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 1))
        if (zip.mid(at + 30, name.size()) == name)
            return at;
    return -1;
}
// The outer archive's directory, as its end record gives it (the inner zip
// has a directory of its own before it).
qsizetype CentralDirectory(const QByteArray &zip)
{
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0 || end + 22 > zip.size())
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(zip.constData() + end + 16);
    return qsizetype(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

struct Sample {
    QString archive;
    QMap<QString, QByteArray> data;  // entry name -> data
};

// The entries x.txt (deflated text), noise.bin (stored), inner.zip (a
// stored zip of two entries), y.txt (deflated) and empty.txt.
Sample MakeSample(const QString &folder, bool seekable)
{
    Sample sample;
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
    QStringList innerSpecs;
    for (const QString &name : {QStringLiteral("inner-a.txt"), QStringLiteral("inner-b.txt")}) {
        const QString file = folder + QStringLiteral("/data/") + name;
        WriteFile(file, "inside the inner zip: " + name.toUtf8() + QByteArray(300, 'i'));
        innerSpecs << name + QStringLiteral("|deflate|") + file;
    }
    Python(QString::fromLatin1(WriteScript), QStringList{innerPath, QStringLiteral("seekable")} + innerSpecs);
    entries.insert(QStringLiteral("inner.zip"), {QStringLiteral("store"), ReadFile(innerPath)});

    QStringList specs;
    // A fixed order: x.txt, noise.bin, inner.zip, y.txt, empty.txt.
    for (const QString &name : {QStringLiteral("x.txt"), QStringLiteral("noise.bin"), QStringLiteral("inner.zip"),
                                QStringLiteral("y.txt"), QStringLiteral("empty.txt")}) {
        const QString file = folder + QStringLiteral("/data/") + name;
        WriteFile(file, entries[name].second);
        specs << name + u'|' + entries[name].first + u'|' + file;
        sample.data.insert(name, entries[name].second);
    }
    sample.archive = folder + QStringLiteral("/sample.zip");
    Python(QString::fromLatin1(WriteScript),
           QStringList{sample.archive, seekable ? QStringLiteral("seekable") : QStringLiteral("unseekable")} + specs);
    return sample;
}

int RunPass(int pass, const QString &archive)
{
    ZipEngine engine;
    return RunZip(engine, {{pass, true}, {9, true}, {1, archive}}, ZipEngine::Add);
}

} // namespace

class TestZipEngineRepair : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!testsupport::HavePython() || !HaveTool(QStringLiteral("unzip")))
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    void damaged_archives_keep_their_intact_entries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("seekable");  // false: data descriptors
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
        QVERIFY(CentralDirectory(zip) > 0);
        if (damage == "no-directory") {
            zip.truncate(CentralDirectory(zip));
        } else if (damage == "cut-directory") {
            zip.truncate(CentralDirectory(zip) + (zip.size() - CentralDirectory(zip)) / 2);
        } else if (damage == "cut-in-y") {
            zip.truncate(LocalHeader(zip, "y.txt") + 60);
        } else if (damage == "stub") {
            const qsizetype directory = CentralDirectory(zip);
            zip.prepend(QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(500, 's'));
            zip.truncate(directory + 517);
        } else {
            const QByteArray name = damage == "corrupt-x" ? "x.txt" : "noise.bin";
            const qsizetype at = LocalHeader(zip, name) + 30 + name.size() + 200;
            zip[at] = char(zip[at] ^ 0x5A);
        }
        QVERIFY(WriteFile(sample.archive, zip));

        QCOMPARE(RunPass(12, sample.archive), 0);
        QCOMPARE(RunPass(13, sample.archive), 0);

        QMap<QString, QByteArray> expected = sample.data;
        for (const QString &name : lost)
            expected.remove(name);
        const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), sample.archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());
        // Every intact entry, its data whole; the inner zip's entries are not the outer zip's.
        QCOMPARE(PythonNames(sample.archive), QStringList(expected.keys()));
        QCOMPARE(PythonRead(sample.archive), expected);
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
            const qsizetype at = LocalHeader(zip, "noise.bin") + 30 + 9 + 100;
            zip[at] = char(zip[at] ^ 0x5A);
        }
        QVERIFY(WriteFile(sample.archive, zip));
        const QString fixedByZip = dir.filePath(QStringLiteral("zip-ff.zip"));
        Run(QStringLiteral("zip"), {QStringLiteral("-FF"), sample.archive, QStringLiteral("--out"), fixedByZip},
            dir.path(), "y\n");
        const QMap<QString, QByteArray> byZip = IntactEntries(fixedByZip);
        QVERIFY2(!byZip.isEmpty(), "zip -FF recovered nothing: the comparison would be empty");

        QCOMPARE(RunPass(12, sample.archive), 0);
        QCOMPARE(RunPass(13, sample.archive), 0);
        const QMap<QString, QByteArray> byUs = IntactEntries(sample.archive);
        for (auto it = byZip.begin(); it != byZip.end(); ++it) {
            QVERIFY2(byUs.contains(it.key()), qPrintable("zip -FF recovers " + it.key() + ", the repair does not"));
            QCOMPARE(byUs.value(it.key()), it.value());
        }
        qInfo("zip -FF recovered %d intact entries, the repair %d", int(byZip.size()), int(byUs.size()));
    }

    void nothing_to_recover_leaves_the_file_as_it_was()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("junk.zip"));
        const QByteArray junk = QByteArray("PK\x03\x04", 4) + QByteArray(100, 'j') + Noise(2000, 3);
        QVERIFY(WriteFile(archive, junk));
        QCOMPARE(RunPass(12, archive), int(ZR::InvalidStructure));
        QCOMPARE(RunPass(13, archive), int(ZR::InvalidStructure));
        QCOMPARE(ReadFile(archive), junk);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(RunPass(12, dir.filePath(QStringLiteral("missing.zip"))), int(ZR::MissingZip));
    }

    // The second pass alone refuses a file that is not a clean run of entries.
    void second_pass_alone_needs_clean_entries()
    {
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), true);
        QByteArray zip = ReadFile(sample.archive);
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
        log.cancelWhen = [](const QString &, int) { return true; };
        QCOMPARE(RunZip(engine, {{12, true}, {1, sample.archive}}, ZipEngine::Add), int(ZR::Cancelled));
        QCOMPARE(ReadFile(sample.archive), zip);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void notices_name_kept_and_dropped_entries()
    {
        QTemporaryDir dir;
        const Sample sample = MakeSample(dir.path(), true);
        QByteArray zip = ReadFile(sample.archive);
        const qsizetype at = LocalHeader(zip, "x.txt") + 30 + 5 + 50;
        zip[at] = char(zip[at] ^ 0x5A);
        QVERIFY(WriteFile(sample.archive, zip));
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunZip(engine, {{12, true}, {13, true}, {1, sample.archive}}, ZipEngine::Add), 0);
        QVERIFY2(log.itemTexts.contains("Dropped x.txt: damaged"), qPrintable(log.itemTexts.join('|')));
        QVERIFY2(log.itemTexts.contains("Keeping inner.zip"), qPrintable(log.itemTexts.join('|')));
        QVERIFY(!log.itemTexts.contains("Keeping inner-a.txt"));
        QVERIFY(log.progressTexts.contains("Repairing sample.zip"));
    }
};

QTEST_GUILESS_MAIN(TestZipEngineRepair)
#include "test_zipengine_repair.moc"
