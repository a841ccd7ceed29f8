// New archives without encryption are written by the engine's own writer:
// the same bytes libzip writes for them (compared with the engine told to
// use libzip), read back by Python's zipfile (names, sizes, CRCs, modes,
// times, link targets), Info-ZIP and 7-Zip; ZIP64 end records past 65,535
// entries; a cancel or a full disk in the middle leaves nothing behind.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/ZipRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ziptest;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

// Both the access and the modification time become `when`, in whole seconds. For a link the stamp
// goes on the link itself, so its target keeps its own time.
void SetTime(const QByteArray &path, time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The trees of the table, below `root`.
void MakeTree(const QString &root, const QString &kind)
{
    // The POSIX calls below take paths as bytes, so names go through the same encoding Qt uses for
    // the file system.
    const auto native = [&](const QString &relative) { return QFile::encodeName(root + u'/' + relative); };
    if (kind == QStringLiteral("mixed")) {
        QVERIFY(WriteFile(root + QStringLiteral("/f.txt"), "hello\n"));
        QVERIFY(WriteFile(root + QStringLiteral("/empty.txt"), ""));
        QVERIFY(WriteFile(root + QStringLiteral("/sub/deep/c.txt"), QByteArray(5000, 'c')));
        // 307,200 bytes of noise do not shrink, so this entry takes the stored path in a job that
        // otherwise asks for deflate.
        QVERIFY(WriteFile(root + QStringLiteral("/noise.bin"), Noise(300 << 10, 3)));
        QByteArray text;
        // The loop ends on the first line that passes 3,145,728 bytes, so the file is larger than
        // one deflate chunk of 1 MB. The line numbers repeat after 977 lines.
        for (int i = 0; text.size() < (3 << 20); ++i)
            text += "line " + QByteArray::number(i % 977) + " of a text that deflates well\n";
        QVERIFY(WriteFile(root + QStringLiteral("/big.txt"), text));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/emptydir")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/empty")));
        // Link targets are relative to the link's own folder. The three cover a link to a file,
        // one to nothing and one to a folder; when links are followed, only the first yields an
        // entry, holding the bytes of f.txt.
        QCOMPARE(symlink("f.txt", native(QStringLiteral("link")).constData()), 0);
        QCOMPARE(symlink("nowhere", native(QStringLiteral("dangling")).constData()), 0);
        QCOMPARE(symlink("sub", native(QStringLiteral("dirlink")).constData()), 0);
        // Latin-1, invalid UTF-8, and UTF-8 names: the UTF-8 flag only on the last.
        for (const QByteArray &name : {QByteArray("lat\xe9n.txt"), QByteArray("bad\xc3(.txt"), QByteArray("\xc3\xbcnicode.txt")}) {
            // The path is joined as bytes, because a QString cannot carry the two names that are
            // not UTF-8 unchanged.
            const QByteArray path = QFile::encodeName(root) + '/' + name;
            FILE *f = fopen(path.constData(), "wb");
            QVERIFY(f);
            fputs("n", f);
            fclose(f);
        }
        // A mode unlike the usual default shows that the archive records the file's real
        // permissions: 0100640 with the file type.
        chmod(native(QStringLiteral("f.txt")).constData(), 0640);
        SetTime(native(QStringLiteral("sub/deep/c.txt")), 157766400);  // 1975: the DOS time holds 1980
        // Seen only when links are kept. A followed link is described with the time of f.txt
        // instead.
        SetTime(native(QStringLiteral("link")), 1600000000);
    } else if (kind == QStringLiteral("empty")) {
        // The files spread over e0 to e2, so i = 19 gives e1/f19. Below, only nothing/here is an
        // empty folder; its parent holds a folder and gets no entry of its own.
        for (int i = 0; i < 20; ++i)
            QVERIFY(WriteFile(root + QStringLiteral("/e%1/f%2").arg(i % 3).arg(i), ""));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/nothing/here")));
    } else if (kind == QStringLiteral("small")) {
        // A hundred files in each of 30 folders, from 1 byte (i = 0) to 800 bytes (i = 2999: four
        // digits, 200 times).
        for (int i = 0; i < 3000; ++i)
            QVERIFY(WriteFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 30).arg(i),
                              QByteArray::number(i).repeated(1 + i % 200)));
    }
}

