// The unzip engine against hostile archives built here byte by byte: the
// layout scan and libzip read the same directory, no length read from the
// file runs past what holds it, links never resolve outside the destination,
// and a small archive cannot fill the disk.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ResultCodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <semaphore>
#include <thread>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace UR = zipengine::UnzipResult;

class TestHostileArchives : public QObject {
    Q_OBJECT

private slots:
    void fake_end_record_in_the_comment_does_not_hide_overlapping_entries();
    void entries_listed_out_of_data_order_are_read();
    void shared_data_and_unnamed_headers_are_found_in_any_order_data();
    void shared_data_and_unnamed_headers_are_found_in_any_order();
    void a_count_reads_a_large_directory_as_a_listing_does_data();
    void a_count_reads_a_large_directory_as_a_listing_does();
    void declared_sizes_past_the_free_space_write_nothing();
    void a_path_too_deep_for_the_system_is_refused_as_too_long();
    void damaged_extra_records_are_ignored_data();
    void damaged_extra_records_are_ignored();
    void links_that_resolve_outside_are_refused_data();
    void links_that_resolve_outside_are_refused();
    void links_inside_are_still_restored();
    void two_updates_at_once_both_land();
    void left_over_work_files_are_removed_by_the_next_update();
    void left_over_partial_files_are_removed_by_the_next_extraction();
    void control_characters_in_names_become_underscores();
    void local_name_other_than_central_name_is_reported();
    void entry_with_a_damaged_record_does_not_block_the_others();
};

namespace {

// The time every entry of these fixtures carries.
const QDateTime FixtureTime(QDate(2024, 5, 6), QTime(7, 8, 10));

// Runs a Python generator that writes sys.argv[1]; "" on success.
QString Generate(const QString &script, const QString &path)
{
    const RunResult run = Python(script, {path});
    return run.exitCode == 0 ? QString() : QString::fromUtf8(run.output);
}

// Every name below a folder, hidden ones too, links not followed.
QStringList AllNames(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

using LinkRows = QList<std::tuple<QString, QByteArray, int>>;

// Two stored entries with their own local headers, the first one's data
// holding the whole second entry (a quoted-overlap bomb); the comment holds a
// fake end record of an empty directory.
const char *const kOverlapping = R"(import sys, zlib, struct
def local(name, data):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), 0) + name + data
def central(name, data, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
inner = b'B' * 100000
second = local(b'b.txt', inner)
first = local(b'a.txt', second)
body = first
cd = central(b'a.txt', second, 0) + central(b'b.txt', inner, 30 + 5)
real = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body), 22)
fake = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0, 0, 0, len(body) + len(cd) + 22, 0)
open(sys.argv[1], 'wb').write(body + cd + real + fake)
)";

} // namespace

void TestHostileArchives::fake_end_record_in_the_comment_does_not_hide_overlapping_entries()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("bomb.zip"));
    QCOMPARE(Generate(QString::fromLatin1(kOverlapping), archive), QString());
    QCOMPARE(zipengine::ScanArchiveLayout(archive).status, zipengine::ArchiveLayout::Status::Overlapping);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(AllNames(out), QStringList());
}

