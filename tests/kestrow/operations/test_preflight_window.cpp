// The check before writing through the real main window: the Check Before
// Writing window lists what the engine found in the plan (the target folder
// described as a vfat stick through the engine's seam), Skip leaves the
// files out and the result says so, Rename stores safe names, Cancel writes
// nothing, a sound plan shows no window, the Options window's box turns the
// check off, and an unattended run prints the list and skips.
#include "OperationFixture.h"

#include "kestrow/operations/frmPreflight.h"
#include "kestrow/optionwindows/frmOptions.h"
#include "zipengine/TargetNames.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryFile>

using namespace kestrow;

namespace {

// Runs whole zip and unzip operations by clicking the main window's button on real files, then
// checks the status text, the messages and the files left behind. VfatTarget makes the engine see
// the target folder as a stricter file system while the guard lives. AnswerPreflight starts a
// timer that presses a chosen button from inside the click, because the click returns when the
// operation is over. PreflightWatch owns that timer, and PreflightAnswer carries what it saw back
// to the test. Guard and watch must be in place before the click and outlive it.
struct VfatTarget {
    explicit VfatTarget(const QString &folder)
    {
        // The engine keeps this function after the constructor has returned, so the folder is
        // captured by value.
        zipengine::SetTargetDescriber([folder](const QString &asked) {
            zipengine::TargetFileSystem fs;
            const QString real = QDir(asked).absolutePath();
            // The added slash keeps a sibling out: for /x/target, /x/target/a matches but
            // /x/target2 does not. Other folders get the default description.
            if (real == folder || real.startsWith(folder + u'/'))
                fs.dosNames = fs.caseInsensitive = true;
            return fs;
        });
    }
    // An empty function takes the description away again, so a later test such as
    // sound_plan_shows_no_window does not meet the vfat rules.
    ~VfatTarget() { zipengine::SetTargetDescriber({}); }
};

// Answers each Check Before Writing window that opens with the button named
// `button`, keeping the lines it listed and whether Rename could be pressed.
struct PreflightAnswer {
    QStringList lines;
    // Counts the times the timer met the window; 0 proves that none opened.
    int shown = 0;
    bool renameEnabled = false;
    QString title;
};
// Watches for the window while it lives.
struct PreflightWatch {
    // Shared with the timer's lambda, so the record lives as long as either side needs it.
    std::shared_ptr<PreflightAnswer> seen = std::make_shared<PreflightAnswer>();
    // Destroying the watch destroys the timer, which ends the polling.
    std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();
    PreflightAnswer *operator->() const { return seen.get(); }
};
std::unique_ptr<PreflightWatch> AnswerPreflight(const QString &button)
{
    auto watch = std::make_unique<PreflightWatch>();
    // The timer is also the context object, so the connection goes with it. A timer is used
    // because the modal window runs its own event loop inside the test's click, where the test's
    // next statement cannot run.
    QObject::connect(watch->timer.get(), &QTimer::timeout, watch->timer.get(), [seen = watch->seen, button] {
        // The cast gives null when no modal window is up or when it is another kind, and the tick
        // then does nothing.
        auto *window = qobject_cast<frmPreflight *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        ++seen->shown;
        seen->title = window->windowTitle();
        auto *list = window->findChild<QListWidget *>("lstProblems");
        for (int i = 0; list && i < list->count(); ++i)
            seen->lines << list->item(i)->text();
        auto *rename = window->findChild<QPushButton *>("cmdRename");
        seen->renameEnabled = rename && rename->isEnabled();
        // Pressed last: the press closes the window, so the title, lines and button state have to
        // be read before it.
        QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    watch->timer->start(10);
    return watch;
}

// The engine's line for the file without the rename proposal, which the window adds after two
// spaces and the printed list leaves out.
const QString Colon = "a:b.txt: a character the target cannot hold (: * ? \" < > | \\)";

} // namespace

class TestPreflightWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; a skip here skips that run.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archives");
        // App() is shared by the tests, and a value of true would answer the plan without a
        // window.
        App().Unattended = false;
    }

