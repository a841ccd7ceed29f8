// The engines' parallel paths at work: deflate chunks made ahead of the
// writer under a fixed bound, the same archive from one thread and from many,
// a cancel among many files, and entries without data worked on by the
// engine's own thread. Archives are checked by Info-ZIP and Python.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ParallelDeflate.h"
#include "zipengine/ResultCodes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <thread>
#include <zlib.h>

using namespace ziptest;
using zipengine::ParallelDeflate;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;
namespace UR = zipengine::UnzipResult;

namespace {

// Text that compresses, with a run of noise in every megabyte, so chunks
// differ from each other.
QByteArray MixedData(qsizetype size, quint32 seed)
{
    QByteArray data;
    data.reserve(size);
    const QByteArray noise = Noise(64 << 10, seed);
    for (int line = 0; data.size() < size; ++line) {
        data += "line " + QByteArray::number(line) + " of the mixed data, seed " + QByteArray::number(seed) + "\n";
        if (line % 20000 == 19999)
            data += noise;
    }
    data.truncate(size);
    return data;
}

QByteArray RawInflate(const QByteArray &stream, qsizetype expected)
{
    QByteArray out(expected + 1, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Entry name -> SHA-256 of its data as Python's zipfile reads it.
QMap<QString, QByteArray> PythonDigests(const QString &archive)
{
    const RunResult run = Python(QStringLiteral("import sys, zipfile, hashlib\n"
                                                "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                "    if not i.is_dir():\n"
                                                "        print(hashlib.sha256(zipfile.ZipFile(sys.argv[1]).read(i)).hexdigest(), i.filename)\n"),
                                 {archive});
    QMap<QString, QByteArray> digests;
    if (run.exitCode != 0)
        return digests;
    for (const QByteArray &line : run.output.split('\n'))
        if (line.size() > 65)
            digests.insert(QString::fromUtf8(line.mid(65)), line.left(64));
    return digests;
}

QByteArray Digest(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }

Properties TreeZip(const QString &archive, const QString &folder)
{
    return {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, folder}, {ZipEngine::SubFolders, true},
            {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}};
}

// Zips `folder` on one deflate thread and on three, into `<prefix>1.zip` and
// `<prefix>3.zip` in `dir`; true when both succeed and hold the same bytes.
bool SameArchiveOnOneAndThreeThreads(const QTemporaryDir &dir, const QString &prefix, const QString &folder)
{
    QByteArray archives[2];
    const int threads[2] = {1, 3};
    for (int k = 0; k < 2; ++k) {
        const QString archive = dir.filePath(prefix + QString::number(threads[k]) + QStringLiteral(".zip"));
        ZipEngine engine;
        engine.SetDeflateThreads(threads[k]);
        if (RunZip(engine, TreeZip(archive, folder), ZipEngine::Add) != 0)
            return false;
        archives[k] = ReadFile(archive);
    }
    return archives[0] == archives[1];
}

} // namespace

class TestParallelPaths : public QObject {
    Q_OBJECT
private slots:
    void chunks_inflate_to_the_file_under_back_pressure_data();
    void chunks_inflate_to_the_file_under_back_pressure();
    void archive_written_under_back_pressure_is_read_by_peers();
    void buffers_in_flight_stay_within_the_budget_on_many_threads();
    void early_chunks_count_in_the_one_budget();
    void data_written_is_not_held_to_the_end();
    void many_files_cost_little_memory_each();
    void files_handed_out_as_found_come_in_the_write_order_data();
    void files_handed_out_as_found_come_in_the_write_order();
    void one_thread_and_many_write_the_same_archive();
    void cancel_among_many_files_leaves_the_old_archive();
    void files_that_do_not_shrink_are_stored();
    void whole_files_of_a_large_job_are_read_by_peers();
    void incompressible_chunks_cost_a_few_bytes_per_64_kb();
    void entries_without_data_are_tested_and_extracted();
    void many_small_entries_are_tested_with_few_item_events();
    void plain_entries_are_read_and_checked_data();
    void plain_entries_are_read_and_checked();
    void entries_of_folders_in_turn_land_in_their_folders();
};

void TestParallelPaths::chunks_inflate_to_the_file_under_back_pressure_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
    QTest::newRow("eight threads") << 8;
}

