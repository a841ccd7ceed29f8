// Archives written by the peer tools (Info-ZIP zip, 7-Zip, Python's zipfile)
// are listed with the names they hold.
#include "ZipTestSupport.h"

#include "kestrow/contents/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

namespace {

// The files of the sample tree and the items they list as.
const QList<QPair<QString, QString>> SampleFiles = {
    {"README.TXT", "   README.TXT"},
    {"Docs/Letter One.txt", "  Docs/Letter One.txt"},
    {"Docs/Ünïcode Æble.txt", QString::fromUtf8("  Docs/Ünïcode Æble.txt")},
    {"a/b/c/Three.txt", "a/b/c/Three.txt"},
    {"a/b/c/d/Four.txt", "a/b/c/d/Four.txt"},
};
// The folder entries a tool may add.
const QStringList FolderItems = {"  Docs/*.*", "  a/*.*", " a/b/*.*", "a/b/c/*.*", "a/b/c/d/*.*"};

QStringList Sorted(QStringList items)
{
    items.sort();
    return items;
}

// Size and seed follow the position in SampleFiles: the first file gets 100 bytes with seed 0, the
// fifth 100 + 50 * 4 = 300 with seed 4, so no two are equally long.
void MakeTree(const QString &root)
{
    int i = 0;
    for (const auto &file : SampleFiles) {
        ziptest::WriteFile(root + "/" + file.first, ziptest::Noise(100 + 50 * i, quint32(i)));
        ++i;
    }
}

// Checks a listing in both directions: each sample file must be there, and nothing else but the
// folder entries a tool may add. An item is padded with 3 blanks less one for each slash, never
// below none: README.TXT gets three, Docs/Letter One.txt two, a/b/c/Three.txt none. A failing
// check leaves this helper alone, and the calling test goes on.
void CheckSampleListing(const ZipDirectoryReading &r)
{
    QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
    QCOMPARE(r.entryCount, r.entryItems.size());
    QSet<QString> allowed(FolderItems.begin(), FolderItems.end());
    for (const auto &file : SampleFiles) {
        QVERIFY2(r.entryItems.contains(file.second), qPrintable(file.second + " missing from " + r.entryItems.join('|')));
        allowed.insert(file.second);
    }
    for (const QString &item : r.entryItems)
        QVERIFY2(allowed.contains(item), qPrintable("unexpected item " + item));
}

// The script takes the tree, the archive, the comment and "1" for ZIP64. It writes files but no
// folder entries, with / in the names on every platform. force_zip64 puts a ZIP64 field in the
// local headers even for these few hundred bytes.
const char *PythonZip = R"(
import os, sys, zipfile
root, target, comment, zip64 = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'
with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in sorted(os.walk(root)):
        for f in sorted(files):
            path = os.path.join(folder, f)
            name = os.path.relpath(path, root).replace(os.sep, '/')
            with open(path, 'rb') as src, z.open(name, 'w', force_zip64=zip64) as dst:
                dst.write(src.read())
    z.comment = comment.encode()
)";

} // namespace

