// Names as Linux has them, zipped through the program: an auto-run zip of a
// folder, a File Selector list of awkward names, a move. Every file is read
// back by Python's zipfile by the bytes of its name and by Info-ZIP.
#include "FixtureFiles.h"
#include "RunProcess.h"
#include "ScratchDir.h"
#include "OperationFixture.h"

#include "MainWindowFixture.h"
#include "kestrow/selection/SelectionHooks.h"
#include "kestrow/selection/SelectionList.h"
#include "kestrow/selection/frmZipList.h"
#include "zipengine/ZipEngine.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrow;

namespace {

// Expected whole, so a run that ends with another status text fails the comparison even when a zip
// file was written.
const QString Complete = "Operation complete - no errors";

using testsupport::ReadRawFile;
using testsupport::WriteRawFile;

// Files whose names QDir cannot spell go before the fixture's folder does.
using testsupport::RemovedWhole;

// Keyed by the raw bytes of the name, since a QString could not hold names that are not UTF-8. The
// map sorts its keys, so comparisons do not depend on the order of entries in the archive. Two
// entries of one name would end as one here, the later data replacing the earlier.
QMap<QByteArray, QByteArray> StoredEntries(const QString &zip)
{
    QMap<QByteArray, QByteArray> stored;
    for (const testsupport::RawEntry &entry : testsupport::ReadRawWithPython(zip))
        stored.insert(entry.name, entry.data);
    return stored;
}

} // namespace

