// Spanned writes on real media: a write killed at any moment leaves the old
// set or the new one and the next write removes what the killed one left;
// parts fit on small volumes of several file systems. Both run the engine in
// a child process (this program, started again with a child command): the
// kill is a real SIGKILL, and the volumes are mounted in a mount namespace of
// the child's own, so they vanish with it whatever happens.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"
#include "zipengine/SplitSetCommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;
namespace UR = zipengine::UnzipResult;

namespace {

constexpr int SpanOnly = -32768;  // 32768 as the property keeps it

Properties SpanProperties(const QString &archive, const QString &sources)
{
    return {{ZipEngine::ZipFile, archive},
            {ZipEngine::ItemList, sources + QStringLiteral("/*.*")},
            {ZipEngine::Spanning, SpanOnly}};
}

// --- the child commands -------------------------------------------------------

// kill MEDIUM SOURCES PARTBYTES WHEN: spans the sources onto the medium in
// parts of PARTBYTES and kills itself WHEN ("ask:N" at the question for part
// N, "writing:P" or "spanning:P" once that progress passed P percent).
int KillChild(const QStringList &args)
{
    const QString medium = args[0], sources = args[1], when = args[3];
    const qint64 partSize = args[2].toLongLong();
    const QString kind = when.section(u':', 0, 0);
    const int at = when.section(u':', 1, 1).toInt();
    ZipEngine engine;
    engine.SetSpanMedium({medium, partSize});
    QObject::connect(&engine, &ZipEngine::NextVolumeQuestion, [&](int part, const QString &, bool &) {
        if (kind == QLatin1String("ask") && part == at)
            raise(SIGKILL);
    });
    QObject::connect(&engine, &zipengine::EngineEvents::Progress, [&](const QString &text, int percent) {
        const bool writing = kind == QLatin1String("writing") && text.startsWith(QStringLiteral("Writing "));
        const bool spanning = kind == QLatin1String("spanning") && text.startsWith(QStringLiteral("Spanning "));
        if ((writing || spanning) && percent >= at)
            raise(SIGKILL);
    });
    return RunZip(engine, SpanProperties(medium + QStringLiteral("/Backup.zip"), sources), ZipEngine::Add);
}

// fs MEDIUM SOURCES OUT PARTBYTES: spans the sources onto the (mounted) medium, each
// part filling it; at each next-disk question the parts written are moved
// to OUT, as a user takes out a full disk and puts in an empty one. Prints
// the medium's free bytes before each part and the result. PARTBYTES other
// than 0 claims that room for every part, whatever the medium holds.
int FileSystemChild(const QStringList &args)
{
    const QString medium = args[0], sources = args[1], out = args[2];
    const auto freeBytes = [&] {
        struct statvfs st {};
        return statvfs(QFile::encodeName(medium).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize)
                                                                         : qint64(-1);
    };
    const auto moveParts = [&] {
        for (const QString &name : QDir(medium).entryList(QDir::Files | QDir::Hidden)) {
            QFile::copy(medium + u'/' + name, out + u'/' + name);
            QFile::remove(medium + u'/' + name);
        }
    };
    ZipEngine engine;
    engine.SetSpanMedium({QString(), args[3].toLongLong()});
    std::printf("free %lld\n", freeBytes());
    QObject::connect(&engine, &ZipEngine::NextVolumeQuestion, [&](int, const QString &, bool &) {
        moveParts();
        std::printf("free %lld\n", freeBytes());
    });
    const int code = RunZip(engine, SpanProperties(medium + QStringLiteral("/Backup.zip"), sources), ZipEngine::Add);
    moveParts();
    std::printf("result %d\n", code);
    std::fflush(stdout);
    return 0;
}

// --- helpers of the tests -------------------------------------------------------

struct ChildRun {
    bool finished = false;
    bool killed = false;
    QByteArray output;
};

// Runs this program with a child command, at most 60 s (then killed).
ChildRun RunChild(const QString &program, const QStringList &arguments, const QString &tempFolder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tempFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ChildRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = "timed out";
        return run;
    }
    run.finished = true;
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.output = process.readAll();
    return run;
}

QString Self() { return QCoreApplication::applicationFilePath(); }

