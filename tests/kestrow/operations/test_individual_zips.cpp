// One zip file per source file through the real main window: "Create as
// Individual Zip Files" on the Advanced window makes NAME.EXT.zip for each
// file of the source folder or of the selected-files list.
#include "FixtureFiles.h"
#include "OperationFixture.h"

#include "kestrow/operations/IndividualZips.h"
#include "zipengine/ZipEngine.h"

#include <QTextStream>

using namespace kestrow;

namespace {
// Compared in full with the second status text, so a run that ends with any other wording fails.
const QString Complete = "Operation complete - no errors";

// QDir::AllEntries lists folders as well as files, so a folder named like a zip would appear too.
// Sorting by name gives a fixed order, which lets a test compare the whole list and so catch a
// surplus zip as well as a missing one.
QStringList ZipsIn(const QString &folder)
{
    return QDir(folder).entryList({"*.zip"}, QDir::AllEntries, QDir::Name);
}
} // namespace

// Each test puts its files into a fresh fixture, has Prepare open the main window with the
// individual-zip box checked, clicks cmdDoZip, and then checks the target folder, the recorded
// messages or the second status text. Where contents matter, the archives are read back with
// Python or Info-ZIP. App() and OperationHandOver() are global state, so tests that need a special
// source or access flag set it after Prepare and before the click.
class TestIndividualZips : public QObject {
    Q_OBJECT
private:
    // The main window zipping `spec` of drv/src one file at a time.
    static frmKestrow &Prepare(OperationFixture &f, const QString &spec)
    {
        frmKestrow &w = f.openWithDriver();
        InstallIndividualZipHooks();
        w.SourceSpec->setEditText(spec);
        // A name is given here although each zip is named after its source file; the first test
        // checks that no unused.zip appears.
        w.ZipFile->setText("unused");
        w.Advanced->setChecked(true);
        AdvancedWindow().IndivZip->setChecked(true);
        return w;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before every test, so without the tools each one is reported as
        // skipped rather than failed.
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archives");
    }

    void each_matching_file_gets_its_own_zip()
    {
        OperationFixture f;
        f.touch("src/A.TXT", "alpha");
        // 20000 equal bytes beside a five-byte text: a very compressible entry gets checked as
        // well as a tiny one.
        f.touch("src/B.TXT", QByteArray(20000, 'b'));
        f.touch("src/C.DOC", "not matched");
        frmKestrow &w = Prepare(f, "*.TXT");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The exact list shows two things: C.DOC was left out by the specification, and the
        // original extension stays in front of .zip.
        QCOMPARE(ZipsIn(f.drive + "/target"), (QStringList{"A.TXT.zip", "B.TXT.zip"}));
        for (const QString &name : {QString("A.TXT"), QString("B.TXT")}) {
            QVERIFY(OperationFixture::infoZipTests(f.target(name + ".zip")));
            // The result is "OK" followed by the entry names, so this also proves that the zip
            // holds a single entry, stored without its folder.
            QCOMPARE(OperationFixture::pythonRead(f.target(name + ".zip")), (QStringList{"OK", name}));
        }
        QCOMPARE(f.status2(), Complete);
        QVERIFY(f.services.messages.asked.isEmpty());
        QVERIFY(!QFileInfo::exists(f.target("unused.zip")));
        QVERIFY(!App().Busy);
    }