// The writer takes chunks slowly: the threads run ahead only so far, and the
// chunks joined are one deflate stream of the whole file.
void TestParallelPaths::chunks_inflate_to_the_file_under_back_pressure()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dat"));
    const QByteArray data = MixedData(30 << 20, 5);
    QVERIFY(WriteFile(path, data));
    ParallelDeflate deflate(5, [] { return true; }, threads);
    const int file = deflate.AddFile(QFile::encodeName(path), uint64_t(data.size()));
    deflate.Start({file});
    QByteArray stream;
    std::vector<unsigned char> piece;
    int pieces = 0;
    while (!deflate.Finished(file)) {
        int error = 0;
        QVERIFY(deflate.NextPiece(file, piece, &error));
        stream.append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size()));
        ++pieces;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    QCOMPARE(pieces, 30);
    QVERIFY(deflate.AheadLimit() < 30);
    QVERIFY2(deflate.PeakHeld() <= deflate.AheadLimit(),
             qPrintable(QStringLiteral("%1 > %2").arg(deflate.PeakHeld()).arg(deflate.AheadLimit())));
    QVERIFY(deflate.PeakHeld() >= 1);
    QCOMPARE(deflate.CompressedSize(file), uint64_t(stream.size()));
    QCOMPARE(deflate.Crc(file), uint32_t(crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size()))));
    QVERIFY(RawInflate(stream, data.size()) == data);
}

// Sixteen threads on files each deflated whole (the largest chunks there
// are) and a slow writer: the buffers in flight stay within the fixed budget,
// not one chunk per thread and more, and each file's stream is its data.
void TestParallelPaths::buffers_in_flight_stay_within_the_budget_on_many_threads()
{
    QTemporaryDir dir;
    ParallelDeflate deflate(5, [] { return true; }, 16);
    QVector<int> order;
    QList<QByteArray> contents;
    for (int i = 0; i < 16; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.dat").arg(i));
        contents << MixedData(4 << 20, quint32(i));
        QVERIFY(WriteFile(path, contents.last()));
        order << deflate.AddFile(QFile::encodeName(path), uint64_t(contents.last().size()));
    }
    deflate.Start(order);
    for (int i = 0; i < order.size(); ++i) {
        QByteArray stream;
        std::vector<unsigned char> piece;
        while (!deflate.Finished(order[i])) {
            int error = 0;
            QVERIFY(deflate.NextPiece(order[i], piece, &error));
            stream.append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size()));
        }
        QVERIFY(RawInflate(stream, contents[i].size()) == contents[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    QVERIFY2(deflate.PeakBytes() <= ParallelDeflate::MemoryBudget,
             qPrintable(QStringLiteral("%1 bytes held").arg(deflate.PeakBytes())));
    // More than one file was at work at a time.
    QVERIFY(deflate.PeakBytes() > uint64_t(8 << 20));
}

// Files handed out as they are found hold their buffers from then on: they
// are charged to the one budget at once (up to its early part), and the
// chunks handed out after Start fit beside them, so the whole stays within
// the budget on many threads. The early files are written last, after large
// ones, so their outputs wait while those are at work.
void TestParallelPaths::early_chunks_count_in_the_one_budget()
{
    QTemporaryDir dir;
    ParallelDeflate deflate(5, [] { return true; }, 16);
    QList<QByteArray> contents;
    QVector<int> large, early;
    for (int i = 0; i < 34; ++i) {
        const bool big = i < 10;
        const QString path = dir.filePath(QStringLiteral("f%1.dat").arg(i));
        contents << MixedData(big ? 4 << 20 : 1 << 20, quint32(100 + i));
        QVERIFY(WriteFile(path, contents.last()));
        (big ? large : early) << deflate.AddFile(QFile::encodeName(path), uint64_t(contents.last().size()), !big);
    }
    // Charged as they were handed out, before Start: more than one early
    // file, within the early part.
    QVERIFY2(deflate.PeakBytes() > uint64_t(4 << 20), qPrintable(QString::number(deflate.PeakBytes())));
    QVERIFY(deflate.PeakBytes() <= ParallelDeflate::EarlyBytes);
    const QVector<int> order = large + early;
    deflate.Start(order);
    for (const int f : order) {
        QByteArray stream;
        std::vector<unsigned char> piece;
        while (!deflate.Finished(f)) {
            int error = 0;
            QVERIFY(deflate.NextPiece(f, piece, &error));
            stream.append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size()));
        }
        QVERIFY(RawInflate(stream, contents[f].size()) == contents[f]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QVERIFY2(deflate.PeakBytes() <= ParallelDeflate::MemoryBudget,
             qPrintable(QStringLiteral("%1 bytes held").arg(deflate.PeakBytes())));
}

// The heap in use while entries are written (sampled at each "Including"
// event) does not grow with the data already written: 160 files of 200 KB
// that do not shrink (stored, 32 MB in all) pass through a few buffers, not
// one kept per entry until the archive is closed.
void TestParallelPaths::data_written_is_not_held_to_the_end()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    for (int i = 0; i < 160; ++i)
        QVERIFY(WriteFile(source + QStringLiteral("/n%1.bin").arg(i, 3, 10, QLatin1Char('0')),
                          Noise(200 << 10, quint32(i))));
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    ZipEngine engine;
    engine.SetDeflateThreads(2);
    qint64 first = -1, most = 0;
    QObject::connect(&engine, &zipengine::EngineEvents::ItemStatus, &engine,
                     [&](const QString &text, int) {
                         if (!text.startsWith(QStringLiteral("Including")))
                             return;
                         const qint64 now = inUse();
                         if (first < 0)
                             first = now;
                         most = std::max(most, now);
                     });
    const QString archive = dir.filePath(QStringLiteral("held.zip"));
    QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), 0);
    QVERIFY(first >= 0);
    QVERIFY2(most - first < (12 << 20), qPrintable(QStringLiteral("grew by %1 bytes").arg(most - first)));
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
}

