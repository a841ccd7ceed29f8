// Verify after writing: the new archive is read back and every entry checked
// before it replaces the old one or the moved files go. A byte damaged in the
// work file (as a faulty medium would) keeps the old archive and the files,
// and names the entry.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ziptest;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

// Flips one byte of the first run of `marker` found in the file.
bool DamageWhere(const QString &path, const QByteArray &marker)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return false;
    bytes[at + marker.size() / 2] = char(bytes[at + marker.size() / 2] ^ 0x20);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

QStringList WorkFilesIn(const QString &folder) { return QDir(folder).entryList({"_z*"}, QDir::Files | QDir::Hidden); }

const QByteArray Marker = QByteArray("verify-marker-").repeated(40);

} // namespace

class TestZipVerify : public QObject {
    Q_OBJECT

private slots:
    void damaged_work_file_keeps_the_old_archive_data();
    void damaged_work_file_keeps_the_old_archive();
    void damaged_kept_entry_keeps_the_old_archive_data();
    void damaged_kept_entry_keeps_the_old_archive();
    void entry_damaged_before_the_update_is_carried_as_it_was();
    void cancel_while_verifying_keeps_the_old_archive();
    void damaged_move_keeps_the_files();
    void sound_writes_are_verified_by_mode_data();
    void sound_writes_are_verified_by_mode();
    void damaged_spanned_move_keeps_the_files();
    void damaged_part_of_a_set_keeps_the_files();
};

void TestZipVerify::damaged_work_file_keeps_the_old_archive_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("stored") << 0 << false;
    QTest::newRow("deflated") << 5 << false;
    QTest::newRow("classic password") << 0 << true;
}

// An update of an existing archive is verified by default; the damage is in
// the new entry's data.
void TestZipVerify::damaged_work_file_keeps_the_old_archive()
{
    QFETCH(int, level);
    QFETCH(bool, encrypt);
    QTemporaryDir dir;
    const QString zip = dir.filePath("Backup.zip");
    WriteFile(dir.filePath("src/a.txt"), "first file");
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/a.txt")}}, ZipEngine::Add),
             int(ZR::Ok));
    const QByteArray before = ReadFile(zip);

    WriteFile(dir.filePath("src/b.txt"), Marker);
    bool hookRan = false;
    engine.SetBeforeVerifyHook([&](const QString &work) {
        hookRan = true;
        // Encrypted or deflated, the data no longer shows the marker: a byte
        // a little past the last local header (b.txt's) is damaged.
        if (level == 0 && !encrypt) {
            QVERIFY(DamageWhere(work, Marker));
            return;
        }
        QFile file(work);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype directory = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        const qsizetype second = bytes.lastIndexOf(QByteArray("PK\x03\x04", 4));
        QVERIFY(directory > second + 60);
        bytes[second + 30 + 5 + 20] = char(bytes[second + 30 + 5 + 20] ^ 0x55);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    });
    EventLog log;
    log.Attach(engine);
    Properties properties{{ZipEngine::ZipFile, zip},
                          {ZipEngine::ItemList, dir.filePath("src/b.txt")},
                          {ZipEngine::CompressionLevel, level}};
    if (encrypt)
        properties << QPair<int, QVariant>{ZipEngine::Encrypt, true}
                   << QPair<int, QVariant>{ZipEngine::Password, "SECRET"};
    QCOMPARE(RunZip(engine, properties, ZipEngine::Update), int(ZR::WriteError));
    QVERIFY(hookRan);
    QCOMPARE(ReadFile(zip), before);
    QVERIFY2(engine.FailedInput().startsWith("Verify failed: b.txt: "), qPrintable(engine.FailedInput()));
    QVERIFY(log.itemTexts.filter("Verify failed: b.txt: ").size() == 1);
    QVERIFY(log.itemTexts.filter("Backup.zip kept as it was").size() == 1);
    QVERIFY(log.progressTexts.contains("Verifying Backup.zip"));
    QCOMPARE(WorkFilesIn(dir.path()), QStringList());
    const RunResult tested = Run("unzip", {"-tqq", zip});
    QCOMPARE(tested.exitCode, 0);
}