class TestZipNames : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so without
    // the tools the tests are skipped one by one, not failed.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archives");
    }

    void awkward_names_are_zipped_by_an_auto_run_data()
    {
        QTest::addColumn<QByteArray>("name");
        // A hex escape in C++ takes in as many hex digits as follow it. Each one in this table is
        // therefore followed by a character that is not a hex digit, such as the dot here.
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9.txt");
        QTest::newRow("in a folder not UTF-8") << QByteArray("dir\xe9/in.txt");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.txt");
        // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so decoding this name and encoding
        // it again could not give the same bytes back.
        QTest::newRow("bytes of no encoding") << QByteArray("bad\xff\xfe.bin");
        // 0xC0 0xAF is an overlong spelling of "/". A decoder that accepted it would turn this
        // single file name into a path with a folder "over".
        QTest::newRow("overlong form") << QByteArray("over\xc0\xaf.txt");
        QTest::newRow("control 0x01") << QByteArray("ctl\x01.txt");
        QTest::newRow("control 0x1b") << QByteArray("ctl\x1b.txt");
        QTest::newRow("control 0x1f") << QByteArray("ctl\x1f.txt");
        QTest::newRow("tab") << QByteArray("tab\there.txt");
        QTest::newRow("line end") << QByteArray("line\nend.txt");
        QTest::newRow("quote") << QByteArray("quo\"te.txt");
        QTest::newRow("comma") << QByteArray("com,ma.txt");
        QTest::newRow("blank inside") << QByteArray("sp ace.txt");
        QTest::newRow("blank in front") << QByteArray(" lead.txt");
        QTest::newRow("blank at the end") << QByteArray("trail.txt ");
        // Star and question mark are plain characters in a Linux name. These two rows would go
        // wrong if the name were taken for a wildcard pattern on its way to the engine.
        QTest::newRow("star") << QByteArray("star*.txt");
        QTest::newRow("question mark") << QByteArray("q?.txt");
        QTest::newRow("backslash") << QByteArray("back\\slash.txt");
    }
    void awkward_names_are_zipped_by_an_auto_run()
    {
        QFETCH(QByteArray, name);
        OperationFixture f;
        // Declared after the fixture and so destroyed before it, also when a failed check returns
        // early: the names QDir cannot spell are gone by the time the fixture clears its own
        // folder.
        RemovedWhole removed{f.drive + "/src"};
        f.touch("src/plain.txt", "plain");
        // Only the folder part goes through QString. The name is appended as bytes afterwards, so
        // nothing on the way can re-encode it.
        const QByteArray src = QFile::encodeName(f.drive + "/src/");
        // Just the row with a folder comes in here: for "dir\xe9/in.txt" indexOf gives 4, and the
        // four bytes in front of the slash are the folder to make. mkdir takes them as they are.
        if (name.contains('/'))
            QVERIFY(mkdir((src + name.left(name.indexOf('/'))).constData(), 0755) == 0);
        QVERIFY(WriteRawFile(src + name, "data of " + name));
        frmKestrow &w = f.openWithDriver();
        Hooks().MainWindowClosing = nullptr;  // the run's own ending is not part of this test
        w.SourceSpec->setEditText("*.*");
        // The row with a folder needs both boxes: SubFiles to reach the file below the source
        // folder, SubStruct to store it as "dir\xe9/in.txt" and not as a bare "in.txt".
        w.SubFiles->setChecked(true);
        w.SubStruct->setChecked(true);
        w.ZipFile->setText("names");
        App().AutoRun = true;
        w.PressDoZip();

        const QString zip = f.target("Names.zip");
        // Compared as whole maps, so an entry too many fails as surely as a missing one. The data
        // of the awkward file repeats its name, which ties the entry to the right file.
        QCOMPARE(StoredEntries(zip), (QMap<QByteArray, QByteArray>{{"plain.txt", "plain"}, {name, "data of " + name}}));
        QCOMPARE(f.services.messages.texts(), QStringList());  // an auto-run tells only of failures
        QVERIFY(OperationFixture::infoZipTests(zip));
        // Info-ZIP gives back the same bytes ("-^": control characters as stored).
        const QString out = f.root + "/out";
        RemovedWhole extracted{out};
        QCOMPARE(testsupport::Run("unzip", {"-^", "-q", zip, "-d", out}).exitCode, 0);
        QCOMPARE(ReadRawFile(QFile::encodeName(out) + '/' + name), "data of " + name);
    }

    void a_source_folder_named_with_quotes_and_blanks_is_zipped()
    {
        // Its path went to the engine as text split at blanks and quotes.
        OperationFixture f;
        f.touch("src/my \"old\" docs/a.txt", "alpha");
        f.touch("src/my \"old\" docs/b c.txt", "beta");
        // The source folder itself carries the blanks and quotes here, while the specification
        // typed below stays an ordinary pattern. Sub-folder names are not stored, so the entries
        // are expected without the folder.
        frmKestrow &w = f.openWithDriver("src/my \"old\" docs");
        w.SourceSpec->setEditText("*.txt");
        w.ZipFile->setText("quoted");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList());
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(StoredEntries(f.target("Quoted.zip")), (QMap<QByteArray, QByteArray>{{"a.txt", "alpha"}, {"b c.txt", "beta"}}));
    }

    void a_tree_deeper_than_path_max_is_zipped_whole()
    {
        // 5,000 folders deep, a file every 500 levels: 11 files.
        OperationFixture f;
        // The tree can only be built and taken away step by step: "deep/" and 4,999 times "d/"
        // make 10,003 bytes, well over the 4,096 of PATH_MAX on Linux, so no single path reaches
        // its end.
        RemovedWhole removed{f.drive + "/src/deep"};
        f.touch("src/top.txt", "top");
        int fd = open(QFile::encodeName(f.drive + "/src").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QSet<QByteArray> expected{"top.txt"};
        QByteArray relative;
        for (int level = 0; level < 5000; ++level) {
            QVERIFY(mkdirat(fd, level == 0 ? "deep" : "d", 0755) == 0);
            // Each folder is made and opened relative to the one above, and the parent is closed
            // at once. At most two descriptors of the chain are open at a time, however deep it
            // goes. The result is checked after the close, so the parent is not left open on a
            // failure.
            const int sub = openat(fd, level == 0 ? "deep" : "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = sub;
            QVERIFY(fd >= 0);
            relative += level == 0 ? "deep/" : "d/";
            // True at levels 499, 999 and so on up to 4999, which makes ten files; top.txt is the
            // eleventh. The last one is stored under a name of 10,008 bytes.
            if (level % 500 == 499) {
                const int file = openat(fd, "f.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                QVERIFY(file >= 0);
                close(file);
                expected.insert(relative + "f.txt");
            }
        }
        close(fd);
        QCOMPARE(expected.size(), 11);
        frmKestrow &w = f.openWithDriver();
        Hooks().MainWindowClosing = nullptr;
        w.SourceSpec->setEditText("*.*");
        w.SubFiles->setChecked(true);
        w.SubStruct->setChecked(true);
        w.ZipFile->setText("deep");
        App().AutoRun = true;
        w.PressDoZip();
        QCOMPARE(f.services.messages.texts(), QStringList());
        QSet<QByteArray> stored;
        for (const testsupport::RawEntry &entry : testsupport::ReadRawWithPython(f.target("Deep.zip")))
            stored.insert(entry.name);
        QCOMPARE(stored, expected);  // and no folder stored empty
    }

    void files_chosen_in_the_file_selector_are_zipped_as_themselves()
    {
        OperationFixture f;
        RemovedWhole removed{f.drive + "/src"};
        const QList<QByteArray> chosen{"quo\"te.txt", "sp ace.txt", " lead.txt", "trail.txt ", "com,ma.txt",
                                       "star*.txt", "q?.txt", "caf\xe9.txt", "two\nlines.txt"};
        f.touch("src/starry.txt", "not chosen");  // what "*" and "?" would match too
        f.touch("src/qq.txt", "not chosen");
        const QByteArray src = QFile::encodeName(f.drive + "/src/");
        QList<QByteArray> paths;
        QMap<QByteArray, QByteArray> expected;
        for (const QByteArray &name : chosen) {
            // Each file holds its own name as data, so an entry filled from the wrong file shows
            // up in the comparison.
            QVERIFY(WriteRawFile(src + name, name));
            paths << src + name;
            expected.insert(name, name);
        }
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("chosen");
        // The File Selector's list as the program writes it, read back by the
        // program's own selection step (the window is not open).
        QString selection;
        QCOMPARE(WriteSelectionFile(App().SetFolder, App().SelListName, paths, selection), ListWrite::Written);
        App().SourceKind = Source::FileSelector;
        // The hook is handed a Source, the selection step takes an int. Inside the lambda the name
        // means the free function, not the hook being set, so the call does not come back to
        // itself.
        OperationHandOver().BuildSelection = [](Source kind) { return BuildSelection(int(kind)); };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList());
        QCOMPARE(f.status2(), Complete);
        const QString zip = f.target("Chosen.zip");
        QCOMPARE(StoredEntries(zip), expected);
        QVERIFY(OperationFixture::infoZipTests(zip));
    }

    void files_picked_from_a_file_selector_pane_are_zipped_by_their_bytes()
    {
        OperationFixture f;
        RemovedWhole removed{f.drive + "/src"};
        const QByteArray src = QFile::encodeName(f.drive + "/src/");
        QVERIFY(WriteRawFile(src + "caf\xe9.txt", "latin"));
        QVERIFY(WriteRawFile(src + "plain.txt", "plain"));
        frmKestrow &w = f.openWithDriver();
        InstallSelectionHooks();
        w.SourceSpec->setEditText(AllFilesSpec);
        QTest::mouseClick(w.cmdList, Qt::LeftButton);
        frmZipList &s = FileSelector();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // The byte 0xE9 cannot be decoded and is shown as U+FFFD. The shown text no longer leads
        // to the file, so the right entry can only come out if the pane keeps the original bytes
        // beside it.
        for (const QString shown : {QString("caf\uFFFD.txt"), QString("plain.txt")}) {
            QListWidgetItem *item = MainWindowFixture::item(s.FileList[0], shown);
            QVERIFY2(item, qPrintable(shown));
            // Item rectangles are in the viewport's coordinates and the viewport takes the mouse
            // events, so the click is sent there and not to the list widget itself.
            QTest::mouseClick(s.FileList[0]->viewport(), Qt::LeftButton, {}, s.FileList[0]->visualItemRect(item).center());
        }
        QCOMPARE(MainWindowFixture::items(s.SelFiles),
                 QStringList({f.drive + "/src/caf\uFFFD.txt", f.drive + "/src/plain.txt"}));
        QTest::mouseClick(s.cmdSwitch, Qt::LeftButton);
        w.ZipFile->setText("picked");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The reference s is dead from here on; the checks below use only the main window, the
        // messages and the archive.
        delete &s;
        QCOMPARE(f.services.messages.texts(), QStringList());
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(StoredEntries(f.target("Picked.zip")),
                 (QMap<QByteArray, QByteArray>{{"caf\xe9.txt", "latin"}, {"plain.txt", "plain"}}));
    }

    void a_file_taken_from_the_source_list_is_zipped_by_its_bytes()
    {
        OperationFixture f;
        RemovedWhole removed{f.drive + "/src"};
        const QByteArray src = QFile::encodeName(f.drive + "/src/");
        QVERIFY(WriteRawFile(src + "caf\xe9.txt", "latin"));
        QVERIFY(WriteRawFile(src + "plain.txt", "plain"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        QListWidgetItem *item = MainWindowFixture::item(w.SourceFile, "caf\uFFFD.txt");
        QVERIFY(item);
        QTest::mouseClick(w.SourceFile->viewport(), Qt::LeftButton, {}, w.SourceFile->visualItemRect(item).center());
        // The edit box holds the replacement character as well. Encoded again it would be the
        // bytes EF BF BD, the name of no file in the folder, so the zip below depends on the bytes
        // kept for the taken item.
        QCOMPARE(w.SourceSpec->currentText(), QString("caf\uFFFD.txt"));
        QCOMPARE(MainWindowFixture::items(w.SourceFile), QStringList{"caf\uFFFD.txt"});  // the taken file, still listed
        w.ZipFile->setText("taken");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList());
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(StoredEntries(f.target("Taken.zip")), (QMap<QByteArray, QByteArray>{{"caf\xe9.txt", "latin"}}));
    }

    void a_move_keeps_the_file_left_out_and_says_so()
    {
        OperationFixture f;
        f.touch("src/a.txt", "moved");
        f.touch("src/b.txt", QByteArray(100000, 'b'));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("moved");
        w.Advanced->setChecked(true);
        AdvancedWindow().MoveFiles->setChecked(true);
        // Arranged before the click, because the warning comes up while the click is still being
        // handled and the click does not return until the run is over.
        auto seen = f.answerWarning(true);
        // b.txt changes while it is zipped (on the job's thread, before the
        // engine goes on): the zip does not hold what it holds.
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             // The signal is raised for other items and texts too. Only the one
                             // for b.txt may change the file, or a.txt would not be a clean
                             // example of a completed move.
                             if (text != "Including b.txt")
                                 return;
                             QFile b(f.drive + "/src/b.txt");
                             if (b.open(QIODevice::Append))
                                 b.write("changed");
                         }, Qt::DirectConnection);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(seen->shown);
        // The failure of one file does not hold back the other: a.txt was stored as it was and is
        // removed, b.txt no longer matches its entry and stays. The zip file is kept with both
        // entries, as checked below.
        QVERIFY(!QFileInfo::exists(f.drive + "/src/a.txt"));
        QVERIFY(QFileInfo::exists(f.drive + "/src/b.txt"));
        QCOMPARE(f.services.messages.texts(), QStringList{"Could not complete operation\r\n" + f.drive + "/src/b.txt"});
        QCOMPARE(f.status2(), QString("Could not complete operation"));
        QCOMPARE(OperationFixture::pythonRead(f.target("Moved.zip")), (QStringList{"OK", "a.txt", "b.txt"}));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included after it; without that
// include the program would not link.
QTEST_MAIN(TestZipNames)
#include "test_zip_names.moc"
