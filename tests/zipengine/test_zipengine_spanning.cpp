// Spanned archives: the zip engine writes a split set onto a scratch folder
// that stands for the removable medium, with a tiny part size; Info-ZIP
// joins it back (`zip -s 0`), 7-Zip tests it, and the unzip engine reads it
// from its last part.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/Spanning.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;
namespace UR = zipengine::UnzipResult;

namespace {

// Bit 15 alone, in the signed 16-bit form: 32768 - 65536 = -32768. Written as a positive 32768 it
// would not be the number the property holds.
constexpr int SpanOnly = -32768;  // 32768 as the property keeps it
// 1792 is 256 + 512 + 1024. None of these bits overlaps the spanning bit, so adding sets them
// beside it: the low 16 bits are 0x8700.
constexpr int SpanAndWipe = -32768 + 1792;

// Source files that need several small parts: random data does not shrink.
QMap<QString, QByteArray> MakeSources(const QString &folder)
{
    QDir().mkpath(folder);
    // The two noise files, 153,000 bytes together, set the size of the archive; the 52,000 bytes
    // of text deflate to very little. The empty file and the name with a blank are there as edge
    // cases. A QMap keeps its keys sorted, so the order here does not matter.
    QMap<QString, QByteArray> files{
        {QStringLiteral("noise.bin"), Noise(150'000, 7)},
        {QStringLiteral("text.txt"), QByteArray("line of text\n").repeated(4000)},
        {QStringLiteral("empty.dat"), QByteArray()},
        {QStringLiteral("small noise.bin"), Noise(3'000, 9)},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        WriteFile(folder + u'/' + it.key(), it.value());
    // The caller keeps this map as the expected content: its keys are paths relative to the
    // folder, the same form in which TreeContents reports an extracted tree.
    return files;
}

// Runs one Add of the whole source folder onto the medium and returns the engine's result code.
// The medium is set on the engine itself, not through a property, and on each call, so a test can
// use one engine for several runs.
int SpanZip(ZipEngine &engine, const QString &medium, qint64 partSize, const QString &sources, int bits = SpanOnly,
            const Properties &more = {})
{
    engine.SetSpanMedium({medium, partSize});
    // Each source name has a dot, so the mask *.* takes in all of them.
    Properties properties{{ZipEngine::ZipFile, medium + QStringLiteral("/Backup.zip")},
                          {ZipEngine::ItemList, sources + QStringLiteral("/*.*")},
                          {ZipEngine::Spanning, bits}};
    // Extra rows such as MoveFiles go behind the three basic ones; the basic rows are not looked
    // up or replaced.
    properties += more;
    return RunZip(engine, properties, ZipEngine::Add);
}

// Sorted by name, so the numbered parts come first and Backup.zip last: a digit sorts before the
// letter i, hence z01, z02, zip. Gives bare names without the folder, and an empty list when there
// is no set.
QStringList Parts(const QString &medium) { return QDir(medium).entryList({QStringLiteral("Backup.*")}, QDir::Files, QDir::Name); }

// Working files are known by their _z prefix. The tests expect none of them after a success, a
// cancel or a refusal.
QStringList WorkFiles(const QString &medium) { return QDir(medium).entryList({QStringLiteral("_z*")}, QDir::Files | QDir::Hidden); }

} // namespace

// Qt Test calls the private slots one after another and runs a slot once per row of its _data
// partner. Each test builds its own temporary folder, with the sources in src and the medium in
// floppy, so no test depends on another. The usual path is MakeSources, then SpanZip, then a look
// at the medium through Parts and WorkFiles, then an extraction whose TreeContents must equal the
// map from MakeSources. The process environment is the only thing shared, and the test that
// changes it puts it back.
class TestZipEngineSpanning : public QObject {
    Q_OBJECT

private slots:
    void split_set_joins_back_data();
    void split_set_joins_back();
    void unzip_engine_reads_the_set_from_its_last_part();
    void info_zip_split_sets_are_read_data();
    void info_zip_split_sets_are_read();
    void a_missing_part_is_reported();
    void next_medium_is_asked_for_each_part();
    void cancel_at_the_next_medium_leaves_no_parts();
    void moved_files_go_only_after_the_last_part();
    void an_existing_archive_is_added_to();
    void wipe_deletes_the_medium_but_not_the_set();
    void refusals_data();
    void refusals();
};

// The part sizes are picked around the size of the archive: 155 KB over 16 KB gives about ten
// parts, over 100 KB two, and 4 MB holds all of it.
void TestZipEngineSpanning::split_set_joins_back_data()
{
    // QFETCH needs the very type named here, which is why the rows cast their sizes to qint64
    // instead of passing plain int numbers.
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<bool>("infoZipJoins");
    // The archive is about 155 KB. Info-ZIP 3.0's `zip -s 0` miscopies an
    // entry that runs over three or more parts (its own split sets too), so
    // it joins only the sets whose entries span two parts at most; 7-Zip
    // extracts every set.
    QTest::newRow("many tiny parts") << qint64(16 * 1024) << false;
    // The large noise entry of 150,000 bytes cannot fit in 102,400, so it must cross into a second
    // part, while the whole set stays below 204,800.
    QTest::newRow("two parts") << qint64(100 * 1024) << true;
    QTest::newRow("one part: an ordinary archive") << qint64(4 * 1024 * 1024) << true;
}

// Checks the names and sizes of the parts first and their content afterwards, by programs other
// than the engine that wrote them. The engine's own reader has a test of its own.
void TestZipEngineSpanning::split_set_joins_back()
{
    QFETCH(qint64, partSize);
    QFETCH(bool, infoZipJoins);
    if (!HaveTool(QStringLiteral("zip")) || !HaveTool(QStringLiteral("unzip")) || !HaveTool(QStringLiteral("7zz")))
        QSKIP("Info-ZIP zip and unzip and 7-Zip are needed");
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    const QMap<QString, QByteArray> files = MakeSources(sources);

    ZipEngine engine;
    QCOMPARE(SpanZip(engine, medium, partSize, sources), int(ZR::Ok));

    // Backup.z01, Backup.z02, ... then Backup.zip; every part but the last
    // filled up to the room of its medium, short only of a header that
    // would not fit.
    const QStringList parts = Parts(medium);
    // Must come before parts.last(), which may not be called on an empty list.
    QVERIFY(!parts.isEmpty());
    QCOMPARE(parts.last(), QStringLiteral("Backup.zip"));
    // Stops one short of the end because the last part has another name and may be of any size up
    // to the limit. With a single part the body does not run at all.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        // The number is padded to two digits: i = 0 gives Backup.z01 and i = 9 gives Backup.z10.
        QCOMPARE(parts[i], QStringLiteral("Backup.z%1").arg(i + 1, 2, 10, QChar(u'0')));
        const qint64 size = QFileInfo(medium + u'/' + parts[i]).size();
        // For 16 KB parts this allows 16,257 to 16,384 bytes. The lower bound catches an engine
        // that changes the medium too early, the upper one a part that would not fit on it.
        QVERIFY2(size <= partSize && size > partSize - 128, qPrintable(parts[i]));
    }
    QVERIFY(QFileInfo(medium + QStringLiteral("/Backup.zip")).size() <= partSize);
    QVERIFY(WorkFiles(medium).isEmpty());
    // Only the 4 MB row is above 1 MB, so only there a single file is expected; both other rows
    // must really have been split.
    QCOMPARE(parts.size() == 1, partSize > 1024 * 1024);

    const QString extracted = dir.filePath(QStringLiteral("by 7-Zip"));
    // 7-Zip wants the folder joined to -o without a blank. It runs inside the medium folder and is
    // given only the last part, so it has to find the others by name.
    const RunResult seven = Run(QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-o") + extracted,
                                                        QStringLiteral("Backup.zip")},
                                medium);
    QVERIFY2(seven.exitCode == 0 && seven.output.contains("Everything is Ok"), seven.output.constData());
    QCOMPARE(TreeContents(extracted), files);

    if (infoZipJoins) {
        const QString joined = dir.filePath(QStringLiteral("joined.zip"));
        // Split size 0 tells zip to write one unsplit archive, and --out puts it beside the medium
        // instead of changing the set.
        const RunResult join = Run(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"),
                                                           QStringLiteral("Backup.zip"), QStringLiteral("--out"), joined},
                                   medium);
        QVERIFY2(join.exitCode == 0, join.output.constData());
        const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), joined});
        QVERIFY2(test.exitCode == 0, test.output.constData());
        // The unzip test above compares CRCs only; reading the joined file with Python also proves
        // the names and the bytes.
        QCOMPARE(PythonRead(joined), files);
    }
}