// 20,000 tiny files: the heap held for each while libzip writes the entries
// (libzip's own entry, about 370 bytes and 9 blocks; the file's path and
// record, its written entry, its deflate records and data; the heap's own
// block headers) stays near 950 bytes (about 1,450 with a record, a source
// object and a shared CRC for each file and doubled arrays).
void TestParallelPaths::many_files_cost_little_memory_each()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    constexpr int files = 20000;
    for (int i = 0; i < files; ++i)
        QVERIFY(WriteFile(source + QStringLiteral("/t%1/f%2.txt").arg(i / 200, 3, 10, QLatin1Char('0')).arg(i % 200, 3, 10, QLatin1Char('0')),
                          QByteArray("tiny file ") + QByteArray::number(i) + QByteArray(200 + i % 40, char('a' + i % 26))));
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    ZipEngine engine;
    engine.SetDeflateThreads(2);
    qint64 most = 0;
    int opened = 0;
    QObject::connect(&engine, &zipengine::EngineEvents::ItemStatus, &engine, [&](const QString &text, int percent) {
        // Every entry is staged once the first is opened: the most held.
        if (percent == 0 && text.startsWith(QStringLiteral("Including")) && opened++ % 100 == 0)
            most = std::max(most, inUse());
    });
    const qint64 before = inUse();
    const QString archive = dir.filePath(QStringLiteral("many.zip"));
    QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), 0);
    QCOMPARE(opened, files);
    const qint64 perFile = (most - before) / files;
    QVERIFY2(perFile < 1150, qPrintable(QStringLiteral("%1 bytes per file").arg(perFile)));
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
}

void TestParallelPaths::files_handed_out_as_found_come_in_the_write_order_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("five threads") << 5;
}

// Files registered early are deflated while more are added (small ones in
// batches, a large one only at Start); the writer then takes them in an order
// of its own, leaves one out, and meets one that cannot be opened.
void TestParallelPaths::files_handed_out_as_found_come_in_the_write_order()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    QList<QByteArray> contents;
    QList<int> numbers;
    ParallelDeflate deflate(5, [] { return true; }, threads);
    for (int i = 0; i < 70; ++i) {
        // Tiny text, a file of 3 MB (cut into chunks at Start), one of noise.
        const QByteArray data = i == 33   ? MixedData(3 << 20, 8)
                                : i == 50 ? Noise(20000, 6)
                                          : "file " + QByteArray::number(i) + ' ' + QByteArray(60 + i * 7, char('a' + i % 26));
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(i));
        QVERIFY(WriteFile(path, data));
        contents << data;
        numbers << deflate.AddFile(QFile::encodeName(path), uint64_t(data.size()), true);
        QCOMPARE(numbers.back(), i);
    }
    const QString locked = dir.filePath(QStringLiteral("f65.txt"));
    QVERIFY(QFile::remove(locked));  // gone since it was found
    QVector<int> order;
    for (int i = 69; i >= 0; --i)
        if (i != 20)  // found, then not written
            order << i;
    deflate.Start(order);
    for (const int f : std::as_const(order)) {
        QByteArray stream;
        std::vector<unsigned char> piece;
        const bool stored = deflate.StoresBetter(f);
        int error = 0;
        bool failed = false;
        while (!deflate.Finished(f) && !failed) {
            failed = !deflate.NextPiece(f, piece, &error);
            stream.append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size()));
        }
        if (f == 65) {
            QVERIFY(failed);
            QCOMPARE(error, ENOENT);
            QVERIFY(deflate.Unopened(f));
            continue;
        }
        QVERIFY2(!failed, qPrintable(QString::number(f)));
        QCOMPARE(stored, f == 50);
        QCOMPARE(stored ? stream : RawInflate(stream, contents[f].size()), contents[f]);
        QCOMPARE(deflate.Crc(f),
                 uint32_t(crc32_z(0, reinterpret_cast<const Bytef *>(contents[f].constData()), size_t(contents[f].size()))));
    }
}