// The archives come from the real tools, made in a temporary folder for each test. A test skips
// itself where its tool is missing, so a skipped run tells nothing about that tool.
class TestContentsPeerArchives : public QObject {
    Q_OBJECT
private slots:
    void archives_of_the_peer_tools_list_their_names_data()
    {
        // The first word names the program, the rest the variant. The strings are compared whole
        // below, so a new row needs a branch there too, or it falls through to Python.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("type");
        QTest::newRow("Info-ZIP zip") << "zip" << ZipTypeNormal;
        QTest::newRow("Info-ZIP zip, forced ZIP64") << "zip -fz" << ZipTypeNormal;
        QTest::newRow("Info-ZIP zip with an archive comment") << "zip -z" << ZipTypeCommented;
        QTest::newRow("7-Zip") << "7zz" << ZipTypeNormal;
        QTest::newRow("Python zipfile") << "python" << ZipTypeNormal;
        QTest::newRow("Python zipfile, forced ZIP64") << "python zip64" << ZipTypeNormal;
        QTest::newRow("Python zipfile with an archive comment") << "python comment" << ZipTypeCommented;
    }
    void archives_of_the_peer_tools_list_their_names()
    {
        QFETCH(QString, tool);
        QFETCH(QString, type);
        const QString program = tool.section(' ', 0, 0) == "python" ? "python3" : tool.section(' ', 0, 0);
        if (!ziptest::HaveTool(program))
            QSKIP(qPrintable(program + " is not installed"));
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        MakeTree(tree);
        // The archive lies beside the tree, not in it, so that no tool packs its own output.
        const QString zip = dir.filePath("peer.zip");
        ziptest::RunResult run;
        // The tools run inside the tree on ".", which makes the stored names relative to it. With
        // -z, zip reads the comment from standard input up to a line with a single dot.
        if (tool == "zip")
            run = ziptest::Run("zip", {"-r", "-q", zip, "."}, tree);
        else if (tool == "zip -fz")
            run = ziptest::Run("zip", {"-r", "-q", "-fz", zip, "."}, tree);
        else if (tool == "zip -z")
            run = ziptest::Run("zip", {"-r", "-q", "-z", zip, "."}, tree, "An archive comment\n.\n");
        else if (tool == "7zz")
            run = ziptest::Run("7zz", {"a", "-tzip", "-bso0", "-bsp0", zip, "."}, tree);
        else
            run = ziptest::Python(PythonZip, {tree, zip, tool.contains("comment") ? "a comment" : "",
                                              tool.contains("zip64") ? "1" : "0"});
        QVERIFY2(run.started && run.exitCode == 0, run.output.constData());
        const ZipDirectoryReading r = ReadZipDirectory(zip, QString());
        CheckSampleListing(r);
        QCOMPARE(r.zipType, type);
    }

