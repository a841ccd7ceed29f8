// The list-file chooser in its three modes, over the main window's places.
#include "MainWindowFixture.h"

#include "kestrow/contents/frmListFile.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

using namespace kestrow;

namespace {

// Runs `act` on the chooser once it is shown modally (5 s at most).
void WhenChooserShown(std::function<void(frmListFile &)> act, bool *seen)
{
    // The caller's next step opens the chooser modally and does not return until it closes, so the
    // work has to be queued first. A timer still fires inside the chooser's own event loop.
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The lambda outlives this function, so it holds copies: the shared pointer keeps the clock
    // alive, and `seen` must point to a variable that lives until the chooser has closed.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *chooser = qobject_cast<frmListFile *>(QApplication::activeModalWidget());
        if (!chooser) {
            if (clock->elapsed() > 5000) {
                timer->deleteLater();
                // Leave nothing modal behind when the test has failed.
            }
            return;
        }
        *seen = true;
        // Polling ends before `act` runs, so `act` is not called a second time. It has to be
        // deleteLater, because this code runs inside the timer's own signal.
        timer->deleteLater();
        act(*chooser);
    });
    timer->start(10);
}

} // namespace

// The tests drive the chooser with real mouse and key events, then read the outcome from the
// shared AdvancedWindow(), MainWindow() and App(), since that is where OK and Cancel leave their
// effect.
class TestListFileChooser : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the chooser, a child of the main window, is gone
    // before the fixture is torn down. Keep `f` first.
    struct Opened {
        MainWindowFixture f;
        std::unique_ptr<frmListFile> chooser;
    };
    // Builds the fixture, its files and the chooser in that order. `files` and `relativeFolder`
    // are relative to the fixture's drive, so "target" becomes drive + "/target". The caller must
    // keep the returned object for as long as it uses the chooser.
    static std::unique_ptr<Opened> Open(frmListFile::Kind kind, const QString &relativeFolder, const QString &name,
                                        const QStringList &files = {})
    {
        auto o = std::make_unique<Opened>();
        for (const QString &file : files)
            o->f.touch(file);
        o->f.open();
        // The chooser has both a Qt parent and a unique_ptr. That works because deleting it
        // through the pointer also takes it off its parent's list of children.
        o->chooser = std::make_unique<frmListFile>(&MainWindow());
        o->chooser->SetUp(kind, o->f.drive + "/" + relativeFolder, name);
        // show() and not exec(), so control comes back to the test and it can send events itself.
        o->chooser->show();
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // pointer; qFatal ends the run instead.
        if (!QTest::qWaitForWindowExposed(o->chooser.get()))
            qFatal("chooser not exposed");
        return o;
    }