void TestParallelPaths::archive_written_under_back_pressure_is_read_by_peers()
{
    QTemporaryDir dir;
    const QByteArray big = MixedData(40 << 20, 9);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/big.dat")), big));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/noise.bin")), Noise(3 << 20, 2)));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/small.txt")), "small"));
    const QString archive = dir.filePath(QStringLiteral("bp.zip"));
    ZipEngine engine;
    engine.SetDeflateThreads(2);
    QCOMPARE(RunZip(engine, TreeZip(archive, dir.filePath(QStringLiteral("src"))), ZipEngine::Add), 0);
    QVERIFY(engine.DeflatePeakHeld() >= 1);
    QVERIFY(engine.DeflatePeakHeld() <= engine.DeflateAheadLimit());
    QVERIFY(engine.DeflateAheadLimit() < 43);
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
    QCOMPARE(PythonDigests(archive), (QMap<QString, QByteArray>{{"big.dat", Digest(big)},
                                                                {"noise.bin", Digest(Noise(3 << 20, 2))},
                                                                {"small.txt", Digest("small")}}));
    if (HaveTool(QStringLiteral("7zz"))) {
        const RunResult seven = Run(QStringLiteral("7zz"), {QStringLiteral("t"), archive});
        QVERIFY2(seven.exitCode == 0, seven.output.constData());
    }
}

// Chunks are cut and deflated the same way whatever thread takes them: the
// archives are the same byte for byte, and so are the items the events name.
void TestParallelPaths::one_thread_and_many_write_the_same_archive()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QMap<QString, QByteArray> tree = MakeSampleTree(source);
    QVERIFY(WriteFile(source + QStringLiteral("/data/mixed.dat"), MixedData(5 << 20, 3)));
    tree.insert(QStringLiteral("data/mixed.dat"), MixedData(5 << 20, 3));
    QVERIFY(WriteFile(source + QStringLiteral("/data/noise.bin"), Noise((2 << 20) + 77, 4)));
    tree.insert(QStringLiteral("data/noise.bin"), Noise((2 << 20) + 77, 4));
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("many/f%1.txt").arg(i);
        QVERIFY(WriteFile(source + u'/' + name, QByteArray(i * 100, char('a' + i % 26))));
        tree.insert(name, QByteArray(i * 100, char('a' + i % 26)));
    }
    QByteArray archives[2];
    QStringList itemsNamed[2];
    const int threads[2] = {1, 6};
    for (int k = 0; k < 2; ++k) {
        const QString archive = dir.filePath(QStringLiteral("t%1.zip").arg(threads[k]));
        ZipEngine engine;
        engine.SetDeflateThreads(threads[k]);
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), 0);
        archives[k] = ReadFile(archive);
        for (const QString &text : std::as_const(log.itemTexts))
            if (text.startsWith(QStringLiteral("Including ")) && !itemsNamed[k].contains(text))
                itemsNamed[k] << text;
        QCOMPARE(PythonRead(archive), tree);
        const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
        QVERIFY2(tested.exitCode == 0, tested.output.constData());
    }
    QVERIFY(archives[0] == archives[1]);
    QCOMPARE(itemsNamed[0], itemsNamed[1]);
    QCOMPARE(itemsNamed[0].size(), tree.size());
}

void TestParallelPaths::cancel_among_many_files_leaves_the_old_archive()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    for (int i = 0; i < 400; ++i)
        QVERIFY(WriteFile(source + QStringLiteral("/f%1.txt").arg(i, 3, 10, QChar(u'0')), MixedData(3000 + i, quint32(i))));
    const QString archive = dir.filePath(QStringLiteral("old.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, TreeZip(archive, source + QStringLiteral("/f00*.txt")), ZipEngine::Add), 0);
    const QByteArray before = ReadFile(archive);
    EventLog log;
    int including = 0;
    QString cancelledAt;
    log.cancelWhen = [&](const QString &text, int) {
        if (!text.startsWith(QStringLiteral("Including ")) || ++including < 150)
            return false;
        if (cancelledAt.isEmpty())
            cancelledAt = text;
        return true;
    };
    log.Attach(engine);
    QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), int(ZR::Cancelled));
    QVERIFY(!cancelledAt.isEmpty());
    // Answered at once: no file after the cancel is named.
    QCOMPARE(log.itemTexts.last(), cancelledAt);
    QCOMPARE(ReadFile(archive), before);
    QCOMPARE(FilesIn(dir.path(), QStringLiteral("_z*")), QStringList());
}