// Takes one set through a count, a test and an extraction, naming just the last part each time,
// and then looks for copies left in the temporary folder.
void TestZipEngineSpanning::unzip_engine_reads_the_set_from_its_last_part()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    const QMap<QString, QByteArray> files = MakeSources(sources);
    ZipEngine zip;
    QCOMPARE(SpanZip(zip, medium, 20 * 1024, sources), int(ZR::Ok));
    // About 155 KB in parts of 20 KB makes roughly eight; more than three ensures that the noise
    // entry runs over several parts.
    QVERIFY(Parts(medium).size() > 3);

    const QString lastPart = medium + QStringLiteral("/Backup.zip");
    QVERIFY(zipengine::IsLastPartOfSplitSet(lastPart));
    // A temporary folder of this test's own: other programs' joined copies
    // in the shared one say nothing about this engine.
    const QString ownTemp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(ownTemp));
    // qgetenv gives an empty array for a variable that is not set, which is why the guard below
    // unsets TMPDIR in that case.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(ownTemp));
    // A failing QCOMPARE or QVERIFY returns from the function at once, so the variable is restored
    // by a guard and not by a last line. The guard is destroyed before dir, so TMPDIR does not
    // point at a deleted folder.
    const auto restoreTemp = qScopeGuard([&] {
        if (savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    });
    // Without this, the closing search for joined copies could look in a folder the engine did not
    // use, and would pass for nothing.
    QCOMPARE(QDir::tempPath(), ownTemp);
    UnzipEngine unzip;
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, lastPart}}, UnzipEngine::Count), int(UR::Ok));
    QCOMPARE(unzip.Property(UnzipEngine::EntryCount).toInt(), files.size());
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, lastPart}, {UnzipEngine::TestOnly, true}}, UnzipEngine::Extract),
             int(UR::Ok));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, lastPart}, {UnzipEngine::Destination, out}}, UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(TreeContents(out), files);
    // The joined copy read meanwhile is gone from the temporary folder.
    QVERIFY(QDir(QDir::tempPath()).entryList({QStringLiteral("kw-joined-*")}, QDir::Files).isEmpty());
}