// A directory may list its entries in another order than their data: the
// overlap check must not take that for shared data.
void TestHostileArchives::entries_listed_out_of_data_order_are_read()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("reversed.zip"));
    QCOMPARE(Generate(QStringLiteral(R"(import sys, struct, zipfile, io
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(5):
        z.writestr('f%d.txt' % i, ('entry %d ' % i) * (50 + i))
data = buf.getvalue()
e = data.rindex(b'PK\x05\x06')
count, size, offset = struct.unpack('<HII', data[e + 10:e + 20])
records, pos = [], offset
for _ in range(count):
    n, x, c = struct.unpack('<HHH', data[pos + 28:pos + 34])
    records.append(data[pos:pos + 46 + n + x + c])
    pos += 46 + n + x + c
open(sys.argv[1], 'wb').write(data[:offset] + b''.join(reversed(records)) + data[e:])
)"),
                      archive),
             QString());
    QCOMPARE(zipengine::ScanArchiveLayout(archive).status, zipengine::ArchiveLayout::Status::Ok);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::Ok));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::Ok));
    QCOMPARE(AllNames(out), (QStringList{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt"}));
    QCOMPARE(ReadFile(out + QStringLiteral("/f4.txt")), QByteArray("entry 4 ").repeated(54));
}

// The scan takes the entries' data in the order the directory lists them
// and sorts only when that is not the data's order: shared data, and a local
// header between two entries that the directory does not name, are found
// either way.
void TestHostileArchives::shared_data_and_unnamed_headers_are_found_in_any_order_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("status");
    using Status = zipengine::ArchiveLayout::Status;
    for (const bool reversed : {false, true}) {
        const char *order = reversed ? ", listed in reverse" : ", listed in data order";
        QTest::addRow("sound%s", order) << "none" << reversed << int(Status::Ok);
        QTest::addRow("shared data%s", order) << "shared" << reversed << int(Status::Overlapping);
        QTest::addRow("unnamed header%s", order) << "unnamed" << reversed << int(Status::Invalid);
    }
}

void TestHostileArchives::shared_data_and_unnamed_headers_are_found_in_any_order()
{
    QFETCH(QString, damage);
    QFETCH(bool, reversed);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("order.zip"));
    QCOMPARE(Python(QStringLiteral(R"(import sys, zlib, struct
damage, reversed = sys.argv[2], sys.argv[3] == '1'
def local(name, data):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), 0) + name + data
def central(name, data, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
body, records = b'', []
for i in range(6):
    name, data = b'e%d.txt' % i, b'entry %d ' % i * 40
    if damage == 'unnamed' and i == 3:
        body += local(b'hidden.txt', b'not in the directory')
    if damage == 'shared' and i == 3:
        # Entry 3's data is the whole of entry 4, which lies inside it.
        inner, name4 = b'entry 4 ' * 40, b'e4.txt'
        data = local(name4, inner)
        records.append(central(name, data, len(body)))
        records.append(central(name4, inner, len(body) + 30 + len(name)))
        body += local(name, data)
        continue
    if damage == 'shared' and i == 4:
        continue
    records.append(central(name, data, len(body)))
    body += local(name, data)
if reversed:
    records.reverse()
cd = b''.join(records)
open(sys.argv[1], 'wb').write(body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 6, 6, len(cd), len(body), 0))
)"),
                    {archive, damage, reversed ? QStringLiteral("1") : QStringLiteral("0")})
                 .exitCode,
             0);
    // Every depth of the scan, the count's (which keeps no entries) too.
    using zipengine::ScanDepth;
    for (const ScanDepth depth : {ScanDepth::LocalHeaders, ScanDepth::DirectoryOnly, ScanDepth::CountOnly})
        QCOMPARE(int(zipengine::ScanArchiveLayout(archive, depth).status), status);
    const int result = status == int(zipengine::ArchiveLayout::Status::Ok) ? int(UR::Ok) : int(UR::InvalidStructure);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), result);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), result == int(UR::Ok) ? 6 : 0);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), result);
}

// A count reads the central directory a megabyte at a time and keeps no
// entry: over a directory of several megabytes, with records that straddle
// each step and damage far past the first, it finds what a listing and a
// read find.
void TestHostileArchives::a_count_reads_a_large_directory_as_a_listing_does_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("count");   // the count's result
    QTest::addColumn<int>("tested");  // the test's result
    QTest::newRow("sound") << "none" << int(UR::Ok) << int(UR::Ok);
    QTest::newRow("a record's signature, past 2 MB") << "signature" << int(UR::InvalidStructure) << int(UR::InvalidStructure);
    QTest::newRow("a record that runs past the directory") << "last" << int(UR::InvalidStructure) << int(UR::InvalidStructure);
    QTest::newRow("an entry's data into the directory, past 2 MB") << "data" << int(UR::Ok) << int(UR::InvalidStructure);
    QTest::newRow("shared data, past 2 MB") << "shared" << int(UR::InvalidStructure) << int(UR::InvalidStructure);
}