// As Info-ZIP does: a file whose deflated data would not be smaller is
// stored, also when it replaces an entry that was deflated.
void TestParallelPaths::files_that_do_not_shrink_are_stored()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/noise.bin"), QByteArray(5000, 'n')));
    QVERIFY(WriteFile(source + QStringLiteral("/text.txt"), MixedData(200000, 1)));
    QVERIFY(WriteFile(source + QStringLiteral("/tiny.txt"), "ab"));
    const QString archive = dir.filePath(QStringLiteral("s.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), 0);
    const QString methods = QStringLiteral("import sys, zipfile\n"
                                           "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                           "    print(i.filename, i.compress_type, i.compress_size)\n");
    const QStringList first = QString::fromUtf8(Python(methods, {archive}).output).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(first.size(), 3);
    QVERIFY2(first[0].startsWith(QStringLiteral("noise.bin 8 ")), qPrintable(first[0]));
    QCOMPARE(first[2], QStringLiteral("tiny.txt 0 2"));
    // Noise replaces the compressible data: stored now, read back the same.
    const QByteArray noise = Noise(300000, 8);
    QVERIFY(WriteFile(source + QStringLiteral("/noise.bin"), noise));
    QVERIFY(WriteFile(source + QStringLiteral("/tiny.txt"), "abc"));
    QCOMPARE(RunZip(engine, TreeZip(archive, source), ZipEngine::Add), 0);
    const QStringList rows = QString::fromUtf8(Python(methods, {archive}).output).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows, (QStringList{QStringLiteral("noise.bin 0 300000"),
                                QStringLiteral("text.txt 8 ") + rows.value(1).section(u' ', 2),
                                QStringLiteral("tiny.txt 0 3")}));
    QVERIFY(rows.value(1).section(u' ', 2).toInt() < 100000);
    QCOMPARE(PythonRead(archive), (QMap<QString, QByteArray>{{"noise.bin", noise}, {"text.txt", MixedData(200000, 1)},
                                                             {"tiny.txt", "abc"}}));
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
    // And back: data that shrinks replaces the stored entry deflated.
    QVERIFY(WriteFile(source + QStringLiteral("/tiny.txt"), QByteArray(5000, 't')));
    QCOMPARE(RunZip(engine, TreeZip(archive, source + QStringLiteral("/tiny.txt")), ZipEngine::Add), 0);
    const QStringList last = QString::fromUtf8(Python(methods, {archive}).output).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(last.value(0), QStringLiteral("noise.bin 0 300000"));
    QVERIFY2(last.value(2).startsWith(QStringLiteral("tiny.txt 8 ")) && last.value(2).section(u' ', 2).toInt() < 100,
             qPrintable(last.value(2)));
    QCOMPARE(PythonRead(archive).value(QStringLiteral("tiny.txt")), QByteArray(5000, 't'));
}

// In a job of many megabytes, files of up to a sixteenth of it (at most
// 8 MB) are deflated whole, each one complete stream; a larger file is cut
// into 1 MB chunks. Both kinds, and a whole file that does not shrink
// (stored), are read by every peer, and the archive is the same on one
// thread and on several.
void TestParallelPaths::whole_files_of_a_large_job_are_read_by_peers()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QMap<QString, QByteArray> tree{{"big.dat", MixedData(40 << 20, 11)},
                                   {"whole/text.txt", MixedData((2 << 20) + 333, 12)},
                                   {"whole/noise.bin", Noise((2 << 20) + 9, 13)},
                                   {"whole/one.txt", MixedData(1 << 20, 14)},
                                   {"whole/small.txt", MixedData(5000, 15)},
                                   {"whole/byte.txt", "x"}};
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        QVERIFY(WriteFile(source + u'/' + it.key(), it.value()));

    // Straight from the deflater: the 2 MB text comes as one piece that is a
    // complete deflate stream; the large file as 40 pieces.
    {
        ParallelDeflate deflate(5, [] { return true; }, 2);
        const QByteArray text = tree.value(QStringLiteral("whole/text.txt"));
        const int big = deflate.AddFile(QFile::encodeName(source + QStringLiteral("/big.dat")), 40 << 20);
        const int whole = deflate.AddFile(QFile::encodeName(source + QStringLiteral("/whole/text.txt")), uint64_t(text.size()));
        deflate.Start({big, whole});
        int pieces[2] = {0, 0};
        QByteArray stream[2];
        for (const int f : {big, whole})
            while (!deflate.Finished(f)) {
                std::vector<unsigned char> piece;
                int error = 0;
                QVERIFY(deflate.NextPiece(f, piece, &error));
                stream[f].append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size()));
                ++pieces[f];
            }
        QCOMPARE(pieces[big], 40);
        QCOMPARE(pieces[whole], 1);
        QVERIFY(RawInflate(stream[whole], text.size()) == text);
        QVERIFY(RawInflate(stream[big], 40 << 20) == tree.value(QStringLiteral("big.dat")));
        QCOMPARE(deflate.Crc(whole), uint32_t(crc32_z(0, reinterpret_cast<const Bytef *>(text.constData()), size_t(text.size()))));
        QVERIFY(stream[whole].size() < text.size() / 2);
    }

    QVERIFY(SameArchiveOnOneAndThreeThreads(dir, QStringLiteral("w"), source));
    const QString archive = dir.filePath(QStringLiteral("w1.zip"));
    QCOMPARE(PythonRead(archive), tree);
    const RunResult methods = Python(QStringLiteral("import sys, zipfile\n"
                                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                    "    print(i.filename, i.compress_type)\n"),
                                     {archive});
    QCOMPARE(QString::fromUtf8(methods.output).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("big.dat 8"), QStringLiteral("whole/byte.txt 0"),
                          QStringLiteral("whole/noise.bin 0"), QStringLiteral("whole/one.txt 8"),
                          QStringLiteral("whole/small.txt 8"), QStringLiteral("whole/text.txt 8")}));
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
    if (HaveTool(QStringLiteral("7zz"))) {
        const RunResult seven = Run(QStringLiteral("7zz"), {QStringLiteral("t"), archive});
        QVERIFY2(seven.exitCode == 0, seven.output.constData());
    }
}

