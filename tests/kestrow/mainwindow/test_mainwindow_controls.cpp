// The main window's controls: designed states, key filters, interlocks, tab
// pages, focus passing and guidance, help topics, window handling.
#include "MainWindowFixture.h"

#include "platform/Twips.h"
#include "platform/StatusBar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <cmath>

using namespace kestrow;

namespace {
// Reads back the text the status bar holds now. The focus tests use it to tell a control that
// wrote its guidance from one that left the earlier text standing.
QString Status(const frmKestrow &w) { return w.DZStat2->statusText(); }

// Finds a check box by object name, first in the main window and then in the Advanced window, so a
// data row need not say which window owns the box. The name must exist in one of the two: the
// result is null otherwise, and interlocks() uses it at once.
QCheckBox *Box(frmKestrow &w, const QString &name)
{
    if (auto *box = w.findChild<QCheckBox *>(name))
        return box;
    return AdvancedWindow().findChild<QCheckBox *>(name);
}
} // namespace

// Drives the main window through synthetic keys, clicks and focus changes, then reads back its
// widgets, the status text and the calls made to the outside. Each test builds its own
// MainWindowFixture before it gets a window, either directly or from open(). App() holds settings
// and Hooks() holds the replaceable actions; both stand outside the window, so a test sets them
// before the step that consults them. A slot ending in _data fills the rows for the slot of the
// same name, which runs once per row.
class TestMainWindowControls : public QObject {
    Q_OBJECT
private slots:
    void designed_state()
    {
        MainWindowFixture f;
        // Built directly instead of through open(), so the values are those of the bare window.
        // The specification list, for one, still has no entries here, while a window from open()
        // holds 25 in buttons_reach_their_windows().
        frmKestrow w;
        QCOMPARE(w.findChild<QComboBox *>("SourceSpec")->currentText(), QString("*.*   (All Files)"));
        QVERIFY(!w.findChild<QPushButton *>("cmdDoZip")->isEnabled());
        // This caption also carries the mode: other tests put the window in a mode by setting it.
        // Empty means that no mode has been chosen yet.
        QVERIFY(w.cmdDoZip->text().isEmpty());
        QVERIFY(!w.ZTargLab->isEnabled());
        QVERIFY(!w.SpanDiscs->isEnabled());
        QVERIFY(!w.MailZip->isEnabled());
        QVERIFY(!w.CTFName->isEnabled());
        QVERIFY(!w.VirusScan->isEnabled());
        QCOMPARE(w.lblFree[0]->text(), QString("xxx"));
        // The second label of the array is fetched by its object name, which keeps the index in
        // brackets. Lookups by name depend on that spelling.
        QCOMPARE(w.findChild<QLabel *>("lblFree(1)")->text(), QString("xxx"));
        QCOMPARE(w.ZipExt->text(), QString(".zip"));
        // The lists start at the program's current folder and its place.
        QCOMPARE(w.SourceDir->path(), QDir::currentPath());
        QCOMPARE(w.ZipDir->path(), QDir::currentPath());
        QCOMPARE(w.SourceDrive->drive(), platform::PlaceOf(QDir::currentPath()).root);
        QCOMPARE(w.ZipFile->maxLength(), 255);
        QCOMPARE(w.DragTimer->interval(), 500);
        QVERIFY(!w.DragTimer->isActive());
        QCOMPARE(w.OptTab->count(), 3);
        QCOMPARE(w.OptTab->tabText(1), QString("UnZip"));
        QCOMPARE(w.OptTab->tabToolTip(2), QString("About Kestrow Pro"));
        QCOMPARE(w.cmdExit->text(), QString(" E&xit"));
        QCOMPARE(w.ZSourceLab->text(), QString("Sear&ch"));
        QCOMPARE(w.Advanced->text(), QString("Set &Advanced Options Active"));
        // The window has not been shown, so isVisible() would be false for every child. isHidden()
        // tells a page that was hidden on purpose from one that merely waits for its parent.
        QVERIFY(w.findChild<QWidget *>("UZTabPic")->isHidden());
        QVERIFY(w.findChild<QWidget *>("AbTabPic")->isHidden());
        QCOMPARE(w.SourceSpec->count(), 0);
        w.FillSourceSpecList();
        QCOMPARE(w.SourceSpec->count(), 25);
        QCOMPARE(w.SourceSpec->itemText(0), QString("*.*   { All files }"));
        QCOMPARE(w.SourceSpec->itemText(24), QString("*.ini   { Ini files }"));
        QCOMPARE(w.SourceSpec->currentText(), QString("*.*   (All Files)"));  // filling is not a change
        QVERIFY(w.cmdDoZip->text().isEmpty());
        // The designed size in twips, 15 twips a pixel at 96 dpi.
        QCOMPARE(platform::TwipsToPixelsX(6915, &w), qRound(6915 * w.logicalDpiX() / 1440.0));
        // At 96 dpi 6915 twips come to 461 pixels. The check is a lower bound, so a window whose
        // layout needs more room passes too.
        QVERIFY(w.width() >= platform::TwipsToPixelsX(6915, &w));
    }

