/*
 * Checks what Kestrow does when the desktop session ends: whether it asks about a back-up, holds
 * the session, saves its set and later offers to log out. A test passes a request to
 * SessionEnding, then looks at the recorded messages, the program state and the counters of two
 * small test classes that play the session manager. Yes cancels the ending and prepares the
 * back-up set, and closing the window afterwards brings the logout offer. The last tests cover the
 * parts this rests on: the logout command for each desktop, the filter for changed files and the
 * time the session began.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"
#include "PythonZip.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SessionStart.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/startup/SessionEnd.h"
#include "platform/Places.h"
#include "zipengine/ZipEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace kestrow;

namespace {

// The session manager's request as SessionEnding sees it. A test decides whether questions are
// allowed, and cancelled counts how often Kestrow held the session back; zero means it was let go.
struct FakeRequest : SessionEndRequest {
    bool interaction = true;
    int cancelled = 0;
    bool allowsInteraction() override { return interaction; }
    void cancel() override { ++cancelled; }
};

// Plays the desktop's logout service: can says whether a logout may be requested, and requested
// counts the attempts. A request reports success and ends nothing.
struct FakeSession : SessionService {
    bool can = true;
    int requested = 0;
    bool CanRequestLogout() override { return can; }
    bool RequestLogout() override
    {
        ++requested;
        return true;
    }
};

// Compared character by character with the recorded text, so the \r\n in the middle is part of
// what is expected.
const QString Question = "Do you wish to back-up files that have\r\nchanged during this Windows session ?";
const QString EndSession = "This will end your Windows session";

// setFileTime works on an open file. ReadWrite does not cut the file short, so the contents stay,
// but it would create a missing file.
bool SetTime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;
    // A member, not a local, because SetSessionService is given its address and the window may use
    // it until cleanup takes it back.
    FakeSession session_;

    // Refers into run_, so it can be used only between init and cleanup.
    platform::RecordingMessageService &messages() { return run_->services.messages; }
    // The session ends with the first answer given to the back-up question.
    void endSession(FakeRequest &request, platform::MessageAnswer answer)
    {
        // Replaces any earlier answers, so the answer must be set before SessionEnding puts its
        // question.
        messages().answers = {answer};
        SessionEnding(request);
    }

private slots:
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        // Assigning a new value resets the counters while the object keeps the address that is
        // handed over next.
        session_ = FakeSession{};
        SetSessionService(&session_);
        // An empty operation, so a test that answers Yes ends with the prepared set and no zipping
        // is run through this hook.
        Hooks().RunOperation = [] {};
        run_->start();
        // Drops whatever start-up said, so that each test can compare the complete list of
        // messages with its own.
        messages().asked.clear();
    }
    void cleanup()
    {
        // These settings lie outside run_ and would carry over to the next test. Cleanup runs
        // after a failed test as well, which is why they are undone here and not at the end of
        // each test.
        SetSessionService(nullptr);
        SetSessionStartProvider(nullptr);
        Hooks().RunOperation = nullptr;
        run_.reset();
    }

    void yes_keeps_the_session_and_prepares_the_back_up_set()
    {
        FakeRequest request;
        endSession(request, platform::MessageAnswer::Yes);
        QCOMPARE(messages().texts(), QStringList{Question});
        QCOMPARE(messages().asked.front().title, QString("Kestrow Zip File Manager"));
        QCOMPARE(messages().asked.front().buttons, platform::MessageButtons::YesNo);
        // Yes stops the session from ending, exactly once, so that there is time for the back-up.
        QCOMPARE(request.cancelled, 1);
        frmKestrow &main = MainWindow();
        QVERIFY(main.isVisible());
        const ProgramState &state = App();
        // Both flags are down: Kestrow goes on as a normal open window and is not on its way out.
        QVERIFY(!state.ExitBackupPending);
        QVERIFY(!state.Ending);
        QCOMPARE(state.SetFileName, QString("BACK_UP.SET"));
        QCOMPARE(state.SelListPath, state.SetFolder + "BACK_UP.LST");
        QCOMPARE(main.SourceSpec->currentText(), QString("*.*   (Changed files)"));
        QVERIFY(main.Advanced->isChecked() && main.UpdateZip->isChecked() && main.FullPath->isChecked());
        QVERIFY(main.SpanDiscs->isChecked());
        // Added up so that one comparison covers the three flags: none of the disc preparation
        // options may be on.
        QCOMPARE(state.SpanWipe + state.SpanFormat + state.SpanFormatLow, 0);
        // The root depends on the machine, so the expected value is looked up the same way: the
        // place among those of the source drive that holds the program folder.
        QCOMPARE(main.SourceDir->path(), platform::PlaceOf(state.ProgramFolder, main.SourceDrive->places()).root);
        // A valid time here is what limits the source files to changed ones; without the filter it
        // is invalid.
        QVERIFY(state.ChangedSince.isValid());
    }

    void no_saves_the_set_and_lets_the_session_end()
    {
        // Asks for the set to be saved at exit, which the check for the set file below depends on.
        App().SaveSettings = 1;
        FakeRequest request;
        endSession(request, platform::MessageAnswer::No);
        QCOMPARE(messages().texts(), QStringList{Question});
        QCOMPARE(request.cancelled, 0);
        QVERIFY(App().Ending);
        QVERIFY(QFile::exists(App().SetFilePath));
        // The session is already ending, so asking the desktop for a logout would be pointless.
        QCOMPARE(session_.requested, 0);
    }

    void closing_after_the_back_up_offers_to_end_the_session_data()
    {
        // The answer travels as an int and is turned back into a MessageAnswer in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("requested");
        QTest::newRow("OK asks the desktop") << int(platform::MessageAnswer::OK) << 1;
        QTest::newRow("Cancel leaves the session running") << int(platform::MessageAnswer::Cancel) << 0;
    }
    void closing_after_the_back_up_offers_to_end_the_session()
    {
        QFETCH(int, answer);
        FakeRequest request;
        // Brings Kestrow into the state after a Yes, which is what makes closing the window ask
        // about the session.
        endSession(request, platform::MessageAnswer::Yes);
        messages().asked.clear();
        messages().answers = {platform::MessageAnswer(answer)};
        // The window closes with either answer. Cancel refuses the logout, not the closing, so the
        // two rows differ just in the request count.
        QVERIFY(MainWindow().close());
        QCOMPARE(messages().texts(), QStringList{EndSession});
        QCOMPARE(messages().asked.front().buttons, platform::MessageButtons::OKCancel);
        QTEST(session_.requested, "requested");
        QVERIFY(App().Ending);
        // The back-up set saves itself at this exit (its built-in SaveSettings is 1).
        QVERIFY(QFile::exists(App().SetFolder + "BACK_UP.SET"));
    }

    void without_a_logout_request_the_message_says_so_and_kestrow_closes()
    {
        // With no way to log out, the OK/Cancel question gives way to a plain notice and the
        // window closes all the same.
        session_.can = false;
        FakeRequest request;
        endSession(request, platform::MessageAnswer::Yes);
        messages().asked.clear();
        QVERIFY(MainWindow().close());
        QCOMPARE(messages().texts(), QStringList{"Kestrow cannot end your desktop session: no session manager "
                                                 "answers here.\r\nKestrow closes now."});
        QCOMPARE(session_.requested, 0);
    }

    // The session manager that ends the session answers: it is not asked
    // again, and the user is not told that nobody answers.
    void a_second_session_end_asks_no_back_up_question_data()
    {
        QTest::addColumn<bool>("logoutCommand");
        QTest::newRow("a logout command") << true;
        QTest::newRow("no logout command") << false;
    }
    void a_second_session_end_asks_no_back_up_question()
    {
        QFETCH(bool, logoutCommand);
        session_.can = logoutCommand;
        FakeRequest first, second;
        endSession(first, platform::MessageAnswer::Yes);
        messages().asked.clear();
        // OK would send a logout request when the user closes the window, as tested above. Here
        // the count must stay at zero, because the second request shows that the session is ending
        // anyway.
        messages().answers = {platform::MessageAnswer::OK};
        SessionEnding(second);
        QCOMPARE(messages().texts(), QStringList{EndSession});
        QCOMPARE(second.cancelled, 0);
        QCOMPARE(session_.requested, 0);
        QVERIFY(App().Ending);
    }

    void an_operation_running_keeps_the_session()
    {
        App().Busy = true;
        FakeRequest request;
        SessionEnding(request);
        QCOMPARE(messages().texts(), QStringList{"Cannot exit until operation is completed"});
        // A running operation is not interrupted: the session is held and the user gets this one
        // notice in place of the back-up question.
        QCOMPARE(request.cancelled, 1);
        App().Busy = false;
    }

    void without_interaction_nothing_is_asked()
    {
        FakeRequest request;
        // When the session manager allows no questions, Kestrow must neither show one nor hold the
        // session, so it simply ends without offering a back-up.
        request.interaction = false;
        SessionEnding(request);
        QVERIFY(messages().asked.isEmpty());
        QCOMPARE(request.cancelled, 0);
        QVERIFY(App().Ending);
    }

    void logout_commands_follow_the_desktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("command");
        const QStringList all{"gnome-session-quit", "dbus-send", "xfce4-session-logout", "loginctl"};
        // The desktop name can be a list with colons, and GNOME is found inside it. Its own tool
        // is preferred although loginctl and a session id are there too.
        QTest::newRow("GNOME") << "ubuntu:GNOME" << "3" << all
                               << QStringList{"/bin/gnome-session-quit", "--logout", "--no-prompt"};
        QTest::newRow("KDE") << "KDE" << "" << all
                             << QStringList{"/bin/dbus-send", "--session", "--type=method_call",
                                            "--dest=org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown.logout"};
        QTest::newRow("XFCE") << "XFCE" << "" << all << QStringList{"/bin/xfce4-session-logout", "--logout"};
        // A desktop without a command of its own falls back to loginctl, which needs the session
        // id as its last argument.
        QTest::newRow("other desktop, logind") << "LXQt" << "c2" << all
                                               << QStringList{"/bin/loginctl", "terminate-session", "c2"};
        QTest::newRow("GNOME tool missing, logind") << "GNOME" << "7" << QStringList{"loginctl"}
                                                    << QStringList{"/bin/loginctl", "terminate-session", "7"};
        // Every tool is installed, but with no known desktop and no session id there is nothing to
        // call.
        QTest::newRow("nothing") << "" << "" << all << QStringList{};
    }
    void logout_commands_follow_the_desktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, session);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, command);
        // The function passed in answers where a program is installed. Answering from the row's
        // list makes the result independent of the machine, and an empty string means not found.
        const LogoutCommand logout = LogoutCommandFor(desktop, session, [&](const QString &name) {
            return installed.contains(name) ? "/bin/" + name : QString();
        });
        // Stays empty when no command is available, which matches the empty list of the last row.
        QStringList got;
        if (logout.available())
            got = QStringList{logout.program} + logout.arguments;
        QCOMPARE(got, command);
    }

    void changed_files_lists_and_zips_only_files_newer_than_the_session_start()
    {
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // Sets the session start to one hour ago, so files can be placed on both sides of it.
        SetSessionStartProvider([start] { return start; });
        const QString src = run_->dir.filePath("src");
        for (const char *name : {"old.txt", "new.txt", "edited.doc"})
            QVERIFY(testsupport::WriteFile(src + "/" + name, name));
        // old.txt lands a minute before the start and edited.doc a minute after. new.txt keeps the
        // time it was written, about an hour after the start, so two of the three count as
        // changed.
        QVERIFY(SetTime(src + "/old.txt", start.addSecs(-60)));
        QVERIFY(SetTime(src + "/edited.doc", start.addSecs(60)));
        frmKestrow &main = MainWindow();
        QVERIFY(main.SetSourceFolder(src));
        main.SourceSpec->setEditText("*.*   (Changed files)");
        // The words in brackets are split off: the pattern is plain *.* and the restriction goes
        // into ChangedSince.
        QCOMPARE(App().SourcePattern, QString("*.*"));
        QStringList listed;
        for (int i = 0; i < main.SourceFile->count(); ++i)
            listed.append(main.SourceFile->item(i)->text());
        // The order of the list is not under test, so it is sorted before comparing.
        listed.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, (QStringList{"edited.doc", "new.txt"}));
        QCOMPARE(App().ChangedSince, start);
        // Without the suffix the time limit is lifted again and old.txt comes back, which makes
        // three files.
        main.SourceSpec->setEditText("*.*");
        QVERIFY(!App().ChangedSince.isValid());
        QCOMPARE(main.SourceFile->count(), 3);

        if (!testsupport::HavePython())
            QSKIP("python3 is not installed");
        zipengine::ZipEngine engine;
        const QString zip = run_->dir.filePath("changed.zip");
        QVERIFY(engine.SetProperty(zipengine::ZipEngine::ZipFile, zip));
        QVERIFY(engine.SetProperty(zipengine::ZipEngine::ItemList, src + "/*.*"));
        // Passed as text with milliseconds, so the engine gets the same instant the list was
        // filtered by and not one rounded to a second.
        QVERIFY(engine.SetProperty(zipengine::ZipEngine::ChangedSince, start.toString(Qt::ISODateWithMs)));
        // Setting Action starts the work, so the zip name, the item list and the time limit have
        // to be set before it. The result can be read right after.
        QVERIFY(engine.SetProperty(zipengine::ZipEngine::Action, int(zipengine::ZipEngine::Add)));
        QCOMPARE(engine.Property(zipengine::ZipEngine::Result).toInt(), 0);
        // Python reads the archive back, so the engine is not judged by its own reader.
        const testsupport::PythonZipReading read = testsupport::ReadWithPython(zip);
        QVERIFY2(read.ok, qPrintable(read.failure));
        QCOMPARE(read.names, (QStringList{"edited.doc", "new.txt"}));
    }

    void the_session_start_comes_from_logind_else_the_first_start_since_boot()
    {
        QTemporaryDir markers;
        // Boot is put a day back, so a start noted now counts as one since boot.
        const QDateTime boot = QDateTime::currentDateTimeUtc().addDays(-1);
        // No login time is given at first, which leaves the noted program start as the source of
        // the answer.
        SessionStartSources sources{nullptr, markers.path(), boot};
        QVERIFY(!QFile::exists(markers.filePath("kestrow-session-start")));
        NoteProgramStart(sources);
        const QDateTime first = SessionStart(sources);
        QVERIFY(first.isValid() && first >= boot);
        // Lets the clock move on, so a second note that replaced the first would show up as a
        // different time.
        QTest::qWait(20);
        NoteProgramStart(sources);  // a later start keeps the first one
        QCOMPARE(SessionStart(sources), first);
        // The noted start now lies before the boot time and no longer counts, so the boot time
        // itself is the answer.
        sources.bootTime = QDateTime::currentDateTimeUtc().addSecs(5);  // rebooted since
        QCOMPARE(SessionStart(sources), sources.bootTime);
        const QDateTime login = boot.addSecs(30);
        // A known login time goes before both the noted start and the boot time, even though the
        // noted start is still there.
        sources.loginTime = [login] { return login; };
        QCOMPARE(SessionStart(sources), login);
    }
};

QTEST_MAIN(TestSessionEnd)
#include "test_session_end.moc"