// Data that does not shrink in a file of many chunks: a file whose first
// chunks are all noise is stored whole (exactly its size); noise after a
// chunk that shrinks goes in stored blocks of 64 KB, 5 bytes each (zlib's own
// stored blocks of about 16 KB cost four times that). The archive is the
// same on one thread and on several, and every peer reads it.
void TestParallelPaths::incompressible_chunks_cost_a_few_bytes_per_64_kb()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const qsizetype noiseSize = (15 << 20) + 12345;
    const QMap<QString, QByteArray> tree{{"media.bin", Noise((5 << 20) + 7, 21)},
                                         {"mixed.bin", QByteArray(1 << 20, '\0') + Noise(noiseSize, 22)}};
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        QVERIFY(WriteFile(source + u'/' + it.key(), it.value()));
    QVERIFY(SameArchiveOnOneAndThreeThreads(dir, QStringLiteral("n"), source));
    const QString archive = dir.filePath(QStringLiteral("n1.zip"));
    QCOMPARE(PythonRead(archive), tree);
    const RunResult rows = Python(QStringLiteral("import sys, zipfile\n"
                                                 "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                 "    print(i.filename, i.compress_type, i.compress_size)\n"),
                                  {archive});
    const QStringList lines = QString::fromUtf8(rows.output).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("media.bin 0 %1").arg((5 << 20) + 7));
    QVERIFY2(lines[1].startsWith(QStringLiteral("mixed.bin 8 ")), qPrintable(lines[1]));
    // The megabyte of zeros deflates to about a kilobyte; the noise may grow
    // by 5 bytes per 64 KB block.
    const qint64 bound = noiseSize + (noiseSize / 65535 + 16) * 5 + 2048;
    QVERIFY2(lines[1].section(u' ', 2).toLongLong() <= bound, qPrintable(lines[1] + QStringLiteral(" > %1").arg(bound)));
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    QVERIFY2(tested.exitCode == 0, tested.output.constData());
}

