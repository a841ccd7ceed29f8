// Names as Linux has them: any bytes but "/" and NUL, not necessarily UTF-8,
// in trees of any depth. Each is zipped under its own bytes (with the UTF-8
// flag only when it is UTF-8), read back by Python and Info-ZIP, and a move
// deletes only what the new archive holds.
#include "FixtureFiles.h"
#include "EngineRunner.h"
#include "PythonZip.h"
#include "ScratchDir.h"
#include "ZipTestSupport.h"

#include "zipengine/NativePaths.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ziptest;
using zipengine::ZipEngine;
using zipengine::UnzipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

using testsupport::ReadRawFile;
using testsupport::WriteRawFile;

// Names a Linux file may have that text handling tends to lose.
QList<QByteArray> AwkwardNames()
{
    QList<QByteArray> names{
        "caf\xe9.txt",             // Latin-1, not UTF-8
        "caf\xc3\xa9.txt",         // the same in UTF-8
        "bad\xff\xfe.bin",         // bytes no encoding would give
        "over\xc0\xaf.txt",        // an overlong form of "/", which libzip takes for UTF-8
        "sur\xed\xa0\x80.txt",     // a surrogate in UTF-8 form
        "quo\"te.txt", "com,ma.txt", "sp ace.txt", " lead.txt", "trail.txt ", "star*.txt", "q?.txt",
        "back\\slash.txt", "tab\there.txt", "line\nend.txt", "cr\rhere.txt", "del\x7f.txt", "percent%20.txt",
        "\xe6\x97\xa5\xe6\x9c\xac.txt",  // Japanese in UTF-8
        "caf\xc3\xa9\x01mixed.txt",      // UTF-8 with a control character
    };
    for (int c = 0x01; c <= 0x1f; ++c)
        if (c != '\t' && c != '\n' && c != '\r')
            names << "ctl" + QByteArray(1, char(c)) + ".txt";
    return names;
}

bool IsUtf8(const QByteArray &name) { return QString::fromUtf8(name).toUtf8() == name; }

bool NeedsFlag(const QByteArray &name)
{
    return IsUtf8(name) && std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) >= 0x80; })
           && std::none_of(name.begin(), name.end(), [](char c) {
                  return uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
              });
}

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

using testsupport::ScratchDir;

} // namespace