void TestZipEngineSpanning::info_zip_split_sets_are_read_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("plain records") << QStringList{};
    // The option -fz makes zip write ZIP64 records even where the sizes do not call for them, so a
    // small set can cover that form.
    QTest::newRow("ZIP64 records") << QStringList{QStringLiteral("-fz")};
}

// The other direction: Info-ZIP writes the set and the engine reads it, so a mistake shared by the
// project's own writer and reader would show here.
void TestZipEngineSpanning::info_zip_split_sets_are_read()
{
    QFETCH(QStringList, options);
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is needed");
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src"));
    const QMap<QString, QByteArray> files = MakeSources(sources);
    const QString set = dir.filePath(QStringLiteral("Peer.zip"));
    // zip runs in the source folder with bare file names, so the entries carry no folder. Each
    // name is one argument, which keeps the blank in "small noise.bin" harmless.
    const RunResult made = Run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-s"),
                                                                  QStringLiteral("64k")}
                                                          + options + QStringList{set} + files.keys(),
                               sources);
    QVERIFY2(made.exitCode == 0, made.output.constData());
    // The noise alone, 153,000 bytes, is more than two parts of 65,536, so a second numbered part
    // has to exist besides Peer.zip.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Peer.z02"))));
    QVERIFY(zipengine::IsLastPartOfSplitSet(set));
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine unzip;
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, set}, {UnzipEngine::Destination, out}}, UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(TreeContents(out), files);
}

void TestZipEngineSpanning::a_missing_part_is_reported()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    MakeSources(sources);
    ZipEngine zip;
    QCOMPARE(SpanZip(zip, medium, 64 * 1024, sources), int(ZR::Ok));
    // With 64 KB parts the set is z01, z02 and zip, so this takes out the middle one and leaves
    // both neighbours. The removal succeeding also proves that the part was there.
    QVERIFY(QFile::remove(medium + QStringLiteral("/Backup.z02")));
    UnzipEngine unzip;
    // A count extracts nothing, yet it already reports the gap: the set is checked as a whole
    // before its entries are used.
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, medium + QStringLiteral("/Backup.zip")}}, UnzipEngine::Count),
             int(UR::FileNotFound));
}

