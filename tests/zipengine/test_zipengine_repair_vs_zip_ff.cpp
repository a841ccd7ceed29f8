// The repair side by side with Info-ZIP's "zip -FF" on the same damage:
// every entry that zip -FF recovers intact (its data reads back and checks),
// the repair recovers too, with the same bytes and the same Unix mode (so a
// link stays a link). Kinds of damage: an intact archive with modes and
// links, its directory lost, its end record lost, its directory cut, cut in
// an entry, a corrupt deflated and a corrupt stored entry, a stub put before
// it, bytes put between two entries, an inner zip cut inside its data, data
// descriptors with the directory lost or an entry corrupt, and split sets of
// zip -s (whole, and with an entry corrupt). Each row's figures are printed.
#include "EngineRunner.h"
#include "ZipTestSupport.h"
#include "PythonZip.h"

#include "zipengine/RepairSplitSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;
using zipengine::ZipEngine;

namespace {

// Name -> "mode data-hex" of each entry whose data Python reads intact; the
// mode is the Unix one where the entry has one, "-" otherwise. Extra fields
// are not decoded: zip -FF writes malformed ones into its directory, which
// Python would refuse as a whole (no Zip64 value is needed here).
const char *IntactScript = R"(
import sys, zipfile
zipfile.ZipInfo._decodeExtra = lambda self, *args: None
try:
    z = zipfile.ZipFile(sys.argv[1])
except Exception:
    sys.exit(0)
for info in z.infolist():
    try:
        data = z.read(info)
    except Exception:
        continue
    mode = oct(info.external_attr >> 16) if info.create_system == 3 and info.external_attr >> 16 else '-'
    print(info.filename + '\t' + mode + ' ' + data.hex())
)";

QMap<QString, QString> Intact(const QString &archive)
{
    QMap<QString, QString> entries;
    const RunResult run = Python(QString::fromLatin1(IntactScript), {archive});
    for (const QByteArray &line : run.output.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            entries.insert(QString::fromUtf8(line.left(tab)), QString::fromLatin1(line.mid(tab + 1)));
    }
    return entries;
}

// Writes a Python archive; `seekable` false streams it, with data descriptors.
const char *PythonWriteScript = R"(
import sys, zipfile, io
path, seekable = sys.argv[1], sys.argv[2] == 'seekable'
class Stream(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open(path, 'wb') as raw:
    with zipfile.ZipFile(raw if seekable else Stream(raw), 'w') as z:
        for spec in sys.argv[3:]:
            name, method, source = spec.split('|')
            info = zipfile.ZipInfo(name, (2021, 3, 4, 5, 6, 8))
            info.external_attr = 0o100640 << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_STORED if method == 'store' else zipfile.ZIP_DEFLATED
            with z.open(info, 'w') as entry, open(source, 'rb') as data:
                entry.write(data.read())
)";