    // One Alt key, one control: in every mode and on every tab page, no two
    // visible captions share an access key.
    void access_keys_are_unique_in_every_mode()
    {
        MainWindowFixture f;
        f.touch("src/backup.zip");
        frmKestrow &w = f.open();
        for (const QString &source : {QStringLiteral("*.*"), QStringLiteral("backup.zip")}) {
            w.SourceSpec->setEditText(source);
            // The source decides which modes apply: "*.*" is tried with one, the archive with
            // five. With three tab pages that makes (1 + 5) * 3 = 18 rounds. The source is set
            // before the caption, so the mode under test is the last thing chosen.
            const QStringList modes = source == "*.*" ? QStringList{Mode::Zip}
                                                      : QStringList{Mode::UnZip, Mode::Test, Mode::View, Mode::List,
                                                                    Mode::Delete};
            for (const QString &mode : modes) {
                w.cmdDoZip->setText(mode);
                for (int tab = 0; tab < w.OptTab->count(); ++tab) {
                    w.OptTab->setCurrentIndex(tab);
                    // Both start empty for each page, because controls on pages that are not shown
                    // together may share a key.
                    QMap<QKeySequence, QString> owners;
                    QStringList clashes;
                    // Files one caption under its access key, so "Sear&ch" goes under Alt+C.
                    // Captions without a key are skipped, and so are controls that would stay
                    // hidden if the window were shown, such as those of another page. After a
                    // clash the later caption becomes the owner, so a third one is reported
                    // against the second.
                    const auto note = [&](QWidget *widget, const QString &text) {
                        const QKeySequence key = QKeySequence::mnemonic(text);
                        if (key.isEmpty() || !widget->isVisibleTo(&w))
                            return;
                        if (owners.contains(key))
                            clashes << owners[key] + " / " + text;
                        owners[key] = text;
                    };
                    for (QAbstractButton *button : w.findChildren<QAbstractButton *>())
                        note(button, button->text());
                    // A group box is not a QAbstractButton and keeps its caption in title(), so it
                    // needs a search of its own. Its access key competes with those of the
                    // buttons.
                    for (QGroupBox *frame : w.findChildren<QGroupBox *>())
                        note(frame, frame->title());
                    QVERIFY2(clashes.isEmpty(), qPrintable(mode + " / " + w.OptTab->tabText(tab) + ": " + clashes.join("; ")));
                }
            }
        }
    }

    // ".zip" stands beside the name box in zip mode only; in the Un-Zip family
    // the box holds the entries to take.
    void zip_extension_shows_in_zip_mode_only()
    {
        MainWindowFixture f;
        f.touch("src/backup.zip");
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.*");
        QVERIFY(!w.ZipFile->isHidden() && !w.ZipExt->isHidden());
        w.SourceSpec->setEditText("backup.zip");
        QVERIFY(w.ZipFile->isHidden() && w.ZipExt->isHidden());
        // The contents window hands entries back into the shown name box.
        for (const QString &mode : {Mode::UnZip, Mode::Delete}) {
            w.cmdDoZip->setText(mode);
            w.ShowZipName(true, 3345);
            QVERIFY(!w.ZipFile->isHidden());
            QVERIFY2(w.ZipExt->isHidden(), qPrintable(mode));
        }
        // Going back to "*.*" must undo the hiding, including what ShowZipName() changed in
        // between.
        w.SourceSpec->setEditText("*.*");
        QVERIFY(!w.ZipFile->isHidden() && !w.ZipExt->isHidden());
    }

