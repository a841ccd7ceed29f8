// A Kestrow started with a file while another runs hands the file to the
// running window and ends: through the socket in this process, and with the
// real kestrow executable as the second copy.
#include "StartedKestrow.h"
#include "FixtureFiles.h"

#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/startup/HandOver.h"
#include "platform/WindowRaise.h"

#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kestrow;

// The window started in this process plays the running Kestrow, and the tests call the sending
// side themselves or start a second process. run_ owns the window and its recorded messages, and
// each test gets a new one.
class TestHandOver : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;

    // Returns the full path of a small file below the test's own folder. QVERIFY cannot be used
    // here because it returns without a value, so a failed write ends the program through qFatal.
    QString makeFile(const QString &relative) const
    {
        const QString path = run_->dir.filePath(relative);
        if (!testsupport::WriteFile(path, "PK"))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

private slots:
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        run_->start();
        QVERIFY(MainWindow().LoadComplete);
        // A modal window from start-up may still be open and would stand in front of the main
        // window, so the tests begin once it has gone, after five seconds at most.
        QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    }
    void cleanup() { run_.reset(); }

    void which_command_lines_hand_over()
    {
        const QString zip = makeFile("Mail Box/letters 2026.zip");
        QCOMPARE(HandOverPath({zip}), zip);
        // The split gives pieces such as ".../Mail", "Box/letters" and "2026.zip". Joined again
        // with blanks they name an existing file, so they count as one path.
        QCOMPARE(HandOverPath(zip.split(' ')), zip);  // the words of a path with blanks
        QCOMPARE(HandOverPath({run_->dir.filePath("Mail Box")}), run_->dir.filePath("Mail Box"));
        QCOMPARE(HandOverPath({}), QString());
        // An empty result means there is nothing to hand over. That covers switches, a path that
        // does not exist, and two paths, which joined by a blank name no file.
        QCOMPARE(HandOverPath({"/S", "backup", "/A"}), QString());
        QCOMPARE(HandOverPath({run_->dir.filePath("missing.zip")}), QString());
        QCOMPARE(HandOverPath({zip, zip}), QString());
    }

    void a_zip_file_opens_in_the_running_window()
    {
        const QString zip = makeFile("Mail Box/letters 2026.zip");
        frmKestrow &main = MainWindow();
        // Minimised first, so that the later check shows that the hand-over itself brought the
        // window back.
        main.showMinimized();
        QVERIFY(HandedToRunningKestrow({zip}));
        QCOMPARE(main.SourceDir->path(), run_->dir.filePath("Mail Box"));
        QCOMPARE(main.SourceSpec->currentText(), QString("letters 2026.zip"));
        // Receiving a zip file also turns the main button to unzip; the mode is not left as it
        // was.
        QCOMPARE(main.cmdDoZip->text(), Mode::UnZip);
        QVERIFY(!main.isMinimized());
        QVERIFY(run_->services.messages.texts().isEmpty());
    }

    void a_folder_becomes_the_source_folder()
    {
        const QString folder = run_->dir.filePath("Projects/Kestrel");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(HandedToRunningKestrow({folder}));
        QCOMPARE(MainWindow().SourceDir->path(), folder);
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("*.*   { All Files }"));
        // The zip name is proposed from the last part of the folder: Projects/Kestrel gives
        // Kestrel.
        QCOMPARE(MainWindow().ZipFile->text(), QString("Kestrel"));
    }

    void a_busy_window_refuses_and_keeps_its_source()
    {
        const QString zip = makeFile("Mail Box/letters 2026.zip");
        frmKestrow &main = MainWindow();
        const QString before = main.SourceDir->path();
        App().Busy = true;
        // Still true although the window refuses: a running Kestrow has answered and told the
        // user, so the new copy has no reason to open its own window.
        QVERIFY(HandedToRunningKestrow({zip}));
        App().Busy = false;
        QCOMPARE(main.SourceDir->path(), before);
        QCOMPARE(run_->services.messages.texts(),
                 QStringList{"Kestrow is busy and cannot open " + zip + " now.\n\nTry again when it has finished."});
        // The refusal is the running window's answer, not a lost connection.
        App().Busy = true;
        QCOMPARE(platform::HandOverToRunningWindow(HandOverTitle(), zip), platform::HandOverResult::Refused);
        App().Busy = false;
        // The same call with Busy cleared is taken, so the flag alone made the difference.
        QCOMPARE(platform::HandOverToRunningWindow(HandOverTitle(), zip), platform::HandOverResult::Taken);
    }

    void nothing_to_hand_over_without_a_running_window()
    {
        const QString zip = makeFile("letters.zip");
        run_.reset();  // the window and its socket go
        QCOMPARE(platform::HandOverToRunningWindow(HandOverTitle(), zip, 500), platform::HandOverResult::NoAnswer);
        // The recorder inside run_ went with the window, so a new one is needed to see whether
        // anything is said now.
        platform::RecordedServices services;
        // False tells the caller to carry on with its own start, and it does so without any
        // message.
        QVERIFY(!HandedToRunningKestrow({zip}));
        QVERIFY(services.messages.texts().isEmpty());
        run_ = std::make_unique<StartedKestrow>();
    }

    void a_second_kestrow_process_hands_over_and_ends()
    {
        const QString zip = makeFile("Mail Box/letters 2026.zip");
        QProcess second;
        second.setProgram(QStringLiteral(KESTROW_PROGRAM_DIR "/kestrow"));
        second.setArguments({zip});
        second.start();
        QVERIFY(second.waitForStarted(5000));
        // This process answers the socket while the second copy runs.
        const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000);
        // QVERIFY2 leaves the test when it fails, so the second copy is killed and waited for
        // beforehand and cannot outlive it.
        if (!ended) {
            second.kill();
            second.waitForFinished(5000);
        }
        QVERIFY2(ended, "the second Kestrow opened a window of its own");
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(MainWindow().SourceDir->path(), run_->dir.filePath("Mail Box"));
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("letters 2026.zip"));
    }
};

QTEST_MAIN(TestHandOver)
#include "test_hand_over.moc"