// The archive both writers make of `source`: own first, then libzip's.
struct Written {
    // The engine's result codes, 0 for success.
    int ownCode, libzipCode;
    QByteArray own, libzip;
};
// Runs the same job twice with only the writer switched, so a difference in the bytes comes from
// the writer. Both archives stay in `folder` as own.zip and libzip.zip for later checks. `folder`
// must lie outside `source`, or the second run would also pack the first archive.
Written WriteBoth(const QString &source, const QString &folder, const Properties &extra, int threads)
{
    Written w{};
    for (const bool libzip : {false, true}) {
        const QString archive = folder + (libzip ? QStringLiteral("/libzip.zip") : QStringLiteral("/own.zip"));
        // A fresh engine for each pass, so nothing set for one writer reaches the other.
        ZipEngine engine;
        engine.SetDeflateThreads(threads);
        engine.SetLibzipWritesNewArchives(libzip);
        Properties properties{{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source},
                              {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false},
                              {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}};
        // With an empty `extra`, level and link handling stay at the engine's defaults.
        properties += extra;
        (libzip ? w.libzipCode : w.ownCode) = RunZip(engine, properties, ZipEngine::Add);
        (libzip ? w.libzip : w.own) = ReadFile(archive);
    }
    return w;
}

// One line per entry as Python's zipfile reads it: the stored name's bytes
// (hex), size, whether the data's CRC is the recorded one, Unix mode, DOS
// time, the extended time stamp, and a link's target.
const char *DescribeEntries =
    "import sys, zipfile, zlib, struct\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "for i in z.infolist():\n"
    "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
    "    data = z.read(i)\n"
    "    ut, e = '-', i.extra\n"
    "    while len(e) >= 4:\n"
    "        k, n = struct.unpack('<HH', e[:4])\n"
    "        if k == 0x5455 and n >= 5: ut = str(struct.unpack('<I', e[5:9])[0])\n"
    "        e = e[4 + n:]\n"
    "    mode = i.external_attr >> 16\n"
    "    target = data.decode() if mode >> 12 == 0o12 else '-'\n"
    "    print(raw.hex(), i.file_size, zlib.crc32(data) == i.CRC and len(data) == i.file_size, oct(mode),\n"
    "          '%04d-%02d-%02dT%02d:%02d:%02d' % i.date_time, ut, target, 'utf8' if i.flag_bits & 0x800 else '-')\n";

// What that description must say of the tree: each file, link (kept as a
// link, or followed to a file) and empty folder, from the file system's own
// figures; names as bytes (Qt's walk would decode them).
void Describe(const QByteArray &root, const QByteArray &relative, bool linksKept, QStringList &lines)
{
    // `relative` is either empty or ends in a slash, so plain joining gives a valid path at every
    // depth.
    DIR *folder = opendir((root + relative).constData());
    if (!folder)
        return;
    QList<QByteArray> names;
    while (const dirent *e = readdir(folder))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    closedir(folder);
    // An empty name makes the loop run once with the folder's own path, such as "sub/empty/". The
    // root is left out, since it has no entry.
    if (names.isEmpty() && !relative.isEmpty())
        names << QByteArray();  // the empty folder itself
    for (const QByteArray &entry : std::as_const(names)) {
        QByteArray name = relative + entry;
        const QByteArray path = root + name;
        struct stat st {};
        // lstat looks at the link itself, which the branches below need to tell links from their
        // targets.
        if (lstat(path.constData(), &st) != 0)
            continue;
        QByteArray data;
        // A kept link's data is its target text, so its size is the length of that text; mode and
        // time remain the link's own. readlink adds no closing zero, hence the explicit length. In
        // the next branch stat overwrites `st`, so a followed link continues with the figures of
        // its target.
        if (S_ISLNK(st.st_mode) && linksKept) {
            char target[4096];
            const ssize_t n = readlink(path.constData(), target, sizeof target);
            data = QByteArray(target, int(n));
        } else if (S_ISLNK(st.st_mode) && (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))) {
            continue;  // leads nowhere or to a folder: skipped
        } else if (S_ISDIR(st.st_mode) && !entry.isEmpty()) {
            // A folder with contents adds no line itself, only those of its children. The test for
            // an empty entry name keeps an empty folder from descending into itself for ever.
            Describe(root, name + '/', linksKept, lines);
            continue;
        } else if (!S_ISDIR(st.st_mode)) {
            // fopen follows links, so this also reads the target of a followed one.
            FILE *f = fopen(path.constData(), "rb");
            if (f) {
                char buffer[1 << 16];
                data.clear();
                size_t n;
                while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                    data.append(buffer, qsizetype(n));
                fclose(f);
            }
        }
        // DOS times are local times without a zone, so the expected text is built in local time
        // too.
        QDateTime local = QDateTime::fromSecsSinceEpoch(st.st_mtime);
        // Only the year is raised: 1975-01-01 becomes 1980-01-01 with its time of day kept. The
        // extended time stamp still carries the real seconds, 157766400.
        if (local.date().year() < 1980)
            local.setDate(QDate(1980, local.date().month(), local.date().day()));
        const QTime t = local.time();
        // DOS times count in steps of two seconds, so an odd second is rounded down: 41 becomes
        // 40.
        local.setTime(QTime(t.hour(), t.minute(), t.second() & ~1));
        // Invalid bytes decode to replacement characters, so they do not survive the way there and
        // back.
        const bool utf8 = QString::fromUtf8(name).toUtf8() == name;
        // The cast matters where char is signed: 0xE9 would otherwise be negative.
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) >= 32 && uchar(c) < 128; });
        // The fields and their order must match the Python print exactly. f.txt starts "662e747874
        // 6 True 0o100640": name in hex, size, a good CRC, and the mode with Python's octal
        // prefix.
        lines << QStringLiteral("%1 %2 True 0o%3 %4 %5 %6 %7")
                     .arg(QString::fromLatin1(name.toHex()))
                     .arg(data.size())
                     .arg(QString::number(st.st_mode & 0xFFFF, 8))
                     .arg(local.toString(Qt::ISODate))
                     .arg(qint64(st.st_mtime))
                     .arg(S_ISLNK(st.st_mode) ? QString::fromUtf8(data) : QStringLiteral("-"))
                     .arg(utf8 && !ascii ? QStringLiteral("utf8") : QStringLiteral("-"));
    }
}