    void specification_filter()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        w.SourceSpec->setFocus();
        // The focus selects the whole text, so typing replaces it.
        QTRY_COMPARE_WITH_TIMEOUT(w.SourceSpec->lineEdit()->selectedText(), QString("*.doc"), 5000);
        // Signs of file names stay ("-", "(", a letter beyond ASCII); ":",
        // folder separators and quotes do not.
        QTest::keyClicks(w.SourceSpec, QString::fromUtf8("A-(:\"\u00dcb"));
        QCOMPARE(w.SourceSpec->currentText(), QString::fromUtf8("a-(\u00fcb"));
        // Wildcards pass here because the box takes a specification. The target name box refuses
        // them in zip mode.
        QTest::keyClicks(w.SourceSpec, "*.D?c");
        QCOMPARE(w.SourceSpec->currentText(), QString::fromUtf8("a-(\u00fcb*.d?c"));
        // An editing key carries no permitted character, yet it has to get past the filter and
        // delete the final "c".
        QTest::keyClick(w.SourceSpec, Qt::Key_Backspace);
        QCOMPARE(w.SourceSpec->currentText(), QString::fromUtf8("a-(\u00fcb*.d?"));
        QTest::keyClicks(w.SourceSpec, QString::fromUtf8("\u00a3/\\"));
        QCOMPARE(w.SourceSpec->currentText(), QString::fromUtf8("a-(\u00fcb*.d?\u00a3"));
        // Esc empties the text, which then means all files.
        QTest::keyClick(w.SourceSpec, Qt::Key_Escape);
        QCOMPARE(w.SourceSpec->currentText(), AllFilesSpec);
    }

    void target_filter_by_mode()
    {
        MainWindowFixture f;
        f.touch("src/a.zip");
        frmKestrow &w = f.open();
        // A plain specification puts the window in zip mode, where the target box names one
        // archive. Wildcards, both separators and the colon are then dropped, but capitals are
        // kept, unlike in the specification box. Esc changes nothing.
        w.SourceSpec->setEditText("*.doc");
        w.ZipFile->setFocus();
        w.ZipFile->clear();
        QTest::keyClicks(w.ZipFile, "A*?\\/b:-2.x");
        QCOMPARE(w.ZipFile->text(), QString("Ab-2.x"));
        QTest::keyClick(w.ZipFile, Qt::Key_Escape);
        QCOMPARE(w.ZipFile->text(), QString("Ab-2.x"));

        // With an archive as source the same box holds the entries to take. "*", "?" and "/" now
        // pass, the colon is still refused, and Esc puts "*.*" in the box.
        w.SourceSpec->setEditText("a.zip");
        // Choosing an archive hides the name box, and a hidden widget cannot take the keyboard
        // focus, so it is shown by hand first.
        w.ZipFile->show();
        w.ZipFile->setFocus();
        w.ZipFile->clear();
        QTest::keyClicks(w.ZipFile, "Sub/*.T?T:");
        QCOMPARE(w.ZipFile->text(), QString("Sub/*.T?T"));
        QTest::keyClick(w.ZipFile, Qt::Key_Escape);
        QCOMPARE(w.ZipFile->text(), QString("*.*"));
    }

    void pasted_text_goes_through_the_boxes_filters()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        QLineEdit *spec = w.SourceSpec->lineEdit();
        spec->setFocus();
        // With everything selected the paste replaces "*.doc" instead of being inserted into it.
        spec->selectAll();
        // Holds each kind of change the filter makes: capitals to be lowered, and a separator and
        // two quotes to be dropped. The letters on both sides of a dropped sign close up, giving
        // "readmesx".
        QGuiApplication::clipboard()->setText("Two-Readmes/\"x\".ZIP");
        QTest::keyClick(spec, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.SourceSpec->currentText(), QString("two-readmesx.zip"));

        // Sets a plain specification again, so that the target box is tested under the rules of
        // zip mode.
        w.SourceSpec->setEditText("*.doc");
        w.ZipFile->setFocus();
        w.ZipFile->clear();
        // The slash, the wildcards and the colon go; the dots, the blank, the hyphen and the
        // capitals stay.
        QGuiApplication::clipboard()->setText("../My Back-up*?:.x");
        QTest::keyClick(w.ZipFile, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.ZipFile->text(), QString("..My Back-up.x"));

        // The context menu's Paste takes the same way.
        w.ZipFile->clear();
        // The event needs the same point twice, in the box's own coordinates and in those of the
        // screen, where the menu opens.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, w.ZipFile->rect().center(),
                                    w.ZipFile->mapToGlobal(w.ZipFile->rect().center()));
        QCoreApplication::sendEvent(w.ZipFile, &menuEvent);
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *paste = nullptr;
        // Compares the start of the caption, because a menu entry may carry its shortcut after the
        // words.
        for (QAction *action : menu->actions())
            if (action->text().startsWith("&Paste"))
                paste = action;
        QVERIFY(paste);
        // Triggered while the menu is still open: a menu that deletes itself on closing would take
        // the action with it. The clipboard still holds the text of the keyboard paste, hence the
        // same result.
        paste->trigger();
        menu->close();
        QCOMPARE(w.ZipFile->text(), QString("..My Back-up.x"));
    }

    // Each row gives the boxes ticked at the start, the one box to change, its new value and the
    // boxes that must be ticked afterwards. The first row reads: with SubStruct and IndivZip on,
    // ticking FullPath clears both and brings SubFiles on.
    void interlocks_data()
    {
        QTest::addColumn<QStringList>("checkedBefore");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QStringList>("checkedAfter");
        QTest::newRow("FullPath") << QStringList{"SubStruct", "IndivZip"} << "FullPath" << true
                                  << QStringList{"FullPath", "SubFiles"};
        // The counterpart of the row before: FullPath and SubStruct exclude one another, and both
        // go with SubFiles.
        QTest::newRow("SubStruct") << QStringList{"FullPath", "SubFiles"} << "SubStruct" << true
                                   << QStringList{"SubStruct", "SubFiles"};
        QTest::newRow("SubFiles on") << QStringList{"IndivZip"} << "SubFiles" << true << QStringList{"SubFiles"};
        // SubStruct cannot stand without SubFiles, so clearing SubFiles takes it along. The two
        // rows that follow show that the reverse does not hold: clearing FullPath or SubStruct
        // leaves SubFiles ticked.
        QTest::newRow("SubFiles off") << QStringList{"SubStruct", "SubFiles"} << "SubFiles" << false
                                      << QStringList{};
        QTest::newRow("FullPath off") << QStringList{"FullPath", "SubFiles"} << "FullPath" << false
                                      << QStringList{"SubFiles"};
        QTest::newRow("SubStruct off") << QStringList{"SubStruct", "SubFiles"} << "SubStruct" << false
                                       << QStringList{"SubFiles"};
        // Starts from a mix the rules themselves would not allow, so that one change shows
        // everything Freshen clears. FullPath is in the mix to prove that it is left alone.
        QTest::newRow("Freshen") << QStringList{"UpdateZip", "SpanDiscs", "ExtractNewer", "IndivZip", "FullPath"}
                                 << "Freshen" << true << QStringList{"Freshen", "FullPath"};
        // UpdateZip is the one box of the six that IndivZip tolerates; Freshen, which looks much
        // like it, is cleared.
        QTest::newRow("IndivZip") << QStringList{"FullPath", "SubFiles", "SpanDiscs", "MailZip", "Freshen", "UpdateZip"}
                                  << "IndivZip" << true << QStringList{"IndivZip", "UpdateZip"};
    }
    void interlocks()
    {
        QFETCH(QStringList, checkedBefore);
        QFETCH(QString, box);
        QFETCH(bool, value);
        QFETCH(QStringList, checkedAfter);
        MainWindowFixture f;
        frmKestrow &w = f.open();
        const QStringList all = {"FullPath", "SubStruct", "SubFiles", "UpdateZip", "SpanDiscs", "MailZip",
                                 "ExtractNewer", "IndivZip", "Freshen"};
        // The starting state is arranged without running the rules.
        for (const QString &name : all) {
            // The blocker lasts for one pass of the loop, so the signals are live again when the
            // box under test is changed below.
            const QSignalBlocker quiet(Box(w, name));
            Box(w, name)->setEnabled(true);
            Box(w, name)->setChecked(checkedBefore.contains(name));
        }
        // A box that is already clear sends no signal when it is cleared again, so the rule would
        // not run and the row would prove nothing.
        if (!value)
            QVERIFY(Box(w, box)->isChecked());
        Box(w, box)->setChecked(value);
        QStringList checked;
        for (const QString &name : all)
            if (Box(w, name)->isChecked())
                checked << name;
        QStringList expected = checkedAfter;
        // The ticked boxes were gathered in the order of the list "all". The expected names are
        // sorted the same way, so a row may give them in any order: "IndivZip", "UpdateZip"
        // becomes "UpdateZip", "IndivZip". A box new to the rows has to be added to "all" as well,
        // or it drops out of both sides.
        QCOMPARE(checked, [&] {
            QStringList ordered;
            for (const QString &name : all)
                if (expected.contains(name))
                    ordered << name;
            return ordered;
        }());
    }

    // Each row turns to a page, gives the focus to a control and names the control that must end
    // up with it, together with the status text. Rows where both names agree are the cases in
    // which the control keeps the focus.
    void tab_pages_and_focus_passing_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("focusGoesTo");
        QTest::addColumn<QString>("status");
        QTest::newRow("FullPath on UnZip") << int(UnZipTab) << "FullPath" << "RestoreDir" << "Press F1 for Help";
        // The focus lands on the action button, which writes no guidance, so the text stays empty.
        // On the UnZip page the same box hands over to RestoreDir, which does write one.
        QTest::newRow("FullPath on About") << int(AboutTab) << "FullPath" << "cmdDoZip" << "";
        QTest::newRow("FullPath on Zip") << int(ZipTab) << "FullPath" << "FullPath" << "Press F1 for Help";
        QTest::newRow("MailZip on UnZip") << int(UnZipTab) << "MailZip" << "ZipDir"
                                          << "Select the target folder for the file(s)";
        QTest::newRow("MailZip on About") << int(AboutTab) << "MailZip" << "ZipDir"
                                          << "Select the target folder for the file(s)";
        QTest::newRow("MailZip on Zip") << int(ZipTab) << "MailZip" << "MailZip" << "Press F1 for Help";
        QTest::newRow("RestoreDir on Zip") << int(ZipTab) << "RestoreDir" << "cmdDoZip" << "";
        QTest::newRow("RestoreDir on About") << int(AboutTab) << "RestoreDir" << "cmdDoZip" << "";
        QTest::newRow("RestoreDir on UnZip") << int(UnZipTab) << "RestoreDir" << "RestoreDir" << "Press F1 for Help";
        // This and the next two rows cover the controls of the UnZip page that give the focus to
        // MailZip while the Zip page is shown. RestoreDir differs and passes it to the action
        // button.
        QTest::newRow("CreateTF on Zip") << int(ZipTab) << "CreateTF" << "MailZip" << "Press F1 for Help";
        QTest::newRow("VirusScan on Zip") << int(ZipTab) << "VirusScan" << "MailZip" << "Press F1 for Help";
        QTest::newRow("CTFName on Zip") << int(ZipTab) << "CTFName" << "MailZip" << "Press F1 for Help";
        QTest::newRow("CTFName on UnZip") << int(UnZipTab) << "CTFName" << "CTFName" << "Press F1 for Help";
        // No passing on here, although the About page is shown; the box keeps the focus but writes
        // no guidance.
        QTest::newRow("CreateTF on About") << int(AboutTab) << "CreateTF" << "CreateTF" << "";
        QTest::newRow("Advanced on UnZip") << int(UnZipTab) << "Advanced" << "Advanced" << "Press F1 for Help";
    }
    void tab_pages_and_focus_passing()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(QString, focusGoesTo);
        QFETCH(QString, status);
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("report.doc");
        // These four are disabled by design, and a disabled widget cannot take the focus. Without
        // this neither the first step nor the passing on could reach them.
        for (QWidget *c : std::initializer_list<QWidget *>{w.MailZip, w.CTFName, w.VirusScan, w.cmdDoZip})
            c->setEnabled(true);
        w.OptTab->setCurrentIndex(page);
        QCOMPARE(w.UZTabPic->isVisible(), page == UnZipTab);
        QCOMPARE(w.AbTabPic->isVisible(), page == AboutTab);
        QVERIFY(w.Advanced->isVisible());
        w.ZSourceLab->setFocus();  // leaves the status bar alone
        // Emptied so that a row expecting "" proves that nothing was written, not that an old text
        // was overwritten.
        w.DZStat2->setStatusText("");
        w.findChild<QWidget *>(control)->setFocus();
        QCOMPARE(QApplication::focusWidget()->objectName(), focusGoesTo);
        QCOMPARE(Status(w), status);
    }

    void the_keyboard_turns_the_tab_pages()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        // Key and focus handling depends on the window being active, which the window system
        // grants some time after it is shown.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.SourceFile->setFocus();
        QCOMPARE(w.CurrentPage(), int(ZipTab));
        // The keys go to the file list, which lies outside the tab control, so this shows that the
        // shortcuts work from elsewhere in the window.
        QTest::keyClick(w.SourceFile, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.CurrentPage(), int(UnZipTab));
        QVERIFY(w.UZTabPic->isVisible());
        QTest::keyClick(w.SourceFile, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.CurrentPage(), int(AboutTab));
        // The About page's button is now within the keyboard's reach.
        QVERIFY(w.cmdOptions->isVisible());
        // About is the last page, so the next step wraps round to Zip; Ctrl+PageUp then wraps the
        // other way.
        QTest::keyClick(w.SourceFile, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.CurrentPage(), int(ZipTab));
        QTest::keyClick(w.SourceFile, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(w.CurrentPage(), int(AboutTab));
        // Qt reports Tab with Shift held as Key_Backtab, so the backward step has to be sent under
        // that key.
        QTest::keyClick(w.SourceFile, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.CurrentPage(), int(UnZipTab));
    }

    void focus_texts()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        w.SourceSpec->setFocus();
        QCOMPARE(Status(w), QString("Select a file type or enter a specification"));
        QTRY_COMPARE_WITH_TIMEOUT(w.SourceSpec->lineEdit()->selectedText(), QString("*.doc"), 5000);
        // Sent to the window itself, so the tab order decides where the focus goes: from the
        // specification to the drive list.
        QTest::keyClick(&w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.SourceDrive);
        QCOMPARE(Status(w), QString("Select the drive for the source files"));
        // The order matters in that each control must replace the text its forerunner left.
        // SubFiles comes last because the step after the loop relies on a control that clears its
        // text when it loses the focus.
        const std::pair<QWidget *, const char *> texts[] = {
            {w.SourceDir, "Select a folder for the source files"},
            {w.SourceFile, "Select one source file, or click Browse"},
            {w.cmdList, "Open the File Selector window"},
            {w.ZipFile, "Enter a name for the target file"},
            {w.ZipDrive, "Select the target drive for the file(s)"},
            {w.ZipDir, "Select the target folder for the file(s)"},
            {w.ZTargLab, "Select the target file(s)"},
            {w.SubFiles, "Press F1 for Help"},
        };
        for (const auto &[control, text] : texts) {
            control->setFocus();
            QCOMPARE(Status(w), QString(text));
        }
        // Buttons of the column leave the text alone, but the focus that left clears it.
        w.cmdSets->setFocus();
        QCOMPARE(Status(w), QString());
        // Moving from one button to the next must neither write nor clear. Only a text put there
        // by hand can show both.
        w.DZStat2->setStatusText("kept");
        w.cmdExit->setFocus();
        QCOMPARE(Status(w), QString("kept"));
        // A click on the set name clears it.
        QTest::mouseClick(w.SetName, Qt::LeftButton);
        QCOMPARE(Status(w), QString());
    }

    void busy_window_keeps_the_progress_text()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setFocus();
        // Set after SourceSpec has the focus, so the next step also tests leaving a control, which
        // would otherwise clear the text.
        App().Busy = true;
        w.DZStat2->setStatusText("Adding a.doc");
        w.SourceFile->setFocus();
        QCOMPARE(Status(w), QString("Adding a.doc"));
        w.ZipDir->setFocus();
        QCOMPARE(Status(w), QString("Adding a.doc"));
        QTest::mouseClick(w.SetName, Qt::LeftButton);
        QCOMPARE(Status(w), QString("Adding a.doc"));
        // App() is not part of the window, so the flag is put back before the test ends.
        App().Busy = false;
    }

    // Pairs a control with the topic number that F1 must ask for while the control has the focus.
    void help_topics_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("topic");
        QTest::newRow("SourceSpec") << "SourceSpec" << 139;
        QTest::newRow("SourceDrive") << "SourceDrive" << 142;
        QTest::newRow("SourceDir") << "SourceDir" << 140;
        QTest::newRow("SourceFile") << "SourceFile" << 144;
        QTest::newRow("ZipFile") << "ZipFile" << 165;
        QTest::newRow("ZipDir") << "ZipDir" << 141;
        QTest::newRow("cmdDoZip") << "cmdDoZip" << 138;
        QTest::newRow("cmdExit") << "cmdExit" << 132;
        QTest::newRow("FullPath") << "FullPath" << 171;
        QTest::newRow("SpanDiscs") << "SpanDiscs" << 180;
        QTest::newRow("Advanced") << "Advanced" << 116;
        QTest::newRow("RestoreDir") << "RestoreDir" << 167;
        QTest::newRow("CTFName") << "CTFName" << 169;
    }
    void help_topics()
    {
        QFETCH(QString, control);
        QFETCH(int, topic);
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("report.doc");
        for (QWidget *c : std::initializer_list<QWidget *>{w.SpanDiscs, w.CTFName, w.cmdDoZip})
            c->setEnabled(true);
        // On another page these two would pass the focus on, as the rows of
        // tab_pages_and_focus_passing() show, and F1 would ask for the topic of the wrong control.
        if (control == "RestoreDir" || control == "CTFName")
            w.OptTab->setCurrentIndex(UnZipTab);
        QWidget *target = w.findChild<QWidget *>(control);
        target->setFocus();
        // In a composite control such as the combo box the focus may sit in an inner widget, so a
        // descendant counts as well. The key below goes to the widget that really holds the focus.
        QCOMPARE(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()), true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // Comparing whole lists also proves that help was asked for exactly once.
        QCOMPARE(f.services.help.topics, QList<int>{topic});
        QCOMPARE(f.services.help.folders, QStringList{App().HelpFolder});
    }

    void help_button_opens_the_contents()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        QTest::mouseClick(w.cmdHelp, Qt::LeftButton);
        // The button asks for topic 0 whatever has the focus, unlike F1, which takes the number of
        // the focused control.
        QCOMPARE(f.services.help.topics, QList<int>{0});
    }

    void buttons_reach_their_windows()
    {
        MainWindowFixture f;
        QStringList pressed;
        // Each hook only notes its name, so the list shows which action ran and in what order. The
        // hooks refer to a local list and must not be called once this test has returned.
        Hooks().RunOperation = [&] { pressed << "operation"; };
        Hooks().ShowFileSelector = [&] { pressed << "selector"; };
        Hooks().ShowSearch = [&] { pressed << "search"; };
        Hooks().ShowSets = [&] { pressed << "sets"; };
        Hooks().ShowOptions = [&] { pressed << "options"; };
        Hooks().ExitPressed = [&] { pressed << "exit"; };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("report.doc");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QTest::mouseClick(w.cmdList, Qt::LeftButton);
        QTest::mouseClick(w.ZSourceLab, Qt::LeftButton);
        QTest::mouseClick(w.cmdSets, Qt::LeftButton);
        // The Options button lies on the About page and can be clicked only while that page is
        // shown.
        w.OptTab->setCurrentIndex(AboutTab);
        QTest::mouseClick(w.cmdOptions, Qt::LeftButton);
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        // Enter presses the default button, unless the cursor keys are on.
        w.SubFiles->setFocus();
        QTest::keyClick(w.SubFiles, Qt::Key_Return);
        w.SourceSpec->setFocus();
        QTest::keyClick(w.SourceSpec, Qt::Key_Return);
        QCOMPARE(w.SourceSpec->count(), 25);  // Enter adds nothing to the list
        w.cmdSets->setFocus();
        // A button that has the focus takes Enter for itself, so this adds "sets" and not another
        // "operation".
        QTest::keyClick(w.cmdSets, Qt::Key_Return);
        App().UseCursorKeys = 1;
        // The flag alone is just a setting; this call makes the window adopt it. From here on
        // Enter no longer presses the default button.
        w.ApplyCursorKeyMode();
        w.SubFiles->setFocus();
        QTest::keyClick(w.SubFiles, Qt::Key_Return);
        // The first six entries come from the mouse, the next two from Enter in SubFiles and
        // SourceSpec, and the last from Enter on the Sets button. The final Enter, with the cursor
        // keys on, must add nothing.
        QCOMPARE(pressed, QStringList({"operation", "selector", "search", "sets", "options", "exit", "operation", "operation", "sets"}));
    }

    void set_name_stands_a_blank_after_its_caption()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SetName->setText("WEEKLY");
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Measured from the text and not from the label's width, which may be larger. If the
        // caption starts at 10 and its text is 60 pixels wide, it ends at 70; with a blank of 4
        // pixels the name may start at 74 or later.
        const int captionEnd = w.Zinclab->x() + w.Zinclab->fontMetrics().horizontalAdvance(w.Zinclab->text());
        QVERIFY2(w.SetName->x() - captionEnd >= w.Zinclab->fontMetrics().horizontalAdvance(' '),
                 qPrintable(QString("%1 %2").arg(w.SetName->x()).arg(captionEnd)));
    }

    void windows_not_built_yet_say_so()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        QTest::mouseClick(w.cmdList, Qt::LeftButton);
        QTest::mouseClick(w.cmdSets, Qt::LeftButton);
        w.OptTab->setCurrentIndex(AboutTab);
        QTest::mouseClick(w.cmdOptions, Qt::LeftButton);
        w.Advanced->setChecked(true);
        // The fourth message comes from a box in the Advanced window, not from a button. The
        // expected list follows the order of these steps.
        AdvancedWindow().IncPassword->setChecked(true);
        QCOMPARE(f.services.messages.texts(),
                 (QStringList{"The File Selector is not available in this version of Kestrow.",
                              "The Sets window is not available in this version of Kestrow.",
                              "The Options window is not available in this version of Kestrow.",
                              "The password window is not available in this version of Kestrow."}));
        for (const platform::MessageRequest &asked : f.services.messages.asked) {
            QCOMPARE(asked.title, QString("Kestrow"));
            QCOMPARE(asked.icon, platform::MessageIcon::Exclamation);
        }
    }

    void advanced_box_shows_and_hides_the_advanced_window()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        f.touch("src/a.zip");
        w.SourceSpec->setEditText("a.zip");
        frmAdvanced &adv = AdvancedWindow();
        QVERIFY(!adv.isVisible());
        w.Advanced->setChecked(true);
        QVERIFY(adv.isVisible());
        // With both boxes ticked the mode is List, which gives the untick below something to undo.
        adv.ViewZip->setChecked(true);
        adv.ListToFile->setChecked(true);
        QCOMPARE(w.Mode(), Mode::List);
        // Hiding the window must also clear its boxes. A tick left in a hidden window would keep
        // the mode at List with nothing on screen to explain it.
        w.Advanced->setChecked(false);
        QVERIFY(!adv.isVisible());
        QVERIFY(!adv.ViewZip->isChecked());
        QVERIFY(!adv.ListToFile->isChecked());
        QVERIFY(!adv.IncPassword->isChecked());
        QCOMPARE(w.Mode(), Mode::UnZip);
    }

    void create_temporary_folder_enables_its_controls()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        // The name box belongs to this page. On the Zip page it would pass the focus to MailZip,
        // and the focus check below would fail.
        w.OptTab->setCurrentIndex(UnZipTab);
        w.CreateTF->setChecked(true);
        QVERIFY(w.CTFName->isEnabled());
        QVERIFY(w.VirusScan->isEnabled());
        QCOMPARE(w.ZipDir->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(QApplication::focusWidget(), w.CTFName);
        // Checking the scanner without a scanner path asks for the scanner.
        int choosers = 0;
        Hooks().ChooseVirusScanner = [&] { ++choosers; };
        w.VirusScan->setChecked(true);
        QCOMPARE(choosers, 1);
        // Cleared first, because ticking a box that is already ticked sends no signal. The count
        // then stays at 1 since a path is set, not because nothing happened.
        w.VirusScan->setChecked(false);
        App().VirusScanPath = "/usr/bin/clamscan";
        w.VirusScan->setChecked(true);
        QCOMPARE(choosers, 1);
        w.CreateTF->setChecked(false);
        QVERIFY(!w.CTFName->isEnabled());
        QVERIFY(!w.VirusScan->isEnabled());
        // Compared with the application's own palette instead of a fixed colour, so the check
        // holds under any desktop theme.
        QCOMPARE(w.ZipDir->palette().color(QPalette::Text), QApplication::palette(w.ZipDir).color(QPalette::Text));
    }

    void window_lookup_and_closing_others()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        // Called for its side effect alone: it loads the window without showing it.
        AdvancedWindow();
        QVERIFY(IsWindowOpen("Kestrow Pro"));
        QVERIFY(IsWindowOpen("Kestrow Advanced"));  // loaded, though hidden
        QVERIFY(!IsWindowOpen("Kestrow File Selector"));
        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // window is really gone and not just hidden. This one is not shown while the hint window
        // is, so both cases are covered.
        QPointer<QWidget> selector = new QWidget;
        selector->setWindowTitle("Kestrow File Selector");
        QPointer<QWidget> hint = new QWidget;
        hint->setWindowTitle("Kestrow Hints ...");
        hint->show();
        QVERIFY(IsWindowOpen("Kestrow File Selector"));
        QVERIFY(!IsWindowOpen("Kestrow File"));  // exactly the caption
        CloseOtherWindows();
        // Deletion may wait for the event loop, so the check is repeated for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(selector.isNull() && hint.isNull(), 5000);
        QVERIFY(MainWindowLoaded());
        QVERIFY(AdvancedWindowLoaded());
        QVERIFY(!IsWindowOpen("Kestrow File Selector"));
        QVERIFY(w.isVisible());
    }

    void minimise_and_restore()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        QPointer<QWidget> selector = new QWidget;
        selector->setWindowTitle("Kestrow File Selector");
        selector->show();
        int stops = 0;
        Hooks().StopAcceptingDrops = [&] { ++stops; };
        // Ticked so that its window is open before minimising; the restore has to bring it back.
        w.Advanced->setChecked(true);
        App().DropLoopRunning = true;
        // Stores the present size in twips as the normal size. Restoring relies on it, both for
        // the width checked below and as the lower limit for a window that has grown.
        w.RecordNormalSize();
        QCOMPARE(w.NormalWidth, std::round(platform::WindowWidthTwips(&w)));
        // Until this is set, changes of the window state are ignored, as
        // resize_waits_for_the_end_of_start_up() checks.
        w.LoadComplete = true;

        w.setWindowState(Qt::WindowMinimized);
        QCOMPARE(stops, 1);
        QVERIFY(!App().DropLoopRunning);
        QVERIFY(!AdvancedWindow().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(selector.isNull(), 5000);

        w.setWindowState(Qt::WindowNoState);
        QVERIFY(AdvancedWindow().isVisible());
        QVERIFY(w.DragTimer->isActive());  // DragAccept is checked by design
        QCOMPARE(w.frameGeometry().width(), platform::TwipsToPixelsX(w.NormalWidth, &w));
        const QSize before = w.size();
        w.setWindowState(Qt::WindowMinimized);
        w.setWindowState(Qt::WindowNoState);
        QCOMPARE(w.size(), before);  // restoring does not drift
        // A grown window comes back at its size, never below the recorded one.
        w.resize(before + QSize(200, 100));
        w.setWindowState(Qt::WindowMinimized);
        w.setWindowState(Qt::WindowNoState);
        QCOMPARE(w.size(), before + QSize(200, 100));
        QCOMPARE(w.minimumSize(), before);
    }

    void the_window_grows_and_its_lists_take_the_room()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        // Lets the pending layout work finish, since every later size is compared with the ones
        // measured next.
        QCoreApplication::processEvents();
        const QSize base = w.size();
        QCOMPARE(w.minimumSize(), base);
        QVERIFY(base.width() >= platform::TwipsToPixelsX(6915, &w));
        // 6435 twips are 429 pixels at 96 dpi. As with the width, a layout that needs more may
        // exceed it.
        QVERIFY(base.height() >= platform::TwipsToPixelsY(6435, &w));
        QWidget *lists[] = {w.SourceFile, w.SourceDir, w.ZipDir};
        QList<QSize> before;
        for (QWidget *list : lists)
            before << list->size();
        const int buttons = w.Frame3->width();

        w.resize(base + QSize(400, 300));
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), base + QSize(400, 300));
        for (int i = 0; i < 3; ++i) {
            // The lists share the 400 by 300 extra pixels with each other and their surroundings,
            // so each must gain a fair part and not the whole.
            QVERIFY2(lists[i]->width() > before[i].width() + 100, qPrintable(lists[i]->objectName()));
            QVERIFY2(lists[i]->height() > before[i].height() + 80, qPrintable(lists[i]->objectName()));
        }
        // The button column keeps its width: the extra width goes to the lists.
        QVERIFY(qAbs(w.Frame3->width() - buttons) <= 8);

        // Back to the smallest size: the designed layout again.
        w.resize(QSize(100, 100));
        QCoreApplication::processEvents();
        // The request for 100 by 100 lies below the minimum size, so Qt stops at the minimum,
        // which was found equal to the starting size above.
        QCOMPARE(w.size(), base);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lists[i]->size(), before[i]);
        QCOMPARE(w.Frame3->width(), buttons);
    }

    void arrow_keys_count_towards_the_key_hint()
    {
        MainWindowFixture f;
        f.touch("src/a.txt");
        f.touch("src/b.txt");
        int steps = 0;
        // Raises the count as well as noting the call, because the window reads that count to
        // decide whether to call again.
        Hooks().KeyHintStep = [&] {
            ++steps;
            ++App().KeyHintCount;
        };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        w.SourceFile->setFocus();
        // Down and Up take turns, so the selection moves between the two files and does not run
        // off the end of the list.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(w.SourceFile, i % 2 ? Qt::Key_Up : Qt::Key_Down);
        // The first four presses find the count at 0, 1, 2 and 3 and each raises it by one. The
        // fifth and sixth find 4 and are not counted.
        QCOMPARE(steps, 4);  // counted while the count is at most 3
        App().KeyHintCount = 0;
        App().UseCursorKeys = 1;
        QTest::keyClick(w.ZipDir, Qt::Key_Down);
        QCOMPARE(steps, 4);
        App().UseCursorKeys = 0;
        // With the count back at 0 and the cursor keys off, this press makes five steps and the
        // Left key in the folder list makes six. The same key in the name box adds none.
        QTest::keyClick(w.ZipDir, Qt::Key_Down);
        QTest::keyClick(w.SourceDir, Qt::Key_Left);
        QTest::keyClick(w.ZipFile, Qt::Key_Left);  // not a list
        QCOMPARE(steps, 6);
    }

    void target_focus_opens_the_key_hint_on_a_first_run()
    {
        MainWindowFixture f;
        int hints = 0;
        Hooks().ShowKeyHint = [&] { ++hints; };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        w.ZipFile->setFocus();
        QCOMPARE(hints, 0);
        // The focus has to leave the name box first, since giving it to a widget that already has
        // it sends no focus event.
        w.SourceSpec->setFocus();
        App().FirstRunHint = true;
        w.ZipFile->setFocus();
        QCOMPARE(hints, 1);
        // The hint must not get in the way of the usual focus work: the name in the box still ends
        // up selected, so typing replaces it.
        QTRY_COMPARE_WITH_TIMEOUT(w.ZipFile->selectedText(), QString("src"), 5000);
    }

    void open_file_selector_follows_the_main_window()
    {
        MainWindowFixture f;
        f.touch("src/inner/x.txt");
        QStringList calls;
        Hooks().SelectorSetFolder = [&](const QString &path) { calls << "folder " + path; };
        Hooks().SelectorSetDrive = [&](const QString &path) { calls << "drive " + path; };
        Hooks().SelectorSetSpec = [&](const QString &spec) { calls << "spec " + spec; };
        Hooks().SelectorRefreshPanes = [&] { calls << "refresh"; };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        QVERIFY(calls.isEmpty());  // no File Selector open
        // A plain widget with the right caption is enough, because open windows are looked up by
        // their title. It need not be shown.
        QWidget selector;
        selector.setWindowTitle("Kestrow File Selector");
        w.SourceSpec->setEditText("*.doc");
        // Exact comparison: the new specification has to arrive before the panes are refreshed, or
        // they would be filled by the old one.
        QCOMPARE(calls, QStringList({"spec *.doc", "refresh"}));
        calls.clear();
        w.SourceDir->setPath(f.drive + "/src/inner");
        // Only the first call is fixed here; what follows the folder change is left open.
        QCOMPARE(calls.first(), "folder " + f.drive + "/src/inner");
        calls.clear();
        w.SourceDrive->setDrive(f.floppy);
        QVERIFY(calls.contains("drive " + f.floppy));
        calls.clear();
        // The argument decides whether the File Selector's panes are refreshed too. The list is
        // not emptied between the two calls, but the check after 0 shows that any "refresh" found
        // later came from the call with 1.
        w.RefreshDisplays(0);
        QVERIFY(!calls.contains("refresh"));
        w.RefreshDisplays(1);
        QVERIFY(calls.contains("refresh"));
    }

    void resize_waits_for_the_end_of_start_up()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.Advanced->setChecked(true);
        // The same step hides the Advanced window in minimise_and_restore(), where LoadComplete
        // was set beforehand. Here nothing has set it, so the window must stay.
        w.setWindowState(Qt::WindowMinimized);
        QVERIFY(AdvancedWindow().isVisible());  // LoadComplete is still false
    }
};

// Supplies main() with the application object and runs the slots in the order of their
// declaration. The .moc file is included after it because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestMainWindowControls)
#include "test_mainwindow_controls.moc"