    // A name that is not UTF-8 gets its zip too, its entry named by its bytes.
    void a_file_whose_name_is_not_utf8_gets_its_zip()
    {
        OperationFixture f;
        f.touch("src/plain.txt", "plain");
        // The byte E9 followed by a dot is not valid UTF-8, so the path is put together as bytes;
        // a round trip through QString could change it.
        const QByteArray latin = QFile::encodeName(f.drive + "/src/") + "caf\xe9.txt";
        QVERIFY(testsupport::WriteRawFile(latin, "latin"));
        frmKestrow &w = Prepare(f, "*.txt");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const QStringList zips = ZipsIn(f.drive + "/target");
        QCOMPARE(zips.size(), 2);
        QVERIFY(zips.contains("plain.txt.zip"));
        // The test does not assume how the second zip's own file name is spelled. It looks into
        // both zips for the entry with the raw bytes instead.
        bool found = false;
        for (const QString &zip : zips) {
            QString failure;
            const QList<testsupport::RawEntry> entries = testsupport::ReadRawWithPython(f.target(zip), &failure);
            // Stops the test before entries[0] is read from an empty list, and prints the reader's
            // failure text.
            QVERIFY2(entries.size() == 1, qPrintable(failure));
            if (entries[0].name == "caf\xe9.txt") {
                QCOMPARE(entries[0].data, QByteArray("latin"));
                // The flag would tell readers to decode the name as UTF-8, which these bytes are
                // not.
                QVERIFY(!entries[0].utf8Flag);
                found = true;
            }
        }
        QVERIFY(found);
        QCOMPARE(f.status2(), Complete);
    }

    void an_empty_folder_has_nothing_to_zip()
    {
        OperationFixture f;
        frmKestrow &w = Prepare(f, "*.*");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // A mismatch returns from the test here, so asked[0] below is reached only when one
        // message was recorded.
        QCOMPARE(f.services.messages.texts(), QStringList{"No files found to zip"});
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
        QCOMPARE(f.services.messages.asked[0].title, QString("Kestrow"));
        QCOMPARE(f.status2(), QString("Nothing to do!"));
        QVERIFY(ZipsIn(f.drive + "/target").isEmpty());
    }

    void an_existing_zip_is_added_to()
    {
        OperationFixture f;
        f.touch("src/REPORT.DOC", "the report");
        QVERIFY(OperationFixture::pythonWrite(f.target("REPORT.DOC.zip"), {"OLD.TXT=kept"}));
        frmKestrow &w = Prepare(f, "REPORT.DOC");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        // The old entry comes first and the new one follows, so the archive was extended and not
        // replaced.
        QCOMPARE(OperationFixture::pythonRead(f.target("REPORT.DOC.zip")), (QStringList{"OK", "OLD.TXT", "REPORT.DOC"}));
    }