void TestZipVerify::damaged_kept_entry_keeps_the_old_archive_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("deleting");
    QTest::newRow("stored, update") << 0 << false;
    QTest::newRow("deflated, update") << 5 << false;
    QTest::newRow("stored, delete") << 0 << true;
}

// The entries an update keeps are checked against the old archive's bytes:
// one copied wrong (damaged in the work file) is caught as a written one is.
void TestZipVerify::damaged_kept_entry_keeps_the_old_archive()
{
    QFETCH(int, level);
    QFETCH(bool, deleting);
    QTemporaryDir dir;
    const QString zip = dir.filePath("Backup.zip");
    WriteFile(dir.filePath("src/a.txt"), Marker + Noise(300 * 1024, 3));
    WriteFile(dir.filePath("src/c.txt"), "third file");
    ZipEngine engine;
    QCOMPARE(RunZip(engine,
                    {{ZipEngine::ZipFile, zip},
                     {ZipEngine::ItemList, dir.filePath("src/a.txt") + " " + dir.filePath("src/c.txt")},
                     {ZipEngine::CompressionLevel, level}},
                    ZipEngine::Add),
             int(ZR::Ok));
    const QByteArray before = ReadFile(zip);

    WriteFile(dir.filePath("src/b.txt"), "second file");
    engine.SetBeforeVerifyHook([&](const QString &work) {
        if (level == 0) {
            QVERIFY(DamageWhere(work, Marker));
            return;
        }
        // Deep inside a.txt's deflated data, the first entry.
        QFile file(work);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 200 * 1024);
        bytes[150 * 1024] = char(bytes[150 * 1024] ^ 0x55);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    });
    EventLog log;
    log.Attach(engine);
    const int result = deleting ? RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, "c.txt"}},
                                         ZipEngine::Delete)
                                : RunZip(engine,
                                         {{ZipEngine::ZipFile, zip},
                                          {ZipEngine::ItemList, dir.filePath("src/b.txt")},
                                          {ZipEngine::CompressionLevel, level}},
                                         ZipEngine::Update);
    QCOMPARE(result, int(ZR::WriteError));
    QCOMPARE(ReadFile(zip), before);
    if (level == 0)
        QCOMPARE(engine.FailedInput(), QString("Verify failed: a.txt: Failed CRC check"));
    else
        QVERIFY2(engine.FailedInput().startsWith("Verify failed: a.txt: "), qPrintable(engine.FailedInput()));
    QVERIFY(log.itemTexts.filter("Backup.zip kept as it was").size() == 1);
    QCOMPARE(WorkFilesIn(dir.path()), QStringList());
}

// What the verify checks is this write: an entry whose data was damaged
// before (a wrong CRC in the old archive) is copied as it was, byte for
// byte, and does not stop the update.
void TestZipVerify::entry_damaged_before_the_update_is_carried_as_it_was()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("Old.zip");
    WriteFile(dir.filePath("src/a.txt"), Marker);
    ZipEngine engine;
    QCOMPARE(RunZip(engine,
                    {{ZipEngine::ZipFile, zip},
                     {ZipEngine::ItemList, dir.filePath("src/a.txt")},
                     {ZipEngine::CompressionLevel, 0}},
                    ZipEngine::Add),
             int(ZR::Ok));
    QVERIFY(DamageWhere(zip, Marker));
    const QByteArray damaged = ReadFile(zip);
    const qsizetype data = damaged.indexOf(Marker.left(Marker.size() / 2));
    QVERIFY(data > 0);

    WriteFile(dir.filePath("src/b.txt"), "second file");
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/b.txt")}},
                    ZipEngine::Update),
             int(ZR::Ok));
    const QByteArray after = ReadFile(zip);
    QVERIFY(after.contains(damaged.mid(data, Marker.size())));
    QCOMPARE(Run("unzip", {"-p", zip, "b.txt"}).output, QByteArray("second file"));
    const RunResult tested = Run("unzip", {"-tqq", zip});
    QVERIFY(tested.exitCode != 0);
}

