// The Advanced window through the real windows: enabling by mode, the option
// handlers, "&Reset", hiding instead of closing.
#include "MainWindowFixture.h"

#include <QCloseEvent>
#include <QTimer>

using namespace kestrow;

namespace {
// The main window in the Un-Zip family over one zip file.
frmKestrow &OpenOnZip(MainWindowFixture &f)
{
    // Created first, so that the zip is there when the specification naming it is evaluated.
    f.touch("src/backup.zip");
    frmKestrow &w = f.open();
    w.SourceSpec->setEditText("backup.zip");
    return w;
}
} // namespace

class TestAdvancedWindow : public QObject {
    Q_OBJECT
private slots:
    // open() is not called, so these are the values before a source is chosen. Options of both
    // families are still greyed: MoveFiles for zipping as well as AutoOverwrite for unzipping.
    void designed_state()
    {
        MainWindowFixture f;
        frmAdvanced &adv = AdvancedWindow();
        QCOMPARE(adv.windowTitle(), QString("Kestrow Advanced"));
        QVERIFY(!adv.isVisible());
        QVERIFY(adv.MaxComp->isEnabled());
        QVERIFY(!adv.MoveFiles->isEnabled());
        QVERIFY(!adv.IndivZip->isEnabled());
        QVERIFY(!adv.AutoOverwrite->isEnabled());
        QVERIFY(!adv.ViewZip->isEnabled());
        QVERIFY(!adv.TryFixZip->isEnabled());
        QVERIFY(!adv.ListToFile->isEnabled());
        QVERIFY(adv.DragAccept->isChecked());
        QVERIFY(adv.AutoRefresh->isChecked());
        QVERIFY(!adv.StartAdvanced->isChecked());
        QCOMPARE(adv.ViewZip->text(), QString("View &Technical Contents List"));
        QCOMPARE(adv.ListFile->text(), QString("zip_file.lst"));
        QCOMPARE(adv.IncPassword->text(), QString("Pass&word  Encryption Active"));
        QCOMPARE(adv.cmdExitAdv->text(), QString("&Hide"));
        QVERIFY(!adv.findChild<QLabel *>("Password"));  // the password is held in no control
        // isHidden() asks about the label's own state. isVisible() would be false for every
        // control here, because the window itself is not shown.
        QVERIFY(adv.findChild<QLabel *>("ListPath")->isHidden());
        QCOMPARE(adv.findChild<QLabel *>("lblMangle")->text(), QString("Maximum Compatibility"));
        QCOMPARE(adv.StoreLinks->text(), QString("Keep Symbolic Lin&ks as Links"));
        QVERIFY(!adv.StoreLinks->isChecked());
    }

    // The two groups of controls are complementary: a zip name in the specification greys the
    // first and enables the second, and "*.doc" swaps them.
    void enabling_by_mode()
    {
        MainWindowFixture f;
        frmKestrow &w = OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        for (QWidget *off : std::initializer_list<QWidget *>{adv.MaxComp, adv.MoveFiles, adv.SysFiles, adv.IndivZip, adv.Mangle, adv.StoreLinks})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        for (QWidget *on : std::initializer_list<QWidget *>{adv.AutoOverwrite, adv.ViewZip, adv.TryFixZip, adv.ListToFile})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        QVERIFY(adv.lblMangle->isHidden());
        // The pointer tells whether a click on the name does anything: an up arrow while
        // ListToFile can be used, the plain arrow otherwise. list_to_file_leaves_list_mode tests
        // the click itself.
        QCOMPARE(adv.ListFile->cursor().shape(), Qt::UpArrowCursor);

        w.SourceSpec->setEditText("*.doc");
        for (QWidget *on : std::initializer_list<QWidget *>{adv.MaxComp, adv.MoveFiles, adv.SysFiles, adv.IndivZip, adv.Mangle, adv.StoreLinks})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        for (QWidget *off : std::initializer_list<QWidget *>{adv.AutoOverwrite, adv.ViewZip, adv.TryFixZip, adv.ListToFile})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(!adv.lblMangle->isHidden());
        QCOMPARE(adv.ListFile->cursor().shape(), Qt::ArrowCursor);
    }

    void move_files_stays_off_with_its_access_bit()
    {
        MainWindowFixture f;
        // Has to follow the fixture, which replaces App(), and precede the mode changes. Bit 64
        // then holds MoveFiles off in the mode that would enable it, while MaxComp shows that the
        // mode did change.
        App().AccessFlags = 64;
        frmKestrow &w = OpenOnZip(f);
        w.SourceSpec->setEditText("*.doc");
        QVERIFY(!AdvancedWindow().MoveFiles->isEnabled());
        QVERIFY(AdvancedWindow().MaxComp->isEnabled());
    }