void TestHostileArchives::a_count_reads_a_large_directory_as_a_listing_does()
{
    QFETCH(QString, damage);
    QFETCH(int, count);
    QFETCH(int, tested);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("large.zip"));
    // 9,000 entries of about 330 bytes of central record each (a long name
    // and an extra field of odd lengths): about 3 MB of directory.
    QCOMPARE(Python(QStringLiteral(R"(import sys, zlib, struct
damage = sys.argv[2]
body, cd, n = b'', [], 9000
for i in range(n):
    name = (b'folder-%04d/' % (i % 97)) + b'n' * (150 + i % 61) + b'%05d.txt' % i
    data = b'entry %d\n' % i
    extra = struct.pack('<HH', 0xCAFE, 100 + i % 13) + b'x' * (100 + i % 13)
    offset = len(body)
    if damage == 'shared' and i == 7000:
        offset -= 10  # inside the data of the entry before
    comp = len(data)
    if damage == 'data' and i == 7000:
        comp = 1 << 30  # would run far into the directory
    record = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031E, 20, 0, 0, 0, 0x21, zlib.crc32(data), comp, len(data), len(name), len(extra), 0, 0, 0, 0o100644 << 16, offset) + name + extra
    if damage == 'signature' and i == 7000:
        record = b'PK\x01\x01' + record[4:]
    cd.append(record)
    if not (damage == 'shared' and i == 7000):
        body += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), 0) + name + data
cd = b''.join(cd)
if damage == 'last':
    cd = cd[:-20]  # the last record ends past the directory's end
eo = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, n, n, len(cd), len(body), 0)
open(sys.argv[1], 'wb').write(body + cd + eo)
)"),
                    {archive, damage})
                 .exitCode,
             0);
    using zipengine::ScanDepth;
    const zipengine::ArchiveLayout listed = zipengine::ScanArchiveLayout(archive, ScanDepth::DirectoryOnly);
    const zipengine::ArchiveLayout counted = zipengine::ScanArchiveLayout(archive, ScanDepth::CountOnly);
    QVERIFY(listed.directory.size() > 3000000 || listed.status != zipengine::ArchiveLayout::Status::Ok);
    QCOMPARE(int(counted.status), int(listed.status));
    QCOMPARE(counted.problem, listed.problem);
    QCOMPARE(counted.entryCount, listed.entryCount);
    QCOMPARE(counted.faults.size(), listed.faults.size());
    QVERIFY(counted.entries.empty() && counted.directory.empty());
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), count);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), count == int(UR::Ok) ? 9000 : 0);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), tested);
    if (damage == QLatin1String("data"))
        QCOMPARE(engine.FailedEntries().size(), 1);  // that entry alone, named
}