QStringList Expected(const QString &source, bool linksKept)
{
    QStringList lines;
    Describe(QFile::encodeName(source) + '/', QByteArray(), linksKept, lines);
    // readdir promises no order, so both sides are sorted. The order of entries is covered by the
    // byte comparison with libzip.
    lines.sort();
    return lines;
}

// Removes what Qt cannot name (names that are not UTF-8).
void RemoveNative(const QString &folder)
{
    Run(QStringLiteral("rm"), {QStringLiteral("-rf"), folder});
}

QStringList Described(const QString &archive)
{
    const RunResult listing = Python(QString::fromLatin1(DescribeEntries), {archive});
    // Python's read raises an error on a wrong CRC, which ends the script. Its output then becomes
    // the only line, so the failed comparison shows the message.
    if (listing.exitCode != 0)
        return {QString::fromUtf8(listing.output)};
    QStringList lines = QString::fromUtf8(listing.output).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The peers' own tests of the archive pass.
void PeersTest(const QString &archive)
{
    // A tool that is not installed is passed over; one that is must exit with 0, so warnings from
    // unzip fail the test too.
    if (HaveTool(QStringLiteral("unzip"))) {
        const RunResult unzip = Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
        QVERIFY2(unzip.exitCode == 0, unzip.output.constData());
    }
    if (HaveTool(QStringLiteral("7zz"))) {
        const RunResult seven = Run(QStringLiteral("7zz"), {QStringLiteral("t"), archive});
        QVERIFY2(seven.exitCode == 0, seven.output.constData());
    }
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and "_data" added.
class TestZipEngineNewArchives : public QObject {
    Q_OBJECT
private slots:
    void new_archives_are_the_bytes_libzip_writes_data();
    void new_archives_are_the_bytes_libzip_writes();
    void more_than_65535_entries_get_zip64_end_records();
    void a_write_stopped_in_the_middle_leaves_nothing_data();
    void a_write_stopped_in_the_middle_leaves_nothing();
};

void TestZipEngineNewArchives::new_archives_are_the_bytes_libzip_writes_data()
{
    // The column types must be the ones QFETCH asks for in the test.
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("links");
    QTest::addColumn<int>("threads");
    QTest::newRow("mixed tree, links kept, 4 threads") << "mixed" << 5 << true << 4;
    QTest::newRow("mixed tree, links kept, one thread") << "mixed" << 5 << true << 1;
    QTest::newRow("mixed tree, links followed") << "mixed" << 5 << false << 2;
    QTest::newRow("mixed tree, stored (level 0)") << "mixed" << 0 << true << 2;
    QTest::newRow("mixed tree, level 9") << "mixed" << 9 << true << 2;
    QTest::newRow("empty files and folders") << "empty" << 5 << false << 2;
    QTest::newRow("3,000 small files") << "small" << 5 << false << 4;
}

void TestZipEngineNewArchives::new_archives_are_the_bytes_libzip_writes()
{
    QFETCH(QString, tree);
    QFETCH(int, level);
    QFETCH(bool, links);
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(source));
    MakeTree(source, tree);
    // A failed QVERIFY inside MakeTree returns only from MakeTree, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    const Written w = WriteBoth(source, dir.path(), {{ZipEngine::CompressionLevel, level}, {ZipEngine::StoreLinks, links}},
                                threads);
    QCOMPARE(w.ownCode, 0);
    QCOMPARE(w.libzipCode, 0);
    QVERIFY(!w.own.isEmpty());
    // The message gives the sizes alone, as the archives run to megabytes.
    QVERIFY2(w.own == w.libzip, qPrintable(QStringLiteral("own %1 bytes, libzip %2").arg(w.own.size()).arg(w.libzip.size())));
    const QString archive = dir.filePath(QStringLiteral("own.zip"));
    // Reading one archive is enough once the bytes are known to be equal.
    QCOMPARE(Described(archive), Expected(source, links));
    PeersTest(archive);
    RemoveNative(source);
}

