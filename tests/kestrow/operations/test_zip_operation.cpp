// The zip operation through the real main window: cmdDoZip zips the source
// folder, the options reach the engine, the questions are asked, and the
// archive is read by Python and Info-ZIP.
#include "OperationFixture.h"

#include "kestrow/operations/OperationEngines.h"
#include "kestrow/optionwindows/frmOptions.h"
#include "zipengine/ZipEngine.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace kestrow;

namespace {
const QString Complete = "Operation complete - no errors";

// Counts the queued calls an object runs; the first one holds the thread
// still until `release` is set (or 10 s have passed), so that all that is
// raised meanwhile waits in the queue.
class HeldCallCounter : public QObject {
public:
    // Keeps a reference, not a copy, so the flag must outlive the counter. The test declares the
    // flag first for that reason.
    explicit HeldCallCounter(const std::atomic<bool> &release) : release_(release) {}
    // A plain int is enough: it is raised in eventFilter, on the thread of the watched object, and
    // read by the test on that same thread after the run.
    int calls = 0;

protected:
    // A queued signal or call reaches its receiver as a MetaCall event, so counting those counts
    // queued deliveries. The count is raised only for that type, since && stops at the first false
    // part, and so only the first of them waits.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && calls++ == 0) {
            // The limit turns a flag that is never set into a failed check later on, instead of a
            // test that hangs.
            const QDeadlineTimer deadline(10000);
            while (!release_ && !deadline.hasExpired())
                QThread::msleep(1);
        }
        // False lets the event go on to its receiver: the calls are counted and delayed, not
        // swallowed.
        return false;
    }

private:
    const std::atomic<bool> &release_;
};
// The status of a run the program gives up before the engine has started, as after a refused
// question or a missing target. A press of Cancel while the engine works ends with "Operation
// cancelled by user" instead.
const QString Cancelled = "Operation Cancelled";
} // namespace