// What the unzip engine reads from the set ending in `lastPart` (empty on failure).
QMap<QString, QByteArray> EngineRead(const QString &lastPart, const QString &out)
{
    UnzipEngine unzip;
    QDir(out).removeRecursively();
    if (RunUnzip(unzip, {{UnzipEngine::ZipFile, lastPart}, {UnzipEngine::Destination, out}}, UnzipEngine::Extract)
        != UR::Ok)
        return {};
    return TreeContents(out);
}

bool SevenZipTests(const QString &lastPart)
{
    if (!HaveTool(QStringLiteral("7zz")))
        return true;
    const RunResult test = Run(QStringLiteral("7zz"), {QStringLiteral("t"), lastPart});
    return test.exitCode == 0 && test.output.contains("Everything is Ok");
}

// Makes the temporary folder of this process `folder` while it lives.
struct TempFolderScope {
    QByteArray saved = qgetenv("TMPDIR");
    explicit TempFolderScope(const QString &folder) { qputenv("TMPDIR", QFile::encodeName(folder)); }
    ~TempFolderScope()
    {
        if (saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
    }
};

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList SetNames(int parts)
{
    QStringList names;
    for (int i = 1; i < parts; ++i)
        names << QStringLiteral("Backup.z%1").arg(i, 2, 10, QChar(u'0'));
    return names << QStringLiteral("Backup.zip");
}

bool IsRoot() { return geteuid() == 0; }

} // namespace

class TestZipEngineSpanMedia : public QObject {
    Q_OBJECT

private slots:
    void a_killed_write_leaves_the_old_set_or_the_new_one_data();
    void a_killed_write_leaves_the_old_set_or_the_new_one();
    void a_put_in_place_cut_short_is_completed_later();
    void parts_fit_on_small_file_systems_data();
    void parts_fit_on_small_file_systems();
};

void TestZipEngineSpanMedia::a_killed_write_leaves_the_old_set_or_the_new_one_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<qint64>("oldPartSize");
    QTest::newRow("while the new archive is built") << QStringLiteral("writing:50") << qint64(40 * 1024);
    QTest::newRow("inside the second part") << QStringLiteral("spanning:45") << qint64(40 * 1024);
    QTest::newRow("asked for the third part") << QStringLiteral("ask:3") << qint64(40 * 1024);
    QTest::newRow("asked for the last part, over a set of more parts") << QStringLiteral("ask:4")
                                                                       << qint64(16 * 1024);
    QTest::newRow("asked for the second part, over one archive") << QStringLiteral("ask:2") << qint64(4 << 20);
}