    // One check box serves two operations in turn. Checking it enters the mode its caption names;
    // unchecking it returns to UnZip and switches the caption. The test goes round once: View,
    // UnZip, Test, UnZip, and back to the View caption.
    void view_zip_caption_cycle()
    {
        MainWindowFixture f;
        frmKestrow &w = OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        adv.ViewZip->setChecked(true);
        QCOMPARE(w.Mode(), Mode::View);
        QVERIFY(w.Advanced->isChecked());
        QVERIFY(!w.ZTargLab->isEnabled());
        QVERIFY(!adv.IncPassword->isEnabled());  // no password for the listing
        adv.ViewZip->setChecked(false);
        QCOMPARE(w.Mode(), Mode::UnZip);
        QCOMPARE(adv.ViewZip->text(), QString("&Test Integrity of Zip Contents"));
        QVERIFY(w.ZTargLab->isEnabled());
        QVERIFY(adv.IncPassword->isEnabled());
        adv.ViewZip->setChecked(true);
        QCOMPARE(w.Mode(), Mode::Test);
        QVERIFY(adv.IncPassword->isEnabled());
        adv.ViewZip->setChecked(false);
        QCOMPARE(adv.ViewZip->text(), QString("View &Technical Contents List"));
        // Each change ran the target change processing with an empty name.
        QCOMPARE(w.ZipFile->text(), QString());
    }

    // Reset unchecks the box with the same effect as unchecking it by hand, so the caption moves
    // on to Test instead of returning to the designed View text.
    void reset_switches_the_view_caption_too()
    {
        MainWindowFixture f;
        frmKestrow &w = OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        adv.ViewZip->setChecked(true);
        adv.cmdReset->click();
        QVERIFY(!adv.ViewZip->isChecked());
        QCOMPARE(adv.ViewZip->text(), QString("&Test Integrity of Zip Contents"));
        QCOMPARE(w.Mode(), Mode::UnZip);
    }

    // ListToFile and ViewZip exclude each other. Unchecking ViewZip alone would leave the mode at
    // UnZip, so the switch has to end with List as the final mode.
    void list_to_file_leaves_list_mode()
    {
        MainWindowFixture f;
        int choosers = 0;
        Hooks().ChooseListFile = [&] { ++choosers; };
        frmKestrow &w = OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        adv.ViewZip->setChecked(true);
        adv.ListToFile->setChecked(true);
        QVERIFY(!adv.ViewZip->isChecked());
        QCOMPARE(w.Mode(), Mode::List);
        QVERIFY(!adv.IncPassword->isEnabled());
        QVERIFY(!w.ZTargLab->isEnabled());
        // Checking the box opens the chooser by itself, exactly once; the click on the name below
        // makes it two.
        QCOMPARE(choosers, 1);
        // The list file's name opens the chooser only while the box can be used.
        QTest::mouseClick(adv.ListFile, Qt::LeftButton);
        QCOMPARE(choosers, 2);
        adv.ListToFile->setChecked(false);
        QCOMPARE(w.Mode(), Mode::UnZip);
        QVERIFY(w.ZTargLab->isEnabled());
        QVERIFY(adv.IncPassword->isEnabled());
        w.SourceSpec->setEditText("*.doc");
        QTest::mouseClick(adv.ListFile, Qt::LeftButton);
        // "*.doc" leaves the Un-Zip family and greys ListToFile, so the same click no longer
        // counts and the total stays at 2.
        QCOMPARE(choosers, 2);
    }

    // With bit 2 set in AccessFlags, unchecking ViewZip or ListToFile must not enable IncPassword
    // again. With the flag clear the same steps do enable it, as view_zip_caption_cycle and
    // list_to_file_leaves_list_mode show.
    void password_restriction_survives_unchecking()
    {
        MainWindowFixture f;
        App().AccessFlags = 2;
        OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        // Greyed by the test itself, so that what is checked is only whether the two handlers
        // leave it alone.
        adv.IncPassword->setEnabled(false);
        adv.ViewZip->setChecked(true);
        adv.ViewZip->setChecked(false);
        QVERIFY(!adv.IncPassword->isEnabled());
        adv.ListToFile->setChecked(true);
        adv.ListToFile->setChecked(false);
        QVERIFY(!adv.IncPassword->isEnabled());
    }

    void password_box_opens_the_password_window()
    {
        MainWindowFixture f;
        int asked = 0;
        Hooks().ShowPasswordWindow = [&] { ++asked; };
        f.open();
        AdvancedWindow().IncPassword->setChecked(true);
        AdvancedWindow().IncPassword->setChecked(false);
        // Only checking asks for a password; unchecking must not open the window a second time.
        QCOMPARE(asked, 1);
    }

    // The third state of TryFixZip works as a signal: going to PartiallyChecked runs the
    // operation, while an ordinary check only sets the option and leaves the count at 0.
    void greyed_repair_box_runs_the_operation_again()
    {
        MainWindowFixture f;
        int runs = 0;
        Hooks().RunOperation = [&] { ++runs; };
        OpenOnZip(f);
        frmAdvanced &adv = AdvancedWindow();
        adv.TryFixZip->setCheckState(Qt::Checked);
        QCOMPARE(runs, 0);
        adv.TryFixZip->setCheckState(Qt::PartiallyChecked);
        QCOMPARE(runs, 1);
        // The driver greys it while its own run keeps the button disabled.
        adv.TryFixZip->setCheckState(Qt::Unchecked);
        App().Busy = true;
        MainWindow().UpdateDoZipButton();
        QVERIFY(!MainWindow().cmdDoZip->isEnabled());
        adv.TryFixZip->setCheckState(Qt::PartiallyChecked);
        // The run has to start although cmdDoZip is disabled, so the handler cannot rely on
        // clicking that button: in Qt, click() on a disabled button does nothing.
        QCOMPARE(runs, 2);
        // Cleared before the fixture unloads the windows, since its destructor does not reset
        // App().
        App().Busy = false;
    }