int U16(const QByteArray &b, qsizetype at) { return int(uchar(b[at])) | (int(uchar(b[at + 1])) << 8); }
qsizetype DataOf(const QByteArray &zip, const QByteArray &name)
{
    const qsizetype at = LocalHeader(zip, name);
    return at < 0 ? -1 : at + 30 + U16(zip, at + 26) + U16(zip, at + 28);
}
qsizetype Directory(const QByteArray &zip)
{
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    const auto *p = reinterpret_cast<const uchar *>(zip.constData() + end + 16);
    return qsizetype(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

// Info-ZIP's archive of a tree with modes 0750, 0444, 0640, links to a file
// and to a folder, a sub-folder, text (deflated), noise (stored) and a zip
// stored inside it.
QString MakeUnixArchive(const QString &folder)
{
    const QString tree = folder + QStringLiteral("/tree");
    QDir().mkpath(tree + QStringLiteral("/sub"));
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "line " + QByteArray::number(i) + " of a text that compresses\n";
    WriteFile(tree + QStringLiteral("/run.sh"), "#!/bin/sh\n" + text);
    WriteFile(tree + QStringLiteral("/notes.txt"), text + "notes\n");
    WriteFile(tree + QStringLiteral("/sub/noise.bin"), Noise(6000, 21));
    WriteFile(tree + QStringLiteral("/sub/later.txt"), text + "later\n");
    WriteFile(tree + QStringLiteral("/inner-a.txt"), "inner a " + text);
    WriteFile(tree + QStringLiteral("/inner-b.txt"), "inner b " + text);
    Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("inner.zip"), QStringLiteral("inner-a.txt"),
                                QStringLiteral("inner-b.txt")},
        tree);
    QFile::remove(tree + QStringLiteral("/inner-a.txt"));
    QFile::remove(tree + QStringLiteral("/inner-b.txt"));
    QFile::setPermissions(tree + QStringLiteral("/run.sh"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                 | QFileDevice::ExeGroup);
    QFile::setPermissions(tree + QStringLiteral("/notes.txt"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::link(QStringLiteral("notes.txt"), tree + QStringLiteral("/link-to-notes"));
    QFile::link(QStringLiteral("sub"), tree + QStringLiteral("/link-to-sub"));
    const QString archive = folder + QStringLiteral("/damaged.zip");
    // zip stores .zip files as they are; the order is fixed.
    QStringList names{QStringLiteral("run.sh"), QStringLiteral("notes.txt"), QStringLiteral("link-to-notes"),
                      QStringLiteral("link-to-sub"), QStringLiteral("inner.zip"), QStringLiteral("sub/"),
                      QStringLiteral("sub/noise.bin"), QStringLiteral("sub/later.txt")};
    Run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-y"), archive} + names, tree);
    return archive;
}

QString MakePythonArchive(const QString &folder)
{
    QStringList specs;
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "row " + QByteArray::number(i) + " of a text\n";
    const QMap<QString, QPair<QString, QByteArray>> entries{{"a.txt", {"deflate", text}},
                                                            {"b.bin", {"store", Noise(5000, 3)}},
                                                            {"c.txt", {"deflate", text + "c"}},
                                                            {"d.bin", {"store", Noise(700, 4)}}};
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString file = folder + QStringLiteral("/src-") + it.key();
        WriteFile(file, it.value().second);
        specs << it.key() + u'|' + it.value().first + u'|' + file;
    }
    const QString archive = folder + QStringLiteral("/damaged.zip");
    Python(QString::fromLatin1(PythonWriteScript), QStringList{archive, QStringLiteral("unseekable")} + specs);
    return archive;
}

// A split set of zip -s 64k with seven entries; the last part's path.
QString MakeSplitSet(const QString &folder)
{
    const QString tree = folder + QStringLiteral("/split");
    QDir().mkpath(tree);
    for (int i = 0; i < 7; ++i)
        WriteFile(tree + QStringLiteral("/part%1.bin").arg(i), Noise(20000, quint32(40 + i)));
    QFile::setPermissions(tree + QStringLiteral("/part3.bin"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QString archive = folder + QStringLiteral("/damaged.zip");
    Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"),
                                archive, QStringLiteral(".")},
        tree);
    return archive;
}

// The repair as Kestrow runs it, on a copy: a split set joined first.
QString RepairCopy(const QString &archive, const QString &folder)
{
    const QString copy = folder + QStringLiteral("/~VNKWFIX.ZIP");
    const zipengine::SplitSetParts set = zipengine::FindSplitSetParts(archive);
    if (set.isSplit) {
        if (zipengine::JoinPartsForRepair(set.parts, copy) != 0)
            return QString();
    } else if (!QFile::copy(archive, copy)) {
        return QString();
    }
    for (int pass : {12, 13}) {
        ZipEngine engine;
        RunZip(engine, {{pass, true}, {ZipEngine::ReportFlag, true}, {ZipEngine::ZipFile, copy}}, ZipEngine::Add);
    }
    return copy;
}

} // namespace

class TestZipEngineRepairVsZipFF : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!testsupport::HavePython() || !HaveTool(QStringLiteral("zip")))
            QSKIP("python3 and Info-ZIP zip are needed for the comparison");
    }

    void recovers_what_zip_ff_recovers_data()
    {
        QTest::addColumn<QString>("source");  // unix, python (data descriptors), split
        QTest::addColumn<QString>("damage");
        QTest::newRow("intact, modes and links") << "unix" << "none";
        QTest::newRow("directory lost") << "unix" << "no-directory";
        QTest::newRow("end record lost") << "unix" << "no-end";
        QTest::newRow("directory cut in half") << "unix" << "cut-directory";
        QTest::newRow("cut in an entry") << "unix" << "cut-in-later";
        QTest::newRow("corrupt deflated entry") << "unix" << "corrupt-notes";
        QTest::newRow("corrupt stored entry") << "unix" << "corrupt-noise";
        QTest::newRow("stub before it") << "unix" << "stub";
        QTest::newRow("bytes between entries") << "unix" << "insert";
        QTest::newRow("inner zip cut inside") << "unix" << "cut-in-inner";
        QTest::newRow("descriptors, directory lost") << "python" << "no-directory";
        QTest::newRow("descriptors, corrupt stored entry") << "python" << "corrupt-b";
        QTest::newRow("split set, intact") << "split" << "none";
        QTest::newRow("split set, entry corrupt") << "split" << "corrupt-part";
    }
    void recovers_what_zip_ff_recovers()
    {
        QFETCH(QString, source);
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString archive = source == "unix"     ? MakeUnixArchive(dir.path())
                                : source == "python" ? MakePythonArchive(dir.path())
                                                     : MakeSplitSet(dir.path());
        QVERIFY(QFileInfo::exists(archive));
        QString damagedFile = archive;
        QByteArray zip = ReadFile(archive);
        if (damage == "no-directory") {
            zip.truncate(Directory(zip));
        } else if (damage == "no-end") {
            zip.truncate(zip.lastIndexOf("PK\x05\x06"));
        } else if (damage == "cut-directory") {
            zip.truncate(Directory(zip) + (zip.size() - Directory(zip)) / 2);
        } else if (damage == "cut-in-later") {
            zip.truncate(DataOf(zip, "sub/later.txt") + 100);
        } else if (damage == "cut-in-inner") {
            zip.truncate(LocalHeader(zip, "inner-b.txt") + 10);
        } else if (damage.startsWith("corrupt-") && source != "split") {
            const QByteArray name = damage == "corrupt-notes" ? "notes.txt"
                                    : damage == "corrupt-noise" ? "sub/noise.bin"
                                                                : "b.bin";
            const qsizetype at = DataOf(zip, name) + 150;
            zip[at] = char(zip[at] ^ 0x5A);
        } else if (damage == "stub") {
            zip.prepend(QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(300, 's'));
        } else if (damage == "insert") {
            const qsizetype at = LocalHeader(zip, "inner.zip");
            zip.insert(at, QByteArray(333, 'g'));
        } else if (damage == "corrupt-part") {
            damagedFile = dir.filePath(QStringLiteral("damaged.z01"));
            QByteArray part = ReadFile(damagedFile);
            const qsizetype second = part.indexOf("PK\x03\x04", part.indexOf("PK\x03\x04") + 1);
            QVERIFY(second > 0);
            const qsizetype at = second + 30 + U16(part, second + 26) + U16(part, second + 28) + 700;
            part[at] = char(part[at] ^ 0x5A);
            QVERIFY(WriteFile(damagedFile, part));
        }
        if (damagedFile == archive)
            QVERIFY(WriteFile(archive, zip));

        const QString byZip = dir.filePath(QStringLiteral("by-zip-ff.zip"));
        Run(QStringLiteral("zip"), {QStringLiteral("-FF"), archive, QStringLiteral("--out"), byZip}, dir.path(),
            "y\ny\ny\n");
        const QMap<QString, QString> fromZip = Intact(byZip);
        QVERIFY2(!fromZip.isEmpty(), "zip -FF recovered nothing: the row compares nothing");

        const QString work = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        const QString repaired = RepairCopy(archive, work);
        QVERIFY(!repaired.isEmpty());
        const QMap<QString, QString> fromUs = Intact(repaired);
        int same = 0;
        QStringList missing, differing;
        for (auto it = fromZip.begin(); it != fromZip.end(); ++it) {
            if (!fromUs.contains(it.key()))
                missing << it.key();
            else if (fromUs.value(it.key()) != it.value())
                differing << it.key() + u' ' + it.value().section(u' ', 0, 0) + u'/'
                                 + fromUs.value(it.key()).section(u' ', 0, 0);
            else
                ++same;
        }
        // Entries the repair recovers beyond zip -FF must be the archive's own
        // (never an inner zip's).
        QStringList extra;
        for (auto it = fromUs.begin(); it != fromUs.end(); ++it)
            if (!fromZip.contains(it.key()))
                extra << it.key();
        qInfo("| %s | zip -FF %d intact | repair %d intact | %d the same bytes and mode | beyond zip -FF: %s |",
              QTest::currentDataTag(), int(fromZip.size()), int(fromUs.size()), same, qPrintable(extra.join(u',')));
        QVERIFY2(missing.isEmpty(), qPrintable("zip -FF recovers, the repair does not: " + missing.join(u',')));
        QVERIFY2(differing.isEmpty(), qPrintable("other bytes or mode (zip -FF/repair): " + differing.join(u',')));
        for (const QString &name : extra)
            QVERIFY2(!name.startsWith(QStringLiteral("inner-")), qPrintable(name + " is an inner zip's entry"));
        // Cut inside the inner zip: the outer entries before it, nothing of the inner one.
        if (damage == "cut-in-inner")
            QCOMPARE(fromUs.keys(), (QStringList{"link-to-notes", "link-to-sub", "notes.txt", "run.sh"}));
    }
};

QTEST_GUILESS_MAIN(TestZipEngineRepairVsZipFF)
#include "test_zipengine_repair_vs_zip_ff.moc"