void TestHostileArchives::declared_sizes_past_the_free_space_write_nothing()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("huge.zip"));
    // A small entry, then one whose central record declares 2^50 bytes
    // through a ZIP64 extra field.
    QCOMPARE(Generate(QStringLiteral(R"(import sys, zlib, struct
def entry(name, data, declared, offset):
    n = name.encode(); crc = zlib.crc32(data)
    lh = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 0, 0, 0x21, crc, len(data), len(data), len(n), 0) + n + data
    x = struct.pack('<HHQ', 1, 8, declared) if declared else b''
    size = 0xFFFFFFFF if declared else len(data)
    ch = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 0, 0, 0x21, crc, len(data), size, len(n), len(x), 0, 0, 0, 0, offset) + n + x
    return lh, ch
a_l, a_c = entry('small.txt', b'small', 0, 0)
b_l, b_c = entry('huge.bin', b'tiny', 1 << 50, len(a_l))
body = a_l + b_l; cd = a_c + b_c
open(sys.argv[1], 'wb').write(body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body), 0))
)"),
                      archive),
             QString());
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    const QString out = dir.filePath(QStringLiteral("new/out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::DiskFull));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
    const QStringList refused = log.itemTexts.filter(QStringLiteral("Refused huge.zip: its entries need 1,125,899,906,842,629 bytes"));
    QVERIFY2(refused.size() == 1 && refused.first().endsWith(QStringLiteral(" bytes free")), qPrintable(log.itemTexts.join(u'|')));
    // The result's reason says what is needed and what is free.
    struct statvfs fs {};
    QCOMPARE(statvfs(QFile::encodeName(dir.path()).constData(), &fs), 0);
    const QStringList failed = engine.FailedEntries();
    QCOMPARE(failed.size(), 1);
    const QRegularExpression reason(QStringLiteral("^huge\\.zip: its entries need 1,125,899,906,842,629 bytes, the "
                                                   "destination has ([0-9,]+) bytes free$"));
    const QRegularExpressionMatch match = reason.match(failed.front());
    QVERIFY2(match.hasMatch(), qPrintable(failed.front()));
    const qulonglong free = QString(match.captured(1)).remove(u',').toULongLong();
    const qulonglong now = qulonglong(fs.f_bavail) * fs.f_frsize;
    QVERIFY2(free > now / 2 && free < now * 2, qPrintable(failed.front()));
}

// Folders below folders until the path passes the system's longest path: the
// entry is refused for its length, not as leading outside; the others land.
void TestHostileArchives::a_path_too_deep_for_the_system_is_refused_as_too_long()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("deep.zip"));
    QCOMPARE(MakeArchive(archive, {{QStringLiteral("near.txt"), "near", 0},
                                   {QString(QStringLiteral("d/")).repeated(2100) + QStringLiteral("deep.txt"), "deep", 0}}),
             QString());
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    const int result = RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract);
    const QStringList failed = engine.FailedEntries();
    // What the walk made is taken away with a tool that goes below the
    // longest path (QDir cannot).
    Run(QStringLiteral("rm"), {QStringLiteral("-rf"), out});
    QCOMPARE(result, int(UR::OutputFileError));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.front().endsWith(QStringLiteral("deep.txt: refused, path too long for this system")),
             qPrintable(failed.front().right(200)));
}

void TestHostileArchives::damaged_extra_records_are_ignored_data()
{
    QTest::addColumn<bool>("marked");  // sizes marked as held in the ZIP64 record
    QTest::newRow("plain sizes") << false;
    QTest::newRow("sizes in the record") << true;
}

// A record that runs past its extra field is ignored, never read past the
// field's end; an entry that needed the values it would hold fails alone.
void TestHostileArchives::damaged_extra_records_are_ignored()
{
    QFETCH(bool, marked);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("extra.zip"));
    // The extra field of "a" is 4 bytes long, the ZIP64 record in it claims 24.
    QCOMPARE(Generate(QStringLiteral(R"(import sys, zlib, struct
marked = %1
def entry(n, data, x, s, offset):
    crc = zlib.crc32(data)
    lh = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 0, 0, 0x21, crc, len(data), len(data), len(n), 0) + n + data
    ch = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 0, 0, 0x21, crc, s, s, len(n), len(x), 0, 0, 0, 0, offset) + n + x
    return lh, ch
a_l, a_c = entry(b'a', b'x', struct.pack('<HH', 1, 24), 0xFFFFFFFF if marked else 1, 0)
b_l, b_c = entry(b'b', b'yz', b'', 2, len(a_l))
body = a_l + b_l; cd = a_c + b_c
open(sys.argv[1], 'wb').write(body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body), 0))
)")
                          .arg(marked ? QStringLiteral("True") : QStringLiteral("False")),
                      archive),
             QString());
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(archive);
    QCOMPARE(layout.status, zipengine::ArchiveLayout::Status::Ok);
    QVERIFY(layout.extraTrimmed);
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    if (!marked) {
        QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
        QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"a", "x"}, {"b", "yz"}}));
        return;
    }
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"b", "yz"}}));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("a: damaged ZIP64 extra field")});
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
}