void TestZipEngineNewArchives::more_than_65535_entries_get_zip64_end_records()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("many"));
    // Two more than a 16-bit count can hold; cut to 16 bits it would read as 1.
    constexpr int Count = 65537;
    // Every third file is empty, so entries with and without data alternate all through the
    // archive.
    for (int i = 0; i < Count; ++i)
        QVERIFY(WriteFile(source + QStringLiteral("/d%1/%2").arg(i % 7).arg(i), i % 3 ? QByteArray::number(i) : QByteArray()));
    const Written w = WriteBoth(source, dir.path(), {}, 2);
    QCOMPARE(w.ownCode, 0);
    QCOMPARE(w.libzipCode, 0);
    QVERIFY(w.own == w.libzip);

    // The end record saturates its counts; the ZIP64 end record holds them.
    using namespace zipengine::records;
    const Bytes bytes(w.own);
    // This holds only for an archive without a comment, where the end record is the very last
    // thing.
    const uint64_t endAt = bytes.size() - EndRecord::Size;
    const auto end = ReadEndRecord(bytes, endAt);
    QVERIFY(end);
    QCOMPARE(end->entries, Saturated16);
    QCOMPARE(end->entriesHere, Saturated16);
    // The locator stands directly before the end record and gives the position of the ZIP64 end
    // record.
    const auto locator = ReadZip64Locator(bytes, endAt - Zip64Locator::Size);
    QVERIFY(locator);
    const auto zip64 = ReadZip64EndRecord(bytes, locator->recordOffset);
    QVERIFY(zip64);
    QCOMPARE(zip64->entries, uint64_t(Count));
    // The ZIP64 end record begins exactly where the central directory ends.
    QCOMPARE(zip64->directoryOffset + zip64->directorySize, locator->recordOffset);
    // The directory starts far below 4 GB, so the end record holds its true offset; only the
    // counts are saturated.
    QCOMPARE(uint64_t(end->directoryOffset), zip64->directoryOffset);

    const QString archive = dir.filePath(QStringLiteral("own.zip"));
    const RunResult count = Python(QStringLiteral("import sys, zipfile\n"
                                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                                  "print(len(z.infolist()), z.testzip())\n"),
                                   {archive});
    // testzip gives None when every entry's CRC is right.
    QCOMPARE(count.output.trimmed(), QByteArray("65537 None"));
    PeersTest(archive);
}

void TestZipEngineNewArchives::a_write_stopped_in_the_middle_leaves_nothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("cancel after 500 entries") << "cancel" << int(ZR::Cancelled);
    QTest::newRow("disk full in the middle") << "full" << int(ZR::DiskFull);
}

void TestZipEngineNewArchives::a_write_stopped_in_the_middle_leaves_nothing()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    // 2,000,000 bytes of noise cannot fit the 1,048,576 bytes of the small file system, so the
    // disk fills about halfway through.
    for (int i = 0; i < 1000; ++i)
        QVERIFY(WriteFile(source + QStringLiteral("/f%1.bin").arg(i, 4, 10, QChar(u'0')), Noise(2000, quint32(i))));
    QString target = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(target));
    // Runs on every way out, including a failed check or a skip. Declared after `dir`, it is
    // destroyed first, so the mount is gone before the temporary folder is removed.
    struct Unmount {
        QByteArray path;
        ~Unmount()
        {
            if (!path.isEmpty())
                umount2(path.constData(), MNT_DETACH);
        }
    } unmount;
    if (how == QStringLiteral("full")) {
        if (geteuid() != 0)
            QSKIP("a small file system for the disk-full case needs root to mount");
        if (mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a small tmpfs is not allowed here");
        // Set only once the mount has succeeded; while it is empty the destructor does nothing.
        unmount.path = QFile::encodeName(target);
    }
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    int included = 0;
    if (how == QStringLiteral("cancel"))
        log.cancelWhen = [&](const QString &text, int) {
            // Other events do not count, since the prefix is tested first. From the 500th entry
            // on, each such event asks again for the cancel.
            return text.startsWith(QStringLiteral("Including f")) && ++included >= 500;
        };
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, target + QStringLiteral("/new.zip")}, {ZipEngine::ItemList, source}},
                    ZipEngine::Add),
             result);
    // Hidden files are listed as well, so a temporary file left behind would show. In the
    // disk-full case the small file system is still mounted here.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    // Shows that the cancel came from the event count, with writing well under way.
    if (how == QStringLiteral("cancel"))
        QVERIFY(included >= 500);
}

// No window system is needed. The moc file is included because the class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(TestZipEngineNewArchives)
#include "test_zipengine_new_archives.moc"