    // One row for each button. Skip stores the sound file but does not count as success, Rename
    // stores both files and does, Cancel leaves no zip file.
    void zip_choices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("entries");  // "OK" and the names Python reads; empty: no zip file
        QTest::addColumn<QString>("status");
        QTest::newRow("skip") << "cmdSkip" << QStringList{"OK", "ok.txt"} << "Could not complete operation";
        QTest::newRow("rename") << "cmdRename" << QStringList{"OK", "a_b.txt", "ok.txt"} << "Operation complete - no errors";
        QTest::newRow("cancel") << "cmdCancel" << QStringList{} << "Operation cancelled by user";
    }
    void zip_choices()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, entries);
        QFETCH(QString, status);
        OperationFixture f;
        App().CheckBeforeWriting = 1;
        f.touch("src/a:b.txt", "colon");
        f.touch("src/ok.txt", "ok");
        frmKestrow &w = f.openWithDriver();
        // The guard is a named local so that it lasts through the click to the end of the test.
        const VfatTarget stick(f.drive + "/target");
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("Stick");
        // The watch has to be held: dropping the returned pointer would stop the timer before the
        // window opens.
        const auto watch = AnswerPreflight(button);
        const PreflightAnswer &seen = *watch->seen;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(seen.shown, 1);
        QCOMPARE(seen.title, QString("Check Before Writing"));
        // Just the colon name is listed; ok.txt suits the target and gets no line.
        QCOMPARE(seen.lines, QStringList{Colon + "  (Rename: a_b.txt)"});
        QVERIFY(seen.renameEnabled);
        const QString zip = f.target("Stick.zip");
        if (entries.isEmpty())
            QVERIFY(!QFileInfo::exists(zip));
        else
            QCOMPARE(OperationFixture::pythonRead(zip), entries);
        QCOMPARE(f.status2(), status);
        if (button == "cmdSkip")  // the file left out is named after the result
            QCOMPARE(f.services.messages.texts(),
                     QStringList{"Could not complete operation\r\nSkipped " + f.drive
                                 + "/src/a:b.txt: left out by the check before writing"});
        if (button == "cmdRename")
            QVERIFY(f.services.messages.asked.isEmpty());
    }

    // An update cancelled in the window leaves the zip file byte for byte.
    void cancelled_update_keeps_the_zip_file()
    {
        OperationFixture f;
        App().CheckBeforeWriting = 1;
        f.touch("src/ok.txt", "ok");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("Stick");
        // This first run needs no watch: the target is not yet described as vfat and ok.txt is a
        // sound name, so no window opens.
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const QString zip = f.target("Stick.zip");
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Added after the first run, so that the update has a problem to report.
        f.touch("src/a:b.txt", "colon");
        const VfatTarget stick(f.drive + "/target");
        const auto watch = AnswerPreflight("cmdCancel");
        const PreflightAnswer &seen = *watch->seen;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(seen.shown, 1);
        // Opened again by path, so a zip file put in the old one's place would be read and
        // compared too.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void sound_plan_shows_no_window()
    {
        OperationFixture f;
        App().CheckBeforeWriting = 1;
        f.touch("src/a:b.txt", "colon");  // a name ext4 holds
        f.touch("src/ok.txt", "ok");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("Plain");
        // Were a window to open, Cancel would close it and the count would fail the test instead
        // of leaving it waiting.
        const auto watch = AnswerPreflight("cmdCancel");
        const PreflightAnswer &seen = *watch->seen;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(seen.shown, 0);
        QCOMPARE(OperationFixture::pythonRead(f.target("Plain.zip")), (QStringList{"OK", "a:b.txt", "ok.txt"}));
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
    }

    void options_box_turns_the_check_off()
    {
        OperationFixture f;
        App().CheckBeforeWriting = 1;
        f.touch("src/a:b.txt", "colon");
        frmKestrow &w = f.openWithDriver();
        {
            // The block destroys the Options window before the operation starts.
            frmOptions options;
            auto *box = options.findChild<QCheckBox *>("chkPreflight");
            QVERIFY(box);
            QCOMPARE(box->text(), QString("Chec&k Before Writing"));
            QVERIFY(box->isChecked());
            // The click alone changes the setting; no further button has to be pressed.
            box->click();
            QCOMPARE(App().CheckBeforeWriting, 0);
        }
        const VfatTarget stick(f.drive + "/target");
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("Stick");
        const auto watch = AnswerPreflight("cmdCancel");
        const PreflightAnswer &seen = *watch->seen;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(seen.shown, 0);
        // The colon name is stored under the vfat description too, so the setting turns off the
        // finding of problems and not just the window.
        QCOMPARE(OperationFixture::pythonRead(f.target("Stick.zip")), (QStringList{"OK", "a:b.txt"}));
    }

    // Extraction over a newer file: listed, and Skip keeps the file without
    // asking to replace it; the result is not "no errors".
    void extraction_over_a_newer_file()
    {
        OperationFixture f;
        App().CheckBeforeWriting = 1;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"keep.txt=from the zip", "new.txt=new"}));
        f.touch("target/keep.txt", "newer on disk");
        {
            QFile newer(f.target("keep.txt"));
            QVERIFY(newer.open(QIODevice::ReadWrite));
            // Setting a time needs an open file. A day ahead is a margin far above the two-second
            // steps of zip time stamps.
            QVERIFY(newer.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
        }
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        const auto watch = AnswerPreflight("cmdSkip");
        const PreflightAnswer &seen = *watch->seen;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(seen.lines, QStringList{"keep.txt: a newer file of that name exists  (Rename: keep (2).txt)"});
        QVERIFY(f.services.messages.asked.isEmpty());  // no replace question: the file was left out
        QFile kept(f.target("keep.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("newer on disk"));
        // Skip leaves out the listed file and still extracts the rest.
        QVERIFY(QFileInfo::exists(f.target("new.txt")));
        QCOMPARE(f.status2(), QString("File(s) not extracted (may be encrypted)"));
    }

    void unattended_run_prints_the_list_and_skips()
    {
        // Built by hand, so that printing and answering are tested without an engine run. The
        // second problem has no safe name to offer.
        QList<zipengine::PlanProblem> problems{{zipengine::PlanProblem::Name, "a:b.txt", "a_b.txt", Colon},
                                               {zipengine::PlanProblem::LinkOutside, "out", {}, "out: link points outside"}};
        QTemporaryFile file;
        QVERIFY(file.open());
        // The stream gets a duplicate descriptor: fclose then writes out its buffer and closes the
        // duplicate, while the temporary file stays open for reading.
        std::FILE *stream = fdopen(dup(file.handle()), "w");
        PrintPlanProblems(problems, stream);
        std::fclose(stream);
        // Both descriptors share one file position, which the printing left at the end.
        file.seek(0);
        QCOMPARE(QString::fromLocal8Bit(file.readAll()),
                 "Check before writing: 2 problem(s) found\n  " + Colon
                     + "\n  out: link points outside\n  Skip taken: the files listed are left out\n");
        App().Unattended = true;
        // Starts as Cancel, so that Skip afterwards can have come from the call alone.
        zipengine::PlanCourse course = zipengine::PlanCourse::Cancel;
        const auto watch = AnswerPreflight("cmdCancel");
        const PreflightAnswer &seen = *watch->seen;
        AnswerPlanQuestion(problems, course);
        // Reset before the checks, because a failing QCOMPARE returns from the function at once.
        App().Unattended = false;
        QCOMPARE(course, zipengine::PlanCourse::Skip);
        QCOMPARE(seen.shown, 0);
    }
};

QTEST_MAIN(TestPreflightWindow)
#include "test_preflight_window.moc"