void TestHostileArchives::links_that_resolve_outside_are_refused_data()
{
    QTest::addColumn<LinkRows>("entries");
    QTest::addColumn<QString>("refused");  // the entry refused
    using Rows = LinkRows;
    QTest::newRow("chain") << Rows{{"d/l", "..", 0120777}, {"d/l2", "l/..", 0120777}} << "d/l2";
    QTest::newRow("dot trick") << Rows{{"here", ".", 0120777}, {"up", "here/..", 0120777}} << "up";
    QTest::newRow("NUL in the target") << Rows{{"d/x", QByteArray("..\0/inside", 10), 0120777}} << "d/x";
    // The link's folder is reached through a link to the destination itself.
    QTest::newRow("climb from a linked folder") << Rows{{"l", ".", 0120777}, {"l/l/l/x", "../../..", 0120777}} << "l/l/l/x";
    // Made before the link it passes through.
    QTest::newRow("link made first") << Rows{{"a", "x/..", 0120777}, {"x", ".", 0120777}} << "a";
    QTest::newRow("through an earlier link") << Rows{{"d/l", "..", 0120777}, {"e", "d/l/sub", 0120777}} << "e";
}

void TestHostileArchives::links_that_resolve_outside_are_refused()
{
    QFETCH(LinkRows, entries);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("links.zip"));
    entries.append({"good.txt", "good", 0});
    QCOMPARE(MakeArchive(archive, entries, FixtureTime), QString());
    const QString out = dir.filePath(QStringLiteral("deep/out"));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::OutputFileError));
    QVERIFY2(log.itemTexts.contains(QStringLiteral("Refused ") + refused + QStringLiteral(": link points outside the destination")),
             qPrintable(log.itemTexts.join(u'|')));
    QCOMPARE(engine.FailedEntries(), QStringList{refused + QStringLiteral(": refused, link points outside the destination")});
    QCOMPARE(ReadFile(out + QStringLiteral("/good.txt")), QByteArray("good"));
    // Every link made resolves inside, as readlink -f sees it.
    const QString root = QFileInfo(out).canonicalFilePath();
    for (const QString &name : AllNames(out)) {
        const QString path = out + u'/' + name;
        if (!QFileInfo(path).isSymLink())
            continue;
        const RunResult resolved = Run(QStringLiteral("readlink"), {QStringLiteral("-f"), path});
        const QString real = QString::fromUtf8(resolved.output).trimmed();
        QVERIFY2(real == root || real.startsWith(root + u'/'), qPrintable(name + QStringLiteral(" -> ") + real));
    }
    QVERIFY(!QFileInfo(out + u'/' + refused).isSymLink());
}

void TestHostileArchives::links_inside_are_still_restored()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("links.zip"));
    QCOMPARE(MakeArchive(archive, {{"data/t.txt", "target", 0},
                                   {"data/sub/up", "../t.txt", 0120777},
                                   {"data/here", ".", 0120777},
                                   {"top", "data/t.txt", 0120777}}, FixtureTime),
             QString());
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(ReadFile(out + QStringLiteral("/data/sub/up")), QByteArray("target"));
    QCOMPARE(ReadFile(out + QStringLiteral("/top")), QByteArray("target"));
    QCOMPARE(QFileInfo(out + QStringLiteral("/data/here")).symLinkTarget(), QFileInfo(out + QStringLiteral("/data")).canonicalFilePath());
}