class TestZipOperation : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and data row, so a missing tool skips them one by one.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archives");
    }

    void zips_the_source_folder()
    {
        OperationFixture f;
        f.touch("src/a.txt", "alpha alpha alpha");
        f.touch("src/b.doc", QByteArray(5000, 'b'));
        // Must not turn up in the zip: the sub-folder box is left unchecked, and the check below
        // expects only the two files of the folder itself.
        f.touch("src/sub/c.txt", "gamma");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        QCOMPARE(w.Mode(), Mode::Zip);
        // The blanks around the name are dropped before the first letter is raised: "  backup  "
        // ends as "Backup.zip".
        w.ZipFile->setText("  backup  ");
        QVERIFY(w.cmdDoZip->isEnabled());
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        // A new zip file's name gets an upper-case first letter.
        const QString zip = f.target("Backup.zip");
        QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "b.doc"}));
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(w.DZStat1->statusText(), QString());
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QVERIFY(w.cmdDoZip->isEnabled());
        // The window has to be ready for another run at this point; the presses further down in
        // this test count on it.
        QVERIFY(!App().Busy);
        QVERIFY(f.services.messages.asked.isEmpty());
        // A zip file of that name in another case is the one written, never a
        // second file beside it; a one-letter name keeps its case.
        f.touch("src/d.txt", "delta");
        w.ZipFile->setText("BACKUP");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        // The folder listing shows what the archive check alone could not: on a file system that
        // tells case apart, a second "BACKUP.zip" could lie beside the first.
        QCOMPARE(QDir(f.drive + "/target").entryList(QDir::Files), QStringList{"Backup.zip"});
        QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "b.doc", "d.txt"}));
        w.ZipFile->setText("b");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(f.target("b.zip")));
    }

    // What the source list shows for a specification is what the zip holds
    // (a typed name without wildcards reaches the engine as the file's own
    // name, whatever its case).
    void the_zip_holds_what_the_source_list_shows_data()
    {
        // The expected names are written in sorted order, capitals before small letters, because
        // the test sorts the listed names before it compares them.
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QStringList>("names");
        // "*." picks names without a dot. Of the five files made by the test only Makefile and
        // README qualify.
        QTest::newRow("files without an extension") << "*." << QStringList{"Makefile", "README"};
        QTest::newRow("a long extension kept whole") << "index.html" << QStringList{"index.html"};
        QTest::newRow("a typed name in another case") << "readme" << QStringList{"README"};
        QTest::newRow("a typed name and extension in another case") << "notes.txt" << QStringList{"Notes.TXT"};
    }
    void the_zip_holds_what_the_source_list_shows()
    {
        QFETCH(QString, spec);
        QFETCH(QStringList, names);
        OperationFixture f;
        for (const char *name : {"Makefile", "README", "a.txt", "index.html", "Notes.TXT"})
            f.touch(QString("src/") + name, name);
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText(spec);
        QCOMPARE(w.Mode(), Mode::Zip);
        QStringList listed;
        for (int i = 0; i < w.SourceFile->count(); ++i)
            listed << w.SourceFile->item(i)->text();
        // The order in the list widget is not what is tested, only which names it shows.
        listed.sort();
        QCOMPARE(listed, names);
        w.ZipFile->setText("shown");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(OperationFixture::pythonRead(f.target("Shown.zip")), QStringList{"OK"} + names);
    }

    void folder_options_data()
    {
        QTest::addColumn<bool>("subFiles");
        QTest::addColumn<bool>("subStruct");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QStringList>("names");  // entry names, a leading "*" matches any start
        QTest::newRow("this folder only") << false << false << false << QStringList{"a.txt"};
        // The file from the sub-folder is stored by its bare name, and the empty folder leaves no
        // entry, as there is no folder name to store.
        QTest::newRow("sub-folder contents, names only") << true << false << false << QStringList{"a.txt", "c.txt"};
        QTest::newRow("sub-folder names")
            << true << true << false << QStringList{"a.txt", "empty/", "sub/c.txt"};
        // Full path checks "Include Sub-folder Contents" with it.
        QTest::newRow("full path")
            << false << false << true << QStringList{"*drv/src/a.txt", "*drv/src/empty/", "*drv/src/sub/c.txt"};
    }
    void folder_options()
    {
        QFETCH(bool, subFiles);
        QFETCH(bool, subStruct);
        QFETCH(bool, fullPath);
        QFETCH(QStringList, names);
        OperationFixture f;
        f.touch("src/a.txt", "a");
        f.touch("src/sub/c.txt", "c");
        // An empty folder can show up only as an entry of its own, "empty/", which is expected in
        // the rows that store folder names and in no other.
        QVERIFY(QDir().mkpath(f.drive + "/src/empty"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.SubFiles->setChecked(subFiles);
        w.SubStruct->setChecked(subStruct);
        // Set last on purpose. Checking FullPath also checks SubFiles, and a later
        // setChecked(false) on SubFiles would undo that in the "full path" row.
        w.FullPath->setChecked(fullPath);
        w.ZipFile->setText("out");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QStringList got = OperationFixture::pythonRead(f.target("Out.zip"));
        QCOMPARE(got.value(0), QString("OK"));
        got.removeFirst();
        // Comes before the loop because got is indexed by the positions of names; a shorter list
        // would be read past its end.
        QVERIFY2(got.size() == names.size(), qPrintable(got.join(" | ")));
        for (int i = 0; i < names.size(); ++i) {
            // The front of a full path depends on where the scratch folder lies, so only the end
            // is compared: "*drv/src/a.txt" asks for an entry ending in "drv/src/a.txt". The
            // leading slash must be gone, as entry names are relative.
            if (names[i].startsWith('*'))
                QVERIFY2(got[i].endsWith(names[i].mid(1)) && !got[i].startsWith('/'), qPrintable(got[i]));
            else
                QCOMPARE(got[i], names[i]);
        }
    }

    // Both rows expect the same archive. new.txt is not in the old zip file, so replacing and
    // updating both add it, and kept.txt has no file in the source folder and must survive either
    // way.
    void existing_target_is_added_to_or_updated_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("add and replace") << false;
        QTest::newRow("update or add new only") << true;
    }
    void existing_target_is_added_to_or_updated()
    {
        QFETCH(bool, update);
        OperationFixture f;
        f.touch("src/new.txt", "new");
        frmKestrow &w = f.openWithDriver();
        // The zip file exists before the run, so its name is taken as it is: "old" stays
        // "old.zip", since only a new file gets the capital letter.
        QVERIFY(OperationFixture::pythonWrite(f.target("old.zip"), {"kept.txt=old entry"}));
        w.SourceSpec->setEditText("*.*");
        w.UpdateZip->setChecked(update);
        w.ZipFile->setText("old");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(OperationFixture::pythonRead(f.target("old.zip")), (QStringList{"OK", "kept.txt", "new.txt"}));
    }

    void update_unchecks_freshen_and_spanning()
    {
        OperationFixture f;
        frmKestrow &w = f.openWithDriver();
        // The two boxes sit on different windows, so the rule that one gives way to the other has
        // to work across them. Freshen is checked first and must be cleared by the click on
        // Update.
        AdvancedWindow().Freshen->setChecked(true);
        w.UpdateZip->setChecked(true);
        QVERIFY(!AdvancedWindow().Freshen->isChecked());
        QVERIFY(!w.SpanDiscs->isChecked());
    }

    // The Options window's verify box (on by default) reads an updated zip
    // file back: a byte damaged in the work file keeps the old zip file, and
    // the message names the entry. With the box off nothing is read back.
    void verified_update_that_finds_a_bad_entry_keeps_the_old_zip_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("verify on") << true;
        QTest::newRow("verify off") << false;
    }
    void verified_update_that_finds_a_bad_entry_keeps_the_old_zip()
    {
        QFETCH(bool, verify);
        OperationFixture f;
        f.touch("src/a.txt", "alpha");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("kept");
        // The first run only makes the archive that the second one updates. Its bytes are kept in
        // `before` as the measure for "unchanged".
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        const QString zip = f.target("Kept.zip");
        QFile old(zip);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();

        // Set before the Options window is made, which is expected to come up with its box
        // checked. The box is then clicked and not set through App(), so that the window's own
        // path to the setting is tested.
        App().VerifyUpdates = 1;
        frmOptions *options = new frmOptions(&w);
        QVERIFY(options->chkVerify->isChecked());
        if (!verify)
            options->chkVerify->click();
        options->close();
        // A second file gives the next run something to add, and being last in the archive it is
        // the entry that the damage below hits.
        f.touch("src/b.txt", QByteArray("bravo-").repeated(50));
        // Takes the hook away on each way out, including the early return of a failed check. The
        // hook refers to the local counter, so it must not stay set after this function.
        struct HookReset {
            ~HookReset() { ZipControl().SetBeforeVerifyHook({}); }
        } reset;
        int checks = 0;
        // Called with the path of the work file before it is read back. A QVERIFY in here leaves
        // only the lambda, not the test; the failure is recorded all the same.
        ZipControl().SetBeforeVerifyHook([&checks](const QString &work) {
            ++checks;
            QFile file(work);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Stored or deflated, the end of b.txt's data lies just before the directory.
            const qsizetype directory = bytes.indexOf(QByteArray("PK\x01\x02", 4));
            QVERIFY(directory > 10);
            // XOR with a value other than zero is sure to change the byte, whatever it was. The
            // length stays the same, so the write below covers the file exactly and no offset
            // moves.
            bytes[directory - 8] = char(bytes[directory - 8] ^ 0x41);
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        });
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QFile now(zip);
        QVERIFY(now.open(QIODevice::ReadOnly));
        if (verify) {
            // Byte for byte the old file, not just a readable one: the damaged work file must not
            // have touched the target.
            QCOMPARE(now.readAll(), before);
            QCOMPARE(f.services.messages.texts(),
                     QStringList{"Media fault or write error\r\nVerify failed: b.txt: Failed CRC check"});
            QCOMPARE(f.status2(), QString("Media fault or write error"));
            QVERIFY(OperationFixture::infoZipTests(zip));
        } else {
            QVERIFY(now.readAll() != before);
            QCOMPARE(f.status2(), Complete);
            QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "b.txt"}));
        }
        // Shows that the two rows really differ in the read-back: with the box off the hook is not
        // called at all, so nothing was damaged and the update goes through.
        QCOMPARE(checks, verify ? 1 : 0);
        // Holds for both rows, so a failed check must clear its work file away just as a completed
        // update does.
        QVERIFY(QDir(f.tempFolder()).entryList({"_z*"}, QDir::Files).isEmpty());
    }

    void freshen_without_target_cancels()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("none");
        w.Advanced->setChecked(true);
        AdvancedWindow().Freshen->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"Target zip file does not exist"});
        // value(0) gives an empty record when no message was asked, so the test fails on the
        // comparison instead of reading past the list.
        QCOMPARE(f.services.messages.asked.value(0).title, QString("Kestrow"));
        QCOMPARE(f.services.messages.asked.value(0).icon, platform::MessageIcon::Exclamation);
        QCOMPARE(f.status2(), Cancelled);
        // Freshening only renews entries that are already there, so with no archive to start from
        // the run must not leave a new one behind.
        QVERIFY(!QFileInfo::exists(f.target("None.zip")));
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QVERIFY(!App().Busy);
    }

    void advanced_options_count_only_while_advanced_is_checked()
    {
        OperationFixture f;
        f.touch("src/a.txt", QByteArray(20000, 'a'));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("plain");
        AdvancedWindow().MoveFiles->setChecked(true);  // Advanced unchecked: no move, no question
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QVERIFY(f.services.messages.asked.isEmpty());
        // The source file is the witness here: a move would have removed it after zipping. The
        // empty list of questions above shows that the warning was not asked either.
        QVERIFY(QFileInfo::exists(f.drive + "/src/a.txt"));
    }

    void move_files_after_the_warning_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK moves") << true;
        QTest::newRow("Cancel leaves everything") << false;
    }
    void move_files_after_the_warning()
    {
        QFETCH(bool, ok);
        OperationFixture f;
        f.touch("src/a.txt", "moved");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("moved");
        w.Advanced->setChecked(true);
        AdvancedWindow().MoveFiles->setChecked(true);
        // Prepared before the click, since the warning appears during it. The returned record is
        // filled while the warning is up and is read once the click has returned.
        auto seen = f.answerWarning(ok);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(seen->shown);
        QCOMPARE(seen->caption, QString("Move Warning"));
        // The warning already shows the final name, with capital letter and extension, although
        // only "moved" was typed and no zip file exists yet.
        QCOMPARE(seen->label, QString("Moving files to:  Moved.zip"));
        QCOMPARE(seen->folder, f.drive + "/src/*.*");
        if (ok) {
            QCOMPARE(f.status2(), Complete);
            QCOMPARE(OperationFixture::pythonRead(f.target("Moved.zip")), (QStringList{"OK", "a.txt"}));
            QVERIFY(!QFileInfo::exists(f.drive + "/src/a.txt"));
        } else {
            QCOMPARE(f.status2(), Cancelled);
            // Cancel must stop the run before anything is written: no archive, and the source file
            // still in place.
            QVERIFY(!QFileInfo::exists(f.target("Moved.zip")));
            QVERIFY(QFileInfo::exists(f.drive + "/src/a.txt"));
        }
    }

    void cancelled_move_still_asks_the_password_question()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("secret");
        w.Advanced->setChecked(true);
        AdvancedWindow().MoveFiles->setChecked(true);
        App().Password = "pw42";
        AdvancedWindow().IncPassword->setChecked(true);
        // The warning is refused, yet the run goes on to its next question before it stops. The
        // message list below proves it, as the password text is its only entry.
        auto seen = f.answerWarning(false);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(seen->shown);
        // The password is shown as one star for each character: "pw42" gives four, and "pw" in the
        // access control test gives two.
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"WARNING: Zip file will be encrypted\r\nwith the password:  ****"});
        QCOMPARE(f.services.messages.asked[0].title, QString("Confirm Password"));
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Stop);
        QCOMPARE(f.services.messages.asked[0].buttons, platform::MessageButtons::OKCancel);
        QCOMPARE(f.status2(), Cancelled);
        QVERIFY(!QFileInfo::exists(f.target("Secret.zip")));
        // A cancelled run leaves the password option as it was.
        QVERIFY(AdvancedWindow().IncPassword->isChecked());
    }

    void password_encrypts_and_is_cleared_after()
    {
        OperationFixture f;
        f.touch("src/a.txt", "classified");
        frmKestrow &w = f.openWithDriver();
        App().PasswordForceNew = 1;
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("secret");
        w.Advanced->setChecked(true);
        App().Password = "pw42";
        AdvancedWindow().IncPassword->setChecked(true);
        // The answer has to be waiting before the click, because the confirm question is asked in
        // the middle of the run.
        f.services.messages.answers = {platform::MessageAnswer::OK};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QVERIFY(OperationFixture::infoZipTests(f.target("Secret.zip"), "pw42"));
        // The counterpart to the check above. An archive that was not encrypted would pass with
        // the right password too; only a failure with the wrong one shows that the password
        // counts.
        QVERIFY(!OperationFixture::infoZipTests(f.target("Secret.zip"), "wrong"));
        QCOMPARE(OperationFixture::pythonRead(f.target("Secret.zip"), "pw42"), (QStringList{"OK", "a.txt"}));
        // After a completed run both the box and the stored password are gone, while a cancelled
        // run leaves the box checked.
        QVERIFY(!AdvancedWindow().IncPassword->isChecked());
        QCOMPARE(App().Password, QString());
    }

    // "Keep Symbolic Lin&ks as Links" on the Advanced window: links go in as
    // link entries (a link's Unix mode, the path it holds as data), also a
    // link to a folder; without it a link to a file is the file, and a link
    // to a folder is left out with a notice naming it.
    void links_kept_as_links_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept as links") << true;
        QTest::newRow("followed") << false;
    }
    void links_kept_as_links()
    {
        QFETCH(bool, keep);
        OperationFixture f;
        f.touch("src/real.txt", "real data");
        f.touch("src/folder/inner.txt", "inner");
        // The link holds the relative text "real.txt", not a full path. This text is what a kept
        // link must carry as its data, whatever folder the test runs in.
        QVERIFY(QFile::link("real.txt", f.drive + "/src/flink"));
        QVERIFY(QFile::link("folder", f.drive + "/src/dlink"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        // Sub-folder contents are taken in but their names are not stored, so the file in "folder"
        // is expected as plain "inner.txt".
        w.SubFiles->setChecked(true);
        w.ZipFile->setText("links");
        w.Advanced->setChecked(true);
        QVERIFY(AdvancedWindow().StoreLinks->isEnabled());
        AdvancedWindow().StoreLinks->setChecked(keep);
        QStringList notices;
        // Stays connected for the three runs of this test, so the list goes on growing until it is
        // cleared before the last one.
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) { notices << text; });
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QProcess python;
        // The upper 16 bits of external_attr hold the Unix mode, and the top four of these the
        // file type. A link has a mode such as 0o120777, so the shift by 28 leaves 0o12; a regular
        // file leaves 0o10. The data is printed too, to tell the link's text from the file's.
        python.start(QStandardPaths::findExecutable("python3"),
                     {"-c",
                      "import sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "for i in z.infolist():\n"
                      "    print(i.filename, 'link' if (i.external_attr >> 28) == 0o12 else 'file', z.read(i).decode())\n",
                      f.target("Links.zip")});
        QVERIFY(python.waitForFinished(30000));
        const QStringList entries = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList folderNotices = notices.filter("link to a folder");
        if (keep) {
            // inner.txt appears once, through the real folder. The link to that folder is an entry
            // of its own with "folder" as data and is not walked into.
            QCOMPARE(entries, (QStringList{"dlink link folder", "flink link real.txt", "real.txt file real data",
                                           "inner.txt file inner"}));
            QCOMPARE(folderNotices, QStringList());
        } else {
            // flink now carries the data of the file it points to under its own name, and dlink is
            // missing altogether, which the notice has to account for.
            QCOMPARE(entries, (QStringList{"flink file real data", "real.txt file real data", "inner.txt file inner"}));
            QCOMPARE(folderNotices, QStringList{"Skipped " + f.drive + "/src/dlink: link to a folder, not followed"});
        }
        // The box is an Advanced option: counted only while Advanced is checked.
        w.Advanced->setChecked(false);
        // Without this the run would add to the existing archive, and in the first row the old
        // dlink entry would still be there to spoil the comparison.
        QFile::remove(f.target("Links.zip"));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(OperationFixture::pythonRead(f.target("Links.zip")), (QStringList{"OK", "flink", "inner.txt", "real.txt"}));
        // Without sub-folders a link to a folder is left out as the folders are, without a notice.
        w.SubFiles->setChecked(false);
        QFile::remove(f.target("Links.zip"));
        // The earlier runs may have left notices about dlink in the list; the last check is about
        // this run alone.
        notices.clear();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(OperationFixture::pythonRead(f.target("Links.zip")), (QStringList{"OK", "flink", "real.txt"}));
        QCOMPARE(notices.filter("link to a folder"), QStringList());
    }

    void access_control_refuses_after_the_questions()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("denied");
        App().AccessFlags = 1;
        App().PasswordConfirm = 1;
        w.Advanced->setChecked(true);
        App().Password = "pw";
        AdvancedWindow().IncPassword->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The order of the two texts is the point: the password question is asked first, and only
        // then is the run refused. An access check moved to the front would drop the first text.
        QCOMPARE(f.services.messages.texts(),
                 (QStringList{"WARNING: Zip file will be encrypted\r\nwith the password:  **",
                              "Zip Operations Disabled in Access Control Panel"}));
        QCOMPARE(f.status2(), Cancelled);
        QCOMPARE(w.DZStat1->statusText(), QString());  // no file list is being made
        QVERIFY(!QFileInfo::exists(f.target("Denied.zip")));
    }

    void same_names_in_sub_folders_data()
    {
        QTest::addColumn<bool>("subStruct");
        // Stored without folders both files would be "same.txt", which one archive cannot hold
        // twice. With folder names they become "one/same.txt" and "two/same.txt" and no longer
        // clash.
        QTest::newRow("names only: the unique-names message") << false;
        QTest::newRow("with folder names: zipped") << true;
    }
    void same_names_in_sub_folders()
    {
        QFETCH(bool, subStruct);
        OperationFixture f;
        f.touch("src/one/same.txt", "1");
        f.touch("src/two/same.txt", "2");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("clash");
        w.SubFiles->setChecked(true);
        w.SubStruct->setChecked(subStruct);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        if (subStruct) {
            QCOMPARE(f.status2(), Complete);
            QVERIFY(OperationFixture::infoZipTests(f.target("Clash.zip")));
            // The rest of the function is about the refused case only, so the row with folder
            // names ends here.
            return;
        }
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"Invalid control parameters\r\n\r\nAll file names in a zip file must be unique.\r\n"
                             "You have selected Include Sub-folder Contents,\r\n"
                             "and there are files with the same name in the\r\n"
                             "folders. You can use the Store Sub-folder Names\r\n"
                             "option as well to include all these files."});
        QCOMPARE(f.status2(), QString("Invalid control parameters"));
        QVERIFY(!QFileInfo::exists(f.target("Clash.zip")));
    }

    // Search results of several folders stored with their sub-folder names
    // only: each keeps just its file name, so two of one name clash.
    void same_names_among_search_results_are_named()
    {
        OperationFixture f;
        f.touch("src/one/same.txt", "1");
        f.touch("src/two/same.txt", "2");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("found");
        w.SubStruct->setChecked(true);
        // As the Search window's Select leaves them.
        App().SourceKind = Source::SearchResults;
        App().SelectionCount = 2;
        // Both paths travel in one string with a blank between them, and the count beside it says
        // how many there are. The test sets these values itself, so no Search window is opened.
        App().SelectionString = f.drive + "/src/one/same.txt " + f.drive + "/src/two/same.txt";
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Sub-folder names are already switched on here, so the advice has to be a different one
        // from the test above: the text offers full paths and names the two files that clash.
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"Invalid control parameters\r\n\r\nAll file names in a zip file must be unique. These "
                             "files would both be stored as same.txt:\r\n" + f.drive + "/src/one/same.txt\r\n" +
                             f.drive + "/src/two/same.txt\r\nYou can use the Store Full Path option instead to "
                             "include all these files."});
        QCOMPARE(f.status2(), QString("Invalid control parameters"));
        QVERIFY(!QFileInfo::exists(f.target("Found.zip")));
    }

    void work_file_folder_data()
    {
        QTest::addColumn<int>("disableTempDrive");
        QTest::addColumn<QString>("status");
        // The two rows share the same missing folder. The first must fail because the work file
        // would go there; the second succeeds because that folder is not used.
        QTest::newRow("temporary folder used: missing folder fails") << 0 << "Temporary file failure";
        QTest::newRow("work file beside the target") << 1 << Complete;
    }
    void work_file_folder()
    {
        QFETCH(int, disableTempDrive);
        QFETCH(QString, status);
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        App().TempFolder = f.root + "/no-such-temp/";
        App().DisableTempDrive = disableTempDrive;
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("work");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), status);
        // Ties the file to the status: a zip file exists when the run reports completion and must
        // not exist when it reports the temporary file failure.
        QCOMPARE(QFileInfo::exists(f.target("Work.zip")), status == Complete);
    }

    void engine_failure_is_reported()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("x");
        // A one-letter name keeps its case, so this folder lies exactly where "x" will be written,
        // on a file system that tells case apart as well.
        QVERIFY(QDir().mkpath(f.target("x.zip")));  // a folder where the archive should go
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"Could not create output file"});
        QCOMPARE(f.status2(), QString("Could not create output file"));
        // A failed run must give the window back just as a good one does, or no further operation
        // could be started.
        QVERIFY(!App().Busy);
        QVERIFY(w.cmdDoZip->isEnabled());
    }

    void selection_sources_need_a_list()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("sel");
        App().SourceKind = Source::FileSelector;
        // No hook is set at this point, which has to lead to a message and not to a call of an
        // empty function.
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);  // no list writer: the list cannot be written
        App().SourceKind = Source::FileSelector;
        // The hook answers with the number of files chosen: 0 gives "No files selected". The -1
        // would show up as a different message if the program asked for another kind of source
        // than the one set.
        OperationHandOver().BuildSelection = [](Source kind) {
            App().SelectionString.clear();
            return kind == Source::FileSelector ? 0 : -1;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), (QStringList{"Cannot write selected files list", "No files selected"}));
        QCOMPARE(f.services.messages.asked[1].icon, platform::MessageIcon::Information);
        QVERIFY(!QFileInfo::exists(f.target("Sel.zip")));
        QVERIFY(!App().Busy);

        App().SourceKind = Source::FileSelector;
        // One file, so the hook returns 1 and leaves its path in SelectionString. The quotes keep
        // the path in one piece should the scratch folder's name hold a blank.
        OperationHandOver().BuildSelection = [&f](Source) {
            App().SelectionString = "\"" + f.drive + "/src/a.txt\"";
            return 1;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(OperationFixture::pythonRead(f.target("Sel.zip")), (QStringList{"OK", "a.txt"}));
    }

    void failed_input_is_named_in_the_message()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("sel");
        App().SourceKind = Source::FileSelector;
        // A file chosen in the File Selector that is gone by the time of the zip.
        OperationHandOver().BuildSelection = [&f](Source) {
            // gone.txt was never made, which for the engine is the same as a file deleted after it
            // was chosen. The count is still 2, as the selection step would have reported it.
            App().SelectionString = "\"" + f.drive + "/src/a.txt\" \"" + f.drive + "/src/gone.txt\"";
            return 2;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"File not found or permission denied\r\n" + f.drive + "/src/gone.txt"});
        QCOMPARE(f.status2(), QString("File not found or permission denied"));
        QVERIFY(!QFileInfo::exists(f.target("sel.zip")));
    }

    void refused_engine_setting_is_reported()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("each");
        w.Advanced->setChecked(true);
        AdvancedWindow().IndivZip->setChecked(true);
        // A step of the driver that sets a value the engine does not take.
        OperationHandOver().MakeIndividualZips = [] {
            SetZip(zipengine::ZipEngine::CompressionLevel, 70000);
            return 0;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The two parts of this message are joined by a single \r, not by the \r\n of the other
        // messages, and the comparison is exact.
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"Error setting zip engine parameters\rProperty 8 does not accept the value 70000"});
        QVERIFY(!App().Busy);
        QVERIFY(w.cmdDoZip->isEnabled());
        QVERIFY(!QFileInfo::exists(f.target("each.zip")));
    }

    void cancel_through_the_exit_button()
    {
        OperationFixture f;
        // Noise hardly compresses, so 32 MiB in four files keep the engine at work long enough to
        // be cancelled. The fixed seed gives the same bytes on each run, and the fill in steps of
        // four bytes covers the whole buffer, as its size divides by four.
        QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        for (int i = 0; i < 4; ++i)
            f.touch(QString("src/big%1.bin").arg(i), noise);
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("big");
        // There is already an archive under the target name, so the test can show that a cancelled
        // run leaves it alone, byte for byte.
        QVERIFY(OperationFixture::pythonWrite(f.target("Big.zip"), {"before.txt=kept"}));
        const QByteArray before = [&] {
            QFile file(f.target("Big.zip"));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();

        QString exitCaption, itemText;
        bool busy = false, pressed = false;
        // No connection type is given, so Qt runs this on the thread w lives on, and it may read
        // and click widgets. A direct connection would run it on the thread that raises the
        // signal.
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             if (text.startsWith("Including") && itemText.isEmpty())
                                 itemText = w.DZStat1->statusText();
                             if (pressed)
                                 return;
                             // Set before the window is closed and the button clicked, so that a
                             // further signal delivered meanwhile does not press a second time.
                             pressed = true;
                             exitCaption = w.cmdExit->text();
                             busy = App().Busy;
                             // Tried first, while the run is still on: it must bring the "Cannot
                             // exit" message and leave the window open. The click after it is what
                             // ends the run, which gives the order of the two messages below.
                             w.close();  // refused while busy
                             QTest::mouseClick(w.cmdExit, Qt::LeftButton);
                         });
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(pressed);
        QCOMPARE(exitCaption, QString("&Cancel"));
        QVERIFY(busy);
        QVERIFY(w.isVisible());
        QCOMPARE(f.services.messages.texts(),
                 (QStringList{"Cannot exit until operation is completed", "Operation cancelled by user"}));
        QCOMPARE(f.status2(), QString("Operation cancelled by user"));
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QFile file(f.target("Big.zip"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(!App().Busy);
    }

    void the_window_thread_runs_while_a_zip_runs()
    {
        OperationFixture f;
        f.touch("src/a.bin", QByteArray(3 * 1024 * 1024, 'a'));
        f.touch("src/b.bin", QByteArray(3 * 1024 * 1024, 'b'));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("long");
        QVERIFY(OperationFixture::pythonWrite(f.target("Long.zip"), {"before.txt=kept"}));
        QFile old(f.target("Long.zip"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();

        // The engine's thread holds still inside the first item until the
        // window thread's timer has fired 20 times; the 20th tick presses
        // Cancel. Were the engine on the window thread, no tick could come.
        std::atomic<int> ticks {0};
        std::atomic<bool> waited {false}, ranBeforeCancel {false};
        QString caption;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &w, [&] {
            // Equal and not greater, so Cancel is pressed once even though the timer keeps firing
            // until the run has ended.
            if (++ticks == 20) {
                caption = w.cmdExit->text();
                QTest::mouseClick(w.cmdExit, Qt::LeftButton);
            }
        });
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             // exchange returns the value from before, so only the first
                             // "Including" text gets past this line. Other texts stop at the first
                             // condition and do not use up the one wait.
                             if (!text.startsWith("Including") || waited.exchange(true))
                                 return;
                             // Twenty ticks of 5 ms take about a tenth of a second, so ten seconds
                             // are reached only if the window thread stands still. The check below
                             // then fails with the number of ticks, and nothing hangs.
                             QDeadlineTimer deadline(10000);
                             while (!ZipControl().CancelRequested() && !deadline.hasExpired())
                                 QThread::msleep(1);
                             ranBeforeCancel = ticks >= 20;
                         }, Qt::DirectConnection);
        timer.start();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        timer.stop();
        QVERIFY2(ranBeforeCancel, qPrintable(QString("%1 ticks").arg(ticks.load())));
        QCOMPARE(caption, QString("&Cancel"));
        QCOMPARE(f.status2(), QString("Operation cancelled by user"));
        QCOMPARE(f.services.messages.texts(), QStringList{"Operation cancelled by user"});
        // Opened again by name, so a file put in place of the old one would be the one read here.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
        // No work file is left beside it.
        QCOMPARE(QDir(f.drive + "/target").entryList(QDir::Files | QDir::Hidden), QStringList{"Long.zip"});
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QVERIFY(!App().Busy);
    }

    void progress_reaches_the_status_bars()
    {
        OperationFixture f;
        f.touch("src/a.txt", QByteArray(300000, 'a'));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("shown");
        QStringList top, bottom;
        // The handlers read the status bars and not the text the signal brings, so they record
        // what the window shows by the time they run.
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &, int) { top << w.DZStat1->statusText(); });
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::Progress, &w,
                         [&](const QString &, int) { bottom << w.DZStat2->statusText(); });
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY2(top.contains("Including a.txt"), qPrintable(top.join('|')));
        QVERIFY2(bottom.contains("Writing Shown.zip"), qPrintable(bottom.join('|')));
        QCOMPARE(f.status2(), Complete);
    }

    // Each small file raises an item event on the engine's thread; the
    // window thread runs only the newest of those waiting for it, not one
    // queued call (and wake-up) per file. Held still at its first call until
    // the last file's item is raised, it has few calls left to run.
    void waiting_item_events_give_way_to_the_newest()
    {
        OperationFixture f;
        // Padded to four digits, f0000.txt to f0999.txt, so that the order by name is also the
        // order by number and f0999.txt comes last.
        for (int i = 0; i < 1000; ++i)
            f.touch(QString("src/f%1.txt").arg(i, 4, 10, QChar('0')), "tiny");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("many");
        std::atomic<bool> lastRaised {false};
        // Direct, so the flag is set on the engine's thread. A queued call would have to wait for
        // the window thread, which is the one being held until the flag is set.
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             if (text == "Including f0999.txt")
                                 lastRaised = true;
                         }, Qt::DirectConnection);
        HeldCallCounter counter(lastRaised);
        // The filter sits on ZipControl() because that is the object whose queued calls are to be
        // counted. It is taken off again right after the run, since the counter is a local object.
        ZipControl().installEventFilter(&counter);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        ZipControl().removeEventFilter(&counter);
        QVERIFY(lastRaised);
        // The progress events (one per percent at most) and a few items.
        QVERIFY2(counter.calls < 300, qPrintable(QString("%1 calls").arg(counter.calls)));
        QCOMPARE(f.status2(), Complete);
        // The list starts with "OK", so 1,000 files make 1,001 lines: giving way concerns the
        // events only, and no file may be lost by it.
        QCOMPARE(OperationFixture::pythonRead(f.target("Many.zip")).size(), 1001);
    }

    void no_second_operation_while_the_engine_runs()
    {
        OperationFixture f;
        f.touch("src/a.txt", QByteArray(300000, 'a'));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("once");
        int presses = 0;
        QObject::connect(&ZipControl(), &zipengine::EngineEvents::ItemStatus, &w, [&](const QString &, int) {
            // Only the first item event presses, from inside the running operation. The count goes
            // on, so the check after the run also proves that the handler was reached at all.
            if (presses++ == 0)
                AdvancedWindow().TryFixZip->setCheckState(Qt::PartiallyChecked);  // presses cmdDoZip
        });
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(presses > 0);
        // The second press has to be passed over in silence: no message, and the first run still
        // ends as complete with a whole archive.
        QVERIFY(f.services.messages.asked.isEmpty());
        QCOMPARE(f.status2(), Complete);
        QVERIFY(OperationFixture::infoZipTests(f.target("Once.zip")));
    }

    void auto_run_ends_by_closing_the_main_window()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        Hooks().MainWindowClosing = nullptr;  // the run's own ending is not part of this test
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("auto");
        App().AutoRun = true;
        // With AutoRun set the run goes through to the end without a click and then closes the
        // window, which is what the last check looks at.
        w.PressDoZip();
        QVERIFY(OperationFixture::infoZipTests(f.target("Auto.zip")));
        QVERIFY(!w.isVisible());
    }
};

// moc's output for the class above has to be compiled in this file, as no header declares the
// class; hence the include after the main function.
QTEST_MAIN(TestZipOperation)
#include "test_zip_operation.moc"