    void selected_files_from_several_folders()
    {
        OperationFixture f;
        f.touch("src/one.txt", "1");
        f.touch("other/two words.txt", "2");
        frmKestrow &w = Prepare(f, "*.*");
        App().SourceKind = Source::FileSelector;
        // Stands in for the file selector: it writes the list file and returns the number of
        // files, or -1 if the list cannot be opened.
        OperationHandOver().BuildSelection = [&f](Source) {
            QFile list(App().SelListPath);
            if (!list.open(QIODevice::WriteOnly | QIODevice::Text))
                return -1;
            // Declared after the file, so it is destroyed first and flushes its buffer while the
            // file is still open.
            QTextStream out(&list);
            // One path per line, so the blank in "two words.txt" needs no quotes. The empty line
            // between the paths must not count as a file.
            out << f.drive << "/src/one.txt\n\n" << f.drive << "/other/two words.txt\n";
            App().SelectionString = "unused by this branch";
            return 2;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(ZipsIn(f.drive + "/target"), (QStringList{"one.txt.zip", "two words.txt.zip"}));
        QCOMPARE(OperationFixture::pythonRead(f.target("two words.txt.zip")), (QStringList{"OK", "two words.txt"}));
    }

    void search_results_are_zipped_one_by_one()
    {
        OperationFixture f;
        f.touch("src/found one.txt", "1");
        f.touch("other/found2.txt", "2");
        frmKestrow &w = Prepare(f, "*.*");
        App().SourceKind = Source::SearchResults;
        App().SelectionCount = 2;
        // Here a blank separates the paths, so the one containing a blank is quoted and the other
        // is not.
        App().SelectionString = "\"" + f.drive + "/src/found one.txt\" " + f.drive + "/other/found2.txt";
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(ZipsIn(f.drive + "/target"), (QStringList{"found one.txt.zip", "found2.txt.zip"}));
        QCOMPARE(OperationFixture::pythonRead(f.target("found2.txt.zip")), (QStringList{"OK", "found2.txt"}));
    }

    void a_failing_file_asks_whether_to_go_on_data()
    {
        QTest::addColumn<platform::MessageAnswer>("answer");
        QTest::addColumn<int>("questions");
        // Both files fail. OK goes on to the second failure and its question, giving 2; Cancel
        // ends after the first, giving 1.
        QTest::newRow("OK goes on") << platform::MessageAnswer::OK << 2;
        QTest::newRow("Cancel stops") << platform::MessageAnswer::Cancel << 1;
    }
    void a_failing_file_asks_whether_to_go_on()
    {
        QFETCH(platform::MessageAnswer, answer);
        QFETCH(int, questions);
        OperationFixture f;
        f.touch("src/A.TXT", "a");
        f.touch("src/B.TXT", "b");
        // A folder where each zip file should go: it cannot be created.
        QDir().mkpath(f.target("A.TXT.zip"));
        QDir().mkpath(f.target("B.TXT.zip"));
        frmKestrow &w = Prepare(f, "*.TXT");
        f.services.messages.answers = {answer};
        // The list holds one answer; the fallback covers the second question in the OK row.
        f.services.messages.fallback = answer;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.asked.size(), questions);
        const platform::MessageRequest &asked = f.services.messages.asked[0];
        QCOMPARE(asked.title, QString("Zip Error"));
        QCOMPARE(asked.icon, platform::MessageIcon::Exclamation);
        QCOMPARE(asked.buttons, platform::MessageButtons::OKCancel);
        // Either file may be the first to fail, so the test does not depend on the order in which
        // the folder is read.
        QVERIFY2(asked.text == "An error occurred while zipping the file \r\n" + f.drive + "/src/A.TXT\r\n"
                                   "Could not create output file\r\n\r\nContinue with the next file ?"
                     || asked.text == "An error occurred while zipping the file \r\n" + f.drive + "/src/B.TXT\r\n"
                                          "Could not create output file\r\n\r\nContinue with the next file ?",
                 qPrintable(asked.text));
        QCOMPARE(f.status2(), QString("Could not create output file"));
        QVERIFY(!App().Busy);
    }

    // The direct connection runs the lambda on the thread that emits ItemStatus, and the blocking
    // call then waits for the window thread. This works only while the two threads differ; emitted
    // on the window thread, it would deadlock.
    void cancel_during_a_file_ends_the_loop_unasked()
    {
        OperationFixture f;
        f.touch("src/A.TXT", "a");
        f.touch("src/B.TXT", "b");
        frmKestrow &w = Prepare(f, "*.TXT");
        // The user's Cancel arrives while the first file is zipped: the job
        // waits while the window thread takes it.
        QMetaObject::Connection pressed = QObject::connect(
            &ZipControl(), &zipengine::EngineEvents::ItemStatus, &ZipControl(),
            [] { QMetaObject::invokeMethod(qApp, &CancelEngineActions, Qt::BlockingQueuedConnection); },
            Qt::DirectConnection);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The handler must not outlast this test, or it would cancel later zip runs too.
        QObject::disconnect(pressed);
        QVERIFY(f.services.messages.asked.isEmpty());
        // Neither a partial A.TXT.zip nor a zip for the file after it may remain.
        QVERIFY(ZipsIn(f.drive + "/target").isEmpty());
        QCOMPARE(f.status2(), QString("Operation cancelled by user"));
    }

    void zip_access_bit_makes_no_zip()
    {
        OperationFixture f;
        f.touch("src/A.TXT", "a");
        frmKestrow &w = Prepare(f, "*.TXT");
        App().AccessFlags = 1;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"Zip Operations Disabled in Access Control Panel"});
        // Capital C and no "by user": this text differs from the one shown after a cancel during
        // zipping.
        QCOMPARE(f.status2(), QString("Operation Cancelled"));
        QVERIFY(ZipsIn(f.drive + "/target").isEmpty());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestIndividualZips)
#include "test_individual_zips.moc"