    void drag_accept()
    {
        MainWindowFixture f;
        int hints = 0, stops = 0, unloads = 0;
        Hooks().ShowDragHint = [&] { ++hints; };
        Hooks().StopAcceptingDrops = [&] { ++stops; };
        Hooks().UnloadDragHint = [&] { ++unloads; };
        frmKestrow &w = f.open();
        frmAdvanced &adv = AdvancedWindow();
        // Set by hand to stand for a running loop, so that unchecking DragAccept has something to
        // stop.
        App().DropLoopRunning = true;
        adv.DragAccept->setChecked(false);
        QCOMPARE(stops, 1);
        QCOMPARE(unloads, 1);
        QVERIFY(!App().DropLoopRunning);
        adv.DragAccept->setChecked(true);
        QVERIFY(w.DragTimer->isActive());
        QCOMPARE(hints, 1);
        // Showing the hint clears this flag, and the second round of unchecking and checking below
        // then leaves the count at 1.
        QVERIFY(!App().DragHintPending);
        adv.DragAccept->setChecked(false);
        adv.DragAccept->setChecked(true);
        QCOMPARE(hints, 1);  // the hint shows once
    }

    void reset_restores_the_designed_options()
    {
        MainWindowFixture f;
        f.open();
        frmAdvanced &adv = AdvancedWindow();
        for (QCheckBox *box : {adv.SysFiles, adv.MaxComp, adv.Mangle, adv.StartAdvanced, adv.AutoOverwrite, adv.StoreLinks}) {
            // Enabled by force, because no single mode enables all of these: AutoOverwrite belongs
            // to unzipping, MaxComp and Mangle to zipping.
            box->setEnabled(true);
            box->setChecked(true);
        }
        adv.AutoRefresh->setChecked(false);
        adv.DragAccept->setChecked(false);
        App().Password = "secret";
        adv.ListFile->setText("other.lst");
        adv.ListPath->setText("/elsewhere");
        adv.cmdReset->click();
        // Longer than the list set above: five more options, from MoveFiles to ListToFile, must be
        // off after a reset too.
        for (QCheckBox *box : {adv.SysFiles, adv.MaxComp, adv.Mangle, adv.StartAdvanced, adv.AutoOverwrite,
                               adv.MoveFiles, adv.IndivZip, adv.Freshen, adv.IncPassword, adv.ListToFile,
                               adv.StoreLinks})
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        QVERIFY(adv.AutoRefresh->isChecked());
        QVERIFY(adv.DragAccept->isChecked());
        QVERIFY(App().Password.isEmpty());
        QCOMPARE(adv.ListFile->text(), QString("zip_file.lst"));
        // The folder is shown without the closing slash that ProgramFolder and SetFolder carry in
        // the fixture.
        QCOMPARE(adv.ListPath->text(), f.root + "/prog");
    }

    void closing_only_hides_until_the_end()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.Advanced->setChecked(true);
        // A QPointer turns null when its object is deleted, so testing it after close() proves
        // that the window was hidden and not destroyed.
        QPointer<frmAdvanced> adv = &AdvancedWindow();
        QVERIFY(adv->isVisible());
        QVERIFY(!adv->close());
        QVERIFY(!adv->isVisible());
        QVERIFY(adv);
        QVERIFY(w.Advanced->isChecked());
        // Hiding left the box checked, so this changes nothing and emits no toggled signal; the
        // window needs the explicit show() that follows.
        w.Advanced->setChecked(true);
        adv->show();
        QTest::mouseClick(adv->cmdExitAdv, Qt::LeftButton);
        QVERIFY(!adv->isVisible());

        adv->show();
        adv->Freshen->setFocus();
        QTest::keyClick(adv->Freshen, Qt::Key_Escape);
        QVERIFY(!adv->isVisible());

        // From here on close() is accepted instead of being turned into hiding, and the main
        // window's Advanced box is unchecked with it. The flag can stay set, as the next fixture
        // replaces App().
        App().Ending = true;
        adv->show();
        QVERIFY(adv->close());
        QVERIFY(!w.Advanced->isChecked());
    }

    void help_button_and_f1()
    {
        MainWindowFixture f;
        f.open();
        frmAdvanced &adv = AdvancedWindow();
        adv.show();
        QTest::mouseClick(adv.cmdHelp, Qt::LeftButton);
        adv.Freshen->setFocus();
        QTest::keyClick(adv.Freshen, Qt::Key_F1);
        // The button and F1 on a control inside the window each record one topic, and both lead to
        // 203.
        QCOMPARE(f.services.help.topics, QList<int>({203, 203}));
    }
};

QTEST_MAIN(TestAdvancedWindow)
#include "test_advanced_window.moc"
