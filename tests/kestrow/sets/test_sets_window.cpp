/*
 * Drives the window for choosing, creating and deleting option sets through its own widgets,
 * inside a started program with a scratch folder. init() builds a new program object for each
 * test; a test writes its set files there, calls start(), then opens the window with openSets().
 * Replies to message boxes are queued in the recording message service before the click that asks
 * for them. The outcome is then read from the widgets, from the shared App() state and from the
 * files left in the folder.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/sets/frmNewSet.h"
#include "kestrow/sets/frmSets.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kestrow;

class TestSetsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;

    // QVERIFY returns only from this helper, so a failed write is recorded but the calling test
    // runs on. Whatever the name, the file starts with the version line, and text passed as extra
    // has to bring its own line ends.
    void writeSet(const QString &name, const QByteArray &extra = {}) const
    {
        QVERIFY(testsupport::WriteFile(run_->dir.filePath(name), "KestrowVer=32.00\r\n" + extra));
    }
    bool present(const QString &name) const { return QFile::exists(run_->dir.filePath(name)); }
    // The pointer may be null and is good only while that window is open, so a test that closes
    // the window has to call this again.
    frmSets *openSets()
    {
        Hooks().ShowSets();
        return OpenSetsWindow();
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // names.
    QStringList entries(frmSets *sets) const
    {
        QStringList all;
        for (int i = 0; i < sets->SetList->count(); ++i)
            all.append(sets->SetList->itemText(i));
        return all;
    }
    // Sends one key event per character, so each passes the name filter, and the text is added to
    // what the box holds. setEditText(), used elsewhere, replaces the whole text instead.
    void type(frmSets *sets, const QString &text) { QTest::keyClicks(sets->SetList->lineEdit(), text); }
    platform::RecordingMessageService &messages() { return run_->services.messages; }

private slots:
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        // An empty function, so an operation requested through this hook does nothing.
        Hooks().RunOperation = [] {};
    }
    void cleanup()
    {
        // Hooks() is not part of run_, so the stub is taken out by hand before the program object
        // goes.
        Hooks().RunOperation = nullptr;
        run_.reset();
    }

    void lists_only_upper_case_set_files_after_the_default_set()
    {
        writeSet("KESTROW.INI");
        // Written before ALPHA, so the sorted list expected below cannot come from the order of
        // creation.
        writeSet("ZULU.SET");
        writeSet("ALPHA.SET");
        writeSet("lower.set");
        writeSet(".HIDDEN.SET");
        writeSet("NOTES.TXT");
        run_->start();
        frmSets *sets = openSets();
        QVERIFY(sets && sets->isVisible());
        QCOMPARE(sets->windowTitle(), QString("Option and Back-up Sets"));
        // KESTROW.INI appears only as the default entry. lower.set drops out for its case and
        // NOTES.TXT for its extension, while a leading dot does not exclude a set. The extra
        // parentheses stop the preprocessor from splitting the braced list at its commas.
        QCOMPARE(entries(sets), (QStringList{"(Kestrow Default)", ".HIDDEN", "ALPHA", "ZULU"}));
        QCOMPARE(sets->SetName->text(), QString("(Kestrow Default)"));
        // The default set is already current, so it can be neither chosen again nor deleted.
        QVERIFY(!sets->cmdSelect->isEnabled());
        QVERIFY(!sets->cmdDelete->isEnabled());
        QVERIFY(sets->cmdSetWiz->isEnabled());
    }

    void the_name_box_takes_eight_allowed_characters_in_upper_case()
    {
        run_->start();
        frmSets *sets = openSets();
        // The dot and the space are dropped and the letters raised, which leaves three characters.
        type(sets, "ab. c");
        QCOMPARE(sets->SetList->currentText(), QString("ABC"));
        // Three characters are in the box, so only the first five of these, d1_#', still fit; the
        // length limit stops the rest.
        type(sets, "d1_#'&^%$!xyz");
        QCOMPARE(sets->SetList->currentText(), QString("ABCD1_#'"));
        QTest::keyClick(sets->SetList->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(sets->SetList->currentText(), QString("ABCD1_#"));
        // Backspace left seven characters, so there is room for one more, and a letter or sign
        // outside ASCII may take it.
        type(sets, "£");
        QCOMPARE(sets->SetList->currentText(), QString("ABCD1_#£"));
        // An unknown name can be chosen, which creates it, but there is no stored set to delete.
        QVERIFY(sets->cmdSelect->isEnabled());
        QVERIFY(!sets->cmdDelete->isEnabled());
    }

    // Pasted or dropped, a name goes through the same filter as typed: it
    // can name no file outside the set folder.
    void a_pasted_or_dropped_name_is_filtered_as_a_typed_one()
    {
        writeSet("KESTROW.INI");
        run_->start();
        frmSets *sets = openSets();
        QLineEdit *edit = sets->SetList->lineEdit();
        // The dots, the slash and the space are filtered out, leaving the five characters EVILX.
        QGuiApplication::clipboard()->setText("../evil x");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sets->SetList->currentText(), QString("EVILX"));
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);  // the room left is three
        QCOMPARE(sets->SetList->currentText(), QString("EVILXEVI"));

        edit->clear();
        // Both events below only point to this object, so it has to outlive them.
        QMimeData data;
        data.setText("a/b.c");
        const QPoint at = edit->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &drop);
        QCOMPARE(sets->SetList->currentText(), QString("ABC"));

        edit->clear();
        // The clipboard still holds the text with the path in it.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        messages().answers = {platform::MessageAnswer::Yes};
        sets->cmdSelect->click();
        QVERIFY(present("EVILX.SET"));
        QCOMPARE(QDir(run_->dir.path()).entryList({"*.SET"}), QStringList{"EVILX.SET"});
        // These are the places beside the scratch folder where an unfiltered name would have
        // landed, as given and in upper case.
        QVERIFY(!QFile::exists(QDir(run_->dir.path()).absoluteFilePath("../evil x.SET")));
        QVERIFY(!QFile::exists(QDir(run_->dir.path()).absoluteFilePath("../EVIL X.SET")));
    }

    void access_bit_32_allows_only_choosing_a_stored_set()
    {
        writeSet("KESTROW.INI");
        writeSet("ALPHA.SET");
        run_->start();
        // Set after start() and before the window opens, so the buttons are checked from their
        // first state on.
        App().AccessFlags = 32;
        frmSets *sets = openSets();
        QVERIFY(!sets->cmdSetWiz->isEnabled());
        type(sets, "NEWONE");
        QVERIFY(!sets->cmdSelect->isEnabled());
        sets->SetList->setEditText("ALPHA");
        QVERIFY(sets->cmdSelect->isEnabled());
        QVERIFY(!sets->cmdDelete->isEnabled());
        sets->SetList->setEditText("(Kestrow Default)");
        QVERIFY(!sets->cmdSelect->isEnabled());  // the current set
        QVERIFY(!sets->cmdDelete->isEnabled());
    }

    void a_new_name_makes_a_set_from_the_windows_and_says_so()
    {
        writeSet("KESTROW.INI");
        run_->start();
        // A new set is filled from the windows, so this text has to come back as the TargetFile
        // line checked at the end.
        MainWindow().ZipFile->setText("nightly");
        frmSets *sets = openSets();
        type(sets, "night");
        messages().answers = {platform::MessageAnswer::Yes};
        sets->cmdSelect->click();
        QCOMPARE(messages().texts(), QStringList{"Create New Options Set  NIGHT ?"});
        QCOMPARE(messages().asked.front().title, QString("Kes Trow"));
        QVERIFY(present("NIGHT.SET"));
        QCOMPARE(App().SetFileName, QString("NIGHT.SET"));
        QCOMPARE(App().SelListName, QString("NIGHT.LST"));
        QCOMPARE(MainWindow().SetName->text(), QString("NIGHT"));
        // Polls while events run, since the window need not be gone when the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(!OpenSetsWindow(), 2000);
        auto *newSet = MainWindow().findChild<frmNewSet *>();
        QVERIFY(newSet && newSet->isVisible());
        QCOMPARE(newSet->lblSetName->text(), QString("NIGHT  has been created."));
        QFile file(run_->dir.filePath("NIGHT.SET"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("TargetFile=nightly\r\n"));
    }

    void no_to_the_new_set_question_writes_nothing()
    {
        run_->start();
        frmSets *sets = openSets();
        type(sets, "NOPE");
        messages().answers = {platform::MessageAnswer::No};
        sets->cmdSelect->click();
        QVERIFY(!present("NOPE.SET"));
        // KESTROW.INI is the current name even though this test never wrote such a file.
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));
        QVERIFY(OpenSetsWindow());
    }

    void deleting_the_current_set_makes_the_default_set_current()
    {
        writeSet("KESTROW.INI");
        writeSet("ALPHA.SET", "SpanDiscs=1\r\nSpanWipe=1\r\nSpanFormat=1\r\n");
        writeSet("ALPHA.LST");
        run_->start({"/SALPHA"});
        // Raises all three after the set was loaded, so the zero sum below can only come from
        // deleting the set.
        App().SpanWipe = App().SpanFormat = App().SpanFormatLow = 1;
        frmSets *sets = openSets();
        QCOMPARE(sets->SetName->text(), QString("ALPHA"));
        sets->SetList->setEditText("ALPHA");
        // The current set cannot be chosen again, but unlike the default set it can be deleted.
        QVERIFY(!sets->cmdSelect->isEnabled());
        QVERIFY(sets->cmdDelete->isEnabled());
        messages().answers = {platform::MessageAnswer::Yes};
        sets->cmdDelete->click();
        QCOMPARE(messages().texts(), QStringList{"Delete Options Set  ALPHA ?"});
        QVERIFY(!present("ALPHA.SET"));
        QVERIFY(!present("ALPHA.LST"));
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));
        QCOMPARE(App().SpanWipe + App().SpanFormat + App().SpanFormatLow, 0);
        QCOMPARE(sets->SetName->text(), QString("(Kestrow Default)"));
        // The main window shows the default set as an empty name, not as the text used in the
        // list.
        QCOMPARE(MainWindow().SetName->text(), QString());
        QCOMPARE(entries(sets), QStringList{"(Kestrow Default)"});
    }

    void choosing_a_stored_set_shows_the_hint_once_a_run()
    {
        writeSet("KESTROW.INI");
        writeSet("ALPHA.SET");
        run_->start();
        App().SaveSettings = 0;
        frmSets *sets = openSets();
        sets->SetList->setEditText("ALPHA");
        sets->cmdSelect->click();
        frmSetsInfo *hint = OpenSetsHint();
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->DTimer->interval(), 15000);
        QVERIFY(hint->DTimer->isActive());
        // The 15 seconds were checked above; 10 ms lets the hint close itself without the test
        // waiting that long.
        hint->DTimer->setInterval(10);
        hint->DTimer->start();
        QTRY_VERIFY_WITH_TIMEOUT(!OpenSetsHint(), 2000);

        sets = openSets();
        sets->SetList->setEditText("(Kestrow Default)");
        sets->cmdSelect->click();
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));
        // Lets pending events run, so a hint opened with a delay would be seen.
        QCoreApplication::processEvents();
        QVERIFY(!OpenSetsHint());
    }

    void help_opens_topic_204()
    {
        run_->start();
        frmSets *sets = openSets();
        sets->cmdHelp->click();
        QCOMPARE(run_->services.help.topics, QList<int>{204});
        // F1 opens the same page, wherever the focus is.
        sets->SetList->setFocus();
        QTest::keyClick(sets->SetList->lineEdit(), Qt::Key_F1);
        QCOMPARE(run_->services.help.topics, QList<int>({204, 204}));
    }
};

// The windows need the application object that this macro creates before it runs the tests.
QTEST_MAIN(TestSetsWindow)
#include "test_sets_window.moc"