// A Cancel asked for while the update is read back leaves the old archive
// and no work file.
void TestZipVerify::cancel_while_verifying_keeps_the_old_archive()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("Kept.zip");
    WriteFile(dir.filePath("src/a.txt"), Noise(2 * 1024 * 1024, 5));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/a.txt")}},
                    ZipEngine::Add),
             int(ZR::Ok));
    const QByteArray before = ReadFile(zip);
    WriteFile(dir.filePath("src/b.txt"), Noise(1024 * 1024, 6));
    bool asked = false;
    connect(&engine, &ZipEngine::Progress, this, [&](const QString &text, int) {
        if (text.startsWith("Verifying") && !asked) {
            asked = true;
            engine.RequestCancel();
        }
    });
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/b.txt")}},
                    ZipEngine::Update),
             int(ZR::Cancelled));
    QVERIFY(asked);
    QCOMPARE(ReadFile(zip), before);
    QCOMPARE(WorkFilesIn(dir.path()), QStringList());
}

// A move into a new archive is verified too: nothing is moved, no archive made.
void TestZipVerify::damaged_move_keeps_the_files()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("Moved.zip");
    WriteFile(dir.filePath("src/a.txt"), "kept");
    WriteFile(dir.filePath("src/b.txt"), Marker);
    ZipEngine engine;
    engine.SetBeforeVerifyHook([&](const QString &work) { QVERIFY(DamageWhere(work, Marker)); });
    QCOMPARE(RunZip(engine,
                    {{ZipEngine::ZipFile, zip},
                     {ZipEngine::ItemList, dir.filePath("src/*.*")},
                     {ZipEngine::CompressionLevel, 0},
                     {ZipEngine::MoveFiles, true}},
                    ZipEngine::Add),
             int(ZR::WriteError));
    QVERIFY(!QFileInfo::exists(zip));
    QCOMPARE(ReadFile(dir.filePath("src/a.txt")), QByteArray("kept"));
    QCOMPARE(ReadFile(dir.filePath("src/b.txt")), Marker);
    QCOMPARE(engine.FailedInput(), QString("Verify failed: b.txt: Failed CRC check"));
}

void TestZipVerify::sound_writes_are_verified_by_mode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("verified");
    QTest::newRow("default, new zip") << int(ZipEngine::VerifyReplacing) << false << false;
    QTest::newRow("default, update") << int(ZipEngine::VerifyReplacing) << true << true;
    QTest::newRow("always, new zip") << int(ZipEngine::VerifyAlways) << false << true;
    QTest::newRow("never, update") << int(ZipEngine::VerifyNever) << true << false;
}

// Sound archives pass the check; the mode decides which writes are read back.
void TestZipVerify::sound_writes_are_verified_by_mode()
{
    QFETCH(int, mode);
    QFETCH(bool, existing);
    QFETCH(bool, verified);
    QTemporaryDir dir;
    const QString zip = dir.filePath("Sound.zip");
    MakeSampleTree(dir.filePath("src"));
    ZipEngine engine;
    if (existing) {
        WriteFile(dir.filePath("old/old.txt"), "old");
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("old/old.txt")}},
                        ZipEngine::Add),
                 int(ZR::Ok));
    }
    int checks = 0;
    engine.SetBeforeVerifyHook([&](const QString &) { ++checks; });
    EventLog log;
    log.Attach(engine);
    QCOMPARE(engine.Property(ZipEngine::VerifyWrites).toInt(), int(ZipEngine::VerifyReplacing));
    QCOMPARE(RunZip(engine,
                    {{ZipEngine::ZipFile, zip},
                     {ZipEngine::ItemList, dir.filePath("src/*.*")},
                     {ZipEngine::SubFolders, true},
                     {ZipEngine::VerifyWrites, mode}},
                    ZipEngine::Add),
             int(ZR::Ok));
    QCOMPARE(checks, verified ? 1 : 0);
    QCOMPARE(log.progressTexts.contains("Verifying Sound.zip"), verified);
    QCOMPARE(Run("unzip", {"-tqq", zip}).exitCode, 0);
}

