/*
 * Takes the Set Wizard through its pages in a started program and checks what it leaves behind:
 * the set file, the set's own file list and the commands for the menu. openWizard puts a recorder
 * in front of the wizard's menu command, and runThrough types the name, makes the choices and
 * presses Next until page 4. The set is written on the way to that page, so choices and list
 * contents must be in place before then. The hooks for operations and for the File Selector are
 * replaced in init and cleared in cleanup.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"

#include "kestrow/app/KeyTable.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/selection/frmZipList.h"
#include "kestrow/sets/frmSetWizard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace kestrow;

class TestSetWizard : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;
    // The menu commands in the order they were sent; the order is compared too.
    QStringList commands_;
    int selectorShown_ = 0;

    frmSetWizard *openWizard()
    {
        // Modeless, so the call returns while the wizard is open and the test can operate it.
        ShowSetWizard(SetWizardShowing::Modeless);
        auto *wizard = MainWindow().findChild<frmSetWizard *>();
        if (wizard) {
            // The recorder passes each command on to the original function and returns its answer,
            // so the menu files are still written and the wizard sees the real result.
            auto send = wizard->SendMenuCommand;
            wizard->SendMenuCommand = [this, send](const QString &command) {
                commands_.append(command);
                return send(command);
            };
        }
        return wizard;
    }
    // Gives an empty list for a missing file as well as for an empty one, so tests that need the
    // file to be absent check that separately.
    QStringList setLines(const QString &name) const
    {
        QFile file(run_->dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // Name typed, then pages 2 and 3 with the given choices; ends on page 4.
    void runThrough(frmSetWizard *wizard, const QString &name, bool files, bool icon)
    {
        QTest::keyClicks(wizard->txtSetName, name);
        wizard->cmdNext->click();
        (files ? wizard->optFiles : wizard->optAll)->setChecked(true);
        wizard->cmdNext->click();
        wizard->chkIcon->setChecked(icon);
        wizard->cmdNext->click();
        // Page 4 is reached whether or not the set could be written; the labels and buttons on it
        // tell which. Callers therefore check the outcome themselves.
        QCOMPARE(wizard->Page, 4);
    }

private slots:
    void init()
    {
        run_ = std::make_unique<StartedKestrow>();
        commands_.clear();
        selectorShown_ = 0;
        // An empty function in place of the real one, so no test starts a zip or unzip operation.
        Hooks().RunOperation = [] {};
        run_->start();
        // After start-up, which installs the real File Selector.
        Hooks().ShowFileSelector = [this] { ++selectorShown_; };
    }
    void cleanup()
    {
        // The selector hook captures this test object, and the hooks outlive a single test, so
        // they are cleared before the program state goes.
        Hooks().RunOperation = nullptr;
        Hooks().ShowFileSelector = nullptr;
        run_.reset();
    }

    void a_name_of_one_character_enables_next()
    {
        frmSetWizard *wizard = openWizard();
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(wizard->windowTitle(), QString("Set Wizard"));
        QVERIFY(!wizard->cmdNext->isEnabled());
        QTest::keyClicks(wizard->txtSetName, "m");
        // Letters turn into capitals while they are typed.
        QCOMPARE(wizard->txtSetName->text(), QString("M"));
        QVERIFY(wizard->cmdNext->isEnabled());
        QTest::keyClick(wizard->txtSetName, Qt::Key_Backspace);
        QVERIFY(!wizard->cmdNext->isEnabled());
        QTest::keyClicks(wizard->txtSetName, "my set.abcdefg");
        // The blank and the dot are dropped and the rest stops at eight characters: "my
        // set.abcdefg" becomes MYSETABCDEFG and is cut to MYSETABC.
        QCOMPARE(wizard->txtSetName->text(), QString("MYSETABC"));
    }

    void a_pasted_name_is_filtered_and_the_set_stays_in_the_set_folder()
    {
        // The menu item it makes is removed again: the folder is the test run's.
        const QString menuItems = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        const QStringList itemsBefore = QDir(menuItems).entryList({"*.desktop"}, QDir::Files);
        // A guard rather than code at the end, because a failing check returns early. Only items
        // that were not there before are removed; one left over would break the test that expects
        // exactly one.
        const auto removeItems = qScopeGuard([&] {
            for (const QString &item : QDir(menuItems).entryList({"*.desktop"}, QDir::Files))
                if (!itemsBefore.contains(item))
                    QFile::remove(menuItems + u'/' + item);
        });
        frmSetWizard *wizard = openWizard();
        QGuiApplication::clipboard()->setText("../evil x");
        wizard->txtSetName->setFocus();
        QTest::keyClick(wizard->txtSetName, Qt::Key_V, Qt::ControlModifier);
        // Pasted text goes through the same filter as typed text: dots, slash and blank are
        // dropped, which leaves EVILX. The file name therefore cannot lead out of the set folder.
        QCOMPARE(wizard->txtSetName->text(), QString("EVILX"));
        wizard->cmdNext->click();
        wizard->optAll->setChecked(true);
        wizard->cmdNext->click();
        wizard->chkIcon->setChecked(true);
        wizard->cmdNext->click();
        QCOMPARE(wizard->Page, 4);
        QVERIFY(!setLines("EVILX.SET").isEmpty());
        QVERIFY(!QFile::exists(QDir(run_->dir.path()).absoluteFilePath("../evil x.SET")));
        QVERIFY(!QFile::exists(QDir(run_->dir.path()).absoluteFilePath("../EVIL X.SET")));
        const QString line = QDir(App().ProgramFolder).filePath("kestrow") + " /SEVILX /A";
        // DeleteItem comes before AddItem, so a set made again under the same name replaces its
        // menu item. The title is the name with only its first letter in upper case.
        QCOMPARE(commands_, (QStringList{"[CreateGroup(Back-up Sets)]", "[DeleteItem(Evilx)]",
                                         "[AddItem(" + line + ",Evilx)]"}));
    }

    void the_pages_show_their_texts_and_an_empty_description_becomes_the_name()
    {
        frmSetWizard *wizard = openWizard();
        QTest::keyClicks(wizard->txtSetName, "myset");
        wizard->cmdNext->click();
        QCOMPARE(wizard->Page, 2);
        // The description was left empty, so it is filled from the name: MYSET gives "Myset".
        QCOMPARE(wizard->txtSetDesc->text(), QString("Myset"));
        QVERIFY(wizard->fraInclude->isVisible() && wizard->lblOptSel->isVisible());
        QVERIFY(!wizard->txtSetName->isVisible() && wizard->img2->isVisible());
        QCOMPARE(wizard->lblExtra->text(), QString("Also be sure you select the Source files you want, and set "
                                                   "the Target path and name for the zip file."));
        wizard->optFiles->setChecked(true);
        // Choosing individual files opens the File Selector at once, without waiting for Next.
        QCOMPARE(selectorShown_, 1);
        wizard->optAll->setChecked(true);
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("*.*   { All Files }"));
        wizard->cmdNext->click();
        QCOMPARE(wizard->Page, 3);
        QVERIFY(wizard->chkIcon->isVisible() && wizard->chkAuto->isVisible() && !wizard->fraInclude->isVisible());
        QCOMPARE(wizard->lblExtra->text(), QString("It can also arrange for the zip or unzip operation to start, "
                                                   "and then close Kestrow when complete."));
        // The automatic start is an option of the menu item, so without the item it is switched
        // off and disabled. Ticking the icon again only makes it available again.
        wizard->chkIcon->setChecked(false);
        QVERIFY(!wizard->chkAuto->isChecked() && !wizard->chkAuto->isEnabled());
        wizard->chkIcon->setChecked(true);
        QVERIFY(wizard->chkAuto->isEnabled());
    }

    void the_set_holds_the_wizards_keys_in_table_order_and_a_menu_item()
    {
        MainWindow().ZipFile->setText("mybackup");
        // In mixed case on purpose: the set stores the name in lower case, as checked below.
        AdvancedWindow().ListFile->setText("Zip_File.LST");
        frmSetWizard *wizard = openWizard();
        runThrough(wizard, "myset", false, true);
        QCOMPARE(wizard->lblMain->text(), QString("The new option set MYSET has been created. To use it click "
                                                  "'Sets' in the main Kestrow window, then select it from the list "
                                                  "and click 'Select Set'."));
        QCOMPARE(wizard->cmdNext->text(), QString("&Close"));
        QVERIFY(!wizard->cmdCancel->isEnabled());

        const QStringList lines = setLines("MYSET.SET");
        QStringList keys, expected;
        for (const QString &line : lines)
            keys.append(line.section('=', 0, 0));
        // The expected keys come from the program's own key table, so a key newly marked for the
        // wizard is expected here without a change to this test. Both the set of keys and their
        // order must agree.
        for (const OptionKey &row : OptionKeys())
            if (row.writers & WrittenByWizard)
                expected.append(row.key);
        QCOMPARE(keys, expected);
        QVERIFY(lines.contains("KestrowVer=32.00"));
        QVERIFY(lines.contains("TargetFile=mybackup"));
        QVERIFY(lines.contains("ListFileName=zip_file.lst"));
        QVERIFY(lines.contains("AdvancedStart=1"));
        QVERIFY(lines.contains("SaveSelectedFiles=0"));
        QVERIFY(lines.contains("SaveSettings=0"));
        QCOMPARE(App().SetFileName, QString("KESTROW.INI"));  // the current set stays

        const QString line = QDir(App().ProgramFolder).filePath("kestrow") + " /SMYSET /A";
        QCOMPARE(commands_, (QStringList{"[CreateGroup(Back-up Sets)]", "[DeleteItem(Myset)]",
                                         "[AddItem(" + line + ",Myset)]"}));
        const QStringList items = QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/applications")
                                      .entryList({"*.desktop"}, QDir::Files);
        // Counts every item in the folder, so this holds only as long as the other tests leave
        // none behind.
        QCOMPARE(items.size(), 1);
        wizard->cmdNext->click();
        // The wizard is deleted some time after the click, so its disappearance is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!MainWindow().findChild<frmSetWizard *>(), 2000);
    }

    void a_program_folder_with_a_blank_is_quoted()
    {
        frmSetWizard *wizard = openWizard();
        // Changed after the wizard was opened: the command line is built from the folder as it is
        // when asked for.
        App().ProgramFolder = "/opt/my apps/";
        QTest::keyClicks(wizard->txtSetName, "NIGHT");
        // Only the program's path is quoted; the switches stay outside the quotes. /A is there
        // because the automatic start is ticked from the beginning.
        QCOMPARE(wizard->ShortcutCommandLine(), QString("\"/opt/my apps/kestrow\" /SNIGHT /A"));
        wizard->chkAuto->setChecked(false);
        QCOMPARE(wizard->ShortcutCommandLine(), QString("\"/opt/my apps/kestrow\" /SNIGHT"));
    }

    void individual_files_with_an_empty_list_write_no_set()
    {
        frmSetWizard *wizard = openWizard();
        // The icon is asked for, yet no menu command may follow: an item for a set that was never
        // written would start nothing useful.
        runThrough(wizard, "EMPTY", true, true);
        QCOMPARE(wizard->lblExtra->text(),
                 QString("Cannot create the required option set: Cannot write Selected List to disc"));
        // The reverse of a successful end, where Next becomes Close and Cancel is disabled.
        QVERIFY(!wizard->cmdNext->isEnabled());
        QVERIFY(wizard->cmdCancel->isEnabled());
        QVERIFY(!QFile::exists(run_->dir.filePath("EMPTY.SET")));
        QVERIFY(commands_.isEmpty());
    }

    void individual_files_go_into_the_sets_own_list()
    {
        // The list file is written without opening the File Selector, so here the entries can come
        // only from disc.
        QVERIFY(testsupport::WriteFile(App().SelListPath, "/data/a file.txt\r\n/data/b.txt\r\n"));
        frmSetWizard *wizard = openWizard();
        runThrough(wizard, "PICKED", true, false);
        QVERIFY(commands_.isEmpty());
        QCOMPARE(setLines("PICKED.LST"), (QStringList{"/data/a file.txt", "/data/b.txt"}));
        QVERIFY(setLines("PICKED.SET").contains("SaveSelectedFiles=1"));
        // The set gets its own PICKED.LST, while the running program keeps using the current set's
        // list.
        QCOMPARE(App().SelListName, QString("~SELECT.LST"));
    }

    // The set's list is what the File Selector shows, whether or not its OK was
    // pressed; the current set's list file may be older.
    void individual_files_are_the_ones_the_file_selector_shows_data()
    {
        QTest::addColumn<QByteArray>("listFile");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("written");
        // There is no list file at all, so the entries can come only from the window.
        QTest::newRow("added, OK not pressed") << QByteArray() << QStringList{"/d/one.txt", "/d/two.txt"}
                                               << QStringList{"/d/one.txt", "/d/two.txt"};
        QTest::newRow("changed after OK") << QByteArray("/d/one.txt\r\n/d/two.txt\r\n")
                                          << QStringList{"/d/one.txt", "/d/three.txt"}
                                          << QStringList{"/d/one.txt", "/d/three.txt"};
        // The old list file still has two entries, but the emptied window counts: the wizard must
        // fail rather than fall back on the file.
        QTest::newRow("cleared after OK") << QByteArray("/d/one.txt\r\n/d/two.txt\r\n") << QStringList{}
                                          << QStringList{};
    }
    void individual_files_are_the_ones_the_file_selector_shows()
    {
        QFETCH(QByteArray, listFile);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, written);
        if (!listFile.isEmpty())
            QVERIFY(testsupport::WriteFile(App().SelListPath, listFile));
        // Calls the function itself and not the hook, which init replaced with a counter, so the
        // real File Selector opens.
        ShowFileSelector();
        frmZipList &selector = FileSelector();
        // Clears whatever the selector loaded from the list file, then adds the row's paths. OK is
        // not pressed, so the window and the file differ.
        selector.SelFiles->clear();
        for (const QString &path : shown)
            selector.AddDropped(path);
        frmSetWizard *wizard = openWizard();
        runThrough(wizard, "PICKED", true, false);
        if (written.isEmpty()) {
            QCOMPARE(wizard->lblExtra->text(),
                     QString("Cannot create the required option set: Cannot write Selected List to disc"));
            QVERIFY(!QFile::exists(run_->dir.filePath("PICKED.SET")));
            QVERIFY(!QFile::exists(run_->dir.filePath("PICKED.LST")));
        } else {
            QCOMPARE(setLines("PICKED.LST"), written);
            QVERIFY(setLines("PICKED.SET").contains("SaveSelectedFiles=1"));
        }
        // The current set's own list is left as it was.
        QCOMPARE(setLines("~SELECT.LST"), QString::fromUtf8(listFile).split("\r\n", Qt::SkipEmptyParts));
        selector.close();
    }
};

QTEST_MAIN(TestSetWizard)
#include "test_set_wizard.moc"