void TestHostileArchives::two_updates_at_once_both_land()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("src/a.txt")), b = dir.filePath(QStringLiteral("src/b.bin")),
                  c = dir.filePath(QStringLiteral("src/c.txt"));
    QVERIFY(WriteFile(a, "first"));
    QVERIFY(WriteFile(b, Noise(1 << 20, 3)));
    QVERIFY(WriteFile(c, "third"));
    const QString archive = dir.filePath(QStringLiteral("shared.zip"));
    zipengine::ZipEngine first;
    QCOMPARE(RunZip(first, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, a}, {ZipEngine::NameOptions, 1}}, ZipEngine::Add), 0);

    // The first update stops for a second in the middle of its work; the
    // second one starts meanwhile.
    std::binary_semaphore started(0);
    std::atomic<int> slowResult{-1}, quickResult{-1};
    std::atomic<bool> paused{false};
    std::thread slow([&] {
        zipengine::ZipEngine engine;
        EventLog log;
        log.cancelWhen = [&](const QString &text, int) {
            if (text.startsWith(QStringLiteral("Including")) && !paused.exchange(true)) {
                started.release();
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
            return false;
        };
        log.Attach(engine);
        engine.Reset();
        const Properties properties{{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, b}, {ZipEngine::NameOptions, 1}};
        for (const auto &[number, value] : properties)
            engine.SetProperty(number, value);
        engine.SetProperty(ZipEngine::Action, ZipEngine::Add);
        slowResult = engine.Property(ZipEngine::Result).toInt();
    });
    const bool began = started.try_acquire_for(std::chrono::seconds(30));
    std::thread quick([&] {
        zipengine::ZipEngine engine;
        engine.Reset();
        const Properties properties{{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, c}, {ZipEngine::NameOptions, 1}};
        for (const auto &[number, value] : properties)
            engine.SetProperty(number, value);
        engine.SetProperty(ZipEngine::Action, ZipEngine::Add);
        quickResult = engine.Property(ZipEngine::Result).toInt();
    });
    slow.join();
    quick.join();
    QVERIFY(began);
    QCOMPARE(slowResult.load(), 0);
    QCOMPARE(quickResult.load(), 0);
    QCOMPARE(PythonRead(archive),
             (QMap<QString, QByteArray>{{"a.txt", "first"}, {"b.bin", Noise(1 << 20, 3)}, {"c.txt", "third"}}));
}

namespace {

// Opens a file and holds an flock on it, as a running engine does.
struct HeldFile {
    explicit HeldFile(const QString &path) : fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldFile()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
    bool locked = false;
};

QStringList NamesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.sort();
    return names;
}

} // namespace

void TestHostileArchives::left_over_work_files_are_removed_by_the_next_update()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("zips"))));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/a.txt")), "a"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/b.txt")), "b"));
    const QString archive = dir.filePath(QStringLiteral("zips/kept.zip"));
    zipengine::ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/a.txt"))}, {ZipEngine::NameOptions, 1}}, ZipEngine::Add), 0);
    // Left by killed runs: beside the archive and in the temporary folder.
    // Held by a running engine, kept for the user (read-only), or not named
    // like a work file: these stay.
    const QString zips = dir.filePath(QStringLiteral("zips"));
    for (const QString &folder : {zips, temp})
        for (const char *name : {"_zAbC123", "_zLocked", "_zKept01", "_zLonger99", "_z12345"})
            QVERIFY(WriteFile(folder + u'/' + QLatin1String(name), QByteArray(5000, 'w')));
    QVERIFY(QFile::setPermissions(zips + QStringLiteral("/_zKept01"), QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(temp + QStringLiteral("/_zKept01"), QFile::ReadOwner));
    const HeldFile heldBeside(zips + QStringLiteral("/_zLocked")), heldInTemp(temp + QStringLiteral("/_zLocked"));
    QVERIFY(heldBeside.locked && heldInTemp.locked);

    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/b.txt"))}, {ZipEngine::NameOptions, 1}, {ZipEngine::UseTempFolder, true}, {ZipEngine::TempFolder, temp}}, ZipEngine::Add), 0);
    const QStringList stay{"_z12345", "_zKept01", "_zLocked", "_zLonger99"};
    QCOMPARE(NamesIn(zips), QStringList(stay) << "kept.zip");
    QCOMPARE(NamesIn(temp), stay);
    QCOMPARE(PythonRead(archive), (QMap<QString, QByteArray>{{"a.txt", "a"}, {"b.txt", "b"}}));
}

