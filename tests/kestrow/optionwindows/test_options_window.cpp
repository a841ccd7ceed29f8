/*
 * Drives the options window inside a started Kestrow and checks what its controls show and what
 * they change. Each test begins with a program freshly started by init, sets fields of the
 * ProgramState that App() returns, and only then calls open, because the window takes its first
 * values from that state. Later clicks are checked against the same state, against the main and
 * advanced windows, and against the messages, launches and help topics that the services record.
 * cleanup removes the window before the program it belongs to.
 */
#include "StartedKestrow.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/optionwindows/frmOptions.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace kestrow;

class TestOptionsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;
    // Becomes null by itself when the window is destroyed, so cleanup can delete it whether or not
    // a test opened one or has already deleted it.
    QPointer<frmOptions> options_;

    // Kept apart from init so that a test can first put values into App(). The window is a child
    // of the main window, and cleanup or the test deletes it.
    void open()
    {
        options_ = new frmOptions(&MainWindow());
        options_->show();
    }
    platform::RecordingMessageService &messages() { return run_->services.messages; }

private slots:
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        // The empty operation goes in before start, so nothing the start sets off can run a real
        // one.
        Hooks().RunOperation = [] {};
        run_->start();
        // Forgets any message recorded during the start, so the tests count only what the options
        // window asks.
        run_->services.messages.asked.clear();
    }
    void cleanup()
    {
        // The window goes first, while its parent main window still exists; after run_.reset() the
        // services behind messages() are gone too.
        delete options_.data();
        Hooks().RunOperation = nullptr;
        run_.reset();
    }

    void opening_shows_the_settings_without_asking_anything()
    {
        ProgramState &state = App();
        state.SaveSettings = 0;
        state.SaveSelectedFiles = 1;
        state.PasswordMaxLength = 12;
        state.PasswordMinLength = 3;
        state.PasswordUppercase = 1;
        state.UseCursorKeys = 1;
        state.CountSelectedFiles = 0;
        open();
        QCOMPARE(options_->windowTitle(), QString("Kestrow Options"));
        QVERIFY(messages().asked.isEmpty());
        QVERIFY(!options_->SaveOpts->isChecked());
        QVERIFY(options_->SaveSel->isChecked());
        QCOMPARE(options_->vsbMax->value(), 12);
        QCOMPARE(options_->lblPwMax->text(), QString("12"));
        QCOMPARE(options_->lblPwMin->text(), QString("3"));
        QVERIFY(options_->PwUpp->isChecked());
        QVERIFY(options_->SetCKeys->isChecked());
        QVERIFY(!options_->chkCount->isChecked());
        // Filling the controls must not count as a change by the user: SaveSettings is still 0 and
        // the minimum still 3, although a click on SaveOpts or a move of vsbMax would write to
        // these fields.
        QCOMPARE(state.SaveSettings, 0);
        QCOMPARE(state.PasswordMinLength, 3);
        // No scanner has been chosen in this test, so the label carries a prompt in place of a
        // command line.
        QCOMPARE(options_->lblVirPath->text(), QString(" > Click Change to select your virus scanner ..."));
    }

    void the_tabs_switch_their_pages()
    {
        open();
        QStringList names, tips;
        for (int i = 0; i < options_->OptTabs->count(); ++i) {
            names.append(options_->OptTabs->tabText(i));
            tips.append(options_->OptTabs->tabToolTip(i));
        }
        QCOMPARE(names, (QStringList{"General", "Security", "Option Sets", "Virus Scan"}));
        QCOMPARE(tips, (QStringList{"General and Display Settings", "Password and Access Control Settings",
                                    "Option Sets and Saving Settings", "Setting up your Virus Scanner"}));
        // Tabs count from 0 and pages from 1: tab 0 shows picOpts[1], and tab 2 below shows
        // picOpts[3].
        QVERIFY(options_->picOpts[1]->isVisible() && !options_->picOpts[3]->isVisible());
        options_->OptTabs->setCurrentIndex(2);
        QVERIFY(options_->picOpts[3]->isVisible() && !options_->picOpts[1]->isVisible());
        // The page can also be found by its object name, which carries the index in round
        // brackets.
        QVERIFY(options_->findChild<QWidget *>("picOpts(3)") == options_->picOpts[3]);
    }

    void every_box_writes_its_setting_at_once_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("which");
        // These are object names for findChild, and their order must match the settings array in
        // the test below, since only the index ties a box to its field. The third box, SetCKeys,
        // has index 2 and so goes with UseCursorKeys.
        const char *boxes[] = {"chkCount", "chkFoundCount", "SetCKeys", "chkShowHints", "TmpDriv",
                               "PwConf",   "PwUpp",         "PwForce",  "SaveSel", "chkVerify", "chkVerifyNew"};
        for (int i = 0; i < int(std::size(boxes)); ++i)
            QTest::newRow(boxes[i]) << QString(boxes[i]) << i;
    }
    void every_box_writes_its_setting_at_once()
    {
        QFETCH(QString, box);
        QFETCH(int, which);
        int ProgramState::*settings[] = {&ProgramState::CountSelectedFiles, &ProgramState::CountSearchedFiles,
                                         &ProgramState::UseCursorKeys,      &ProgramState::ShowHintWindows,
                                         &ProgramState::DisableTempDrive,   &ProgramState::PasswordConfirm,
                                         &ProgramState::PasswordUppercase,  &ProgramState::PasswordForceNew,
                                         &ProgramState::SaveSelectedFiles,  &ProgramState::VerifyUpdates,
                                         &ProgramState::VerifyNewZips};
        open();
        auto *check = options_->findChild<QCheckBox *>(box);
        QVERIFY(check);
        // Read after opening, so the test holds whichever way the setting starts. A start of 0
        // must give 1 after the first click and 0 after the second; 1 - before relies on the field
        // holding only 0 or 1.
        const int before = App().*settings[which];
        check->click();
        QCOMPARE(App().*settings[which], 1 - before);
        check->click();
        QCOMPARE(App().*settings[which], before);
    }

    // The Security page's choice of encryption for new zips: classic by
    // default, AES-256 beside it, written to the setting at once and shown
    // as the setting holds it.
    void encryption_choice_writes_its_setting()
    {
        open();
        // Brings the Security page to the front, so the radio buttons are on show when they are
        // clicked.
        options_->OptTabs->setCurrentIndex(1);
        QVERIFY(options_->PwClassic->isChecked());
        QCOMPARE(options_->PwAes->text(), QString("AES-25&6 (strong; not read by older unzip programs)"));
        // A radio button reacts only over its indicator and text, so a click in the middle of a
        // wide one could miss. A point 6 pixels from the left edge at half height lands on the
        // indicator.
        QTest::mouseClick(options_->PwAes, Qt::LeftButton, {}, QPoint(6, options_->PwAes->height() / 2));
        QCOMPARE(App().PasswordAes, 1);
        QTest::mouseClick(options_->PwClassic, Qt::LeftButton, {}, QPoint(6, options_->PwClassic->height() / 2));
        QCOMPARE(App().PasswordAes, 0);
        // The setting is changed behind the window's back, so a new window has to be built to show
        // it. The delete sets options_ to null, and open then fills it again.
        delete options_.data();
        App().PasswordAes = 1;
        open();
        QVERIFY(options_->PwAes->isChecked());
        QVERIFY(!options_->PwClassic->isChecked());
    }

    // One box governs the default button of two windows, so both are checked each way. If the box
    // already opens checked, setChecked(true) emits nothing and the first pair tests the state in
    // force at that moment.
    void cursor_keys_stop_the_action_buttons_being_default()
    {
        open();
        options_->SetCKeys->setChecked(true);
        QVERIFY(!MainWindow().cmdDoZip->isDefault());
        QVERIFY(!AdvancedWindow().cmdExitAdv->isDefault());
        options_->SetCKeys->setChecked(false);
        QVERIFY(MainWindow().cmdDoZip->isDefault());
        QVERIFY(AdvancedWindow().cmdExitAdv->isDefault());
    }

    // The rows give the starting lengths, which bar moves and where to, and the lengths expected.
    // The bar just moved wins and the other follows: a maximum of 4 under a minimum of 8 gives 4
    // and 4, a minimum of 9 over a maximum of 6 gives 9 and 9. A minimum of 0 stands only beside a
    // maximum of 0; otherwise it becomes 1.
    void password_lengths_keep_to_their_rules_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("min");
        QTest::addColumn<bool>("moveMax");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("newMax");
        QTest::addColumn<int>("newMin");
        QTest::addColumn<bool>("passwordBox");
        QTest::newRow("maximum to 0 pulls the minimum down") << 10 << 1 << true << 0 << 0 << 0 << false;
        QTest::newRow("maximum back up lifts a minimum of 0") << 0 << 0 << true << 5 << 5 << 1 << true;
        QTest::newRow("maximum below the minimum") << 20 << 8 << true << 4 << 4 << 4 << true;
        QTest::newRow("minimum above the maximum") << 6 << 2 << false << 9 << 9 << 9 << true;
        QTest::newRow("minimum to 0 under a maximum") << 6 << 2 << false << 0 << 6 << 1 << true;
        QTest::newRow("minimum within the maximum") << 30 << 2 << false << 12 << 30 << 12 << true;
    }
    void password_lengths_keep_to_their_rules()
    {
        QFETCH(int, max);
        QFETCH(int, min);
        QFETCH(bool, moveMax);
        QFETCH(int, to);
        // Set before open so that the bars start at these values. In each row the new position
        // differs from the old one, which setValue needs in order to report a change.
        App().PasswordMaxLength = max;
        App().PasswordMinLength = min;
        open();
        (moveMax ? options_->vsbMax : options_->vsbMin)->setValue(to);
        QTEST(App().PasswordMaxLength, "newMax");
        QTEST(App().PasswordMinLength, "newMin");
        QTEST(options_->lblPwMax->text().toInt(), "newMax");
        QTEST(options_->lblPwMin->text().toInt(), "newMin");
        // The password box of the advanced window follows the maximum: it is disabled only in the
        // row that ends with a maximum of 0.
        QTEST(AdvancedWindow().IncPassword->isEnabled(), "passwordBox");
    }

    void unchecking_save_settings_offers_to_save_the_default_set()
    {
        App().SaveSettings = 1;
        open();
        // Queued before the click, because the question is asked and answered while click() is
        // still running.
        messages().answers = {platform::MessageAnswer::Yes};
        options_->SaveOpts->click();
        QCOMPARE(messages().texts(), QStringList{"Save current settings for  (Kestrow Default) ?"});
        QCOMPARE(messages().asked.front().title, QString("Kes Trow"));
        QCOMPARE(App().SaveSettings, 0);
        QFile set(App().SetFilePath);
        // Opened without the Text flag, so line ends arrive unchanged and the search below can
        // insist on CR LF. The value 0 shows that the set is written after the setting has
        // changed.
        QVERIFY(set.open(QIODevice::ReadOnly));
        QVERIFY(set.readAll().contains("SaveSettings=0\r\n"));
    }

    void no_to_the_save_question_writes_nothing()
    {
        App().SaveSettings = 1;
        open();
        messages().answers = {platform::MessageAnswer::No};
        options_->SaveOpts->click();
        QCOMPARE(messages().asked.size(), 1);
        // This also needs the start itself to leave no set file behind.
        QVERIFY(!QFile::exists(App().SetFilePath));
        options_->SaveOpts->click();  // checking again asks nothing
        QCOMPARE(messages().asked.size(), 1);
        QCOMPARE(App().SaveSettings, 1);
    }

    void access_bits_2_and_32_disable_their_controls()
    {
        // The flags are set before open and are tested together, so the test does not tell which
        // of the two bits disables which control.
        App().AccessFlags = 2 | 32;
        open();
        // The controls have different classes, so the list type is spelled out to bring them to a
        // common QWidget pointer. The object name in the failure text tells which control was
        // still enabled.
        for (QWidget *control : std::initializer_list<QWidget *>{options_->vsbMax, options_->vsbMin, options_->PwConf,
                                                                 options_->PwUpp, options_->PwForce,
                                                                 options_->PwClassic, options_->PwAes,
                                                                 options_->cmdSetWiz, options_->SaveOpts,
                                                                 options_->SaveSel})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(options_->cmdAdmin->isEnabled());
    }

    void access_controls_start_stintor_from_the_program_folder()
    {
        open();
        options_->cmdAdmin->click();
        QCOMPARE(messages().texts(),
                 QStringList{"This will launch the Stintor application to administer the\r\n"
                             "access controls for Kestrow. However the new settings will\r\n"
                             "not come into effect until you exit from and restart Kestrow."});
        QCOMPARE(messages().asked.front().title, QString("Kestrow Access Control"));
        QCOMPARE(run_->services.launcher.started.size(), 1);
        QCOMPARE(run_->services.launcher.started.front().program, App().ProgramFolder + "stintor");

        // From here the launcher reports failure. The earlier message is cleared, and last() picks
        // out the one that follows the failed start, whatever was asked before it.
        run_->services.launcher.succeed = false;
        messages().asked.clear();
        options_->cmdAdmin->click();
        QCOMPARE(messages().texts().last(), QString("Cannot Find STINTOR.EXE"));
    }

    void change_shows_the_chosen_scanner()
    {
        open();
        // Stands in for the dialog: it fills in the path and switches and returns true for a
        // choice made. The label then puts {folder name} between the two.
        options_->ChooseScanner = [](QString &path, QString &switches) {
            path = "/usr/bin/clamscan";
            switches = "-r -i";
            return true;
        };
        options_->cmdVBrowse->click();
        QCOMPARE(App().VirusScanPath, QString("/usr/bin/clamscan"));
        QCOMPARE(options_->lblVirPath->text(), QString("/usr/bin/clamscan {folder name} -r -i"));
        // A return of false means nothing was chosen, and the switches stored before must stay.
        options_->ChooseScanner = [](QString &, QString &) { return false; };
        options_->cmdVBrowse->click();
        QCOMPARE(App().VirusScanSwitches, QString("-r -i"));
    }

    void f1_opens_topic_201()
    {
        open();
        QTest::keyClick(options_, Qt::Key_F1);
        QCOMPARE(run_->services.help.topics, QList<int>{201});
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(TestOptionsWindow)
#include "test_options_window.moc"