void TestZipEngineSpanMedia::a_killed_write_leaves_the_old_set_or_the_new_one()
{
    QFETCH(QString, when);
    QFETCH(qint64, oldPartSize);
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("medium"));
    const QString temp = dir.filePath(QStringLiteral("tmp")), lastPart = medium + QStringLiteral("/Backup.zip");
    QDir().mkpath(sources);
    QDir().mkpath(medium);
    QDir().mkpath(temp);
    const TempFolderScope tempScope(temp);
    QMap<QString, QByteArray> oldFiles{{QStringLiteral("a.bin"), Noise(90'000, 1)},
                                       {QStringLiteral("b.txt"), QByteArray("old text\n").repeated(3000)}};
    for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
        WriteFile(sources + u'/' + it.key(), it.value());
    {
        ZipEngine engine;
        engine.SetSpanMedium({medium, oldPartSize});
        QCOMPARE(RunZip(engine, SpanProperties(lastPart, sources), ZipEngine::Add), int(ZR::Ok));
    }
    const QStringList oldSet = Entries(medium);
    QMap<QString, QByteArray> newFiles = oldFiles;
    newFiles.insert(QStringLiteral("a.bin"), Noise(95'000, 2));
    newFiles.insert(QStringLiteral("c.bin"), Noise(60'000, 3));
    for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
        WriteFile(sources + u'/' + it.key(), it.value());

    const ChildRun child = RunChild(Self(), {QStringLiteral("kill"), medium, sources, QString::number(40 * 1024), when}, temp);
    QVERIFY2(child.finished && child.killed, child.output.constData());

    // The old set whole, as it was: the new one is not in place yet.
    QCOMPARE(Entries(medium).filter(QRegularExpression(QStringLiteral("^Backup\\."))), oldSet);
    QVERIFY2(EngineRead(lastPart, dir.filePath(QStringLiteral("after kill"))) == oldFiles, "the old set does not read");
    QVERIFY(SevenZipTests(lastPart));

    // The next write does the work and leaves nothing behind, on the medium
    // or in the temporary folder.
    ZipEngine engine;
    engine.SetSpanMedium({medium, 40 * 1024});
    QCOMPARE(RunZip(engine, SpanProperties(lastPart, sources), ZipEngine::Add), int(ZR::Ok));
    const QStringList now = Entries(medium);
    QCOMPARE(now, SetNames(int(now.size())));
    QVERIFY(now.size() > 3);
    QCOMPARE(Entries(temp), QStringList());
    QVERIFY2(EngineRead(lastPart, dir.filePath(QStringLiteral("after next"))) == newFiles, "the new set does not read");
    QVERIFY(SevenZipTests(lastPart));
}

void TestZipEngineSpanMedia::a_put_in_place_cut_short_is_completed_later()
{
    // The renames of a new set over the old one stop at a part name that is
    // taken by a folder: the renames done and those to do are in the journal,
    // and once the folder is gone the next look completes the set.
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("medium"));
    const QString lastPart = medium + QStringLiteral("/Backup.zip");
    QDir().mkpath(sources);
    QDir().mkpath(medium);
    WriteFile(sources + QStringLiteral("/a.bin"), Noise(150'000, 4));
    ZipEngine engine;
    engine.SetSpanMedium({medium, 40 * 1024});
    QCOMPARE(RunZip(engine, SpanProperties(lastPart, sources), ZipEngine::Add), int(ZR::Ok));
    QCOMPARE(Entries(medium), SetNames(4));
    const QMap<QString, QByteArray> files{{QStringLiteral("a.bin"), Noise(200'000, 5)}};
    WriteFile(sources + QStringLiteral("/a.bin"), files.first());
    QVERIFY(QDir().mkpath(medium + QStringLiteral("/Backup.z04/in the way")));

    // The part cannot be put where a folder holds its name.
    QCOMPARE(RunZip(engine, SpanProperties(lastPart, sources), ZipEngine::Add), int(ZR::CannotCreateOutput));
    QVERIFY(QFileInfo::exists(medium + QStringLiteral("/.kw-span-commit")));
    QVERIFY(!QDir(medium).entryList({QStringLiteral("_z*")}, QDir::Files).isEmpty());

    QVERIFY(QDir(medium + QStringLiteral("/Backup.z04")).removeRecursively());
    QVERIFY(zipengine::FinishSplitSetCommit(medium));
    const QStringList now = Entries(medium);
    QCOMPARE(now, SetNames(int(now.size())));
    QVERIFY2(EngineRead(lastPart, dir.filePath(QStringLiteral("read"))) == files, "the new set does not read");
    QVERIFY(SevenZipTests(lastPart));
}

void TestZipEngineSpanMedia::parts_fit_on_small_file_systems_data()
{
    QTest::addColumn<QString>("type");
    // No blocks kept for root ("-m 0"): the test may run as root, which could
    // write into them and so hide a part that does not fit.
    QTest::addColumn<QStringList>("mkfs");  // empty: no image (tmpfs)
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<qint64>("claimedRoom");  // 0: what the medium has
    QTest::newRow("tmpfs 1.44 MB") << QStringLiteral("tmpfs") << QStringList() << 1440 << qint64(0);
    // The medium is full before the room claimed: each part is cut there
    // (also the first, meant to hold the whole archive).
    QTest::newRow("tmpfs 1.44 MB, more room claimed") << QStringLiteral("tmpfs") << QStringList() << 1440
                                                      << qint64(8 << 20);
    QTest::newRow("ext2 1 KB blocks 1.44 MB")
        << QStringLiteral("ext2") << QStringList{QStringLiteral("mkfs.ext2"), QStringLiteral("-q"), QStringLiteral("-F"),
                                                 QStringLiteral("-m"), QStringLiteral("0"), QStringLiteral("-b"), QStringLiteral("1024")}
        << 1440 << qint64(0);
    QTest::newRow("ext3 8 MB")
        << QStringLiteral("ext3") << QStringList{QStringLiteral("mkfs.ext3"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0")}
        << 8192 << qint64(0);
    QTest::newRow("ext4 8 MB")
        << QStringLiteral("ext4") << QStringList{QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0")}
        << 8192 << qint64(0);
    QTest::newRow("vfat 1.44 MB") << QStringLiteral("vfat") << QStringList{QStringLiteral("mkfs.vfat")} << 1440
                                  << qint64(0);
}

void TestZipEngineSpanMedia::parts_fit_on_small_file_systems()
{
    QFETCH(QString, type);
    QFETCH(QStringList, mkfs);
    QFETCH(int, kilobytes);
    QFETCH(qint64, claimedRoom);
    if (!HaveTool(QStringLiteral("unshare")) || !HaveTool(QStringLiteral("mount")))
        QSKIP("unshare and mount are needed for a volume of the test's own");
    if (!mkfs.isEmpty() && !IsRoot())
        QSKIP("a loop mount of an image needs root");
    if (!mkfs.isEmpty() && !HaveTool(mkfs.first()))
        QSKIP(qPrintable(mkfs.first() + QStringLiteral(" is needed")));
    if (mkfs.isEmpty() && !IsRoot() && Run(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}).exitCode != 0)
        QSKIP("no user namespaces here to mount a tmpfs without root");

    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("medium"));
    const QString out = dir.filePath(QStringLiteral("out")), temp = dir.filePath(QStringLiteral("tmp"));
    for (const QString &folder : {sources, medium, out, temp})
        QDir().mkpath(folder);
    // About two and a half times the volume, none of it compressible.
    QMap<QString, QByteArray> files;
    const qint64 total = qint64(kilobytes) * 1024 * 5 / 2;
    for (int i = 0; qint64(i) * 300'000 < total; ++i)
        files.insert(QStringLiteral("noise%1.bin").arg(i), Noise(std::min<qint64>(300'000, total - qint64(i) * 300'000), quint32(i + 5)));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        WriteFile(sources + u'/' + it.key(), it.value());

    QString mount;
    if (mkfs.isEmpty()) {
        mount = QStringLiteral("mount -t tmpfs -o size=%1k kwspan \"$1\"").arg(kilobytes);
    } else {
        const QString image = dir.filePath(QStringLiteral("volume.img"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(kilobytes) * 1024));
        file.close();
        const RunResult made = Run(mkfs.first(), mkfs.mid(1) << image);
        QVERIFY2(made.exitCode == 0, made.output.constData());
        mount = QStringLiteral("mount -o loop %1 \"%2\" \"$1\"").arg(type == QLatin1String("vfat") ? QStringLiteral("-t vfat") : QString(), image);
    }
    // The mount lives in the child's mount namespace only: it goes (and its
    // loop device is released) when the child ends, however it ends.
    const QStringList arguments{IsRoot() ? QStringLiteral("-m") : QStringLiteral("-rm"), QStringLiteral("sh"),
                                QStringLiteral("-c"), mount + QStringLiteral(" && exec \"$0\" fs \"$@\""),
                                Self(), medium, sources, out, QString::number(claimedRoom)};
    const ChildRun child = RunChild(QStringLiteral("unshare"), arguments, temp);
    QVERIFY2(child.finished && !child.killed, child.output.constData());
    if (child.output.contains("mount:") || child.output.contains("unshare:"))
        QSKIP(qPrintable(QStringLiteral("the volume cannot be mounted here: ") + QString::fromUtf8(child.output).trimmed()));
    QVERIFY2(child.output.contains("result 0\n"), child.output.constData());

    // Every part but the last fills what its empty volume had free, nearly.
    QList<qint64> free;
    for (const QByteArray &line : child.output.split('\n'))
        if (line.startsWith("free "))
            free << line.mid(5).toLongLong();
    const QStringList parts = Entries(out);
    QVERIFY2(parts.size() >= 3, qPrintable(parts.join(u' ')));
    QCOMPARE(parts, SetNames(int(parts.size())));
    QCOMPARE(free.size(), parts.size());
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const qint64 size = QFileInfo(out + u'/' + parts[i]).size();
        QVERIFY2(size <= free[i] && size >= free[i] * 95 / 100,
                 qPrintable(QStringLiteral("%1: %2 of %3 free").arg(parts[i]).arg(size).arg(free[i])));
    }
    QVERIFY2(EngineRead(out + QStringLiteral("/Backup.zip"), dir.filePath(QStringLiteral("read"))) == files,
             "the set does not read");
    QVERIFY(SevenZipTests(out + QStringLiteral("/Backup.zip")));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("kill"))
        return KillChild(args.mid(1));
    if (args.size() == 5 && args[0] == QLatin1String("fs"))
        return FileSystemChild(args.mid(1));
    TestZipEngineSpanMedia test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_zipengine_span_media.moc"
