// Extract, test and delete through the real main window: the source pane names
// a zip file written by Python, the target pane the destination.
#include "OperationFixture.h"
#include "FixtureFiles.h"
#include "Unprivileged.h"
#include "kestrow/app/AccessControl.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <QScopeGuard>
using namespace kestrow;

namespace {
// Puts zip files with known contents in a temporary source folder, clicks the main window's
// operation button and checks the status text, the recorded messages and the files left in source
// and target. The mode the click runs follows from the typed name together with the Advanced
// window's switches, or from a caption set on the button. Questions are answered from a list
// filled before the click and are read back afterwards. The engine's job runs on its own thread
// while the click waits, so PaintedTexts and the signal handlers are attached beforehand to see
// what happens in between.
const QString Complete = "Operation complete - no errors";
// Shown when the program gives up an operation itself, as after a refused warning or an unreadable
// file. A cancel that reaches the engine shows the engine's own text, "Operation cancelled by
// user".
const QString Cancelled = "Operation Cancelled";

// The texts a status bar showed, one for each time it was painted.
class PaintedTexts : public QObject {
public:
    // The filter sees the bar's events before the bar does. It is installed when the test asks for
    // it, so paints from opening the window are not counted.
    explicit PaintedTexts(platform::StatusBar *bar) : bar_(bar) { bar->installEventFilter(this); }
    QStringList texts;
    // A null text if the bar was never painted.
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The text is taken when a paint arrives, so several changes between two paints leave a
        // single entry, the latest.
        if (watched == bar_ && event->type() == QEvent::Paint)
            texts << bar_->statusText();
        // False passes the event on; true would keep the bar from painting at all.
        return false;
    }

private:
    // Not owned: the bar belongs to the main window.
    platform::StatusBar *bar_;
};

// A zip file of `count` empty entries e/0000.txt, e/0001.txt, ...
QStringList EmptyEntries(int count)
{
    QStringList entries;
    // The number is padded to four digits, so entry 7 is "e/0007.txt=" and name order equals
    // number order up to 9999. Nothing follows the equals sign, which makes the entry empty.
    for (int i = 0; i < count; ++i)
        entries << QString("e/%1.txt=").arg(i, 4, 10, QChar('0'));
    return entries;
}

// Counts the files directly in the folder, without subfolders; a folder that does not exist gives
// 0.
int FilesBelow(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::Files).size());
}
} // namespace