// Empty files are checked by the engine's own thread: a damaged one is still
// named and fails, the others are written, each in its folder.
void TestParallelPaths::entries_without_data_are_tested_and_extracted()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("empty.zip"));
    const RunResult made = Python(QStringLiteral(
                                      "import sys, zipfile, struct\n"
                                      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                      "for n in ['e/a.txt', 'bad.txt', 'e/f/b.txt', 'c.txt', 'e/d.txt']:\n"
                                      "    z.writestr(n, b'')\n"
                                      "z.writestr('full.txt', b'data' * 100)\n"
                                      "z.close()\n"
                                      "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                                      "for sig, at, length, name in ((b'PK\\x03\\x04', 14, 26, 30), (b'PK\\x01\\x02', 16, 28, 46)):\n"
                                      "    i = d.find(sig)\n"
                                      "    while i >= 0:\n"
                                      "        n = struct.unpack('<H', d[i + length:i + length + 2])[0]\n"
                                      "        if d[i + name:i + name + n] == b'bad.txt':\n"
                                      "            d[i + at:i + at + 4] = struct.pack('<I', 0x12345678)\n"
                                      "        i = d.find(sig, i + 4)\n"
                                      "open(sys.argv[1], 'wb').write(d)\n"),
                                  {archive});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    QVERIFY(Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode != 0);  // Info-ZIP sees it too
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, QStringLiteral("\\")}, {UnzipEngine::TestOnly, true}},
                      UnzipEngine::Extract),
             int(UR::CrcFailure));
    QVERIFY(log.itemTexts.contains(QStringLiteral("bad.txt: Failed CRC check")));
    QCOMPARE(log.itemTexts.filter(QStringLiteral("Failed")).size(), 1);
    // The last entry's item is the one the test ends on.
    QCOMPARE(log.itemTexts.filter(QStringLiteral("Inspecting")).last(), QStringLiteral("Inspecting full.txt"));

    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, out}, {UnzipEngine::DropFolders, false},
                               {UnzipEngine::DropFoldersToo, false}},
                      UnzipEngine::Extract),
             int(UR::CrcFailure));
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"e/a.txt", {}}, {"e/f/b.txt", {}}, {"c.txt", {}},
                                                           {"e/d.txt", {}}, {"full.txt", QByteArray("data").repeated(100)}}));
    QCOMPARE(FilesIn(out, QStringLiteral(".~kw*")), QStringList());
}

// A test of many small entries names an item a few times a second, not once
// for each entry; it still names the last entry and each damaged one, and
// the progress moves while the entries are checked.
void TestParallelPaths::many_small_entries_are_tested_with_few_item_events()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("small.zip"));
    const RunResult made = Python(QStringLiteral(
                                      "import sys, zipfile, struct\n"
                                      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                      "for i in range(20000):\n"
                                      "    z.writestr('s/%05d.txt' % i, b'small entry %d\\n' % i)\n"
                                      "z.close()\n"
                                      "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                                      "for sig, at, length, name in ((b'PK\\x03\\x04', 14, 26, 30), (b'PK\\x01\\x02', 16, 28, 46)):\n"
                                      "    i = d.find(sig)\n"
                                      "    while i >= 0:\n"
                                      "        n = struct.unpack('<H', d[i + length:i + length + 2])[0]\n"
                                      "        if d[i + name:i + name + n] == b's/12345.txt':\n"
                                      "            d[i + at:i + at + 4] = struct.pack('<I', 0x12345678)\n"
                                      "        i = d.find(sig, i + 4)\n"
                                      "open(sys.argv[1], 'wb').write(d)\n"),
                                  {archive});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, QStringLiteral("\\")}, {UnzipEngine::TestOnly, true}},
                      UnzipEngine::Extract),
             int(UR::CrcFailure));
    const qint64 ms = clock.elapsed();
    QCOMPARE(log.itemTexts.filter(QStringLiteral("Failed")), QStringList{QStringLiteral("s/12345.txt: Failed CRC check")});
    const QStringList inspecting = log.itemTexts.filter(QStringLiteral("Inspecting"));
    QVERIFY(!inspecting.isEmpty());
    QCOMPARE(inspecting.last(), QStringLiteral("Inspecting s/19999.txt"));
    // About one item every 50 ms, the first and the last.
    QVERIFY2(inspecting.size() <= 3 + ms / 25, qPrintable(QStringLiteral("%1 items in %2 ms").arg(inspecting.size()).arg(ms)));
    QCOMPARE(log.progressPercents.last(), 100);
}

void TestParallelPaths::plain_entries_are_read_and_checked_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("expected");
    QTest::newRow("intact") << "" << 0;
    QTest::newRow("deflated entry declared one byte longer") << "size" << int(UR::InvalidStructure);
    QTest::newRow("deflated data changed") << "flip" << int(UR::CrcFailure);
    QTest::newRow("stored data changed") << "flipstored" << int(UR::CrcFailure);
    QTest::newRow("small deflated data changed") << "flipsmall" << int(UR::InvalidStructure);
}