// A spanned write builds its archive whole first: that one is checked before
// it is cut into parts, and a damaged one leaves the files and writes no part.
void TestZipVerify::damaged_spanned_move_keeps_the_files()
{
    QTemporaryDir dir;
    const QString medium = dir.filePath("medium");
    QVERIFY(QDir().mkpath(medium));
    WriteFile(dir.filePath("src/b.txt"), Marker);
    WriteFile(dir.filePath("src/noise.bin"), Noise(200 * 1024, 7));
    ZipEngine engine;
    engine.SetSpanMedium({medium, 64 * 1024});
    engine.SetBeforeVerifyHook([&](const QString &work) { QVERIFY(DamageWhere(work, Marker)); });
    QCOMPARE(RunZip(engine,
                    {{ZipEngine::ZipFile, medium + "/Set.zip"},
                     {ZipEngine::ItemList, dir.filePath("src/*.*")},
                     {ZipEngine::CompressionLevel, 0},
                     {ZipEngine::Spanning, ZipEngine::SpanOn},
                     {ZipEngine::MoveFiles, true}},
                    ZipEngine::Add),
             int(ZR::WriteError));
    QCOMPARE(QDir(medium).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(ReadFile(dir.filePath("src/b.txt")), Marker);
    QVERIFY(QFileInfo::exists(dir.filePath("src/noise.bin")));
    QCOMPARE(engine.FailedInput(), QString("Verify failed: b.txt: Failed CRC check"));
}

// The set itself is read back once its parts are in place: a part damaged
// after its own read-back (here while the next part is asked for) keeps the
// files to move.
void TestZipVerify::damaged_part_of_a_set_keeps_the_files()
{
    QTemporaryDir dir;
    const QString medium = dir.filePath("medium");
    QVERIFY(QDir().mkpath(medium));
    WriteFile(dir.filePath("src/b.txt"), Marker);
    WriteFile(dir.filePath("src/noise.bin"), Noise(200 * 1024, 7));
    ZipEngine engine;
    engine.SetSpanMedium({medium, 64 * 1024});
    int asked = 0;
    connect(&engine, &ZipEngine::NextVolumeQuestion, this, [&](int part, const QString &, bool &) {
        ++asked;
        if (part != 2)
            return;
        const QStringList work = WorkFilesIn(medium);
        QCOMPARE(work.size(), 1);
        QVERIFY(DamageWhere(medium + "/" + work[0], Marker));
    });
    EventLog log;
    log.Attach(engine);
    const int result = RunZip(engine,
                    {{ZipEngine::ZipFile, medium + "/Set.zip"},
                     {ZipEngine::ItemList, dir.filePath("src/*.*")},
                     {ZipEngine::CompressionLevel, 0},
                     {ZipEngine::Spanning, ZipEngine::SpanOn},
                     {ZipEngine::MoveFiles, true}},
                    ZipEngine::Add);
    QCOMPARE(result, int(ZR::WriteError));
    QVERIFY(asked >= 3);
    QVERIFY(log.itemTexts.contains("Verify failed: b.txt: Failed CRC check (files not moved)"));
    QCOMPARE(ReadFile(dir.filePath("src/b.txt")), Marker);
    QVERIFY(QFileInfo::exists(dir.filePath("src/noise.bin")));
    QCOMPARE(engine.FailedInput(), QString("Verify failed: b.txt: Failed CRC check"));
}

QTEST_GUILESS_MAIN(TestZipVerify)
#include "test_zipengine_verify.moc"