class TestUnzipOperation : public QObject {
    Q_OBJECT
private:
    // The source folder holds `name`; the window is in the mode that zip file gives.
    static frmKestrow &OpenOn(OperationFixture &f, const QString &name)
    {
        frmKestrow &w = f.openWithDriver();
        // Typing the name is what sets the mode, so switches that change the mode are best set
        // before this call.
        w.SourceSpec->setEditText(name);
        return w;
    }

private slots:
    // Runs before each test function and data row, so a missing tool skips the tests instead of
    // failing them.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    // The same zip file is extracted twice: without folders sub/c.txt lands as c.txt, with them it
    // keeps its path.
    void extract_data()
    {
        QTest::addColumn<bool>("restoreDir");
        QTest::addColumn<QStringList>("files");  // below the target folder
        QTest::newRow("folders dropped") << false << QStringList{"a.txt", "c.txt"};
        QTest::newRow("folders restored") << true << QStringList{"a.txt", "sub/c.txt"};
    }
    void extract()
    {
        QFETCH(bool, restoreDir);
        QFETCH(QStringList, files);
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha", "sub/c.txt=gamma"}));
        frmKestrow &w = OpenOn(f, "backup.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        // Set after the window is open and before the click, which reads it.
        w.RestoreDir->setChecked(restoreDir);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QVERIFY(f.services.messages.asked.isEmpty());
        for (const QString &file : files)
            QVERIFY2(QFileInfo::exists(f.target(file)), qPrintable(file));
        // The last name in either row is the entry from the subfolder, so this also proves that
        // the right contents went to the right path.
        QCOMPARE(testsupport::ReadFile(f.target(files.last())), QByteArray("gamma"));
        // The exit button reads "&Cancel" while a job runs and has to change back afterwards.
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QVERIFY(!App().Busy);
    }

    // Checks two things at once: the bar takes the text of every entry, yet is painted at a
    // limited rate, so that 3000 entries do not cost 3000 paints.
    void many_entries_reach_the_status_bars_a_few_times_a_second()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/many.zip", EmptyEntries(3000)));
        frmKestrow &w = OpenOn(f, "many.zip");
        // Keeps the entries in the target's folder e, where FilesBelow counts them.
        w.RestoreDir->setChecked(true);
        PaintedTexts top(w.DZStat1), bottom(w.DZStat2);
        int items = 0;
        QString lastItem;
        // With the window as context the handler runs on the window's thread, where the bar may be
        // read, and the connection ends with the window.
        QObject::connect(&UnzipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             ++items;
                             lastItem = text;
                             // The bar holds each item's text as soon as it is raised.
                             if (w.DZStat1->statusText() != text && text.startsWith('I'))
                                 lastItem = "not held: " + text;
                         });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Read straight after the click, so that the bound below covers the operation and not the
        // checks.
        const qint64 ms = clock.elapsed();
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(FilesBelow(f.target("e")), 3000);
        // At least one text for each entry; the engine may raise others as well.
        QVERIFY2(items >= 3000, qPrintable(QString::number(items)));
        // Numbering starts at 0, so the last of 3000 entries is 2999.
        QCOMPARE(lastItem, QString("Inflating e/2999.txt"));
        // Item texts were painted while the entries went by, about 20 times
        // a second for each bar (its own paints and the window's), never once
        // for every entry.
        const auto inflating = [](const QString &t) { return t.startsWith("Inflating e/"); };
        // Without this a bar that showed no entry at all would also pass the upper bound below.
        QVERIFY2(std::any_of(top.texts.begin(), top.texts.end(), inflating), qPrintable(top.texts.join('|')));
        // Two paints for each interval, one from the bar and one from the window, plus 6 for start
        // and end. At an interval of 50 ms, a run of 1000 ms would allow 6 + 2000 / 50 = 46
        // paints.
        const qsizetype bound = 6 + 2 * ms / platform::StatusBar::PaintIntervalMs;
        QVERIFY2(top.texts.size() <= bound, qPrintable(QString("%1 paints in %2 ms").arg(top.texts.size()).arg(ms)));
        QVERIFY2(bottom.texts.size() <= bound, qPrintable(QString("%1 paints in %2 ms").arg(bottom.texts.size()).arg(ms)));
        // The result is the last text the bottom bar shows.
        QTRY_COMPARE_WITH_TIMEOUT(bottom.last(), Complete, 5000);
    }

    // Presses Cancel at a fixed point in the job, so the result does not depend on the speed of
    // the machine.
    void cancel_stops_an_extraction_of_many_entries()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/many.zip", EmptyEntries(3000)));
        frmKestrow &w = OpenOn(f, "many.zip");
        w.RestoreDir->setChecked(true);
        PaintedTexts bottom(w.DZStat2);
        // Counted on the job's thread and read by the test after the click has returned.
        int items = 0, afterCancel = 0;
        QString caption;
        // On the job's thread: each entry begun is counted, and at the 100th
        // the job waits while the window thread takes the press.
        QObject::connect(&UnzipControl(), &zipengine::EngineEvents::ItemStatus, &w,
                         [&](const QString &text, int) {
                             // Tested before the press below, so the 100th text itself is not
                             // counted. One entry may still begin before the engine next looks at
                             // the request.
                             if (UnzipControl().CancelRequested() && text.startsWith("Inflating"))
                                 ++afterCancel;
                             // The equality makes this happen once. The blocking call holds the
                             // job until the press has been handled; it works because the job and
                             // the window are on different threads, and on a single thread it
                             // would wait for itself.
                             if (++items == 100)
                                 QMetaObject::invokeMethod(&w, [&] {
                                     // Read here because the button has this caption just while
                                     // the job runs.
                                     caption = w.cmdExit->text();
                                     QTest::mouseClick(w.cmdExit, Qt::LeftButton);
                                 }, Qt::BlockingQueuedConnection);
                         }, Qt::DirectConnection);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Taken from the engine's table, so the test follows its wording.
        const QString cancelled =
            zipengine::GetResultText(zipengine::ResultTable::Unzip, zipengine::UnzipResult::Cancelled);
        QCOMPARE(f.status2(), cancelled);
        QCOMPARE(caption, QString("&Cancel"));
        // Once the press reached the engine, no further entry was begun.
        QVERIFY2(afterCancel <= 1, qPrintable(QString::number(afterCancel)));
        // Some entries must be missing, or the job ran to its end in spite of the press.
        QVERIFY2(FilesBelow(f.target("e")) < 3000, qPrintable(QString::number(FilesBelow(f.target("e")))));
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
        QVERIFY(!App().Busy);
        QTRY_COMPARE_WITH_TIMEOUT(bottom.last(), cancelled, 5000);
    }

    // The file on disk is Reports.zip and the typed name is reports.zip. On a file system that
    // tells case apart, the program has to find the real name itself.
    void zip_file_named_in_another_case()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/Reports.zip", {"a.txt=alpha"}));
        frmKestrow &w = OpenOn(f, "reports.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), QByteArray("alpha"));
    }

    // The file in the target says "old" and the entry says "new", so the contents afterwards tell
    // whether it was replaced.
    void existing_files_data()
    {
        QTest::addColumn<bool>("autoOverwrite");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("questions");
        QTest::newRow("asked, answered No") << false << QByteArray("old") << 1;
        QTest::newRow("auto-overwrite") << true << QByteArray("new") << 0;
    }
    void existing_files()
    {
        QFETCH(bool, autoOverwrite);
        QFETCH(QByteArray, after);
        QFETCH(int, questions);
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=new"}));
        f.touch("target/a.txt", "old");
        frmKestrow &w = OpenOn(f, "backup.zip");
        w.Advanced->setChecked(true);
        AdvancedWindow().AutoOverwrite->setChecked(autoOverwrite);
        // In the auto-overwrite row no question is asked and this answer stays in the list.
        f.services.messages.answers = {platform::MessageAnswer::No};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.asked.size(), questions);
        // The first question may be looked at just in the row that has one.
        if (questions)
            QCOMPARE(f.services.messages.asked[0].title, QString("Confirm File Replace"));
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), after);
    }

    // With auto-overwrite the result is a message box: the refused entries
    // are named after its text, each with why.
    void refused_entries_are_named_after_the_result()
    {
        OperationFixture f;
        // The good entry stands between two bad ones, so its arrival shows that the run goes on
        // after a refusal.
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/hostile.zip", {"../evil.txt=x", "a.txt=good", "/abs.txt=y"}));
        frmKestrow &w = OpenOn(f, "hostile.zip");
        w.Advanced->setChecked(true);
        AdvancedWindow().AutoOverwrite->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Both refusals share one message box, in the order of the entries.
        QCOMPARE(f.services.messages.asked.size(), 1);
        QCOMPARE(f.services.messages.asked[0].text,
                 QString("Error creating output file\r\n../evil.txt: refused, path leads outside the destination\r\n"
                         "/abs.txt: refused, absolute path"));
        // A refused entry does not cost the sound one its extraction, although the overall result
        // is an error.
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), QByteArray("good"));
    }

    // The engine asks before it replaces a file; the program asks the user
    // with its message box and passes the answer back.
    void overwrite_question_is_the_replace_box_data()
    {
        QTest::addColumn<QList<platform::MessageAnswer>>("answers");
        QTest::addColumn<QStringList>("asked");  // the files asked about, in order
        QTest::addColumn<QByteArray>("a");       // a.txt afterwards
        QTest::addColumn<QByteArray>("b");       // b.txt afterwards
        QTest::addColumn<QString>("status");
        using A = platform::MessageAnswer;
        // Declining a file is not an error: the status is still the one for success.
        QTest::newRow("Yes, then No") << QList<A>{A::Yes, A::No} << QStringList{"a.txt", "b.txt"} << QByteArray("new a")
                                      << QByteArray("old b") << Complete;
        QTest::newRow("No, then Yes") << QList<A>{A::No, A::Yes} << QStringList{"a.txt", "b.txt"} << QByteArray("old a")
                                      << QByteArray("new b") << Complete;
        // One answer covers the rest, so b.txt is replaced without a question.
        QTest::newRow("Yes to all") << QList<A>{A::YesToAll} << QStringList{"a.txt"} << QByteArray("new a")
                                    << QByteArray("new b") << Complete;
        // The first question ends the run: b.txt is neither asked about nor touched, and the
        // engine's cancel text is shown.
        QTest::newRow("Cancel") << QList<A>{A::Cancel} << QStringList{"a.txt"} << QByteArray("old a") << QByteArray("old b")
                                << QString("Operation cancelled by user");
    }
    void overwrite_question_is_the_replace_box()
    {
        QFETCH(QList<platform::MessageAnswer>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, status);
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=new a", "b.txt=new b"}));
        f.touch("target/a.txt", "old a");
        f.touch("target/b.txt", "old b");
        frmKestrow &w = OpenOn(f, "backup.zip");
        // Used up in order, one for each question.
        f.services.messages.answers = answers;
        f.services.messages.fallback = platform::MessageAnswer::Cancel;  // a question too many ends it
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The question names the resolved path, which differs from the plain one when the
        // temporary folder is reached through a link.
        const QString target = QFileInfo(f.drive + "/target").canonicalFilePath();
        // Compared before the loop, so that the index below stays within the questions asked.
        QCOMPARE(f.services.messages.asked.size(), asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const platform::MessageRequest &question = f.services.messages.asked[i];
            QCOMPARE(question.icon, platform::MessageIcon::Question);
            QCOMPARE(question.title, QString("Confirm File Replace"));
            // The file is named with its full path, so the user can tell which copy is at stake.
            QCOMPARE(question.text, "Replace existing file\r\n" + target + "/" + asked[i] + " ?");
            QCOMPARE(question.buttons, platform::MessageButtons::YesAllNoCancel);
            QCOMPARE(question.defaultButton, 0);
        }
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), a);
        QCOMPARE(testsupport::ReadFile(f.target("b.txt")), b);
        QCOMPARE(f.status2(), status);
    }

    // The wrong password must give its own status text and leave no file behind.
    void encrypted_zip_file_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("right password") << "pw42" << Complete;
        QTest::newRow("wrong password") << "nope" << "Bad or missing decrypt code";
    }
    void encrypted_zip_file()
    {
        QFETCH(QString, password);
        QFETCH(QString, status);
        OperationFixture f;
        f.touch("plain/a.txt", "secret text");
        // Made with Info-ZIP, because Python's zipfile can read encrypted entries but not write
        // them.
        QProcess zip;
        zip.setWorkingDirectory(f.drive + "/plain");
        zip.start("zip", {"-q", "-P", "pw42", f.drive + "/src/locked.zip", "a.txt"});
        // Waiting for the start tells a missing program, which skips the test, from a failed run,
        // which fails it below.
        if (!zip.waitForStarted(5000))
            QSKIP("Info-ZIP zip is needed to make an encrypted archive");
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        frmKestrow &w = OpenOn(f, "locked.zip");
        w.Advanced->setChecked(true);
        App().Password = password;
        AdvancedWindow().IncPassword->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), status);
        // ReadFile gives "<missing>" for a file that is not there, so the wrong password may not
        // leave even an empty a.txt.
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), status == Complete ? QByteArray("secret text") : QByteArray("<missing>"));
    }

    // The two choices exclude each other: ticking the one in the main window clears the one in the
    // Advanced window.
    void newer_only_unchecks_freshen()
    {
        OperationFixture f;
        frmKestrow &w = f.openWithDriver();
        AdvancedWindow().Freshen->setChecked(true);
        w.ExtractNewer->setChecked(true);
        QVERIFY(!AdvancedWindow().Freshen->isChecked());
    }

    void test_reports_no_errors()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/Backup.zip", {"a.txt=alpha", "b.txt=beta"}));
        frmKestrow &w = f.openWithDriver();
        // The same box serves two modes, told apart by its caption: with this text it gives Test,
        // otherwise View. Both lines come before the name is typed, which then yields the mode.
        AdvancedWindow().ViewZip->setText(frmAdvanced::TestCaption);
        AdvancedWindow().ViewZip->setChecked(true);
        w.SourceSpec->setEditText("Backup.zip");
        QCOMPARE(w.Mode(), Mode::Test);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"No errors detected in zip file\r\n" + f.drive + "/src/Backup.zip"});
        QCOMPARE(f.services.messages.asked[0].title, QString("Kestrow Zipfile Test"));
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Information);
        QCOMPARE(f.status2(), Complete);
        // Testing reads the entries but writes nothing to the target.
        QVERIFY(!QFileInfo::exists(f.target("a.txt")));

        // As an auto-run, success gives the exit status 0 and closes the window.
        App().AutoRun = true;
        // Emptied so that the count below belongs to the second run.
        f.services.messages.asked.clear();
        // Makes sure that the closing seen below comes from the second click.
        QVERIFY(w.isVisible());
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.asked.size(), 1);
        QCOMPARE(App().ExitStatus, 0);
        QVERIFY(!w.isVisible());
    }

    void test_finds_a_damaged_entry()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/bad.zip";
        // A long run of one letter cannot contain the signature searched for below.
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=" + QString(2000, 'x')}));
        // Change one stored CRC byte in the local header and the central directory.
        QByteArray data = testsupport::ReadFile(zip);
        // The CRC field starts at byte 14 of a local header. Flipping all bits guarantees a
        // different value.
        data[14] = char(data[14] ^ 0xFF);
        // The signature that starts an entry of the central directory, whose CRC field begins 16
        // bytes further on. Both copies get the same change, so they still agree with each other
        // and just the data contradicts them.
        const qsizetype central = data.indexOf("PK\x01\x02");
        // indexOf gives -1 when nothing is found, and the write below would then miss the field.
        QVERIFY(central > 0);
        data[central + 16] = char(data[central + 16] ^ 0xFF);
        QVERIFY(testsupport::WriteFile(zip, data));
        frmKestrow &w = f.openWithDriver();
        AdvancedWindow().ViewZip->setText(frmAdvanced::TestCaption);
        AdvancedWindow().ViewZip->setChecked(true);
        w.SourceSpec->setEditText("bad.zip");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Failed CRC check"));
        QVERIFY(f.services.messages.asked.isEmpty());  // quiet is off: the status bar tells
        QCOMPARE(App().ExitStatus, 0);  // not an auto-run

        // The same test as an auto-run: the program's exit status tells a script.
        App().AutoRun = true;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Failed CRC check"));
        // The exit status is the engine's result number itself, so a script can tell one failure
        // from another.
        QCOMPARE(App().ExitStatus, int(zipengine::UnzipResult::CrcFailure));
    }

    void empty_zip_file()
    {
        OperationFixture f;
        // No entries still makes a valid zip file, one that holds just its end record.
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/empty.zip", {}));
        frmKestrow &w = OpenOn(f, "empty.zip");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"There are no files stored in\r\n" + f.drive + "/src/empty.zip"});
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Information);
        // Nothing was done, so the status is not the one for success, though the message is plain
        // information.
        QCOMPARE(f.status2(), Cancelled);
    }

    // The repair must be offered for a file that is no zip at all and also for one in which a
    // valid end record can be found, but the wrong one.
    void damaged_zip_file_offers_the_repair_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::addColumn<bool>("innerZip");  // else not a zip file at all
        QTest::newRow("No") << false << false;
        QTest::newRow("Yes") << true << false;
        // A zip that lost its directory, a stored zip its last entry: the end
        // record found is the inner zip's, which does not account for the file.
        QTest::newRow("inner zip of a lost directory") << true << true;
    }
    void damaged_zip_file_offers_the_repair()
    {
        QFETCH(bool, repair);
        QFETCH(bool, innerZip);
        OperationFixture f;
        if (innerZip) {
            QProcess p;
            // The script finds the outer zip's end record from the back, reads the directory
            // offset stored 16 bytes into it and cuts the file there. What remains ends with
            // inner.zip, stored uncompressed, so its end record is the last one in the file.
            p.start(QStandardPaths::findExecutable("python3"),
                    {"-c",
                     "import sys, io, struct, zipfile\n"
                     "inner = io.BytesIO()\n"
                     "with zipfile.ZipFile(inner, 'w') as z: z.writestr('x.txt', 'inner')\n"
                     "outer = io.BytesIO()\n"
                     "with zipfile.ZipFile(outer, 'w') as z:\n"
                     "    z.writestr('a.txt', 'outer')\n"
                     "    z.writestr('inner.zip', inner.getvalue())\n"
                     "d = outer.getvalue()\n"
                     "open(sys.argv[1], 'wb').write(d[:struct.unpack('<I', d[d.rindex(b'PK\\x05\\x06') + 16:][:4])[0]])\n",
                     f.drive + "/src/broken.zip"});
            QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
        } else {
            f.touch("src/broken.zip", "this is not a zip file at all");
        }
        frmKestrow &w = OpenOn(f, "broken.zip");
        QStringList repaired;
        // Stands in for the real repair: it notes the path and reports failure, so the operation
        // ends without another try.
        OperationHandOver().RepairZip = [&](const QString &path) {
            repaired << path;
            return false;
        };
        f.services.messages.answers = {repair ? platform::MessageAnswer::Yes : platform::MessageAnswer::No};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const QString path = f.drive + "/src/broken.zip";
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"Error reading " + path
                             + "\r\n\r\nThe 'Fix' option in the Advanced\r\nwindow may be able to repair it.\r\n\r\n"
                               "Do you want to try this now ?"});
        QCOMPARE(f.services.messages.asked[0].buttons, platform::MessageButtons::YesNo);
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Stop);
        QCOMPARE(repaired, repair ? QStringList{path} : QStringList{});
        // Yes also opens the Advanced window, where the repair lives; No leaves it as it was.
        QCOMPARE(w.Advanced->isChecked(), repair);
        // The repair switch must not stay on, or it would affect the next operation.
        QCOMPARE(AdvancedWindow().TryFixZip->checkState(), Qt::Unchecked);
        QCOMPARE(f.status2(), Cancelled);
        QVERIFY(!App().Busy);
        QCOMPARE(w.cmdExit->text(), QString("E&xit"));
    }

    // A zip file that is not there, may not be read or lacks a part of its
    // split set gets the reason; the repair is offered only for a file that
    // is there and opens (damaged_zip_file_offers_the_repair).
    // "~" and "~/" at the start of a typed folder are the home folder: the
    // list file's folder (from a set) and the source folder.
    void folders_typed_from_home_are_in_the_home_folder()
    {
        OperationFixture f;
        const QString home = f.root + "/home";
        QVERIFY(QDir().mkpath(home + "/lists"));
        QVERIFY(QDir().mkpath(home + "/zips"));
        QVERIFY(OperationFixture::pythonWrite(home + "/zips/backup.zip", {"a.txt=alpha"}));
        // Kept so that the real value can be put back; the tests share one process and its
        // environment.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        // Runs however the test ends, also when a failing check returns early.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        frmKestrow &w = f.openWithDriver();
        // The path box shows the full folder afterwards, not the typed "~".
        QVERIFY(w.SetSourceFolder("~/zips"));
        QCOMPARE(w.SourceDir->path(), home + "/zips");
        // The bare "~" is a case of its own, with no slash and nothing after it.
        QVERIFY(w.SetTargetFolder("~"));
        QCOMPARE(w.ZipDir->path(), home);
        w.SourceSpec->setEditText("backup.zip");
        w.Advanced->setChecked(true);
        AdvancedWindow().ViewZip->setChecked(true);
        AdvancedWindow().ListToFile->setChecked(true);
        AdvancedWindow().ListPath->setText("~/lists");
        QString listed;
        // Takes the place of the listing: it keeps the path it was given, writes nothing and
        // returns 0 for success.
        OperationHandOver().ListContentsToFile = [&](const QString &, int, const QString &listFile) {
            listed = listFile;
            return 0;
        };
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The folder typed with "~" arrives expanded and joined to the file name from the Advanced
        // window.
        QCOMPARE(listed, home + "/lists/" + AdvancedWindow().ListFile->text());
    }

    void a_missing_zip_file_is_not_found_and_not_offered_the_repair()
    {
        OperationFixture f;
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setFocus();
        // With the old text selected, the first key typed replaces it.
        w.SourceSpec->lineEdit()->selectAll();
        // Typed key by key, as a user would, so that whatever reacts to each change of the text
        // takes part.
        QTest::keyClicks(w.SourceSpec, "two-readmes.zip");
        QCOMPARE(w.SourceSpec->currentText(), QString("two-readmes.zip"));
        QCOMPARE(w.Mode(), Mode::UnZip);
        int repairs = 0;
        // Counts the call and returns false; a comma expression gives its last value.
        OperationHandOver().RepairZip = [&](const QString &) { return ++repairs, false; };
        // An offer of repair would be accepted and counted, so 0 repairs proves that none was
        // made.
        f.services.messages.fallback = platform::MessageAnswer::Yes;
        // Lets the click through whatever state the typed name left the button in.
        w.cmdDoZip->setEnabled(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"File not found\r\n" + f.drive + "/src/two-readmes.zip"});
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
        QCOMPARE(repairs, 0);
        QVERIFY(!w.Advanced->isChecked());
        QCOMPARE(f.status2(), Cancelled);
    }

    void a_split_set_without_a_part_names_the_part()
    {
        OperationFixture f;
        // The split set needs the zip program, which init does not look for.
        if (QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("Info-ZIP zip is needed to make a split set");
        QByteArray noise;
        // A fixed start value gives the same bytes on each run.
        quint32 x = 12345;
        // Noise hardly compresses, so 300000 bytes in parts of 65536 need five: set.z01 to set.z04
        // and set.zip. Zeros would have fitted in one file. The multiplication wraps, as unsigned
        // arithmetic may, and the top byte is used.
        for (int i = 0; i < 300000; ++i)
            noise.append(char((x = x * 1103515245u + 12345u) >> 24));
        QVERIFY(testsupport::WriteFile(f.root + "/in/noise.bin", noise));
        QProcess zip;
        zip.setWorkingDirectory(f.root + "/in");
        zip.start("zip", {"-q", "-s", "64k", f.drive + "/src/set.zip", "noise.bin"});
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        // Checked before the removal, so that the part is known to have existed.
        QVERIFY(QFile::exists(f.drive + "/src/set.z02"));
        QVERIFY(QFile::remove(f.drive + "/src/set.z02"));
        frmKestrow &w = OpenOn(f, "set.zip");
        // An offered repair would be accepted and would open the Advanced window, which is checked
        // below.
        f.services.messages.fallback = platform::MessageAnswer::Yes;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The message names the missing part and not the set.zip that was typed.
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"A part of the split zip file is missing:\r\n" + f.drive + "/src/set.z02"});
        QVERIFY(!w.Advanced->isChecked());
        QCOMPARE(f.status2(), Cancelled);
    }

    void an_unreadable_zip_file_gets_the_reason()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/locked.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha"}));
        // The folders on the way are opened to other users, so that the denial comes from the zip
        // file itself and not from a folder above it.
        QVERIFY(testsupport::OpenToEveryone(f.root));
        QVERIFY(testsupport::OpenToEveryone(f.drive));
        QVERIFY(testsupport::OpenToEveryone(f.drive + "/src"));
        // The window opens while the file can still be read; the permissions go just before the
        // click.
        frmKestrow &w = OpenOn(f, "locked.zip");
        // As root the click runs in a forked child, which cannot paint: the
        // window takes the click unpainted.
        w.setUpdatesEnabled(false);
        QVERIFY(QFile::setPermissions(zip, {}));
        QByteArray result;
        QString why;
        // Root may read a file without any permissions, so the click has to run as an ordinary
        // user. The texts come back as bytes because what a forked child changes in memory does
        // not reach the test.
        const bool ran = testsupport::RunUnprivileged(
            [&]() -> QByteArray {
                // No to a repair offer: the repair window would wait for the user.
                f.services.messages.fallback = platform::MessageAnswer::No;
                QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
                return f.services.messages.texts().join(u'|').toUtf8();
            },
            &result, &why);
        // Given back before the checks, which may leave the function.
        QFile::setPermissions(zip, QFile::ReadOwner | QFile::WriteOwner);
        if (!ran)
            QSKIP(qPrintable(why));
        // The last line is the system's own text for EACCES, so it follows the system's wording.
        QCOMPARE(QString::fromUtf8(result),
                 "Error opening archive\r\n" + zip + "\r\n" + QString::fromLocal8Bit(std::strerror(EACCES)));
    }

    // The repair is offered once per operation: a repair that reports
    // success without curing the file gets no second offer.
    void repair_that_did_not_cure_is_not_offered_again()
    {
        OperationFixture f;
        f.touch("src/broken.zip", "this is not a zip file at all");
        frmKestrow &w = OpenOn(f, "broken.zip");
        int repairs = 0;
        // Claims success but leaves the file as it is, so the program reads it again and fails
        // again.
        OperationHandOver().RepairZip = [&](const QString &) {
            ++repairs;
            return true;
        };
        // The second Yes is there to accept a second offer, which would raise the count to 2.
        f.services.messages.answers = {platform::MessageAnswer::Yes, platform::MessageAnswer::Yes};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const QString path = f.drive + "/src/broken.zip";
        QCOMPARE(repairs, 1);
        // The second message gives the error alone, without the advice and the question.
        QCOMPARE(f.services.messages.texts(),
                 (QStringList{"Error reading " + path
                                  + "\r\n\r\nThe 'Fix' option in the Advanced\r\nwindow may be able to repair it.\r\n\r\n"
                                    "Do you want to try this now ?",
                              "Error reading " + path}));
        QCOMPARE(f.services.messages.asked[1].icon, platform::MessageIcon::Exclamation);
        QCOMPARE(f.status2(), Cancelled);
        QVERIFY(!App().Busy);
    }

    // OK removes a.txt and leaves b.txt; Cancel leaves both.
    void delete_entries_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK deletes") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    void delete_entries()
    {
        QFETCH(bool, ok);
        OperationFixture f;
        const QString zip = f.drive + "/src/backup.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha", "b.txt=beta"}));
        frmKestrow &w = OpenOn(f, "backup.zip");
        // The button's caption is the mode, so setting the text switches to Delete.
        w.cmdDoZip->setText(Mode::Delete);
        // In this mode the field names the entries to delete instead of a zip file to write.
        w.ZipFile->setText("a.txt");
        // Set up before the click, because the warning is answered while the click waits.
        auto seen = f.answerWarning(ok);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(seen->shown);
        QCOMPARE(seen->caption, QString("Delete Warning"));
        QCOMPARE(seen->label, QString("DELETING FILE(S): a.txt"));
        // The warning shows the zip file where a delete of files would show a folder.
        QCOMPARE(seen->folder, zip);
        if (ok) {
            QCOMPARE(f.status2(), Complete);
            QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "b.txt"}));
            // A finished delete falls back to UnZip, so another click does not delete again. After
            // a cancel the mode stays.
            QCOMPARE(w.Mode(), Mode::UnZip);
        } else {
            QCOMPARE(f.status2(), Cancelled);
            QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "b.txt"}));
            QCOMPARE(w.Mode(), Mode::Delete);
        }
    }

    void delete_is_refused_where_the_access_file_restricts_zip_operations()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/backup.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"a.txt=alpha", "b.txt=beta"}));
        // The access file lies in the root of the test drive; its first line carries the flags
        // that ReadAccessFlags returns as 5.
        QVERIFY(testsupport::WriteFile(f.drive + "/KESTROW.SYS", "STNT1:5\r\npbkdf2-sha256$1$c2FsdA==$aGFzaA==\r\n"));
        frmKestrow &w = OpenOn(f, "backup.zip");
        // Read after the window is open, so that these flags are the ones in force at the click.
        App().AccessFlags = ReadAccessFlags(f.drive);
        QCOMPARE(int(App().AccessFlags), 5);
        w.cmdDoZip->setText(Mode::Delete);
        w.ZipFile->setText("a.txt");
        // The warning is confirmed, so what stops the delete is the access flag and not the user.
        auto seen = f.answerWarning(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(seen->shown);
        QVERIFY(f.services.messages.texts().contains("Zip Operations Disabled in Access Control Panel"));
        QCOMPARE(f.status2(), Cancelled);
        QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "b.txt"}));
    }

    void list_and_view_wait_for_the_listing()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        frmKestrow &w = f.openWithDriver();
        // Set before the name is typed, which then gives the mode List instead of UnZip.
        AdvancedWindow().ListToFile->setChecked(true);
        w.SourceSpec->setEditText("backup.zip");
        QCOMPARE(w.Mode(), Mode::List);
        QString listed;
        // Starts at -1, so that the 1 expected below proves the call was made.
        int count = -1;
        // Notes the zip file, its number of entries and the list file, then returns 0 for success
        // without writing a list.
        OperationHandOver().ListContentsToFile = [&](const QString &zip, int entries, const QString &file) {
            listed = zip + "|" + file;
            count = entries;
            return 0;
        };
        AdvancedWindow().ListPath->setText(f.root);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(count, 1);
        QCOMPARE(listed, f.drive + "/src/backup.zip|" + f.root + "/" + AdvancedWindow().ListFile->text());
        // Listing must not extract anything.
        QVERIFY(!QFileInfo::exists(f.target("a.txt")));
        QVERIFY(!App().Busy);
    }

    void view_without_its_listing_says_so_and_cancels()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        frmKestrow &w = f.openWithDriver();
        // The box keeps its usual caption here, so the mode is View and not Test.
        AdvancedWindow().ViewZip->setChecked(true);
        w.SourceSpec->setEditText("backup.zip");
        QCOMPARE(w.Mode(), Mode::View);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"The technical listing is not available in this version of Kestrow."});
        // Without a listing to call, the operation ends like one given up, with a message, and the
        // window is free again.
        QCOMPARE(f.status2(), Cancelled);
        QVERIFY(!QFileInfo::exists(f.target("a.txt")));
        QVERIFY(!App().Busy);
    }
};

QTEST_MAIN(TestUnzipOperation)
#include "test_unzip_operation.moc"