// Stored and deflated entries, large and small (a test checks the small one on
// the engine's thread), read by the workers: the bytes come out as written,
// and a damaged entry fails alone, with the same result in a test and in an
// extraction.
void TestParallelPaths::plain_entries_are_read_and_checked()
{
    QFETCH(QString, damage);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QByteArray text = MixedData(3 << 20, 6), noise = Noise((2 << 20) + 5, 7);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("text.txt")), text));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("noise.bin")), noise));
    const QString archive = dir.filePath(QStringLiteral("plain.zip"));
    const RunResult made = Python(QStringLiteral(
        "import sys, zipfile, struct\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.write(sys.argv[2] + '/text.txt', 'big/text.txt', zipfile.ZIP_DEFLATED)\n"
        "z.write(sys.argv[2] + '/noise.bin', 'raw/noise.bin', zipfile.ZIP_STORED)\n"
        "z.writestr('small.txt', b'small ' * 30, zipfile.ZIP_DEFLATED)\n"
        "z.close()\n"
        "d = bytearray(open(sys.argv[1], 'rb').read())\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "def data_at(name):\n"
        "    i = z.getinfo(name); h = i.header_offset\n"
        "    return h + 30 + struct.unpack('<H', d[h + 26:h + 28])[0] + struct.unpack('<H', d[h + 28:h + 30])[0], i\n"
        "if sys.argv[3] == 'size':\n"
        "    c = d.find(b'PK\\x01\\x02')\n"
        "    d[c + 24:c + 28] = struct.pack('<I', struct.unpack('<I', d[c + 24:c + 28])[0] + 1)\n"
        "elif sys.argv[3].startswith('flip'):\n"
        "    at, i = data_at({'flipstored': 'raw/noise.bin', 'flipsmall': 'small.txt'}.get(sys.argv[3], 'big/text.txt'))\n"
        "    d[at + i.compress_size // 2] ^= 0x55\n"
        "open(sys.argv[1], 'wb').write(d)\n"),
                                  {archive, dir.path(), damage.isEmpty() ? QStringLiteral("none") : damage});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, QStringLiteral("\\")}, {UnzipEngine::TestOnly, true}},
                      UnzipEngine::Extract),
             expected);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, out}, {UnzipEngine::DropFolders, false},
                               {UnzipEngine::DropFoldersToo, false}},
                      UnzipEngine::Extract),
             expected);
    QMap<QString, QByteArray> tree{{"big/text.txt", text}, {"raw/noise.bin", noise}, {"small.txt", QByteArray("small ").repeated(30)}};
    if (damage == QLatin1String("size") || damage == QLatin1String("flip"))
        tree.remove(QStringLiteral("big/text.txt"));
    if (damage == QLatin1String("flipstored"))
        tree.remove(QStringLiteral("raw/noise.bin"));
    if (damage == QLatin1String("flipsmall"))
        tree.remove(QStringLiteral("small.txt"));
    QCOMPARE(TreeContents(out), tree);
    QCOMPARE(FilesIn(out + QStringLiteral("/big"), QStringLiteral(".~kw*")), QStringList());
}

// Entries of one folder, then another, then the first again: each file is
// written in its own folder (the folder kept open from one entry to the next
// is the right one).
void TestParallelPaths::entries_of_folders_in_turn_land_in_their_folders()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("turns.zip"));
    const RunResult made = Python(QStringLiteral("import sys, zipfile\n"
                                                 "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                                 "for n in ['a/1', 'a/2', 'b/1', 'a/3', 'a/b/1', 'a/b/2', 'b/2', '3', 'a/4']:\n"
                                                 "    z.writestr(n, n.encode() * 50)\n"),
                                  {archive});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                               {UnzipEngine::Destination, out}, {UnzipEngine::DropFolders, false},
                               {UnzipEngine::DropFoldersToo, false}},
                      UnzipEngine::Extract),
             0);
    QMap<QString, QByteArray> expected;
    for (const char *name : {"a/1", "a/2", "b/1", "a/3", "a/b/1", "a/b/2", "b/2", "3", "a/4"})
        expected.insert(QString::fromLatin1(name), QByteArray(name).repeated(50));
    QCOMPARE(TreeContents(out), expected);
}

QTEST_GUILESS_MAIN(TestParallelPaths)
#include "test_zipengine_parallel.moc"