void TestZipEngineSpanning::next_medium_is_asked_for_each_part()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    MakeSources(sources);
    ZipEngine engine;
    QList<int> asked;
    QStringList folders;
    // The handler leaves the third argument alone, which lets the engine go on to the next part.
    connect(&engine, &ZipEngine::NextVolumeQuestion, this, [&](int part, const QString &folder, bool &) {
        asked << part;
        folders << folder;
    });
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources), int(ZR::Ok));
    // Three parts lead to two questions: the first medium is taken as present, and the number
    // given is that of the part about to be written. The parentheses keep the macro from splitting
    // the list at its comma.
    QCOMPARE(asked, (QList<int>{2, 3}));
    QCOMPARE(folders, QStringList(2, QDir(medium).absolutePath()));
}

void TestZipEngineSpanning::cancel_at_the_next_medium_leaves_no_parts()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    MakeSources(sources);
    ZipEngine engine;
    // Cancelling at part 3 and not at part 2 means that two parts are already done, so the test
    // shows that finished parts are taken away too.
    connect(&engine, &ZipEngine::NextVolumeQuestion, this,
            [](int part, const QString &, bool &cancel) { cancel = part == 3; });
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources), int(ZR::Cancelled));
    QCOMPARE(Parts(medium), QStringList());
    QVERIFY(WorkFiles(medium).isEmpty());
}

void TestZipEngineSpanning::moved_files_go_only_after_the_last_part()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    const QMap<QString, QByteArray> files = MakeSources(sources);
    ZipEngine engine;
    // Cancels at the first question, when one part is done and the set is still incomplete; the
    // moved files must then all be in place.
    connect(&engine, &ZipEngine::NextVolumeQuestion, this, [](int, const QString &, bool &cancel) { cancel = true; });
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources, SpanOnly, {{ZipEngine::MoveFiles, true}}), int(ZR::Cancelled));
    QCOMPARE(TreeContents(sources), files);

    // Removes the cancelling handler, or the second run would stop the same way. The same engine
    // is used again on purpose: a cancelled run must not spoil the next.
    engine.disconnect(this);
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources, SpanOnly, {{ZipEngine::MoveFiles, true}}), int(ZR::Ok));
    QVERIFY(TreeContents(sources).isEmpty());
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine unzip;
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, medium + QStringLiteral("/Backup.zip")},
                              {UnzipEngine::Destination, out}},
                      UnzipEngine::Extract),
             int(UR::Ok));
    // The sources are gone by now, so the map in memory is the only record left to compare with.
    QCOMPARE(TreeContents(out), files);
}

// Starts from an ordinary archive at the target, which the first run turns into a split set, and
// then adds to that set in a second run.
void TestZipEngineSpanning::an_existing_archive_is_added_to()
{
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is needed");
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    QDir().mkpath(medium);
    QMap<QString, QByteArray> files = MakeSources(sources);
    WriteFile(dir.filePath(QStringLiteral("OLD.TXT")), "kept from before\n");
    // Run from the folder of the file, so the entry is stored as plain OLD.TXT and extracts beside
    // the others.
    const RunResult made = Run(QStringLiteral("zip"), {QStringLiteral("-q"), medium + QStringLiteral("/Backup.zip"),
                                                       QStringLiteral("OLD.TXT")},
                               dir.path());
    QVERIFY2(made.exitCode == 0, made.output.constData());

    ZipEngine engine;
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources), int(ZR::Ok));
    QVERIFY(Parts(medium).size() > 1);
    files.insert(QStringLiteral("OLD.TXT"), "kept from before\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine unzip;
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, medium + QStringLiteral("/Backup.zip")},
                              {UnzipEngine::Destination, out}},
                      UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(TreeContents(out), files);

    // A set there already is added to the same way: joined, then written anew.
    WriteFile(sources + QStringLiteral("/later.txt"), "added to the set\n");
    files.insert(QStringLiteral("later.txt"), "added to the set\n");
    QCOMPARE(SpanZip(engine, medium, 64 * 1024, sources), int(ZR::Ok));
    // A fresh folder, because files already present are kept when nobody answers the overwrite
    // question, and the old extraction would then hide a wrong one.
    const QString again = dir.filePath(QStringLiteral("again"));
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, medium + QStringLiteral("/Backup.zip")},
                              {UnzipEngine::Destination, again}},
                      UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(TreeContents(again), files);
}