class TestZipEngineNames : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!testsupport::HavePython() || QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archives");
    }

    void awkward_names_are_zipped_as_their_bytes()
    {
        ScratchDir dir;
        const QByteArray source = Native(dir.filePath("src"));
        QVERIFY(mkdir(source.constData(), 0755) == 0);
        // A folder whose name is not UTF-8 is walked like any other.
        const QByteArray folder = "dir\xe9";
        QVERIFY(mkdir((source + '/' + folder).constData(), 0755) == 0);
        QMap<QByteArray, QByteArray> expected;  // entry name -> data
        const QList<QByteArray> names = AwkwardNames();
        for (const QByteArray &name : names) {
            QVERIFY2(WriteRawFile(source + '/' + name, "data of " + name), name.constData());
            expected.insert(name, "data of " + name);
        }
        QVERIFY(WriteRawFile(source + '/' + folder + "/in\xe9.txt", "inner"));
        expected.insert(folder + "/in\xe9.txt", "inner");

        const QString archive = dir.filePath("names.zip");
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath("src") + "/*.*"}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false},
                                 {ZipEngine::NameOptions, ZipEngine::RelativeNames}},
                        ZipEngine::Add),
                 0);

        QString failure;
        const QList<testsupport::RawEntry> entries = testsupport::ReadRawWithPython(archive, &failure);
        QVERIFY2(!entries.isEmpty(), qPrintable(failure));
        QMap<QByteArray, QByteArray> stored;
        for (const testsupport::RawEntry &entry : entries) {
            stored.insert(entry.name, entry.data);
            // The UTF-8 flag says exactly that the name is UTF-8 beyond ASCII.
            QVERIFY2(entry.utf8Flag == NeedsFlag(entry.name), entry.name.toHex().constData());
        }
        QCOMPARE(stored, expected);
        // The notices name the file as text can show it.
        QVERIFY(log.itemTexts.contains(QString::fromUtf8("Including caf\xef\xbf\xbd.txt")));

        // Info-ZIP tests the archive and extracts every name to the same bytes
        // ("-^": control characters kept, as they were stored).
        QCOMPARE(Run("unzip", {"-t", archive}).exitCode, 0);
        const QString out = dir.filePath("out");
        QCOMPARE(Run("unzip", {"-^", "-q", archive, "-d", out}).exitCode, 0);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(ReadRawFile(Native(out) + '/' + it.key()), it.value());

        // So does this engine, but for control characters, written as "_"
        // with a notice (the names that then coincide keep the first). A
        // backslash in these Unix-made names is a character of the name.
        zipengine::UnzipEngine unzip;
        EventLog unzipLog;
        unzipLog.Attach(unzip);
        const QString own = dir.filePath("own");
        using zipengine::UnzipEngine;
        QCOMPARE(RunUnzip(unzip,
                          {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, "*.*"}, {UnzipEngine::Destination, own},
                           {UnzipEngine::DropFolders, false}, {UnzipEngine::DropFoldersToo, false}},
                          UnzipEngine::Extract),
                 0);
        QMap<QByteArray, QSet<QByteArray>> onDisk;  // name written -> the data it may hold
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QByteArray written = it.key();
            for (char &c : written)
                if (uchar(c) < 0x20 || c == 0x7f)
                    c = '_';
            onDisk[written].insert(it.value());
        }
        for (auto it = onDisk.cbegin(); it != onDisk.cend(); ++it)
            QVERIFY2(it.value().contains(ReadRawFile(Native(own) + '/' + it.key())), it.key().constData());
        QVERIFY(unzipLog.itemTexts.contains("Renamed ctl_.txt: control characters in the name written as \"_\""));
    }

    void a_list_of_paths_names_each_file_as_itself()
    {
        ScratchDir dir;
        const QByteArray source = Native(dir.filePath("src"));
        QVERIFY(mkdir(source.constData(), 0755) == 0);
        const QList<QByteArray> chosen{"quo\"te.txt", "sp ace.txt", " lead.txt", "trail.txt ", "star*.txt",
                                       "q?.txt", "caf\xe9.txt"};
        QList<QByteArray> paths;
        for (const QByteArray &name : chosen) {
            QVERIFY(WriteRawFile(source + '/' + name, name));
            paths << source + '/' + name;
        }
        // Files that "*" and "?" would also match: a chosen name is not a pattern.
        QVERIFY(WriteRawFile(source + "/starry.txt", "not chosen"));
        QVERIFY(WriteRawFile(source + "/qq.txt", "not chosen"));

        const QString archive = dir.filePath("list.zip");
        ZipEngine engine;
        engine.Reset();
        engine.SetItemPaths(paths);
        QVERIFY(engine.SetProperty(ZipEngine::ZipFile, archive));
        QVERIFY(engine.SetProperty(ZipEngine::Action, ZipEngine::Add));
        QCOMPARE(engine.Property(ZipEngine::Result).toInt(), 0);
        QList<QByteArray> stored;
        for (const testsupport::RawEntry &entry : testsupport::ReadRawWithPython(archive)) {
            stored << entry.name;
            QCOMPARE(entry.data, entry.name);
        }
        QList<QByteArray> sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, sorted);
        // Reset() forgets the list.
        engine.Reset();
        QVERIFY(engine.ItemPaths().isEmpty());
    }

    void update_finds_entries_by_their_bytes()
    {
        // Found again as text, a name that is not UTF-8 met no entry and was
        // added a second time.
        ScratchDir dir;
        const QByteArray file = Native(dir.path()) + "/caf\xe9.txt";
        QVERIFY(WriteRawFile(file, "one"));
        const QString archive = dir.filePath("u.zip");
        ZipEngine engine;
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath("*.txt")}}, ZipEngine::Add), 0);
        QVERIFY(WriteRawFile(file, "two"));
        struct timespec later[2] = {{time(nullptr) + 10, 0}, {time(nullptr) + 10, 0}};
        QVERIFY(utimensat(AT_FDCWD, file.constData(), later, 0) == 0);
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath("*.txt")}}, ZipEngine::Update), 0);
        const QList<testsupport::RawEntry> entries = testsupport::ReadRawWithPython(archive);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].name, QByteArray("caf\xe9.txt"));
        QCOMPARE(entries[0].data, QByteArray("two"));

        // Deleted by the name the unzip engine gives it.
        zipengine::UnzipEngine unzip;
        QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, archive}}, zipengine::UnzipEngine::Count), 0);
        QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, archive}}, zipengine::UnzipEngine::NextEntry), 0);
        const QString listed = unzip.Property(zipengine::UnzipEngine::EntryName).toString();
        QCOMPARE(zipengine::NameToBytes(listed), QByteArray("caf\xe9.txt"));
        QVERIFY(WriteRawFile(Native(dir.path()) + "/plain.txt", "plain"));
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath("plain.txt")}}, ZipEngine::Add), 0);
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, listed}}, ZipEngine::Delete), 0);
        QCOMPARE(testsupport::ReadRawWithPython(archive).size(), 1);
        QCOMPARE(testsupport::ReadRawWithPython(archive).value(0).name, QByteArray("plain.txt"));
    }

    void a_tree_deeper_than_path_max_is_zipped_whole()
    {
        // 5,000 folders deep (about 10,000 bytes of path), a file every 500
        // levels: 11 files.
        ScratchDir dir;
        const QByteArray top = Native(dir.filePath("deep"));
        QVERIFY(mkdir(top.constData(), 0755) == 0);
        int fd = open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QSet<QByteArray> expected;
        QByteArray relative;
        for (int level = 0; level <= 5000; ++level) {
            if (level % 500 == 0) {
                const QByteArray name = "f" + QByteArray::number(level) + ".txt";
                const int file = openat(fd, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                QVERIFY(file >= 0);
                QVERIFY(write(file, name.constData(), size_t(name.size())) == name.size());
                close(file);
                expected.insert(relative + name);
            }
            if (level == 5000)
                break;
            QVERIFY(mkdirat(fd, "d", 0755) == 0);
            const int sub = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = sub;
            QVERIFY(fd >= 0);
            relative += "d/";
        }
        close(fd);
        QVERIFY(relative.size() > PATH_MAX);

        const QString archive = dir.filePath("deep.zip");
        ZipEngine engine;
        EventLog log;
        log.Attach(engine);
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath("deep")}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false},
                                 {ZipEngine::NameOptions, ZipEngine::RelativeNames}, {ZipEngine::MoveFiles, true}},
                        ZipEngine::Add),
                 0);
        QSet<QByteArray> stored;
        for (const testsupport::RawEntry &entry : testsupport::ReadRawWithPython(archive)) {
            QVERIFY2(!entry.name.endsWith('/'), entry.name.right(40).constData());  // no folder stored empty
            QCOMPARE(entry.data, entry.name.mid(entry.name.lastIndexOf('/') + 1));
            stored.insert(entry.name);
        }
        QCOMPARE(stored.size(), 11);
        QCOMPARE(stored, expected);
        // Moved: the deepest file is gone too, the folders stay.
        QVERIFY(log.itemTexts.filter("Kept ").isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("deep/f0.txt")));
        QCOMPARE(Run("find", {dir.filePath("deep"), "-type", "f"}).output, QByteArray());
    }

    void a_move_deletes_only_files_whose_entry_checks_out_data()
    {
        QTest::addColumn<bool>("aes");
        QTest::newRow("plain") << false;
        QTest::newRow("AES") << true;  // its entries keep no CRC
    }
    void a_move_deletes_only_files_whose_entry_checks_out()
    {
        QFETCH(bool, aes);
        ScratchDir dir;
        const QString source = dir.filePath("src");
        QVERIFY(WriteFile(source + "/a.txt", "stays the same"));
        QVERIFY(WriteFile(source + "/b.txt", QByteArray(200000, 'b')));
        QVERIFY(WriteFile(source + "/caf\xc3\xa9.txt", "moved too"));
        const QString archive = dir.filePath("m.zip");
        ZipEngine engine;
        EventLog log;
        // b.txt changes while it is zipped: what the zip holds is not what
        // the file holds, so the file must stay.
        log.cancelWhen = [&](const QString &text, int) {
            if (text == "Including b.txt") {
                QFile b(source + "/b.txt");
                b.open(QIODevice::Append);
                b.write("changed");
            }
            return false;
        };
        log.Attach(engine);
        Properties properties{{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + "/*.txt"}, {ZipEngine::MoveFiles, true}};
        if (aes)
            properties << qMakePair(ZipEngine::Encrypt, QVariant(true)) << qMakePair(ZipEngine::Password, QVariant("secret"))
                       << qMakePair(ZipEngine::UseAes, QVariant(true));
        QCOMPARE(RunZip(engine, properties, ZipEngine::Add), int(ZR::CouldNotComplete));
        QVERIFY(!QFile::exists(source + "/a.txt"));
        QVERIFY(!QFile::exists(source + "/caf\xc3\xa9.txt"));
        QVERIFY(QFile::exists(source + "/b.txt"));
        QCOMPARE(log.itemTexts.filter("Kept "),
                 QStringList{"Kept " + source + "/b.txt: not moved, the file changed while it was zipped"});
        QCOMPARE(engine.FailedInput(), source + "/b.txt");
        QCOMPARE(zipengine::GetResultText(zipengine::ResultTable::Zip, ZR::CouldNotComplete),
                 QString("Could not complete operation"));
    }
};

QTEST_GUILESS_MAIN(TestZipEngineNames)
#include "test_zipengine_names.moc"