void TestHostileArchives::left_over_partial_files_are_removed_by_the_next_extraction()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("p.zip"));
    QCOMPARE(MakeArchive(archive, {{"top.txt", "top", 0}, {"sub/inner.txt", "inner", 0}}, FixtureTime), QString());
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const char *name : {".~kwabc12", ".~kwlocked", ".~kwUPPER", "sub/.~kw9z", "sub/.~kw-not", "elsewhere/.~kwabc"})
        QVERIFY(WriteFile(out + u'/' + QLatin1String(name), QByteArray(5000, 'p')));
    const HeldFile held(out + QStringLiteral("/.~kwlocked"));
    QVERIFY(held.locked);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    // Removed where the extraction writes; held, misnamed and untouched
    // folders' files stay.
    QCOMPARE(NamesIn(out), (QStringList{".~kwUPPER", ".~kwlocked", "top.txt"}));
    QCOMPARE(NamesIn(out + QStringLiteral("/sub")), (QStringList{".~kw-not", "inner.txt"}));
    QCOMPARE(NamesIn(out + QStringLiteral("/elsewhere")), QStringList{".~kwabc"});
}

void TestHostileArchives::control_characters_in_names_become_underscores()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("names.zip"));
    QCOMPARE(MakeArchive(archive, {{"line\nbreak.txt", "1", 0}, {"tab\there/x.txt", "2", 0}, {"plain.txt", "3", 0}}, FixtureTime),
             QString());
    const QString out = dir.filePath(QStringLiteral("out"));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"line_break.txt", "1"}, {"tab_here/x.txt", "2"}, {"plain.txt", "3"}}));
    const QStringList renamed = log.itemTexts.filter(QStringLiteral("Renamed "));
    QCOMPARE(renamed, (QStringList{QStringLiteral("Renamed line_break.txt: control characters in the name written as \"_\""),
                                   QStringLiteral("Renamed tab_here/x.txt: control characters in the name written as \"_\"")}));
}

void TestHostileArchives::local_name_other_than_central_name_is_reported()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("names.zip"));
    QCOMPARE(MakeArchive(archive, {{"first.txt", "1", 0}, {"shown.txt", "2", 0}}, FixtureTime), QString());
    QByteArray bytes = ReadFile(archive);
    const qsizetype local = bytes.indexOf("shown.txt");  // the local header's copy comes first
    QVERIFY(local > 0 && bytes.indexOf("shown.txt", local + 1) > local);
    bytes.replace(local, 9, "other.txt");
    QVERIFY(WriteFile(archive, bytes));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), 0);
    QCOMPARE(log.itemTexts.filter(QStringLiteral("local header")),
             QStringList{QStringLiteral("shown.txt: local header holds another name")});
}

void TestHostileArchives::entry_with_a_damaged_record_does_not_block_the_others()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("one-bad.zip"));
    // b.txt claims WinZip AES (method 99) without the AES extra field, which
    // makes libzip refuse the whole directory.
    QCOMPARE(Generate(QStringLiteral(R"(import sys, zipfile, struct
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for n in ('a.txt', 'b.txt', 'c.txt'): z.writestr(n, n.encode())
d = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<H', d, d.find(b'b.txt') - 30 + 8, 99)
c = d.find(b'PK')
while d[c+46:c+51] != b'b.txt': c = d.find(b'PK', c + 1)
struct.pack_into('<H', d, c + 10, 99)
open(sys.argv[1], 'wb').write(d)
)"),
                      archive),
             QString());
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"a.txt", "a.txt"}, {"c.txt", "c.txt"}}));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("b.txt: damaged directory record")});
    QVERIFY2(log.itemTexts.contains(QStringLiteral("b.txt: Zip file structure invalid (damaged directory record)")),
             qPrintable(log.itemTexts.join(u'|')));
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("b.txt: damaged directory record")});
}

QTEST_GUILESS_MAIN(TestHostileArchives)
#include "test_zipengine_hostile.moc"
