/*
 * Starts the main window against a folder of the test's own and checks what the load leaves
 * behind: the global program state, the contents of the main and Advanced windows, the messages
 * asked and the files on disk. A test first writes its option sets and source files into that
 * folder, then calls start() with command-line arguments, then reads App(), MainWindow() and
 * AdvancedWindow(). The order matters, because the load reads sets and folders as it finds them. A
 * hook stands in for the zip operation and counts its calls, so that an auto-run can be told from
 * an ordinary start without doing any zipping.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"
#include "../contents/ZipFixture.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/startup/MainWindowLoad.h"
#include "kestrow/startup/frmHelpUsing.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Recorders.h"
#include "platform/StatusBar.h"

#include "platform/WindowRaise.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kestrow;

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which it calls around
// each of them and around each data row. A slot ending in _data fills the table for the slot of
// the same name without that ending.
class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;
    // Raised by the hook set in init(). It stays 0 as long as the load starts no operation, which
    // is how a cancelled auto-run is recognised.
    int operationsRun_ = 0;

    // mkpath also creates missing parents, so "work/letters" needs one call. The returned path has
    // no trailing slash, the form in which SourceDir and ZipDir report theirs.
    QString makeFolder(const QString &name) const
    {
        const QString path = run_->dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    void writeSet(const QString &name, const QByteArray &lines) const
    {
        // QVERIFY returns from the function it stands in, so this helper has to return void. A
        // failed write marks the test as failed, but the calling test goes on to its next line.
        QVERIFY(testsupport::WriteFile(run_->dir.filePath(name), lines));
    }
    void start(const QStringList &arguments = {}) { run_->start(arguments); }
    QString programFolder() const { return run_->programFolder(); }

private slots:
    // Every test and every data row gets a new run, so no set file or folder carries over from the
    // one before.
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        operationsRun_ = 0;
        // Must be in place before start(), since an auto-run calls the operation from within the
        // load.
        Hooks().RunOperation = [this] { ++operationsRun_; };
    }
    void cleanup()
    {
        // The hook holds a pointer to this object. It is taken out before the run is destroyed, so
        // nothing done while tearing down can reach the counter.
        Hooks().RunOperation = nullptr;
        run_.reset();
    }

    void first_run_without_a_default_set()
    {
        start();
        const ProgramState &state = App();
        frmKestrow &main = MainWindow();
        QVERIFY(!state.SetValid);
        QVERIFY(state.FirstRunHint);
        QCOMPARE(run_->aboutShown, 1);
        QVERIFY(main.isVisible());
        QVERIFY(main.LoadComplete);
        QCOMPARE(main.windowTitle(), QString("Kestrow Pro"));
        QCOMPARE(state.ProgramFolder, programFolder());
        // Without a set on disk the state still names the default one. The folder is joined to the
        // file name directly, so ProgramFolder has to end with a slash.
        QCOMPARE(state.SetFilePath, programFolder() + "KESTROW.INI");
        QCOMPARE(state.SelListPath, programFolder() + "~SELECT.LST");
        QCOMPARE(state.ExtractListPath, programFolder() + "~EXTRACT.LST");
        QCOMPARE(state.HelpFolder, programFolder() + "help/kestrow/");
        QCOMPARE(main.DZStat1->statusText(), QString("Welcome to Kestrow Pro"));
        QVERIFY(main.DragTimer->isActive());
        QCOMPARE(state.TempFolder, QDir::tempPath() + "/");
        // These two 1s are the values in force when no set supplies them. Other tests rely on
        // them, such as the refused SaveSettings=2.
        QCOMPARE(state.ShowHintWindows, 1);
        QCOMPARE(state.SaveSettings, 1);
        // No set: the list folder is the program folder, the Advanced window stays hidden.
        QCOMPARE(AdvancedWindow().ListPath->text(), run_->dir.path());
        QVERIFY(!AdvancedWindow().isVisible());
        QCOMPARE(operationsRun_, 0);
        QVERIFY(run_->services.messages.asked.isEmpty());
        // An override cursor left by the load would stay over every window of the application, so
        // none may remain.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Nothing was written at start-up.
        QVERIFY(!QFile::exists(state.SetFilePath));
    }

    void valid_default_set_applies_its_keys()
    {
        // Two levels deep, to show that the zip file is later named after the last folder,
        // "letters", and not after "work".
        const QString source = makeFolder("work/letters");
        const QString target = makeFolder("archives");
        // A set is text of Key=Value lines ended by CR LF, with the version first. The file name
        // is in lower case here while the program's default is KESTROW.INI, so the test also
        // covers finding the set whatever the case of its name.
        writeSet("kestrow.ini", "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nTargetPath="
                                    + target.toUtf8()
                                    + "\r\nDirPathFull=1\r\nMaxCompress=1\r\nSaveSettings=2\r\n"
                                      "PasswordMaxLength=0\r\nZipTop=0\r\nAdvancedStart=1\r\n");
        start();
        const ProgramState &state = App();
        frmKestrow &main = MainWindow();
        frmAdvanced &advanced = AdvancedWindow();
        QVERIFY(state.SetValid);
        QVERIFY(!state.FirstRunHint);
        QCOMPARE(run_->aboutShown, 0);
        QCOMPARE(main.SourceDir->path(), source);
        QCOMPARE(main.ZipDir->path(), target);
        QVERIFY(main.FullPath->isChecked());
        QVERIFY(main.SubFiles->isChecked());  // checking FullPath checks it
        QVERIFY(advanced.MaxComp->isChecked());
        // The refused value leaves the 1 that a start without a set has too.
        QCOMPARE(state.SaveSettings, 1);      // 2 is refused
        QCOMPARE(state.PasswordMaxLength, 0);
        // A maximum password length of 0 leaves no room for a password, so the option for it is
        // disabled.
        QVERIFY(!advanced.IncPassword->isEnabled());
        // Advanced options active on start-up: the main box follows and shows the window.
        QVERIFY(main.Advanced->isChecked());
        QVERIFY(advanced.isVisible());
        // The default set starts with an empty specification: all files of
        // the folder, named after it.
        QCOMPARE(main.SourceSpec->currentText(), QString("*.*   { All Files }"));
        QCOMPARE(main.ZipFile->text(), QString("letters"));
        QCOMPARE(main.cmdDoZip->text(), QString("&Zip"));
        QVERIFY(main.cmdDoZip->isEnabled());
        // The name box is for named sets; the default set leaves it empty.
        QCOMPARE(main.SetName->text(), QString());
        QCOMPARE(main.DZStat1->statusText(), QString("Welcome to Kestrow Pro"));
    }

    void named_set_that_does_not_exist_is_a_first_run()
    {
        // Without /A a missing set is no error: the name is kept for a new set and no message
        // appears. "Weekly" becomes "weekly.SET" as the file name and "WEEKLY" in the window.
        start({"/S", "Weekly"});
        QVERIFY(!App().SetValid);
        QVERIFY(App().FirstRunHint);
        QCOMPARE(App().SetFileName, QString("weekly.SET"));
        QCOMPARE(MainWindow().SetName->text(), QString("WEEKLY"));
        QVERIFY(run_->services.messages.asked.isEmpty());
    }

    void first_run_about_window_speaks_of_this_desktop()
    {
        // The form is built directly, with no start(), because its labels do not depend on a load.
        frmHelpUsing about;
        QStringList shown;
        // findChildren searches all levels below the form, so labels inside frames or group boxes
        // are read too.
        for (const QLabel *label : about.findChildren<QLabel *>())
            shown << label->text();
        const QString all = shown.join('\n');
        // The search is case-sensitive and finds parts of words: "Windows" is refused, "windows"
        // would pass.
        for (const char *word : {"My Computer", "Explorer", "Exchange", "Windows", "Send To"})
            QVERIFY2(!all.contains(QLatin1String(word)), word);
        QVERIFY(all.contains("drag and drop files from your file manager"));
        QVERIFY(all.contains("automatic mailing with your mail program"));
        QCOMPARE(about.findChild<QLabel *>("Label3")->text(), QString("And, new in this version for this desktop..."));
        // One bullet mark a line.
        int bullets = 0;
        for (const QString &text : shown) {
            // Headings and plain text carry no bullet and are left out of the count.
            if (!text.startsWith(QChar(0x2022)))
                continue;
            ++bullets;
            // A bullet must be followed by three spaces and be the sole one in its label. Two
            // lines run together in one label would give a count of 2 and fail, with the text
            // printed.
            QVERIFY2(text.startsWith(QString(QChar(0x2022)) + "   ") && text.count(QChar(0x2022)) == 1, qPrintable(text));
        }
        // The loop checks nothing if no label starts with a bullet; the fixed count catches that.
        QCOMPARE(bullets, 8);
    }

    void new_named_set_starts_from_the_default_set()
    {
        const QString source = makeFolder("letters");
        // One empty file gives the source list something to show, hence the count of 1 further
        // down.
        QFile letter(run_->dir.filePath("letters/june.txt"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.close();
        const QByteArray defaults = "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nMaxCompress=1\r\n";
        writeSet("KESTROW.INI", defaults);
        // FRESH1 has no file yet, so SetValid stays false although the settings in the windows
        // come from KESTROW.INI.
        start({"/S", "FRESH1"});
        frmKestrow &main = MainWindow();
        QVERIFY(!App().SetValid);
        QCOMPARE(App().SetFileName, QString("fresh1.SET"));
        QCOMPARE(main.SetName->text(), QString("FRESH1"));
        QCOMPARE(main.SourceDir->path(), source);
        QVERIFY(AdvancedWindow().MaxComp->isChecked());
        // The source specification was applied: a working window, not its design.
        QCOMPARE(main.cmdDoZip->text(), QString("&Zip"));
        QCOMPARE(main.SourceFile->count(), 1);
        QCOMPARE(main.ZipFile->text(), QString("letters"));

        // Leaving the program writes the named set; the file is read back from disk below.
        main.cmdExit->click();
        QVERIFY(App().Ending);
        QFile saved(run_->dir.filePath("fresh1.SET"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY(text.startsWith("KestrowVer=32.00\r\nSourceSpec="));
        // The line ends on both sides make this match a whole line. Without them "MaxCompress=1"
        // would also be found in "MaxCompress=10".
        QVERIFY(text.contains("\r\nSourcePath=" + source.toUtf8() + "\r\n"));
        QVERIFY(text.contains("\r\nMaxCompress=1\r\n"));
        QFile defaultSet(run_->dir.filePath("KESTROW.INI"));
        QVERIFY(defaultSet.open(QIODevice::ReadOnly));
        // Compared byte for byte: the settings taken over must be saved under the new name and not
        // into the default set.
        QCOMPARE(defaultSet.readAll(), defaults);  // untouched
    }

    // The source folder is "docs", so in zip mode "docs" is the name proposed before TargetFile is
    // applied, and in un-zip mode it is "*.*". A row showing one of these means that the value
    // from the set was refused.
    void target_name_from_a_set_stays_in_the_target_folder_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("targetFile");
        QTest::addColumn<QString>("shown");  // refused: the name proposed for the source stays
        QTest::newRow("plain") << "*.txt" << "weekly" << "weekly";
        // The slash is dropped and the rest kept, so "../escape" becomes a plain file name that
        // cannot lead out of the target folder.
        QTest::newRow("a folder up, zip mode") << "*.txt" << "../escape" << "..escape";
        QTest::newRow("wildcards") << "*.txt" << "we*ek?ly" << "weekly";
        QTest::newRow("two dots") << "*.txt" << ".." << "docs";
        QTest::newRow("three dots") << "*.txt" << "..." << "docs";
        QTest::newRow("a folder up, un-zip mode") << "backup.zip" << "../escape" << "*.*";
        // In un-zip mode a folder below the target is allowed, so here the slash survives; what is
        // refused is going up.
        QTest::newRow("a folder below, un-zip mode") << "backup.zip" << "restored/june" << "restored/june";
    }
    void target_name_from_a_set_stays_in_the_target_folder()
    {
        QFETCH(QString, spec);
        QFETCH(QString, targetFile);
        QFETCH(QString, shown);
        const QString source = makeFolder("docs");
        // Both files exist for every row, so the specification alone decides whether the row is
        // about zipping note.txt or un-zipping backup.zip.
        QVERIFY(testsupport::WriteFile(source + "/note.txt", "note"));
        QVERIFY(testsupport::WriteFile(source + "/backup.zip", "PK"));
        writeSet("WEEKLY.SET", "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nSourceSpec=" + spec.toUtf8()
                                   + "\r\nTargetFile=" + targetFile.toUtf8() + "\r\n");
        start({"/S", "weekly"});
        QCOMPARE(MainWindow().ZipFile->text(), shown);
    }

    void auto_run_of_a_missing_set_is_cancelled()
    {
        // With /A there is nobody to fill in a new set, so a missing one cancels the run instead
        // of counting as a first run.
        start({"/S", "weekly", "/A"});
        QCOMPARE(run_->services.messages.texts(), QStringList{"Cannot Find Options Set\r\nAuto-Run Cancelled"});
        QCOMPARE(run_->services.messages.asked[0].title, QString("Kes Trow"));
        QVERIFY(!App().AutoRun);
        QCOMPARE(App().ExitStatus, 1);  // a script that started it learns that it failed
        // The missing name is given up for the default set, unlike a start without /A, which keeps
        // "weekly.SET".
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));
        QCOMPARE(operationsRun_, 0);
        QCOMPARE(MainWindow().DZStat1->statusText(), QString("Welcome to Kestrow Pro"));
        // Cancelled, it is an ordinary window and takes hand-overs.
        QVERIFY(MainWindow().findChild<platform::WindowRaiseServer *>(QStringLiteral("handOverServer")));
    }

    void auto_run_of_a_valid_set_starts_the_operation()
    {
        const QString source = makeFolder("docs");
        // The set asks for *.txt, and this file gives the specification something to match.
        QVERIFY(testsupport::WriteFile(run_->dir.filePath("docs/note.txt"), {}));
        const QString target = makeFolder("out");
        writeSet("WEEKLY.SET", "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nTargetPath="
                                   + target.toUtf8() + "\r\nSourceSpec=*.txt\r\nTargetFile=weekly\r\n");
        // Minimised before the load, so that the check below shows the load restoring the window.
        MainWindow().showMinimized();
        // The switches are in lower case here and in upper case elsewhere; both are accepted.
        start({"/s", "weekly", "/a"});
        QVERIFY(App().AutoRun);
        QVERIFY(App().SetValid);
        QCOMPARE(operationsRun_, 1);
        frmKestrow &main = MainWindow();
        QVERIFY(!main.isMinimized());  // an auto-run restores the window
        QCOMPARE(main.ZipFile->text(), QString("weekly"));
        QCOMPARE(main.SourceSpec->currentText(), QString("*.txt"));
        QCOMPARE(main.SetName->text(), QString("WEEKLY"));
        // The load ends with the operation: no welcome text, no drag timer.
        QVERIFY(main.DZStat1->statusText().isEmpty());
        QVERIFY(!main.DragTimer->isActive());
        // An auto-run copy is never the window files are handed to.
        QVERIFY(!main.findChild<platform::WindowRaiseServer *>(QStringLiteral("handOverServer")));
    }

    void auto_run_with_unreachable_source_is_cancelled_and_not_saved()
    {
        const QString target = makeFolder("out");
        // The folder "gone" is never created, while the target exists, so the source alone stops
        // the run.
        writeSet("NIGHTLY.SET", "KestrowVer=32.00\r\nSourcePath=" + run_->dir.filePath("gone").toUtf8()
                                    + "\r\nTargetPath=" + target.toUtf8() + "\r\n");
        start({"/S", "nightly", "/A"});
        QCOMPARE(run_->services.messages.texts(), QStringList{"Cannot Access Source Directory\r\nAuto-Run Cancelled"});
        QVERIFY(!App().AutoRun);
        QCOMPARE(App().SaveSettings, 0);
        QCOMPARE(operationsRun_, 0);
        QCOMPARE(MainWindow().SourceDir->path(), QString("/"));
    }

    void folder_as_single_source()
    {
        const QString folder = makeFolder("Projects/Kestrel");
        // One argument that is no switch is taken as the source. A folder is opened with all its
        // files selected and gives the zip file its last part as a name.
        start({folder});
        QCOMPARE(App().CommandSource, folder);
        QCOMPARE(MainWindow().SourceDir->path(), folder);
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("*.*   { All Files }"));
        QCOMPARE(MainWindow().ZipFile->text(), QString("Kestrel"));
        QVERIFY(!App().SourceHidden);
    }

    void exit_ends_the_program_but_not_during_an_operation()
    {
        start();
        frmKestrow &main = MainWindow();
        // Opens the Advanced window, so that the end of the test can show it closing along with
        // the main one.
        main.Advanced->setChecked(true);
        QVERIFY(AdvancedWindow().isVisible());

        // While Busy is set, the exit button asks the operation to stop and leaves the window
        // open. Closing the window is refused as well, and the two attempts together give one
        // message.
        App().Busy = true;
        main.cmdExit->click();
        QVERIFY(App().CancelRequested);
        QVERIFY(main.isVisible());
        QVERIFY(!main.close());
        QCOMPARE(run_->services.messages.texts(), QStringList{"Cannot exit until operation is completed"});
        QVERIFY(main.isVisible());

        // Once the operation is over the same button ends the program, even though the earlier
        // click had asked for a cancel.
        App().Busy = false;
        main.cmdExit->click();
        QVERIFY(!main.isVisible());
        QVERIFY(App().Ending);
        QVERIFY(!AdvancedWindow().isVisible());
    }

    void access_restrictions_hold_after_the_load()
    {
        // 98 is 64 + 32 + 2, three bits, as many as the restrictions named beside it.
        writeSet("KESTROW.SYS", "ADMIN:98\r\n");  // passwords, option sets, moving files
        // The set switches on what the restrictions forbid, so zeros after the load prove that the
        // restrictions win over the set.
        writeSet("KESTROW.INI", "KestrowVer=32.00\r\nSaveSettings=1\r\nSaveSelectedFiles=1\r\nMoveFiles=1\r\n");
        start();
        QCOMPARE(int(App().AccessFlags), 98);
        QCOMPARE(App().SaveSettings, 0);
        QCOMPARE(App().SaveSelectedFiles, 0);
        QVERIFY(!AdvancedWindow().MoveFiles->isChecked());
        QVERIFY(!AdvancedWindow().IncPassword->isEnabled());
        QFile set(run_->dir.filePath("KESTROW.INI"));
        // Taken before the exit for the comparison after it. This set has no SourceSpec line,
        // which a saved set carries right after its version.
        const qint64 size = set.size();
        MainWindow().cmdExit->click();
        QVERIFY(App().Ending);
        QCOMPARE(set.size(), size);  // not saved at exit
    }

    // A path that starts with /s is a path, and one that names nothing says so.
    void a_missing_single_source_is_not_found()
    {
        const QString missing = run_->dir.filePath("srv/missing.zip");
        // The folder exists and the file does not, so the message names the file while the window
        // still opens on its folder.
        makeFolder("srv");
        start({missing});
        QCOMPARE(run_->services.messages.texts(), QStringList{"File not found\r\n" + missing});
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));
        QCOMPARE(MainWindow().SourceDir->path(), run_->dir.filePath("srv"));
        QVERIFY(!QFile::exists(run_->dir.filePath("rv.SET")));
    }

    // A set with nothing but its version, run with /A: the operation finds no
    // zip file to read and says so; no repair of "<folder>/*.*" is offered.
    void auto_run_of_a_set_with_only_its_version_offers_no_repair()
    {
        // Replaces the counter from init(), and has to come before start(), which runs the
        // operation.
        Hooks().RunOperation = nullptr;  // the real operation
        writeSet("ONLY.SET", "KestrowVer=32.00\r\n");
        start({"/s", "only", "/a"});
        const QString folder = MainWindow().SourceDir->path();
        QCOMPARE(run_->services.messages.texts(),
                 QStringList{"File not found\r\n" + folder + (folder.endsWith('/') ? "" : "/") + "*.*"});
    }

    void file_as_single_source()
    {
        makeFolder("Reports");
        QVERIFY(testsupport::WriteFile(run_->dir.filePath("Reports/Summary.doc"), {}));
        // The path is split: the folder goes to SourceDir, the file name to the specification, and
        // the name without its extension to the zip file, so "Summary.doc" proposes "Summary".
        start({run_->dir.filePath("Reports/Summary.doc")});
        QCOMPARE(MainWindow().SourceDir->path(), run_->dir.filePath("Reports"));
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("Summary.doc"));
        QCOMPARE(MainWindow().ZipFile->text(), QString("Summary"));
    }

    // A file opened that is a zip by what it holds goes to Un-Zip mode
    // whatever its name; one that only looks like a zip by name stays a file
    // to zip.
    void a_file_opened_is_a_zip_by_its_content_data()
    {
        using namespace ziptestfixture;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("zip");
        // The same bytes serve five rows under different extensions, so a result that varied
        // between them could come from the name alone.
        const QByteArray zip = Zip({Named("META-INF/MANIFEST.MF"), Named("a.class")});
        // The prefix means that the file does not begin with zip data, and the comment means that
        // the end record is not its last bytes. A check of the first bytes, or of a fixed place at
        // the end, would miss this one.
        Layout commented;
        commented.archiveComment = "a comment";
        commented.prefix = QByteArray(300, 's');  // a self-extractor's stub
        QTest::newRow(".jar") << "App.jar" << zip << true;
        QTest::newRow(".docx") << "Report.docx" << zip << true;
        QTest::newRow(".odt") << "Letter.odt" << zip << true;
        QTest::newRow(".epub") << "Book.epub" << zip << true;
        QTest::newRow(".apk") << "Game.apk" << zip << true;
        QTest::newRow("a stub before it, an end record with a comment at its end")
            << "Setup.exe" << Zip({Named("a.txt")}, commented) << true;
        QTest::newRow("an empty zip: the end record alone") << "Empty.bin" << Zip({}) << true;
        QTest::newRow("text") << "Summary.doc" << QByteArray("not a zip file at all") << false;
        // The text after the record is not declared as its comment, so the record does not close
        // the file and the file counts as plain.
        QTest::newRow("an end record that is not at the end")
            << "Notes.txt" << Zip({}) + QByteArray("more text after it") << false;
    }
    void a_file_opened_is_a_zip_by_its_content()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, zip);
        makeFolder("Files");
        const QString path = run_->dir.filePath("Files/" + name);
        QVERIFY(testsupport::WriteFile(path, bytes));
        start({path});
        QCOMPARE(MainWindow().SourceSpec->currentText(), name);
        QCOMPARE(MainWindow().Mode(), zip ? Mode::UnZip : Mode::Zip);
        if (zip) {
            // In un-zip mode the name is held in two parts: "App.jar" is kept as "App" and "jar".
            QCOMPARE(App().SourceNamePattern + '.' + App().SourceExtPattern, name);
            QCOMPARE(MainWindow().ZipFile->text(), QString("*.*"));
        }
    }
};

// The tests create widgets, so they need the QApplication that this macro makes. The moc output is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