private slots:
    // The rule in these rows: cut at the last dot, unless there is none or it is the first
    // character. "a.tar.gz" loses only ".gz", and ".profile" stays whole because cutting would
    // leave an empty name.
    void strip_extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("one extension") << "report.old" << "report";
        QTest::newRow("last extension only") << "a.tar.gz" << "a.tar";
        QTest::newRow("no dot") << "backup" << "backup";
        QTest::newRow("only a leading dot") << ".profile" << ".profile";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trailing dot") << "name." << "name";
    }
    void strip_extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, stripped);
        QCOMPARE(StripExtension(name), stripped);
    }

    // A file name is split while it is edited and joined again on OK: clicking "backup.lst" puts
    // "backup" in ListName, NameExt holds ".lst", and the advanced window receives "backup.lst".
    void list_file_mode_takes_a_clicked_file_and_ok_sets_the_advanced_list_file()
    {
        auto o = Open(frmListFile::Kind::ListFile, "target", "zip_file.lst",
                      {"target/backup.lst", "target/archive.zip", "target/notes.txt"});
        frmListFile &c = *o->chooser;
        QCOMPARE(c.windowTitle(), QString("List Zip Contents to File"));
        QCOMPARE(c.NameExt->text(), QString(".lst"));
        // This mode lists zip files beside the .lst files; notes.txt is in the folder too and must
        // be left out.
        QCOMPARE(MainWindowFixture::items(c.LFile), (QStringList{"archive.zip", "backup.lst"}));
        // The chooser shows its folder with a closing slash, but the path handed to the advanced
        // window on OK has none.
        QCOMPARE(c.ListPath->text(), o->f.drive + "/target/");
        QVERIFY(c.Image1->isVisible());
        QVERIFY(c.cmdToday->isVisible());
        QVERIFY(!c.CLSText->isVisible());
        QCOMPARE(c.LDrv->drive(), o->f.drive);

        QListWidgetItem *file = MainWindowFixture::item(c.LFile, "backup.lst");
        // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(c.LFile->viewport(), Qt::LeftButton, {}, c.LFile->visualItemRect(file).center());
        QCOMPARE(c.ListName->text(), QString("backup"));
        QVERIFY(c.cmdListOK->isEnabled());
        QTest::mouseClick(c.cmdListOK, Qt::LeftButton);
        QCOMPARE(c.result(), int(QDialog::Accepted));
        QCOMPARE(AdvancedWindow().ListFile->text(), QString("backup.lst"));
        QCOMPARE(AdvancedWindow().ListPath->text(), o->f.drive + "/target");
    }

    void the_name_box_strips_on_focus_filters_keys_and_enables_ok()
    {
        auto o = Open(frmListFile::Kind::ListFile, "target", "report.old");
        frmListFile &c = *o->chooser;
        // Focus is put elsewhere first, so that the setFocus on ListName below is a real change of
        // focus. The stripping hangs on entering the box, not on setText.
        c.cmdToday->setFocus();
        c.ListName->setText("report.old");
        c.ListName->setFocus();
        QCOMPARE(c.ListName->text(), QString("report"));
        QCOMPARE(c.ListName->selectedText(), QString("report"));

        c.ListName->clear();
        QVERIFY(!c.cmdListOK->isEnabled());
        // The slash, the star and the colon are dropped; the underscore, tilde, pound sign and dot
        // stay. The two escaped bytes are the pound sign in UTF-8, and the dot after them also
        // ends the hex escape: a B placed there would be read as part of it.
        QTest::keyClicks(c.ListName, "My/Li*st:_1~\xc2\xa3.B");
        QCOMPARE(c.ListName->text(), QString::fromUtf8("MyList_1~\xc2\xa3.B"));
        QVERIFY(c.cmdListOK->isEnabled());
        // The key filter must let editing keys through as well; Backspace takes off just the last
        // letter.
        QTest::keyClick(c.ListName, Qt::Key_Backspace);
        QCOMPARE(c.ListName->text(), QString::fromUtf8("MyList_1~\xc2\xa3."));
        // A name's signs stay; pasted text is filtered as typed text is.
        c.ListName->clear();
        QTest::keyClicks(c.ListName, "two-readmes");
        QCOMPARE(c.ListName->text(), QString("two-readmes"));
        // Pasted at the end of "two-readmes", the text loses both slashes, the star and the colon,
        // which leaves "..OtherList-2".
        QGuiApplication::clipboard()->setText("../Other*/Li:st-2");
        QTest::keyClick(c.ListName, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(c.ListName->text(), QString("two-readmes..OtherList-2"));
    }

    void enter_and_esc_in_the_name_box_are_ok_and_cancel()
    {
        // Return and Esc must act the same whether or not cursor keys are switched on, so both
        // settings run through both keys.
        for (const bool cursorKeys : {false, true}) {
            {
                // The inner braces end one chooser and its fixture before the next is opened,
                // since each round works through the same MainWindow(), AdvancedWindow() and
                // App().
                auto o = Open(frmListFile::Kind::ListFile, "target", "zip_file.lst");
                App().UseCursorKeys = cursorKeys;
                frmListFile &c = *o->chooser;
                c.ListName->setFocus();
                c.ListName->setText("contents");
                QTest::keyClick(c.ListName, Qt::Key_Return);
                QCOMPARE(c.result(), int(QDialog::Accepted));
                QVERIFY(!c.isVisible());
                QCOMPARE(AdvancedWindow().ListFile->text(), QString("contents.lst"));
            }
            {
                auto o = Open(frmListFile::Kind::ListFile, "target", "zip_file.lst");
                App().UseCursorKeys = cursorKeys;
                frmListFile &c = *o->chooser;
                // Ticked beforehand so that Esc has something to undo; with the box off, the last
                // check of this block would prove nothing.
                AdvancedWindow().ListToFile->setChecked(true);
                c.ListName->setFocus();
                QTest::keyClick(c.ListName, Qt::Key_Escape);
                QCOMPARE(c.result(), int(QDialog::Rejected));
                QVERIFY(!c.isVisible());
                QVERIFY(!AdvancedWindow().ListToFile->isChecked());
            }
        }
        // An empty name leaves OK off: Enter does nothing then.
        auto o = Open(frmListFile::Kind::ListFile, "target", "zip_file.lst");
        frmListFile &c = *o->chooser;
        c.ListName->setFocus();
        c.ListName->clear();
        QTest::keyClick(c.ListName, Qt::Key_Return);
        QVERIFY(c.isVisible());
    }

    void today_names_the_file_by_mode()
    {
        // Two-digit year, month and day: 5 April 2023 gives "230405", and so the name "Zip Listing
        // 230405".
        const QString date = QDate::currentDate().toString("yyMMdd");
        auto o = Open(frmListFile::Kind::ListFile, "target", "x");
        QTest::mouseClick(o->chooser->cmdToday, Qt::LeftButton);
        QCOMPARE(o->chooser->ListName->text(), "Zip Listing " + date);
        // SetUp is called again on the chooser already shown: title and naming must follow the new
        // mode without a new window.
        o->chooser->SetUp(frmListFile::Kind::TargetZip, o->f.drive + "/target", "x");
        QCOMPARE(o->chooser->windowTitle(), QString("Select Target Zip File"));
        QTest::mouseClick(o->chooser->cmdToday, Qt::LeftButton);
        QCOMPARE(o->chooser->ListName->text(), "ZipFile " + date);
    }

    void target_mode_ok_moves_the_main_windows_target()
    {
        auto o = Open(frmListFile::Kind::TargetZip, "target", "Backup");
        // These files are made after the chooser has opened on another folder; it finds them when
        // LDir is moved there below.
        QDir().mkpath(o->f.drive + "/src/Old Zips");
        o->f.touch("src/Old Zips/Week 1.zip");
        o->f.touch("src/Old Zips/readme.lst");
        frmListFile &c = *o->chooser;
        QVERIFY(c.LDir->setPath(o->f.drive + "/src/Old Zips"));
        // Target mode lists zip files only: readme.lst, which list-file mode would show, is left
        // out.
        QCOMPARE(MainWindowFixture::items(c.LFile), QStringList{"Week 1.zip"});
        QListWidgetItem *file = MainWindowFixture::item(c.LFile, "Week 1.zip");
        const QPoint at = c.LFile->visualItemRect(file).center();
        // The single click takes the name into the box, and the double click then accepts it as OK
        // would. "Week 1.zip" arrives in the main window as "Week 1".
        QTest::mouseClick(c.LFile->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(c.LFile->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(c.result(), int(QDialog::Accepted));
        frmKestrow &w = MainWindow();
        QCOMPARE(w.ZipDir->path(), o->f.drive + "/src/Old Zips");
        QCOMPARE(w.ZipDrive->drive(), o->f.drive);
        QCOMPARE(w.ZipFile->text(), QString("Week 1"));
    }

    void scanner_mode_takes_programs_and_fills_the_switches_for_scan95()
    {
        auto o = Open(frmListFile::Kind::VirusScanner, "target", "");
        o->f.touch("src/scan95");
        o->f.touch("src/readme.txt");
        // The execute permission is what makes scan95 count as a program; readme.txt has none and
        // must not be listed.
        QVERIFY(QFile::setPermissions(o->f.drive + "/src/scan95",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        frmListFile &c = *o->chooser;
        QCOMPARE(c.windowTitle(), QString("Select Virus Scanner Application"));
        QVERIFY(c.CLSText->isVisible());
        QVERIFY(c.SWLabel->isVisible());
        QVERIFY(!c.Image1->isVisible());
        QVERIFY(!c.cmdToday->isVisible());
        QVERIFY(c.LDir->setPath(o->f.drive + "/src"));
        QCOMPARE(MainWindowFixture::items(c.LFile), QStringList{"scan95"});
        c.ListName->setFocus();
        // The name is typed with a capital S, unlike the file on disk: the switches are still
        // filled in, and the saved path keeps the typed spelling.
        QTest::keyClicks(c.ListName, "Scan95");
        QCOMPARE(c.CLSText->text(), QString("/AUTOSCAN"));
        // Changed after the automatic fill, so OK has to save the edited text and not the default.
        c.CLSText->setText("/AUTOSCAN /QUIET");
        QTest::mouseClick(c.cmdListOK, Qt::LeftButton);
        QCOMPARE(App().VirusScanPath, o->f.drive + "/src/Scan95");
        QCOMPARE(App().VirusScanSwitches, QString("/AUTOSCAN /QUIET"));
    }

    void cancel_from_the_advanced_window_switches_list_to_file_off()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        f.touch("src/backup.zip");
        // The hooks tie the ListToFile box to the chooser, so they must be in place before the box
        // is ticked.
        InstallListFileHooks();
        w.SourceSpec->setEditText("backup.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        bool seen = false;
        QString title;
        // Must be queued before setChecked, which returns only after the chooser has closed. For
        // that reason the captured references are still valid when the lambda runs.
        WhenChooserShown([&](frmListFile &c) {
            title = c.windowTitle();
            QTest::mouseClick(c.cmdListCancel, Qt::LeftButton);
        }, &seen);
        AdvancedWindow().ListToFile->setChecked(true);
        QVERIFY(seen);
        QCOMPARE(title, QString("List Zip Contents to File"));
        QVERIFY(!AdvancedWindow().ListToFile->isChecked());
        // The mode before the tick was UnZip, and cancelling must bring it back along with the
        // box.
        QCOMPARE(w.Mode(), Mode::UnZip);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void ok_from_the_advanced_window_keeps_list_to_file_on()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        f.touch("src/backup.zip");
        InstallListFileHooks();
        // The folder is set before the chooser opens and must come back unchanged from OK; only
        // the name is edited.
        AdvancedWindow().ListPath->setText(f.drive + "/target");
        w.SourceSpec->setEditText("backup.zip");
        bool seen = false;
        WhenChooserShown([&](frmListFile &c) {
            c.ListName->setText("contents");
            QTest::mouseClick(c.cmdListOK, Qt::LeftButton);
        }, &seen);
        AdvancedWindow().ListToFile->setChecked(true);
        QVERIFY(seen);
        QVERIFY(AdvancedWindow().ListToFile->isChecked());
        QCOMPARE(w.Mode(), Mode::List);
        QCOMPARE(AdvancedWindow().ListFile->text(), QString("contents.lst"));
        QCOMPARE(AdvancedWindow().ListPath->text(), f.drive + "/target");
    }
};

QTEST_MAIN(TestListFileChooser)
#include "test_list_file_chooser.moc"