// The target is a subfolder of the medium, so the wipe has to clear all around it and inside it
// while leaving the folder itself and the parts written so far.
void TestZipEngineSpanning::wipe_deletes_the_medium_but_not_the_set()
{
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    const QString target = medium + QStringLiteral("/BACKUP");
    QDir().mkpath(target + QStringLiteral("/inner"));
    QDir().mkpath(medium + QStringLiteral("/old folder/deep"));
    WriteFile(medium + QStringLiteral("/letter.doc"), "old");
    WriteFile(medium + QStringLiteral("/.hidden"), "old");
    WriteFile(medium + QStringLiteral("/old folder/deep/x"), "old");
    WriteFile(target + QStringLiteral("/inner/y"), "old");
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    WriteFile(outside, "not on the medium");
    // A link on the medium to a file outside it: the wipe may remove the link but must not follow
    // it, which the check of outside.txt proves further down.
    QVERIFY(QFile::link(outside, medium + QStringLiteral("/link")));
    const QMap<QString, QByteArray> files = MakeSources(sources);

    ZipEngine engine;
    // SpanZip is not used here since it places the archive directly in the medium folder, not in a
    // subfolder.
    engine.SetSpanMedium({medium, 64 * 1024});
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, target + QStringLiteral("/Backup.zip")},
                             {ZipEngine::ItemList, sources + QStringLiteral("/*.*")},
                             {ZipEngine::Spanning, SpanAndWipe}},
                    ZipEngine::Add),
             int(ZR::Ok));
    // Wiped before each part: only the folder on the way and the parts remain.
    QCOMPARE(QDir(medium).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("BACKUP")});
    // With three parts there is more than one wipe, so z01 and z02 must survive those made for
    // later parts. The old folder inner is gone as well.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("Backup.z01"), QStringLiteral("Backup.z02"), QStringLiteral("Backup.zip")}));
    QCOMPARE(ReadFile(outside), QByteArray("not on the medium"));
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine unzip;
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, target + QStringLiteral("/Backup.zip")},
                              {UnzipEngine::Destination, out}},
                      UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(TreeContents(out), files);
}

// Each row is a run that has to end with an error code before anything on the medium or in the
// target folder has changed.
void TestZipEngineSpanning::refusals_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<bool>("targetOutsideMedium");
    QTest::addColumn<int>("result");
    // The wipe bits are a request only together with the spanning bit; on their own they count as
    // a contradiction.
    QTest::newRow("wipe bits without spanning on") << 1792 << qint64(64 * 1024) << false << int(ZR::InvalidMultiVolume);
    QTest::newRow("wipe of a folder not on the medium") << SpanAndWipe << qint64(64 * 1024) << true
                                                        << int(ZR::InvalidMultiVolume);
    QTest::newRow("format asked for: wiped, likewise refused off the medium")
        << (SpanOnly + 1) << qint64(64 * 1024) << true << int(ZR::InvalidMultiVolume);
    // The fixed part of a zip local header is 30 bytes long and a name follows it, so 30 bytes of
    // room cannot take even one header.
    QTest::newRow("a part too small for one header") << SpanOnly << qint64(30) << false << int(ZR::DiskFull);
}

void TestZipEngineSpanning::refusals()
{
    QFETCH(int, bits);
    QFETCH(qint64, partSize);
    QFETCH(bool, targetOutsideMedium);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("src")), medium = dir.filePath(QStringLiteral("floppy"));
    // For the outside rows the archive goes to a sibling of the medium; otherwise both names mean
    // the same folder and both bystander files lie in it.
    const QString targetFolder = targetOutsideMedium ? dir.filePath(QStringLiteral("elsewhere")) : medium;
    QDir().mkpath(medium);
    QDir().mkpath(targetFolder);
    WriteFile(medium + QStringLiteral("/keep.txt"), "stays");
    WriteFile(targetFolder + QStringLiteral("/keep too.txt"), "stays");
    MakeSources(sources);

    ZipEngine engine;
    engine.SetSpanMedium({medium, partSize});
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, targetFolder + QStringLiteral("/Backup.zip")},
                             {ZipEngine::ItemList, sources + QStringLiteral("/*.*")},
                             {ZipEngine::Spanning, bits}},
                    ZipEngine::Add),
             result);
    QCOMPARE(ReadFile(medium + QStringLiteral("/keep.txt")), QByteArray("stays"));
    QCOMPARE(ReadFile(targetFolder + QStringLiteral("/keep too.txt")), QByteArray("stays"));
    // A refused run leaves neither a started part nor a working file.
    QCOMPARE(Parts(targetFolder), QStringList());
    QVERIFY(WorkFiles(targetFolder).isEmpty());
}

// Makes a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestZipEngineSpanning)
#include "test_zipengine_spanning.moc"