    void python_writes_zip64_end_records_for_many_entries()
    {
        if (!ziptest::HaveTool("python3"))
            QSKIP("python3 is not installed");
        QTemporaryDir dir;
        const QString zip = dir.filePath("many.zip");
        // The ordinary end record counts entries in 16 bits, at most 65535, so 70000 entries make
        // zipfile add a ZIP64 end record. Every thousandth entry is a folder, its name ending in a
        // slash.
        const auto run = ziptest::Python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(70000):
        z.writestr('e%05d/' % i if i % 1000 == 0 else 'f%05d.txt' % i, b'')
)", {zip});
        QVERIFY2(run.started && run.exitCode == 0, run.output.constData());
        // Without this record in the file the test would not reach the ZIP64 count.
        QVERIFY(ziptest::ReadFile(zip).contains(QByteArray("PK\x06\x06", 4)));
        const ZipDirectoryReading r = ReadZipDirectory(zip, QString());
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.entryCount, 70000);
        // Entries keep the order they were written in: index 0 is the first folder, and 69999, no
        // multiple of 1000, the last file.
        QCOMPARE(r.entryItems.at(0), "  e00000/*.*");
        QCOMPARE(r.entryItems.at(69999), "   f69999.txt");
    }

    void the_first_disc_of_a_split_archive_is_multi_volume_without_a_message()
    {
        if (!ziptest::HaveTool("zip"))
            QSKIP("zip is not installed");
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        // Three times 60000 bytes of noise exceed two parts of 65536, so the set needs a third.
        for (int i = 0; i < 3; ++i)
            ziptest::WriteFile(tree + QStringLiteral("/random%1.bin").arg(i), ziptest::Noise(60000, quint32(i + 7)));
        const QString zip = dir.filePath("split.zip");
        const auto run = ziptest::Run("zip", {"-r", "-q", "-s", "64k", zip, "."}, tree);
        QVERIFY2(run.started && run.exitCode == 0, run.output.constData());
        const QString first = dir.filePath("split.z01");
        QVERIFY(QFile::exists(first));
        QVERIFY(ziptest::ReadFile(first).startsWith(QByteArray("PK\x07\x08", 4)));

        const ZipDirectoryReading r = ReadZipDirectory(first, QString());
        // The directory is on the last part, so this read fails, yet it still gives the type and
        // leaves both message fields empty.
        QVERIFY(!r.succeeded());
        QCOMPARE(r.entryCount, 0);
        QVERIFY(r.entryItems.isEmpty());
        QCOMPARE(r.zipType, ZipTypeMultiVolume);
        QVERIFY(r.messageTitle.isEmpty());
        QVERIFY(r.messageText.isEmpty());

        // The last part, read with its parts beside it, lists every entry
        // and is multi-volume whatever it begins with.
        const ZipDirectoryReading last = ReadZipDirectory(zip, r.zipType);
        QVERIFY2(last.succeeded(), qPrintable(QString::number(last.failureCode)));
        QCOMPARE(last.zipType, ZipTypeMultiVolume);
        QCOMPARE(Sorted(last.entryItems), (QStringList{"   random0.bin", "   random1.bin", "   random2.bin"}));
    }

    // The last part of a split set opened first of all; the directory of
    // many entries begins on an earlier part.
    void the_last_part_of_a_split_set_reads_with_its_parts_data()
    {
        // In the second row, 3000 names of 12 characters take at least 3000 * (46 + 12) = 174000
        // bytes of central directory, which is more than two 64k parts hold.
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("size");
        QTest::newRow("a few large files") << 3 << 60000;
        QTest::newRow("a directory over several parts") << 3000 << 10;
    }
    void the_last_part_of_a_split_set_reads_with_its_parts()
    {
        QFETCH(int, files);
        QFETCH(int, size);
        if (!ziptest::HaveTool("zip") || !ziptest::HaveTool("unzip"))
            QSKIP("zip and unzip are needed");
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        // Four digits with leading zeros make text order the order of the numbers, which the
        // checks of the first and last item rely on.
        for (int i = 0; i < files; ++i)
            ziptest::WriteFile(tree + QStringLiteral("/File%1.bin").arg(i, 4, 10, QChar('0')),
                               ziptest::Noise(size, quint32(i + 3)));
        const QString zip = dir.filePath("Set.zip");
        const auto run = ziptest::Run("zip", {"-r", "-q", "-s", "64k", zip, "."}, tree);
        QVERIFY2(run.started && run.exitCode == 0, run.output.constData());
        QVERIFY(QFile::exists(dir.filePath("Set.z02")));
        const ZipDirectoryReading r = ReadZipDirectory(zip, QString());
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        QCOMPARE(r.zipType, ZipTypeMultiVolume);
        QCOMPARE(r.entryCount, files);
        const QStringList items = Sorted(r.entryItems);
        QCOMPARE(items.first(), "   File0000.bin");
        QCOMPARE(items.last(), QStringLiteral("   File%1.bin").arg(files - 1, 4, 10, QChar('0')));
        // As many parts must be found as lie on disk; the filter takes Set.z01, Set.z02 and so on,
        // and also Set.zip, the last part.
        QCOMPARE(ZipFileParts(zip).size(), QDir(dir.path()).entryList({"Set.z*"}).size());
    }

    // 7-Zip's volumes are one archive cut in pieces: read from the first.
    void seven_zip_volumes_read_as_one_archive()
    {
        if (!ziptest::HaveTool("7zz"))
            QSKIP("7zz is not installed");
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        MakeTree(tree);
        // 150000 bytes, stored unpacked by -mx=0, exceed two volumes of 65536, so there is a .003.
        ziptest::WriteFile(tree + "/big.bin", ziptest::Noise(150000, 11));
        const QString zip = dir.filePath("vols.zip");
        const auto run = ziptest::Run("7zz", {"a", "-tzip", "-mx=0", "-v64k", "-bso0", "-bsp0", zip, "."}, tree);
        QVERIFY2(run.started && run.exitCode == 0, run.output.constData());
        QVERIFY(QFile::exists(zip + ".003"));
        const ZipDirectoryReading r = ReadZipDirectory(zip + ".001", QString());
        QVERIFY2(r.succeeded(), qPrintable(QString::number(r.failureCode)));
        // CheckSampleListing would refuse big.bin as unexpected, so the names are looked up here
        // one by one.
        for (const auto &file : SampleFiles)
            QVERIFY2(r.entryItems.contains(file.second), qPrintable(file.second));
        QVERIFY(r.entryItems.contains("   big.bin"));
        QCOMPARE(r.zipType, ZipTypeNormal);
    }
};

// Reading archives needs no window, so an application object without a GUI will do. The moc file
// is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestContentsPeerArchives)
#include "test_contents_peer_archives.moc"
